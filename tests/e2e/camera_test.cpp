// The chase camera with the shipped cars and the gameplay scene's numbers:
// a 1 m block 3 m in front of the front bumper is inside the view at every
// screen shape and is not hidden by the car's own body; in reverse, so is a
// block 3 m behind the rear bumper.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/physics/collider.hpp"
#include "platform/render/render.hpp"
#include "platform/ui/ui_system.hpp"
#include "platform/vehicle/vehicle_camera.hpp"
#include "platform/vehicle/vehicle_controller.hpp"
#include "tests/support/scenario_game.hpp"

namespace ts {
namespace {

// Starts a game for each car and checks by geometry, not pixels, that a block ahead, and then one
// behind in reverse, can be seen. The drawn meshes become world-space triangles, which serve
// twice: the test measures the bumpers from them, and expect_seen tests sight lines from the
// camera against them. Points of the block are also projected through the active rig's camera at
// several screen shapes. The triangles are a snapshot, so they match the car only while it stands
// still.
struct Triangle {
    Vec3 a, b, c;
};

// Every drawn triangle of the car, in world space.
std::vector<Triangle> body_of(GameObject& car) {
    std::vector<Triangle> out;
    for (MeshRenderer* r : car.get_components_in_children<MeshRenderer>()) {
        if (!r->enabled()) continue;
        MeshFilter* f = r->game_object().get_component<MeshFilter>();
        const std::shared_ptr<Mesh>& m = f ? f->shared_mesh() : nullptr;
        if (!m) continue;
        const Transform& t = r->transform();
        // Testing i + 2 drops an incomplete last triple and copes with an empty list, where size()
        // - 2 would wrap round.
        for (size_t i = 0; i + 2 < m->indices.size(); i += 3)
            out.push_back({t.transform_point(m->vertices[m->indices[i]].position),
                           t.transform_point(m->vertices[m->indices[i + 1]].position),
                           t.transform_point(m->vertices[m->indices[i + 2]].position)});
    }
    return out;
}

// Whether the segment from p to q passes through the triangle.
bool crosses(const Triangle& t, const Vec3& p, const Vec3& q) {
    // Solves p + at * d = a + u * e1 + v * e2. As d is not normalised, at runs from 0 at p to 1 at
    // q.
    const Vec3 d = q - p, e1 = t.b - t.a, e2 = t.c - t.a;
    const Vec3 h = glm::cross(d, e2);
    const float det = glm::dot(e1, h);
    // Near zero, the segment runs parallel to the triangle or the triangle has no area; dividing
    // would give meaningless u and v. Taking fabs lets both faces count.
    if (std::fabs(det) < 1e-9f) return false;
    const Vec3 s = p - t.a;
    const float u = glm::dot(s, h) / det;
    if (u < 0 || u > 1) return false;
    const Vec3 qv = glm::cross(s, e1);
    const float v = glm::dot(d, qv) / det;
    if (v < 0 || u + v > 1) return false;
    const float at = glm::dot(e2, qv) / det;
    // Strict bounds: a triangle beyond the block, behind the eye or just touching either end does
    // not count.
    return at > 0 && at < 1;
}

bool hidden_by(const std::vector<Triangle>& body, const Vec3& eye, const Vec3& p) {
    for (const Triangle& t : body)
        if (crosses(t, eye, p)) return true;
    return false;
}

// The z returned is a flag, not a depth: 1 in front of the camera, -1 otherwise. Dividing by a
// negative w would mirror a point behind the camera into the view.
Vec3 on_screen(const Camera& c, float aspect, const Vec3& p) {
    const Vec4 clip = c.projection_matrix(aspect) * c.view_matrix() * Vec4(p, 1);
    if (clip.w <= 0) return Vec3(0, 0, -1);
    return Vec3(clip.x / clip.w, clip.y / clip.w, 1);
}

struct Shape {
    int w, h;
};
constexpr Shape shapes[] = {{1280, 720}, {800, 360}, {2400, 1080}, {720, 1280}};

// The block's corners and middle inside the view, its middle and top not
// behind the car's body.
void expect_seen(test::ScenarioGame& g, GameObject& car, const Vec3& block, const std::string& what) {
    VehicleCamera* rig = VehicleCamera::active(g.engine());
    ASSERT_NE(rig, nullptr);
    Camera* lens = rig->camera_transform()->game_object().get_component<Camera>();
    ASSERT_NE(lens, nullptr);
    const std::vector<Triangle> body = body_of(car);
    // With no triangles nothing could hide the block, and the checks below would pass without
    // testing anything.
    ASSERT_GT(body.size(), 100u);
    for (const Shape s : shapes) {
        g.app->ui().set_screen_size(s.w, s.h);
        // The frame lets the game run with the new size before the lens is read.
        g.app->frame();
        const float aspect = static_cast<float>(s.w) / static_cast<float>(s.h);
        const std::string where = what + " at " + std::to_string(s.w) + "x" + std::to_string(s.h);
        for (int i = 0; i < 9; ++i) {
            // The low three bits of i pick the side on x, y and z: i = 5 gives +0.5, -0.5, +0.5.
            // Index 8 is the middle.
            const Vec3 p = i == 8 ? block : block + Vec3(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
            const Vec3 at = on_screen(*lens, aspect, p);
            EXPECT_TRUE(at.z > 0 && std::fabs(at.x) <= 1 && std::fabs(at.y) <= 1)
                << where << ": point " << i << " of the block lands at " << at.x << ", " << at.y;
        }
        const Vec3 eye = lens->transform().position();
        EXPECT_FALSE(hidden_by(body, eye, block)) << where << ": the middle of the block is behind the car";
        EXPECT_FALSE(hidden_by(body, eye, block + Vec3(0, 0.5f, 0))) << where << ": the top of the block is behind the car";
    }
    g.app->ui().set_screen_size(1280, 720);
}

TEST(ChaseCameraTest, ABlockThreeMetresFromEitherBumperIsInViewWithEveryCarAtEveryShape) {
    for (int car_index = 0; car_index < 10; ++car_index) {
        SCOPED_TRACE("car " + std::to_string(car_index + 1));
        test::ScenarioGame g;
        ASSERT_TRUE(g.run("set-string levelmode classicmode\nset-int currentlevel 1\nset-int SelCarDB " +
                          std::to_string(car_index) +
                          "\nstart 2\nwait 6\nexpect-active GameManager.ControlsBTnPanel true\n"
                          "place VehicleController -40 0.05 40 0\nwait 2\n"))
            << g.out;
        VehicleController* controller = VehicleController::player(g.engine());
        ASSERT_NE(controller, nullptr);
        GameObject& car = controller->game_object();
        // The bumpers from the drawn body, in the car's own space.
        float front = -1e9f, rear = 1e9f;
        for (const Triangle& t : body_of(car))
            for (const Vec3& p : {t.a, t.b, t.c}) {
                // Measured in the car's own space, front and rear stay valid after the car moves
                // or turns.
                const float z = car.transform().inverse_transform_point(p).z;
                front = std::max(front, z), rear = std::min(rear, z);
            }
        const auto block_at = [&](float z) {
            Vec3 p = car.transform().transform_point(Vec3(0, 0, z));
            p.y = 0.5f;  // standing on the ground
            GameObject* o = g.engine().create_object("Block");
            o->transform().set_position_and_rotation(p, car.transform().rotation());
            o->add_component<BoxCollider>()->size = Vec3(1, 1, 1);
            return o;
        };
        // 3 m of gap plus half the block's 1 m depth: a bumper at z = 2 puts the middle at 5.5 and
        // the near face at 5.
        GameObject* ahead = block_at(front + 3.5f);
        expect_seen(g, car, ahead->transform().position(), "ahead");
        // Takes the first block out of the scene before the reverse part runs.
        ahead->set_active(false);

        ASSERT_TRUE(g.run("gear 1\nwait 3\n")) << g.out;
        ASSERT_EQ(controller->gear, VehicleController::reverse_gear);
        // Placed from the car's pose after the wait, so any movement during it does not change the
        // 3 m gap.
        GameObject* behind = block_at(rear - 3.5f);
        expect_seen(g, car, behind->transform().position(), "behind, in reverse");
    }
}

}  // namespace
}  // namespace ts
