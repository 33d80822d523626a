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

#include "app/options.hpp"
#include "game/world/props.hpp"
#include "game/world/traffic.hpp"
#include "tests/support/scenario_game.hpp"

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

}  // namespace
}  // namespace ts
