// The bumper sensor on shipped levels, against the static obstacles most of
// a level is made of. Each case is a scenario file that
// `tightspot --headless --scenario FILE` also runs by hand.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/support/scenario_game.hpp"

namespace ts {
namespace {

// Built from the path the compiler was given for this source file, so the scripts are read from
// the source tree when the test runs; a relative path would resolve against the working directory.
const std::filesystem::path scenarios = std::filesystem::path(__FILE__).parent_path() / "scenarios";

// The checks themselves live in the scripts: `proves` only labels a failure, so its distances and
// times must be kept in step with the .scn file by hand.
TEST(SensorTest, TheBumperSensorSeesStaticObstaclesOnShippedLevels) {
    const struct {
        const char* file;
        const char* proves;
    } cases[] = {
        {"sensor_barrier.scn",
         "classic 1: the sensor camera comes on 0.4 s after the front bumper reaches a barrier, stays on while the "
         "car stands there and goes dark once it has backed off"},
        {"sensor_parked_car.scn",
         "classic 10: driving up to a parked car and stopping short of it switches the sensor camera on, and it "
         "stays on while the car stands, without a knock"},
        {"sensor_bands_front.scn",
         "classic 1, nosing up to a barrier with no body: clear at 3 m, green at 1.5, amber at 0.8, red at 0.3, "
         "the framed view shown exactly while the sensor camera is"},
        {"sensor_bands_rear.scn",
         "classic 1 in reverse: the rear bumper's distances to the same barrier, and back in drive the front's"},
        {"sensor_bands_cone.scn", "classic 1: the same bands against a loose cone, measured without touching it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.proves);
        // Constructed inside the loop, so no case drives on in the game object an earlier one
        // used.
        test::ScenarioGame g;
        std::ostringstream out;
        // EXPECT, not ASSERT: after a failing script the remaining cases still run, and its output
        // is printed only then.
        EXPECT_TRUE(g.runner->run_file(scenarios / c.file, out)) << out.str();
    }
}

TEST(SensorTest, ACarInTheSpotButNotStraightIsToldWhichWayToSteer) {
    test::ScenarioGame g;
    std::ostringstream out;
    EXPECT_TRUE(g.runner->run_file(scenarios / "straighten_up.scn", out)) << out.str();
}

}  // namespace
}  // namespace ts
