// The scenery that scripts/scenery.py puts round every level: nothing solid
// where the level is driven, each look with its own sky, and the moving
// props moving.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "app/game_app.hpp"
#include "app/options.hpp"
#include "platform/physics/collider.hpp"
#include "platform/render/render.hpp"
#include "tests/support/scenario_game.hpp"
#include "tests/support/shipped_levels.hpp"

namespace ts {
namespace {

namespace fs = std::filesystem;

struct Box2 {
    float x0, x1, z0, z1;
    float distance(float x, float z) const {
        const float dx = std::max({x0 - x, 0.0f, x - x1}), dz = std::max({z0 - z, 0.0f, z - z1});
        return std::hypot(dx, dz);
    }
    float distance(const Box2& o) const {
        const float dx = std::max({x0 - o.x1, 0.0f, o.x0 - x1}), dz = std::max({z0 - o.z1, 0.0f, o.z0 - z1});
        return std::hypot(dx, dz);
    }
};

bool under(const GameObject& o, const std::string& root) {
    const std::string p = o.path();
    return p == root || p.rfind(root + "/", 0) == 0;
}

Box2 world_box(const Transform& t, const Vec3& center, const Vec3& size) {
    Box2 b{1e9f, -1e9f, 1e9f, -1e9f};
    for (int i = 0; i < 8; ++i) {
        const Vec3 c = t.transform_point(center + Vec3(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f) * size);
        b = {std::min(b.x0, c.x), std::max(b.x1, c.x), std::min(b.z0, c.z), std::max(b.z1, c.z)};
    }
    return b;
}

// The route the level's solution drives, as points of the car's middle.
std::vector<Vec2> route_of(const std::string& level) {
    std::ifstream in(fs::path(TS_SOURCE_DIR) / "tools" / "levels" / "routes" / (level + ".route"));
    std::vector<Vec2> out;
    const std::regex to(R"(^\s*to\s+(\S+)\s+(\S+))");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, to)) out.emplace_back(std::stof(m[1]), std::stof(m[2]));
    }
    return out;
}

float segment_distance(const Box2& b, Vec2 a, Vec2 c) {
    // Close enough for a clearance test: samples every half metre.
    const float n = std::max(1.0f, std::ceil(glm::length(c - a) / 0.5f));
    float best = 1e9f;
    for (float i = 0; i <= n; ++i) {
        const Vec2 p = a + (c - a) * (i / n);
        best = std::min(best, b.distance(p.x, p.y));
    }
    return best;
}

// Clear room round the driving area: wider than a car, so nothing the player
// or a traffic car drives past, nor the bumper sensor, meets scenery.
constexpr float clear_of_use = 4.0f;
// Kept free inside the ground's outer edge, so the ground can still be left.
constexpr float clear_of_edge = 10.0f;

TEST(SceneryTest, NothingSolidStandsWhereALevelIsDriven) {
    const std::vector<fs::path> files = test::shipped_level_files();
    ASSERT_GE(files.size(), 50u);
    int solids_seen = 0;
    for (const fs::path& file : files) {
        const std::string level = file.stem().string();
        SCOPED_TRACE(level);
        test::TempDir data;
        GameApp app(test::headless_options(data));
        Engine& e = app.engine();
        const size_t before = e.objects().size();
        std::string error;
        ASSERT_TRUE(e.load_scene_file(file, nullptr, &error)) << error;
        std::vector<Box2> grounds, used, solids;
        std::vector<Vec2> points;
        bool has_scenery = false;
        for (size_t i = before; i < e.objects().size(); ++i) {
            GameObject& o = *e.objects()[i];
            const Transform& t = o.transform();
            if (under(o, "/Scenery")) {
                has_scenery = true;
                for (const BoxCollider* box : o.get_components<BoxCollider>())
                    if (!box->is_trigger) solids.push_back(world_box(t, box->center, box->size));
                continue;
            }
            if (o.tag == "Ground") {
                for (const BoxCollider* box : o.get_components<BoxCollider>())
                    if (!box->is_trigger) grounds.push_back(world_box(t, box->center, box->size));
                continue;
            }
            // The river's water and bed span the whole map; the start view floats above it.
            if (o.name == "Water" || o.name == "RiverBed" || o.name == "River" || o.name == "StartCamView" ||
                o.name == "Level")
                continue;
            const Vec3 p = t.position();
            points.emplace_back(p.x, p.z);
            if (o.tag == "Road" && o.get_component<MeshFilter>()) used.push_back(world_box(t, Vec3(0), Vec3(1, 0, 1)));
            for (const BoxCollider* box : o.get_components<BoxCollider>()) used.push_back(world_box(t, box->center, box->size));
        }
        ASSERT_TRUE(has_scenery) << "the level includes its scenery";
        ASSERT_FALSE(grounds.empty());
        Box2 outline = grounds.front();
        for (const Box2& g : grounds)
            outline = {std::min(outline.x0, g.x0), std::max(outline.x1, g.x1), std::min(outline.z0, g.z0),
                       std::max(outline.z1, g.z1)};
        const std::vector<Vec2> route = route_of(level);
        ASSERT_GE(route.size(), 2u) << "a route to check against";
        for (const Box2& s : solids) {
            ++solids_seen;
            const std::string at = "solid at x " + std::to_string((s.x0 + s.x1) / 2) + " z " + std::to_string((s.z0 + s.z1) / 2);
            EXPECT_TRUE(s.x0 >= outline.x0 + clear_of_edge && s.x1 <= outline.x1 - clear_of_edge &&
                        s.z0 >= outline.z0 + clear_of_edge && s.z1 <= outline.z1 - clear_of_edge)
                << at << ": within " << clear_of_edge << " m of the ground's edge, or past it";
            for (const Vec2& p : points) EXPECT_GE(s.distance(p.x, p.y), clear_of_use) << at << " by an object at " << p.x << " " << p.y;
            for (const Box2& u : used) EXPECT_GE(s.distance(u), clear_of_use) << at << " by a road, pad or zone";
            for (size_t k = 1; k < route.size(); ++k)
                EXPECT_GE(segment_distance(s, route[k - 1], route[k]), clear_of_use) << at << " on the route";
        }
    }
    EXPECT_GT(solids_seen, 500) << "the levels have solid scenery to check";
}

// Each look has a sky of its own once the level has started (the city's is
// put on after the environment's), and its moving props move.
TEST(SceneryTest, EachLookHasItsSkyAndItsPropsMove) {
    const struct {
        int level;
        const char* sky;
        const char* mover;  // a moving prop of that look, and what it does
        float turn;         // how far it turns in two seconds, degrees, or 0 for a prop that walks or rolls
    } cases[] = {
        {1, "forest", "/Scenery/Movers/Windmill/Rotor", 48},
        {3, "desert", "/Scenery/Movers/Tumbleweed0", 0},
        {2, "city", "/Scenery/Movers/SignPost/Sign", 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("classic " + std::to_string(c.level));
        test::ScenarioGame g;
        ASSERT_TRUE(g.run("set-string levelmode classicmode\nset-int currentlevel " + std::to_string(c.level) +
                          "\nstart 2\nwait 3\n"))
            << g.out;
        const RenderSettings* settings = g.engine().service<RenderSettings>();
        ASSERT_TRUE(settings && settings->skybox);
        EXPECT_EQ(settings->skybox->name, c.sky);
        EXPECT_GT(settings->skybox->fog_end, 0) << "a level's sky brings its fog";
        GameObject* walker = g.at("/Scenery/Movers/Walker0");
        GameObject* mover = g.at(c.mover);
        ASSERT_TRUE(walker && mover);
        const Vec3 walked = walker->transform().position();
        const Vec3 was = mover->transform().position();
        const Quat turned = mover->transform().rotation();
        ASSERT_TRUE(g.run("wait 2\n")) << g.out;
        EXPECT_GT(glm::length(walker->transform().position() - walked), 2.0f) << "the walker walks";
        if (c.turn > 0) {
            const float angle = glm::degrees(glm::angle(glm::inverse(turned) * mover->transform().rotation()));
            EXPECT_NEAR(angle, c.turn, 3);
        } else {
            EXPECT_GT(glm::length(mover->transform().position() - was), 3.0f) << "it rolls";
        }
    }
}

}  // namespace
}  // namespace ts
