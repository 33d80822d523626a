// The parking feedback in the real game: the sensor's beep, the first
// level's controls hint and knocked cones taken out of the way.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/play/fallen_props.hpp"
#include "game/play/parking_check.hpp"
#include "game/play/sensor_view.hpp"
#include "platform/physics/rigidbody.hpp"
#include "tests/support/scenario_game.hpp"

namespace ts {
namespace {

const std::string classic1 = "set-string levelmode classicmode\nset-int currentlevel 1\n";
// Classic 1 after the fly-in, the controls hint already seen.
const std::string driving = classic1 + "set-int ControlsHintDB 1\nstart 2\nwait 6\n";

// Beeps played in `seconds` with the front bumper `gap` metres from the
// barrier left of classic 1's spot (its face at z 2.85, the bumper 2.025 m
// ahead of the car's middle).
int beeps_at(test::ScenarioGame& g, float gap, float seconds) {
    const float z = 2.85f + gap + 2.025f;
    EXPECT_TRUE(g.run("place VehicleController 0 0.05 " + std::to_string(z) + " 180\nwait 0.6\n")) << g.out;
    SensorView* view = g.engine().find_object_of_type<SensorView>();
    if (!view) return -1;
    const int before = view->Beeps;
    EXPECT_TRUE(g.run("wait " + std::to_string(seconds) + "\n")) << g.out;
    return view->Beeps - before;
}

TEST(ParkingFeedbackTest, TheBeepQuickensAsTheBarrierClosesInAndIsOffWithTheSound) {
    test::ScenarioGame g;
    ASSERT_TRUE(g.run(driving)) << g.out;
    const int far = beeps_at(g, 1.5f, 3);
    const int near = beeps_at(g, 0.3f, 3);
    EXPECT_GE(far, 2) << "green: a slow beep";
    EXPECT_GT(near, 3 * far) << "red: a fast one";
    EXPECT_EQ(beeps_at(g, 3, 3), 0) << "out of the sensor's reach";

    test::ScenarioGame quiet;
    ASSERT_TRUE(quiet.run("set-int SoundStatus 1\n" + driving)) << quiet.out;
    EXPECT_EQ(beeps_at(quiet, 0.3f, 3), 0) << "the sound setting off";
}

TEST(ParkingFeedbackTest, ClassicOneShowsTheControlsOnceUntilTheFirstInput) {
    const std::string panel = "/Canvas/HUD/ControlsHint/Panel";
    test::ScenarioGame g;
    ASSERT_TRUE(g.run(classic1 + "start 2\nwait 6\nexpect-active GameManager.ControlsBTnPanel true\nframes 2\n"))
        << g.out;
    ASSERT_TRUE(g.at(panel));
    EXPECT_TRUE(g.at(panel)->active_self()) << "shown once the car can be driven";
    EXPECT_TRUE(g.at(panel + "/Keys")->active_self()) << "the keys on a desktop";
    EXPECT_FALSE(g.at(panel + "/Arrows")->active_self());
    ASSERT_TRUE(g.run("wait 3\n")) << g.out;
    EXPECT_TRUE(g.at(panel)->active_self()) << "it waits for the player";
    ASSERT_TRUE(g.run("press gas\nframes 2\nrelease gas\nexpect-int ControlsHintDB 1\n")) << g.out;
    EXPECT_FALSE(g.at(panel)->active_self()) << "gone at the first input";

    g.restart();
    ASSERT_TRUE(g.run(classic1 + "start 2\nwait 6\nexpect-active GameManager.ControlsBTnPanel true\nframes 2\n"))
        << g.out;
    EXPECT_FALSE(g.at(panel)->active_self()) << "once per save";

    test::ScenarioGame later;
    ASSERT_TRUE(later.run("set-string levelmode classicmode\nset-int currentlevel 2\nstart 2\nwait 6\n"
                          "expect-active GameManager.ControlsBTnPanel true\nframes 2\n"))
        << later.out;
    EXPECT_FALSE(later.at(panel)->active_self()) << "only on the first level";
}

TEST(ParkingFeedbackTest, OnAPhoneTheHintShowsTheTouchControlsOfTheChosenStyle) {
    const std::string panel = "/Canvas/HUD/ControlsHint/Panel";
    const char* styles[] = {"Arrows", "Wheel", "Tilt", "Joystick"};
    for (int style = 0; style < 4; ++style) {
        SCOPED_TRACE(styles[style]);
        AppOptions phone;
        phone.device.platform = PlatformKind::android;
        test::ScenarioGame g(phone);
        ASSERT_TRUE(g.run(classic1 + "set-int ControlSelect " + std::to_string(style) +
                          "\nstart 2\nwait 6\nexpect-active GameManager.ControlsBTnPanel true\nframes 2\n"))
            << g.out;
        ASSERT_TRUE(g.at(panel)->active_self());
        EXPECT_FALSE(g.at(panel + "/Keys")->active_self());
        for (int k = 0; k < 4; ++k) EXPECT_EQ(g.at(panel + "/" + styles[k])->active_self(), k == style) << styles[k];
    }
}

// Classic 1 asks for a heading of 90 within 15 degrees. Steering the way the
// arrow points and driving a little, in drive and in reverse, from either
// side of the window, brings the heading nearer to it.
TEST(ParkingFeedbackTest, SteeringTheWayTheArrowPointsStraightensTheCar) {
    for (int gear : {0, 1}) {
        for (float heading : {110.0f, 70.0f}) {
            SCOPED_TRACE((gear ? "reverse, heading " : "drive, heading ") + std::to_string(heading));
            test::ScenarioGame g;
            ASSERT_TRUE(g.run(driving + "gear " + std::to_string(gear) + "\nplace VehicleController 0 0.05 0 " +
                              std::to_string(heading) + "\nwait 0.5\n"))
                << g.out;
            ParkingCheckSc* check = g.engine().find_object_of_type<ParkingCheckSc>();
            ASSERT_TRUE(check);
            ASSERT_NE(check->SteerHint, 0) << "Straighten up shows";
            const float before = std::fabs(check->yaw() - 90);
            ASSERT_TRUE(g.run("steer " + std::to_string(check->SteerHint) + "\nwait 0.3\nhold gas 0.5\nwait 0.3\n"))
                << g.out;
            EXPECT_LT(std::fabs(check->yaw() - 90), before - 1) << "now " << check->yaw();
        }
    }
}

// A cone knocked over by the car is taken away a few seconds after it fell;
// one only bumped, still standing, stays.
TEST(ParkingFeedbackTest, AKnockedOverConeIsTakenAwayAndAStandingOneStays) {
    test::ScenarioGame g;
    ASSERT_TRUE(g.run(driving)) << g.out;
    GameObject* lying = g.at("/Props/ConeL6");
    GameObject* standing = g.at("/Props/ConeL5");
    ASSERT_TRUE(lying && standing);
    const Ref<GameObject> lying_ref(lying), standing_ref(standing);
    // On its side, as the car leaves it.
    lying->transform().set_rotation(quat_from_euler(Vec3(90, 0, 0)));
    ASSERT_TRUE(g.run("wait 1\n")) << g.out;
    EXPECT_TRUE(lying_ref) << "not at once: it may still be rolling";
    ASSERT_TRUE(g.run("wait 3\n")) << g.out;
    EXPECT_FALSE(lying_ref) << "gone a few seconds after it fell";
    EXPECT_TRUE(standing_ref);
}

}  // namespace
}  // namespace ts
