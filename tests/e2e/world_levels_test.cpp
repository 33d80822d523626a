// The classic levels of traffic, a road blocker and a ferry (13 to 15),
// driven from their spawn points with the driving commands only. The steps
// are the scenario files in world/, which `tightspot --scenario` runs by hand
// too.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_app.hpp"
#include "app/options.hpp"
#include "game/world/props.hpp"
#include "game/world/traffic.hpp"
#include "platform/physics/collider.hpp"
#include "platform/render/render.hpp"
#include "tests/support/scenario_game.hpp"
#include "tests/support/shipped_levels.hpp"

namespace ts {
namespace {

std::string scenario(const std::string& name) {
    const auto file = std::filesystem::path(__FILE__).parent_path() / "world" / name;
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << file;
    return text.str();
}

TEST(WorldLevelsTest, TheClassicListRunsToLevelTwenty) {
    std::string error;
    EXPECT_EQ(level_count_in_content(TS_CONTENT_DIR, "classicmode", error).value_or(0), 20) << error;
}

TEST(WorldLevelsTest, ScenariosDriveEachLevelToItsEnd) {
    const struct {
        const char* file;
        const char* proves;
    } cases[] = {
        {"traffic_wait.scn", "the start zone wakes the van; waiting for it to pass parks without a hit"},
        {"traffic_brakes_for_player.scn", "the van stands on its brakes short of the car on the crossing and drives on after"},
        {"blocker_timed.scn", "driving through while the blocker is down pays the full reward"},
        {"blocker_hit.scn", "a hit counts, sinks the blocker for good and costs 200 coins"},
        {"ferry_ride.scn", "the ferry carries the frozen car over the river and its exit zone lets it go"},
        {"river_fail.scn", "a car that drops off the bank into the river fails the level with the river's message"},
        {"traffic_sees_its_bumper.scn", "the van sees a car just ahead of its bumper and stands, no push and no hit"},
        {"off_the_edge.scn", "driving over the ground's edge fails the level within two seconds, saying so"},
        {"fallen_through.scn", "a car under the ground fails the level at once, the message in German"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.proves);
        test::ScenarioGame g;
        EXPECT_TRUE(g.run(scenario(c.file))) << g.out;
        EXPECT_FALSE(g.engine().log().contains("exception")) << g.engine().log().lines().back();
    }
}

// Hitting the blocker leaves it below the road for the rest of the level.
TEST(WorldLevelsTest, AHitBlockerEndsBelowTheRoad) {
    test::ScenarioGame g;
    ASSERT_TRUE(g.run(scenario("blocker_hit.scn"))) << g.out;
    const Roadblocker* blocker = g.engine().find_object_of_type<Roadblocker>();
    ASSERT_TRUE(blocker);
    EXPECT_LE(blocker->transform().local_position().y, blocker->endpos);
    EXPECT_GT(blocker->transform().local_position().y, blocker->endpos - 0.1f);
}

// How far `p` is from the way a traffic car drives: its reset point, then
// its waypoints in order, on the ground.
float off_path(const AICarScript& car, const Vec3& p) {
    std::vector<Vec3> way;
    if (const GameObject* reset = car.ResetPoint.get()) way.push_back(reset->transform().position());
    for (const Ref<Transform>& t : car.path) way.push_back(t->position());
    float best = 1e9f;
    const Vec3 flat(p.x, 0, p.z);
    for (size_t i = 1; i < way.size(); ++i) {
        const Vec3 a(way[i - 1].x, 0, way[i - 1].z), b(way[i].x, 0, way[i].z);
        const Vec3 ab = b - a;
        const float t = std::clamp(glm::dot(flat - a, ab) / std::max(glm::dot(ab, ab), 1e-6f), 0.0f, 1.0f);
        best = std::min(best, glm::length(flat - (a + ab * t)));
    }
    return best;
}

// Challenge 8 and 10: once woken, every looping car drives its lane over and
// over, coming back at its reset point facing the way it goes.
TEST(WorldLevelsTest, LoopingTrafficComesBackOnItsLane) {
    const struct {
        int level;
        const char* wake;  // the car put down on both start zones
    } cases[] = {{8, "-36.5 0.05 0 90"}, {10, "1 0.05 -45.5 0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE("challenge level " + std::to_string(c.level));
        test::ScenarioGame g;
        ASSERT_TRUE(g.run("set-string levelmode impossible\nset-int currentlevel " + std::to_string(c.level) +
                          "\nstart 2\nwait 5\nplace VehicleController " + c.wake + "\nwait 0.5\n"))
            << g.out;
        const std::vector<AICarScript*> cars = g.engine().find_objects_of_type<AICarScript>();
        ASSERT_EQ(cars.size(), 2u);
        float worst = 0;
        int loops[2] = {0, 0};
        int before[2] = {0, 0};
        // Each car's loop takes 20 s or so: three of them.
        for (int i = 0; i < 120; ++i) {
            ASSERT_TRUE(g.run("wait 0.5")) << g.out;
            for (size_t k = 0; k < 2; ++k) {
                ASSERT_TRUE(cars[k]->enabled()) << "woken by the start zone";
                worst = std::max(worst, off_path(*cars[k], cars[k]->transform().position()));
                if (cars[k]->currentPathobj < before[k]) ++loops[k];
                before[k] = cars[k]->currentPathobj;
            }
        }
        EXPECT_TRUE(g.run("expect-active GameManager.LevelFailedPanel false")) << g.out;
        EXPECT_LT(worst, 1.0f) << "metres off its lane";
        EXPECT_GE(loops[0], 2);
        EXPECT_GE(loops[1], 2);
    }
}

// Every level shows where its ground ends: along each outer edge of its
// ground (wherever there is ground there: a river between two banks needs
// none), something is drawn standing on the ground at the very edge.
TEST(WorldLevelsTest, EveryLevelShowsWhereItsGroundEnds) {
    namespace fs = std::filesystem;
    const std::vector<fs::path> files = test::shipped_level_files();
    ASSERT_GE(files.size(), 50u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        test::TempDir data;
        GameApp app(test::headless_options(data));
        Engine& e = app.engine();
        const size_t before = e.objects().size();
        std::string error;
        ASSERT_TRUE(e.load_scene_file(file, nullptr, &error)) << error;
        struct Rect {
            float x0, x1, z0, z1;
            bool holds(float x, float z) const { return x >= x0 && x <= x1 && z >= z0 && z <= z1; }
        };
        std::vector<Rect> grounds;
        std::vector<std::pair<Vec3, Vec3>> drawn;  // centre and half size of each drawn box
        for (size_t i = before; i < e.objects().size(); ++i) {
            GameObject& o = *e.objects()[i];
            const Transform& t = o.transform();
            if (o.tag == "Ground")
                for (const BoxCollider* box : o.get_components<BoxCollider>()) {
                    if (box->is_trigger) continue;
                    const Vec3 a = t.transform_point(box->center - box->size * 0.5f);
                    const Vec3 b = t.transform_point(box->center + box->size * 0.5f);
                    grounds.push_back({std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.z, b.z), std::max(a.z, b.z)});
                }
            const MeshFilter* mesh = o.get_component<MeshFilter>();
            if (mesh && o.get_component<MeshRenderer>())
                for (const MeshPart& part : mesh->parts)
                    drawn.push_back({t.transform_point(part.position), part.scale * t.lossy_scale() * 0.5f});
        }
        ASSERT_FALSE(grounds.empty());
        Rect outline = grounds.front();
        for (const Rect& g : grounds)
            outline = {std::min(outline.x0, g.x0), std::max(outline.x1, g.x1), std::min(outline.z0, g.z0),
                       std::max(outline.z1, g.z1)};
        const auto shown = [&](float x, float z) {
            for (const auto& [c, half] : drawn)
                if (std::fabs(c.x - x) <= half.x + 0.5f && std::fabs(c.z - z) <= half.z + 0.5f && c.y + half.y > 0.05f)
                    return true;
            return false;
        };
        int unmarked = 0;
        std::string first;
        const auto check = [&](float x, float z) {
            bool ground = false;
            for (const Rect& g : grounds) ground = ground || g.holds(x, z);
            if (!ground || shown(x, z)) return;
            if (unmarked++ == 0) first = "x " + std::to_string(x) + " z " + std::to_string(z);
        };
        for (float x = outline.x0 + 0.3f; x <= outline.x1 - 0.3f; x += 2) {
            check(x, outline.z0 + 0.1f);
            check(x, outline.z1 - 0.1f);
        }
        for (float z = outline.z0 + 0.3f; z <= outline.z1 - 0.3f; z += 2) {
            check(outline.x0 + 0.1f, z);
            check(outline.x1 - 0.1f, z);
        }
        EXPECT_EQ(unmarked, 0) << "points on the edge of the ground with nothing to show it, the first at " << first;
    }
}

}  // namespace
}  // namespace ts
