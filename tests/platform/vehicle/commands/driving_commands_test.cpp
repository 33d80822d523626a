// The scenario commands that drive a car, run against the real game with a
// car built in the gameplay scene.

#include <gtest/gtest.h>

#include <sstream>

#include "app/driving_commands.hpp"
#include "app/game_app.hpp"
#include "app/scenario.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/vehicle/vehicle.hpp"
#include "tests/support/scenario_game.hpp"

namespace ts {
namespace {

// Starts the game and adds a flat road and a four-wheeled car, which the scripts address by its
// component type, VehicleController.
struct Game : test::ScenarioGame {
    VehicleController* car = nullptr;
    GearLever* lever = nullptr;

    Game() {
        EXPECT_TRUE(app->start(2));
        Engine& e = app->engine();
        GameObject* ground = e.create_object("Ground");
        ground->tag = "Road";
        // The box is 1 high, so a centre at -0.5 puts its top at y 0.
        ground->transform().set_position(Vec3(0, -0.5f, 0));
        ground->add_component<BoxCollider>()->size = Vec3(400, 1, 400);
        // The gameplay scene has its own lever; a bare scene gets one here.
        lever = GearLever::find(e);
        // Added only when none was found, so the scripts and the car work with one lever.
        if (!lever) {
            GameObject* gear = e.create_object("Gear");
            gear->tag = GearLever::tag;
            lever = gear->add_component<GearLever>();
        }
        GameObject* root = e.create_object("Car");
        // Wheel centres come to y 0.44, which leaves their 0.35 radius 0.09 above the road. The
        // scripts wait half a second before driving so the car can settle.
        root->transform().set_position(Vec3(0, 0.64f, 0));
        root->add_component<Rigidbody>()->mass = 1200;
        root->add_component<BoxCollider>()->size = Vec3(1.8f, 0.6f, 4);
        for (int i = 0; i < 4; ++i) {
            GameObject* w = e.create_object("Wheel", &root->transform());
            // Odd numbers go to the right and the first two to the front: 0 is front left, 3 is
            // rear right.
            w->transform().set_local_position(Vec3(i % 2 ? 0.8f : -0.8f, -0.2f, i < 2 ? 1.3f : -1.3f));
            w->add_component<WheelCollider>()->radius = 0.35f;
        }
        car = root->add_component<VehicleController>();
    }

    using ScenarioGame::run;
    // Hands back the script's output on success as well as on failure; a null `message` skips the
    // copy. This overload would hide the inherited run, so the using line above is needed for the
    // call below to compile.
    bool run(const std::string& script, std::string* message) {
        const bool ok = run(script);
        if (message) *message = out;
        return ok;
    }
};

// expect-position takes x, z and a tolerance, so "0 4 4" wants the car near z 4, give or take 4.
// It is braked to a stop before the gear changes, and the short wait lets the car follow the lever
// before its gear field is read.
TEST(DrivingCommandsTest, DriveReverseAndCheckWhereTheCarIs) {
    Game g;
    std::string out;
    // Forward 2 s of gas, brake to a stop, then back in reverse.
    EXPECT_TRUE(g.run("wait 0.5\n"
                      "hold gas 2\n"
                      "hold brake 3\n"
                      "expect-speed-below VehicleController 0.5\n"
                      "expect-position VehicleController 0 4 4\n"
                      "gear 1\n"
                      "wait 0.1\n"
                      "expect-field VehicleController.gear 1\n"
                      "press gas\n"
                      "wait 2\n"
                      "release gas\n"
                      "press brake\n"
                      "wait 3\n"
                      "release brake\n"
                      "expect-speed-below VehicleController 0.5\n",
                      &out))
        << out;
    EXPECT_LT(g.car->transform().position().z, 3) << "reverse came back";
    // The gear command works through the lever, which keeps its value. The next script therefore
    // has to set gear 0 before it drives forward again.
    EXPECT_EQ(g.lever->value, 1);

    // A steered run ends to the side it was steered to.
    EXPECT_TRUE(g.run("place VehicleController 0 0.64 0 0\n"
                      "wait 0.5\n"
                      "gear 0\n"
                      "steer 1\n"
                      "hold gas 2\n"
                      "steer 0\n",
                      &out))
        << out;
    // The car was put back at x 0 with heading 0, facing +z, so a turn to the right shows as a
    // growing x.
    EXPECT_GT(g.car->transform().position().x, 0.5f);
}

// Two seconds of gas give the car a speed to lose. The speed check follows `place` with no wait,
// so `place` itself must clear it; after a second of settling the position may be off by up to
// 0.3.
TEST(DrivingCommandsTest, PlaceMovesTheCarAndClearsItsVelocity) {
    Game g;
    std::string out;
    EXPECT_TRUE(g.run("press gas\nwait 2\nrelease gas\n"
                      "place VehicleController 30 0.64 -20 90\n"
                      "expect-speed-below VehicleController 0.01\n"
                      "expect-position VehicleController 30 -20 0.001\n"
                      "wait 1\n"
                      "expect-position VehicleController 30 -20 0.3\n",
                      &out))
        << out;
    EXPECT_NEAR(g.car->transform().forward().x, 1, 1e-3f) << "heading 90 faces +x";
}

// `message` is a piece of text to look for in the output, not the whole of it.
struct Bad {
    const char* line;
    const char* message;
};

TEST(DrivingCommandsTest, BadCommandsFailWithAReason) {
    Game g;
    // The rows cover unknown words, missing or out-of-range numbers, unknown types and
    // expectations that do not hold. "#3" asks for a car beyond the only one there is, and a speed
    // is never below -1, so that check fails even at rest and reports what it found.
    for (Bad b : {Bad{"press clutch", "expected gas, brake, left or right"}, Bad{"hold gas", "expected"},
                  Bad{"steer 2", "expected X in -1..1"}, Bad{"gear x", "expected N"},
                  Bad{"place NoSuchType 0 0 0 0", "unknown type NoSuchType"},
                  Bad{"place VehicleController#3 0 0 0 0", "found 1 VehicleController"},
                  Bad{"expect-position VehicleController 50 50 1", "found x"},
                  Bad{"expect-speed-below VehicleController -1", "found 0"}}) {
        std::string out;
        // One game serves all the rows, so a failed command must leave it able to run the next
        // script.
        EXPECT_FALSE(g.run(std::string(b.line) + "\n", &out)) << b.line;
        EXPECT_NE(out.find(b.message), std::string::npos) << b.line << ": " << out;
    }
}

}  // namespace
}  // namespace ts
