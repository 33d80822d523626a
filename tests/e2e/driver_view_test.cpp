// The driver's-seat view of every car, in the real game headless: through
// the middle third of the picture, between the bottom quarter (bonnet and
// dashboard) and the top tenth (roof), nothing of the car stands in the way
// of the road, at a landscape and a portrait screen; and the door mirror on
// the driver's side is in the landscape picture.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game/play/level_script.hpp"
#include "game/progress/keys.hpp"
#include "platform/physics/collider.hpp"
#include "platform/render/render.hpp"
#include "tests/support/scenario_game.hpp"

namespace ts {
namespace {

struct Face {
    Vec3 a, b, c;
    const GameObject* owner;
};

// The car's faces that hide what is behind them (not its glass), in the world.
std::vector<Face> solid_faces(GameObject& car) {
    std::vector<Face> out;
    for (MeshRenderer* r : car.get_components_in_children<MeshRenderer>()) {
        const GameObject& o = r->game_object();
        auto* f = o.get_component<MeshFilter>();
        if (!f || !f->shared_mesh() || !o.active_in_hierarchy()) continue;
        const Mesh& m = *f->shared_mesh();
        const Mat4 w = o.transform().world_matrix();
        for (int s = 0; s < m.submesh_count(); ++s) {
            const Material* mat = r->shared_material(std::min(s, r->material_count() - 1));
            if (!mat || mat->transparent) continue;
            const SubMesh& sm = m.submeshes[static_cast<size_t>(s)];
            for (std::uint32_t i = sm.first; i + 2 < sm.first + sm.count; i += 3) {
                auto at = [&](std::uint32_t k) { return Vec3(w * Vec4(m.vertices[m.indices[k]].position, 1)); };
                out.push_back({at(i), at(i + 1), at(i + 2), &o});
            }
        }
    }
    return out;
}

// Distance along the ray to the face, either side of it.
std::optional<float> hit(const Vec3& from, const Vec3& dir, const Face& f) {
    const Vec3 e1 = f.b - f.a, e2 = f.c - f.a, p = glm::cross(dir, e2);
    const float det = glm::dot(e1, p);
    if (std::fabs(det) < 1e-12f) return std::nullopt;
    const Vec3 t = from - f.a;
    const float u = glm::dot(t, p) / det;
    if (u < 0 || u > 1) return std::nullopt;
    const Vec3 q = glm::cross(t, e1);
    const float v = glm::dot(dir, q) / det;
    if (v < 0 || u + v > 1) return std::nullopt;
    const float d = glm::dot(e2, q) / det;
    return d > 0 ? std::optional<float>(d) : std::nullopt;
}

struct Seat : test::ScenarioGame {
    GameObject* car = nullptr;
    Transform* eye = nullptr;
    Camera* camera = nullptr;

    void sit_in(int car_index) {
        app->prefs().set_int(keys::SelCarDB, car_index);
        app->prefs().set_string(keys::levelmode, "classicmode");
        app->prefs().set_int(keys::currentlevel, 1);
        ASSERT_TRUE(run("start 2\nwait 6\ncall VehicleCamera.ChangeView\nframes 3\n")) << out;
        auto* level = engine().find_object_of_type<LevelScript>();
        ASSERT_TRUE(level && level->wreckClone.get());
        car = level->wreckClone.get();
        GameObject* cam = at("/VehicleCamRig/VehicleCam");
        ASSERT_TRUE(cam);
        eye = &cam->transform();
        camera = cam->get_component<Camera>();
        ASSERT_TRUE(camera);
    }

    // The ray through a point of the picture (x, y from -1 to 1).
    Vec3 ray(float x, float y, float aspect) const {
        const float t = std::tan(camera->field_of_view * deg_to_rad / 2);
        return glm::normalize(eye->rotation() * Vec3(x * t * aspect, y * t, 1));
    }
};

TEST(DriverSeatView, TheRoadShowsBetweenTheDashboardAndTheRoofOfEveryCar) {
    const struct {
        const char* name;
        float aspect;
    } screens[] = {{"1280x720", 1280.0f / 720}, {"720x1280", 720.0f / 1280}};
    for (int c = 0; c < 10; ++c) {
        SCOPED_TRACE("car index " + std::to_string(c));
        Seat g;
        g.sit_in(c);
        if (HasFatalFailure()) return;
        EXPECT_TRUE(g.at(g.car->path() + "/Interior")->active_self()) << "the interior shows in the seat";
        const std::vector<Face> faces = solid_faces(*g.car);
        ASSERT_GT(faces.size(), 1000u);
        for (const auto& s : screens) {
            SCOPED_TRACE(s.name);
            // The middle third of the picture's width (the pillars stand
            // beside it), from just over the bottom quarter to just under
            // the top tenth.
            const float low = -0.49f, high = 0.79f;
            int blocked = 0;
            std::string first;
            for (int row = 0; row <= 12; ++row)
                for (int col = 0; col <= 10; ++col) {
                    const float y = low + (high - low) * static_cast<float>(row) / 12;
                    const float x = (-1.0f + 2.0f * static_cast<float>(col) / 10) / 3;
                    const Vec3 dir = g.ray(x, y, s.aspect);
                    for (const Face& f : faces)
                        if (auto d = hit(g.eye->position(), dir, f); d && *d > g.camera->near_clip_plane) {
                            if (blocked++ == 0) {
                                std::ostringstream m;
                                const Vec3 p = g.car->transform().inverse_transform_point(g.eye->position() + dir * *d);
                                m << f.owner->name << " at (" << x << ", " << y << "), car point (" << p.x << ", " << p.y
                                  << ", " << p.z << ")";
                                for (const Vec3& v : {f.a, f.b, f.c}) {
                                    const Vec3 l = g.car->transform().inverse_transform_point(v);
                                    m << " [" << l.x << " " << l.y << " " << l.z << "]";
                                }
                                first = m.str();
                            }
                            break;
                        }
                }
            EXPECT_EQ(blocked, 0) << "rays through the windscreen meet the car, first " << first;
        }
        // The door mirror on the driver's side: the body outside its left
        // flank, up at the window line, is in the landscape picture.
        const Transform& ct = g.car->transform();
        const auto* body = g.car->transform().find("Body");
        ASSERT_TRUE(body);
        const float half = g.car->get_component<BoxCollider>()->size.x / 2;
        bool mirror = false;
        for (const Face& f : faces) {
            if (f.owner != &body->game_object()) continue;
            const Vec3 local = ct.inverse_transform_point((f.a + f.b + f.c) / 3.0f);
            if (local.x > -half - 0.05f) continue;
            const Vec3 v = glm::inverse(g.eye->rotation()) * ((f.a + f.b + f.c) / 3.0f - g.eye->position());
            const float t = std::tan(g.camera->field_of_view * deg_to_rad / 2);
            if (v.z > 0 && std::fabs(v.x / v.z) < t * screens[0].aspect && std::fabs(v.y / v.z) < t) mirror = true;
        }
        EXPECT_TRUE(mirror) << "the left door mirror is in the picture";
    }
}

}  // namespace
}  // namespace ts
