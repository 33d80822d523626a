// The on-screen controls, tilt and the gear lever, as the car reads them.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/vehicle/vehicle_fixture.hpp"

namespace ts {
namespace {

using test::TestVehicle;
using test::VehicleFixture;

// The controls make_panel builds, kept at hand so a test can compare a control's own state with
// what the panel reports.
struct Panel {
    VehicleInputPanel* panel;
    Pedal* gas;
    Pedal* brake;
    SteeringWheel* wheel;
};

// Positions are the widgets' centres, so a press at the same point lands in the middle: the gas
// covers x 1090 to 1210, the brake x 940 to 1060. The arrows and the joystick stay unset; tests
// that need them add their own.
Panel make_panel(VehicleFixture& v) {
    Panel p;
    p.gas = v.widget<Pedal>("Gas", Vec2(1150, 150), Vec2(120, 200));
    p.brake = v.widget<Pedal>("Brake", Vec2(1000, 150), Vec2(120, 200));
    p.wheel = v.widget<SteeringWheel>("Wheel", Vec2(200, 200), Vec2(300, 300));
    p.panel = v.canvas()->game_object().add_component<VehicleInputPanel>();
    p.panel->gas = p.gas;
    p.panel->brake = p.brake;
    p.panel->steering_wheel = p.wheel;
    v.settings().mobile_control_style = MobileControlStyle::steering_wheel;
    return p;
}

TEST(PedalTest, PressedWhileHeldAndItsInputRampsBothWays) {
    VehicleFixture v;
    Panel p = make_panel(v);
    v.ui.press_at(Vec2(1150, 150), 1);
    v.steps(1);
    EXPECT_TRUE(p.gas->is_pressed);
    // One step must give a value strictly between 0 and 1, which shows the ramp; 0.3 seconds is
    // then enough to reach either end.
    EXPECT_GT(p.gas->input, 0);
    EXPECT_LT(p.gas->input, 1) << "rises, does not jump";
    v.seconds(0.3f);
    EXPECT_FLOAT_EQ(p.gas->input, 1);
    EXPECT_FLOAT_EQ(p.panel->gas_input(), 1);
    EXPECT_FALSE(p.brake->is_pressed);

    v.ui.release(1);
    v.steps(1);
    EXPECT_FALSE(p.gas->is_pressed);
    v.seconds(0.3f);
    EXPECT_FLOAT_EQ(p.gas->input, 0);

    // Game code works the brake itself, as a pedal handler would.
    p.brake->is_pressed = true;
    p.brake->input = 1;
    v.seconds(0.2f);
    EXPECT_FLOAT_EQ(p.panel->brake_input(), 1) << "no finger on it does not undo a pressed state set by code";
    // Since a missing finger does not clear a press made by code, the code has to let go itself.
    p.brake->is_pressed = false;
    p.brake->input = 0;
    v.steps(1);
    EXPECT_FLOAT_EQ(p.panel->brake_input(), 0);

    // A hidden pedal drives nothing.
    v.ui.press_at(Vec2(1150, 150), 2);
    v.seconds(0.3f);
    // Finger 2 is still down and the pedal at full when it is hidden, and no step runs before the
    // check, so the panel itself must pass over a hidden pedal.
    p.gas->game_object().set_active(false);
    EXPECT_FLOAT_EQ(p.panel->gas_input(), 0);
}

// Degrees of a point on a circle round the wheel's centre, counter-clockwise from the right.
Vec2 on_wheel(float degrees) {
    // 90 degrees is the top of the circle, (200, 300), and 0 is its right side, (300, 200). The
    // radius of 100 keeps the finger inside the 300 wide wheel.
    const float a = degrees * deg_to_rad;
    return Vec2(200, 200) + Vec2(std::cos(a), std::sin(a)) * 100.0f;
}

TEST(SteeringWheelTest, DragTurnsItAndItSpringsBack) {
    VehicleFixture v;
    Panel p = make_panel(v);
    // Sets the scale for the checks: a 90 degree turn out of 360 is an input of 0.25.
    p.wheel->maximum_angle = 360;
    v.ui.press_at(on_wheel(90), 1);
    v.steps(1);
    // Clockwise by a quarter turn, in small moves.
    for (int a = 80; a >= 0; a -= 10) {
        // A finger's position repeats after a full circle, so the turn has to be added up from
        // moves much smaller than half a circle.
        v.ui.move_to(on_wheel(static_cast<float>(a)), 1);
        v.steps(1);
    }
    EXPECT_NEAR(p.wheel->angle, 90, 0.5f);
    EXPECT_NEAR(p.wheel->input, 0.25f, 0.01f) << "clockwise steers right";
    // Past full lock it stops at 1.
    for (int a = -10; a >= -720; a -= 10) {
        // From the press at 90 down to -720 the finger turns 810 degrees, more than twice the
        // maximum, and the input must still stop at 1.
        v.ui.move_to(on_wheel(static_cast<float>(a)), 1);
        v.steps(1);
    }
    EXPECT_FLOAT_EQ(p.wheel->input, 1);
    v.steps(5);
    EXPECT_FLOAT_EQ(p.wheel->input, 1) << "held, it stays";

    v.ui.release(1);
    // One second is enough to spring back even from full lock, and both angle and input must reach
    // zero.
    v.seconds(1);
    EXPECT_FLOAT_EQ(p.wheel->angle, 0);
    EXPECT_FLOAT_EQ(p.wheel->input, 0);
}

TEST(TwoThumbs, GasAndWheelAtOnceDriveAndTurnTheCar) {
    VehicleFixture v;
    v.ground();
    Panel p = make_panel(v);
    TestVehicle car = v.car();
    // The two presses carry different pointer ids. Moves with id 2 turn the wheel and must not
    // disturb the pedal held by id 1.
    v.ui.press_at(Vec2(1150, 150), 1);  // right thumb on the gas
    v.ui.press_at(on_wheel(90), 2);      // left thumb on the wheel
    v.steps(1);
    for (int a = 80; a >= 0; a -= 10) {
        v.ui.move_to(on_wheel(static_cast<float>(a)), 2);
        v.steps(1);
    }
    v.seconds(1);
    EXPECT_TRUE(p.gas->is_pressed);
    EXPECT_TRUE(p.wheel->is_pressed);
    EXPECT_FLOAT_EQ(car.controller->throttle_input, 1);
    // The same quarter turn as in the wheel test, 90 of 360 degrees, must reach the car unchanged
    // while the gas is held.
    EXPECT_NEAR(car.controller->steer_input, 0.25f, 0.01f);
    EXPECT_GT(car.speed_kmh(), 3);
    EXPECT_GT(car.position().x, 0) << "turning right";
}

struct TiltCase {
    // `roll` is counted from `held_at`, so the device's real angle is the sum of the two.
    float held_at;    // degrees of roll when calibrated
    float roll;       // degrees of roll now
    float expected;   // steering
};

class TiltTest : public testing::TestWithParam<TiltCase> {};

Vec3 tilt_of(float roll_degrees) {
    // A phone held upright in landscape, turned like a steering wheel.
    const float a = roll_degrees * deg_to_rad;
    // Upright gives (0, -1, 0), and a positive roll moves the pull towards +x, which steers right.
    // The vector keeps length 1 at every angle.
    return Vec3(std::sin(a), -std::cos(a), 0);
}

TEST_P(TiltTest, DeadZoneFullLockAndRecalibration) {
    const TiltCase& c = GetParam();
    VehicleFixture v;
    // Steering starts at the edge of the dead zone and not at zero: 14 degrees gives (14 - 3) /
    // (25 - 3), which is 0.5.
    v.settings().tilt_dead_zone = 3;
    v.settings().tilt_full_lock = 25;
    // Set before the style is chosen, because the calibration takes the tilt it finds.
    v.engine().input().tilt = tilt_of(c.held_at);
    // Choosing tilt calibrates at the angle the device is held.
    v.settings().mobile_control_style = MobileControlStyle::tilt;
    TestVehicle car = v.car();
    // The tilt changes only after this step, so the calibration sees `held_at` and nothing else.
    v.steps(1);
    v.engine().input().tilt = tilt_of(c.held_at + c.roll);
    EXPECT_NEAR(v.input().tilt_steer(v.engine()), c.expected, 1e-3f);
    // tilt_steer answers at once, while the car gets ten steps before its own steering is
    // compared.
    v.steps(10);
    EXPECT_NEAR(car.controller->steer_input, c.expected, 1e-3f);
}

// 2.9 degrees stays inside the dead zone and 40 is past full lock. The row {20, 14} has a real
// angle of 34, which would be full lock if measured from upright; half lock shows that the
// calibrated angle was taken off.
INSTANTIATE_TEST_SUITE_P(Cases, TiltTest,
                         testing::Values(TiltCase{0, 0, 0}, TiltCase{0, 2.9f, 0}, TiltCase{0, -2.9f, 0},
                                         TiltCase{0, 14, 0.5f}, TiltCase{0, -14, -0.5f}, TiltCase{0, 40, 1},
                                         TiltCase{20, 0, 0}, TiltCase{20, 14, 0.5f}, TiltCase{-15, -36, -1}));

TEST(TiltTest, RecalibrateTakesTheAngleHeldNow) {
    VehicleFixture v;
    Panel p = make_panel(v);
    v.settings().mobile_control_style = MobileControlStyle::tilt;
    v.engine().input().tilt = tilt_of(0);
    v.steps(1);
    v.engine().input().tilt = tilt_of(14);
    // No dead zone or full lock is set in this test, so the default settings have to make 14
    // degrees half lock.
    EXPECT_NEAR(v.input().tilt_steer(v.engine()), 0.5f, 1e-3f);
    // Takes effect at once: the same tilt reads as zero with no step in between.
    p.panel->RecalibrateTilt();
    EXPECT_NEAR(v.input().tilt_steer(v.engine()), 0, 1e-6f);
    v.engine().input().tilt = tilt_of(0);
    // Upright is now 14 degrees to the other side of the new zero, hence half lock to the left.
    EXPECT_NEAR(v.input().tilt_steer(v.engine()), -0.5f, 1e-3f);
}

TEST(ControlStyleTest, PanelShowsTheSteeringControlsOfTheStyle) {
    VehicleFixture v;
    Panel p = make_panel(v);
    auto* left = v.widget<Pedal>("Left", Vec2(100, 100), Vec2(100, 100));
    auto* right = v.widget<Pedal>("Right", Vec2(300, 100), Vec2(100, 100));
    auto* stick = v.widget<Joystick>("Stick", Vec2(200, 300), Vec2(200, 200));
    p.panel->left = left;
    p.panel->right = right;
    p.panel->joystick = stick;
    struct Row {
        MobileControlStyle style;
        bool arrows, wheel, joystick;
    };
    // Each style shows its own steering controls and hides the others; tilt needs none, so its row
    // hides all of them.
    for (Row r : {Row{MobileControlStyle::touch_buttons, true, false, false},
                  Row{MobileControlStyle::steering_wheel, false, true, false},
                  Row{MobileControlStyle::tilt, false, false, false},
                  Row{MobileControlStyle::joystick, false, false, true}}) {
        v.settings().mobile_control_style = r.style;
        // The panel applies a new style when it is stepped, not when the setting is written.
        v.steps(1);
        EXPECT_EQ(left->game_object().active_self(), r.arrows);
        EXPECT_EQ(right->game_object().active_self(), r.arrows);
        EXPECT_EQ(p.wheel->game_object().active_self(), r.wheel);
        EXPECT_EQ(stick->game_object().active_self(), r.joystick);
    }
    // A wheel replaced by another goes away; the new one shows.
    v.settings().mobile_control_style = MobileControlStyle::steering_wheel;
    v.steps(1);
    auto* other = v.widget<SteeringWheel>("OtherWheel", Vec2(600, 200), Vec2(300, 300));
    // Starts hidden, so that finding it active below proves the panel turned it on.
    other->game_object().set_active(false);
    // The panel no longer points at the old wheel after this, yet the next step must still hide
    // it.
    p.panel->steering_wheel = other;
    v.steps(1);
    EXPECT_FALSE(p.wheel->game_object().active_self());
    EXPECT_TRUE(other->game_object().active_self());
}

TEST(JoystickTest, KnobSteersPastItsDeadZoneAndCentresWhenLetGo) {
    VehicleFixture v;
    Panel p = make_panel(v);
    auto* stick = v.widget<Joystick>("Stick", Vec2(640, 360), Vec2(200, 200));
    p.panel->joystick = stick;
    v.settings().mobile_control_style = MobileControlStyle::joystick;
    // 5 pixels off centre on a knob that travels 100 is only 0.05 of the way.
    v.ui.press_at(Vec2(645, 360), 1);  // inside the dead zone
    v.steps(1);
    EXPECT_FLOAT_EQ(stick->input.x, 0);
    // 300 pixels is three times the distance to the rim, and the input must stop at 1.
    v.ui.move_to(Vec2(640 + 300, 360), 1);  // far right, past the rim
    v.steps(1);
    EXPECT_FLOAT_EQ(stick->input.x, 1);
    EXPECT_FLOAT_EQ(p.panel->steer_input(MobileControlStyle::joystick), 1);
    v.ui.release(1);
    v.steps(1);
    EXPECT_FLOAT_EQ(stick->input.x, 0);
}

TEST(GearLeverTest, CarChangesGearWhenTheLeverValueChanges) {
    VehicleFixture v;
    v.ground();
    GameObject* g = v.engine().create_object("Gear");
    g->tag = GearLever::tag;
    // Nothing hands this lever to the car, which has to find it in the scene by itself.
    auto* lever = g->add_component<GearLever>();
    TestVehicle car = v.car();
    v.steps(2);
    EXPECT_EQ(car.controller->gear, VehicleController::drive_gear);
    struct Row {
        int value, gear;
    };
    // 7 is no gear, so the car keeps the 1 it had. The 0 after it shows that the lever still
    // works.
    for (Row r : {Row{1, 1}, Row{0, 0}, Row{1, 1}, Row{7, 1}, Row{0, 0}}) {
        lever->value = r.value;
        v.steps(1);
        EXPECT_EQ(car.controller->gear, r.gear) << "lever " << r.value;
    }
    // The gear key flips the lever, which the car follows.
    v.engine().input().set_key(Key::g, true);
    v.steps(1);
    // The key is let go in a new input frame. The lever stood at 0, so ending at 1 shows that one
    // press, seen over two steps, flipped it once and not back again.
    v.engine().input().begin_frame();
    v.engine().input().set_key(Key::g, false);
    v.steps(1);
    EXPECT_EQ(lever->value, 1);
    EXPECT_EQ(car.controller->gear, VehicleController::reverse_gear);
    // And in reverse the gas takes the car backwards.
    v.input().scripted_gas = 1;
    v.seconds(2);
    EXPECT_LT(car.position().z, -1);
}

TEST(KeyboardTest, KeysDriveAndTheLastDeviceUsedSteers) {
    VehicleFixture v;
    v.ground();
    Panel p = make_panel(v);
    TestVehicle car = v.car();
    InputState& in = v.engine().input();
    in.set_key(Key::w, true);
    in.set_key(Key::d, true);
    v.seconds(1);
    EXPECT_FLOAT_EQ(car.controller->throttle_input, 1);
    EXPECT_FLOAT_EQ(car.controller->steer_input, 1) << "ramped to full in a second";
    EXPECT_EQ(v.input().last_device(), InputDevice::keyboard);
    in.set_key(Key::d, false);
    in.set_key(Key::w, false);
    // With the key up, the steering ramps back and must be at zero within half a second.
    v.seconds(0.5f);
    EXPECT_FLOAT_EQ(car.controller->steer_input, 0);

    // A thumb on the wheel takes over from the keyboard.
    v.ui.press_at(on_wheel(90), 1);
    v.steps(1);
    // A counter-clockwise quarter turn, from the top of the wheel to its left side. maximum_angle
    // keeps its default here, so the check below is a bound and not an exact share.
    for (int a = 100; a <= 180; a += 10) {
        v.ui.move_to(on_wheel(static_cast<float>(a)), 1);
        v.steps(1);
    }
    // Both keys are already up, so the touch is the latest input and the car's steering comes from
    // the wheel.
    EXPECT_EQ(v.input().last_device(), InputDevice::touch);
    EXPECT_TRUE(p.wheel->is_pressed);
    EXPECT_LT(car.controller->steer_input, -0.2f) << "counter-clockwise steers left";
}

}  // namespace
}  // namespace ts
