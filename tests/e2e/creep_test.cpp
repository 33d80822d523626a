// A car left alone stays where it is: on every shipped level the car stands
// at its spawn point with no pedal pressed for two minutes of game time and
// neither moves nor gets paid.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/options.hpp"
#include "game/play/level_script.hpp"
#include "game/progress/keys.hpp"
#include "platform/prefs/pref_store.hpp"
#include "platform/physics/rigidbody.hpp"
#include "tests/support/scenario_game.hpp"

namespace ts {
namespace {

// Starts every level of three modes in turn, lets the opening fly-in finish, then compares the
// car's position before and after a long idle wait. The scenario text sets mode and level before
// the start command, since the scene has to find them when it loads. The car is reached through
// the scene's LevelScript, and the lookup gives null when there is no level or no car yet.
GameObject* car_of(Engine& e) {
    LevelScript* level = e.find_object_of_type<LevelScript>();
    return level ? level->wreckClone.get() : nullptr;
}

TEST(IdleCarTest, StandsStillWithNoInputOnEveryShippedLevel) {
    for (const char* mode : {"classicmode", "impossible", "SteeringParking"}) {
        std::string error;
        const int levels = level_count_in_content(TS_CONTENT_DIR, mode, error).value_or(0);
        // A failed count becomes 0 and stops here; otherwise the loop would run no levels and the
        // test would pass.
        ASSERT_GT(levels, 0) << mode << ": " << error;
        for (int level = 1; level <= levels; ++level) {
            SCOPED_TRACE(std::string(mode) + " " + std::to_string(level));
            // A new game for each level keeps coins and state from carrying over, which the
            // zero-coin check below relies on.
            test::ScenarioGame g;
            ASSERT_TRUE(g.run("set-string levelmode " + std::string(mode) + "\nset-int currentlevel " +
                              std::to_string(level) + "\nstart 2\nwait 6\n"))
                << g.out;
            GameObject* car = car_of(g.engine());
            ASSERT_TRUE(car);
            const Vec3 start = car->transform().position();
            const GameObject* spawn = g.engine().find_object_of_type<LevelScript>()->IntanstiatePoint.get();
            ASSERT_TRUE(spawn);
            const Vec3 at = spawn->transform().position();
            // Only x and z count, so settling in height is ignored. Offsets of 0.04 on both axes
            // give about 0.057 and fail.
            EXPECT_LT(std::hypot(start.x - at.x, start.z - at.z), 0.05f) << "the fly-in left it at its spawn point";
            ASSERT_TRUE(g.run("wait 120\n")) << g.out;
            // Fetched again because the earlier pointer would dangle if the car had been destroyed
            // during the wait.
            car = car_of(g.engine());
            ASSERT_TRUE(car) << "the car is still there";
            const Vec3 end = car->transform().position();
            EXPECT_LT(std::hypot(end.x - start.x, end.z - start.z), 0.05f)
                << "moved from " << start.x << ", " << start.z << " to " << end.x << ", " << end.z;
            const Rigidbody* body = car->get_component<Rigidbody>();
            ASSERT_TRUE(body);
            // Catches a car that is still moving but happens to be near its start at this moment.
            EXPECT_LT(glm::length(body->velocity()), 0.01f);
            EXPECT_EQ(g.app->prefs().get_int(keys::HighScoreDB), 0) << "a standing car is not paid";
            EXPECT_TRUE(g.run("expect-active GameManager.LevelCompletePanel false\n"
                              "expect-active GameManager.LevelFailedPanel false\n"))
                << g.out;
        }
    }
}

}  // namespace
}  // namespace ts
