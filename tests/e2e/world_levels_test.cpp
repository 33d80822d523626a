// The classic levels of traffic, a road blocker and a ferry (13 to 15),
// driven from their spawn points with the driving commands only. The steps
// are the scenario files in world/, which `tightspot --scenario` runs by hand
// too.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/options.hpp"
#include "game/world/props.hpp"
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

}  // namespace
}  // namespace ts
