// Every mesh the game ships, where content puts it: no two faces lie in one
// plane facing the same way and overlap, as those flicker in the depth test
// (the old cars' lights did). Each file is checked as it first shows, and
// again with each part that starts hidden shown (a car's interior, one
// garage car at a time). Undersides resting on the ground are never seen
// and do not count, nor do ties between faces of one opaque material that
// looks the same wherever it is drawn.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_app.hpp"
#include "platform/render/render.hpp"
#include "tests/support/shipped_levels.hpp"
#include "tests/support/temp_dir.hpp"

namespace ts {
namespace {

namespace fs = std::filesystem;

const fs::path content = TS_CONTENT_DIR;

std::vector<std::string> shipped_files() {
    std::vector<std::string> out;
    for (const char* dir : {"prefabs", "scenes", "levels"})
        for (const auto& e : fs::recursive_directory_iterator(content / dir))
            if (e.is_regular_file() && e.path().extension() == ".json")
                out.push_back(e.path().lexically_relative(content).generic_string());
    std::sort(out.begin(), out.end());
    return out;
}

struct Placed {
    const GameObject* holder;
    std::string object;
    std::vector<Triangle> tris;
    // Per triangle: the opaque material it draws with when that material
    // gives the same pixel at the same place whatever the mesh (plain, or
    // textured from world coordinates); null otherwise.
    std::vector<const Material*> plain;
    std::vector<const GameObject*> hidden_by;  // its inactive ancestors and itself, nearest first
};

std::vector<const GameObject*> hidden_by(const GameObject& o, const GameObject* holder) {
    std::vector<const GameObject*> out;
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (!t->game_object().active_self() && &t->game_object() != holder) out.push_back(&t->game_object());
    return out;
}

bool on_the_ground_facing_down(const Triangle& t) {
    const Vec3 n = glm::cross(t.p[1] - t.p[0], t.p[2] - t.p[0]);
    const float len = glm::length(n);
    return len > 0 && n.y / len < -0.99f && std::max({t.p[0].y, t.p[1].y, t.p[2].y}) < 0.011f;
}

// The faults among the meshes together that involve `about` (any, if null),
// naming the objects.
std::vector<std::string> faults_among(const std::vector<const Placed*>& meshes, const GameObject* about = nullptr) {
    std::vector<Triangle> all;
    std::vector<size_t> owner;
    std::vector<const Material*> plain;
    for (size_t i = 0; i < meshes.size(); ++i) {
        for (size_t k = 0; k < meshes[i]->tris.size(); ++k)
            if (!on_the_ground_facing_down(meshes[i]->tris[k])) {
                all.push_back(meshes[i]->tris[k]);
                plain.push_back(meshes[i]->plain[k]);
            }
        owner.resize(all.size(), i);
    }
    std::vector<std::string> out;
    for (const CoplanarOverlap& o : coplanar_overlaps(all, 0.002f, size_t{1} << 22)) {
        // One look on both sides of the tie: whichever wins, the same
        // colour shows, so nothing flickers (barriers standing in an
        // overlapping row, roads crossing).
        if (plain[o.a] && plain[o.a] == plain[o.b]) continue;
        auto under = [about](const Placed* p) { return !p->hidden_by.empty() && p->hidden_by.front() == about; };
        if (about && !under(meshes[owner[o.a]]) && !under(meshes[owner[o.b]])) continue;
        if (out.size() >= 8) break;
        const Triangle& t = all[o.a];
        const Vec3 p = (t.p[0] + t.p[1] + t.p[2]) / 3.0f;
        const Vec3 n = glm::normalize(glm::cross(t.p[1] - t.p[0], t.p[2] - t.p[0]));
        std::ostringstream s;
        s.precision(3);
        s << meshes[owner[o.a]]->object << " and " << meshes[owner[o.b]]->object << " near (" << p.x << ", " << p.y
          << ", " << p.z << "), facing (" << n.x << ", " << n.y << ", " << n.z << ")";
        out.push_back(s.str());
    }
    return out;
}

class ShippedMeshes : public ::testing::TestWithParam<std::string> {};

TEST_P(ShippedMeshes, HaveNoOverlappingCoplanarFaces) {
    const std::string file = GetParam();
    test::TempDir data;
    GameApp app(test::headless_options(data));
    Engine& e = app.engine();
    const size_t before = e.objects().size();
    const GameObject* holder = nullptr;
    // Prefabs live under prefabs/, and each level's scenery beside it.
    if (file.rfind("prefabs/", 0) == 0 || file.rfind("levels/scenery/", 0) == 0) {
        // Under a hidden holder, so that nothing of it starts running.
        GameObject* h = e.create_object("Holder");
        h->set_active(false);
        holder = h;
        std::string error;
        auto p = e.load_prefab(file, &error);
        ASSERT_TRUE(p) << file << ": " << error;
        ASSERT_TRUE(e.instantiate(*p, Vec3(0), quat_identity(), &h->transform()));
    } else {
        std::string error;
        ASSERT_TRUE(e.load_scene_file(content / file, nullptr, &error)) << error;
    }
    std::vector<Placed> meshes;
    for (size_t i = before; i < e.objects().size(); ++i) {
        GameObject& o = *e.objects()[i];
        auto* filter = o.get_component<MeshFilter>();
        if (!filter || !filter->shared_mesh()) continue;
        Placed p{&o, o.path(), {}, {}, hidden_by(o, holder)};
        const Mesh& mesh = *filter->shared_mesh();
        const auto* renderer = o.get_component<MeshRenderer>();
        for (int k = 0; k < mesh.submesh_count(); ++k) {
            Mesh part;
            part.vertices = mesh.vertices;
            const SubMesh& sm = mesh.submeshes[static_cast<size_t>(k)];
            part.indices.assign(mesh.indices.begin() + std::min<size_t>(sm.first, mesh.indices.size()),
                                mesh.indices.begin() + std::min<size_t>(sm.first + sm.count, mesh.indices.size()));
            part.submeshes = {{0, static_cast<std::uint32_t>(part.indices.size())}};
            append_triangles(part, o.transform().world_matrix(), p.tris);
            const Material* m = renderer && k < renderer->material_count() ? renderer->shared_material(k) : nullptr;
            const bool same_anywhere = m && !m->transparent && (m->texture.empty() || m->world_uv);
            p.plain.resize(p.tris.size(), same_anywhere ? m : nullptr);
        }
        meshes.push_back(std::move(p));
    }
    // Siblings named alike (Car1, Car2) take turns: one shows instead of
    // the other.
    auto stem = [](const std::string& name) {
        std::string s;
        for (char c : name)
            if (!std::isdigit(static_cast<unsigned char>(c))) s += c;
        return s;
    };
    auto turn_taker = [&](const Placed& p, const GameObject* part) {
        const Transform* parent = part->transform().parent();
        for (const Transform* t = &p.holder->transform(); t; t = t->parent())
            if (t->parent() == parent && &t->game_object() != part && stem(t->game_object().name) == stem(part->name))
                return true;
        return false;
    };
    auto shown_with = [&](const std::vector<const GameObject*>& on) {
        std::vector<const Placed*> out;
        for (const Placed& p : meshes)
            if (std::all_of(p.hidden_by.begin(), p.hidden_by.end(),
                            [&](const GameObject* h) { return std::find(on.begin(), on.end(), h) != on.end(); }) &&
                std::none_of(on.begin(), on.end(), [&](const GameObject* h) { return turn_taker(p, h); }))
                out.push_back(&p);
        return out;
    };
    for (const std::string& f : faults_among(shown_with({}))) ADD_FAILURE() << file << ": " << f;
    // Each hidden part shown with what shows round it, deeper hidden parts not.
    std::vector<const GameObject*> parts;
    for (const Placed& p : meshes)
        if (!p.hidden_by.empty() && std::find(parts.begin(), parts.end(), p.hidden_by.front()) == parts.end()) {
            parts.push_back(p.hidden_by.front());
            for (const std::string& f : faults_among(shown_with(p.hidden_by), p.hidden_by.front()))
                ADD_FAILURE() << file << ", with " << p.hidden_by.front()->path() << " shown: " << f;
        }
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string s = info.param.substr(0, info.param.size() - 5);
    for (char& c : s)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return s;
}

INSTANTIATE_TEST_SUITE_P(Content, ShippedMeshes, ::testing::ValuesIn(shipped_files()), test_name);

}  // namespace
}  // namespace ts
