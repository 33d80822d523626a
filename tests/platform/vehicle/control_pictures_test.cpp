// The driving controls as they show on screen: the steering wheel's picture
// turns as the car is steered, the joystick's knob sits under the finger.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/vehicle/vehicle_fixture.hpp"

namespace ts {
namespace {

using test::VehicleFixture;

// Degrees of a point on a circle round (200, 200), counter-clockwise from the right.
Vec2 on_wheel(float degrees) {
    const float a = degrees * deg_to_rad;
    return Vec2(200, 200) + Vec2(std::cos(a), std::sin(a)) * 100.0f;
}

// Screen turn in degrees, counter-clockwise, in -180..180.
float turn_of(const UiSystem& ui, const GameObject& o) {
    const float r = ui.widget_box(o).rotation * rad_to_deg;
    return std::remainder(r, 360.0f);
}

struct WheelPicture : ::testing::Test {
    VehicleFixture v;
    SteeringWheel* wheel = nullptr;
    // A 300 x 300 wheel centred on (200, 200), drawn by its own image or by none.
    void make_wheel(bool with_image) {
        GameObject* o = v.engine().create_object("Wheel", &v.canvas()->transform());
        o->add_component<RectTransform>()->set_fixed({0, 0}, {300, 300});
        o->get_component<RectTransform>()->anchored_position = {200, 200};
        if (with_image) o->add_component<Image>();
        wheel = o->add_component<SteeringWheel>();
        wheel->maximum_angle = 360;
        auto* panel = v.canvas()->game_object().add_component<VehicleInputPanel>();
        panel->steering_wheel = wheel;
        v.settings().mobile_control_style = MobileControlStyle::steering_wheel;
    }
};

TEST_F(WheelPicture, TurnsClockwiseWithTheDragAndBackWhenLetGo) {
    make_wheel(true);
    v.ui.press_at(on_wheel(90), 1);
    v.steps(1);
    for (int a = 80; a >= 0; a -= 10) {
        v.ui.move_to(on_wheel(static_cast<float>(a)), 1);
        v.steps(1);
    }
    EXPECT_NEAR(wheel->angle, 90, 0.5f);
    EXPECT_NEAR(turn_of(v.ui, wheel->game_object()), -90, 0.5f) << "a quarter turn clockwise on screen";
    // Drawn as it is turned, and still under the finger.
    const auto draws = v.ui.draw_list();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_NEAR(draws[0].rotation * rad_to_deg, -90, 0.5f);
    EXPECT_EQ(v.ui.selectable_at(on_wheel(0)), wheel);
    EXPECT_EQ(v.ui.selectable_at(Vec2(200, 200) + Vec2(70, -70)), wheel);

    // Going on turning keeps measuring round the same centre.
    for (int a = -10; a >= -90; a -= 10) {
        v.ui.move_to(on_wheel(static_cast<float>(a)), 1);
        v.steps(1);
    }
    EXPECT_NEAR(wheel->angle, 180, 0.5f);
    EXPECT_NEAR(std::fabs(turn_of(v.ui, wheel->game_object())), 180, 0.5f);

    v.ui.release(1);
    v.seconds(1);
    EXPECT_NEAR(turn_of(v.ui, wheel->game_object()), 0, 1e-3);
}

TEST_F(WheelPicture, SeparatePictureTurnsAloneAndFollowsKeysAndScripts) {
    make_wheel(false);
    GameObject& o = wheel->game_object();
    GameObject* picture = v.engine().create_object("Picture", &o.transform());
    auto* picture_rt = picture->add_component<RectTransform>();
    picture_rt->set_stretch();
    picture->add_component<Image>()->raycast_target = false;
    wheel->picture = picture_rt;
    // A pedal that sits on the wheel and must stay upright.
    GameObject* pedal = v.engine().create_object("Gas", &o.transform());
    auto* pedal_rt = pedal->add_component<RectTransform>();
    pedal_rt->set_fixed({1, 0}, {80, 120});
    pedal->add_component<Image>();
    const UiRect pedal_rest = v.ui.widget_rect(*pedal);

    // Held a quarter of the way to the left.
    v.input().scripted_steer_held = true;
    v.input().scripted_steer = -0.25f;
    v.steps(1);
    EXPECT_NEAR(wheel->shown_angle, -90, 1e-3);
    EXPECT_NEAR(turn_of(v.ui, *picture), 90, 1e-3) << "counter-clockwise for left";
    EXPECT_EQ(turn_of(v.ui, o), 0);
    EXPECT_EQ(turn_of(v.ui, *pedal), 0);
    EXPECT_EQ(v.ui.widget_rect(*pedal).min, pedal_rest.min);
    EXPECT_EQ(v.ui.selectable_at(Vec2(200, 200) + Vec2(130, 130)), wheel)
        << "the wheel's own square still takes presses";

    v.input().scripted_steer_held = false;
    v.steps(1);
    EXPECT_NEAR(turn_of(v.ui, *picture), 0, 1e-3);

    // Hidden, it goes back to straight ahead.
    v.input().scripted_steer_held = true;
    v.steps(1);
    o.set_active(false);
    EXPECT_EQ(turn_of(v.ui, *picture), 0);
}

TEST(JoystickPicture, KnobSitsUnderTheFingerAndStopsAtTheRim) {
    // On a phone shape, so canvas units and pixels differ (scale 0.56).
    VehicleFixture v;
    v.canvas();
    v.ui.set_screen_size(800, 360);
    auto* stick = v.widget<Joystick>("Stick", Vec2(400, 300), Vec2(200, 200));
    GameObject* knob = v.engine().create_object("Knob", &stick->transform());
    auto* knob_rt = knob->add_component<RectTransform>();
    knob_rt->set_fixed({.5f, .5f}, {60, 60});
    knob->add_component<Image>()->raycast_target = false;
    stick->handle = knob_rt;
    const UiBox box = v.ui.widget_box(stick->game_object());
    const Vec2 c = box.rect.center();
    const float radius = box.rect.size.x / 2;

    struct Case {
        const char* label;
        Vec2 finger, want_knob;
    };
    const Case cases[] = {
        {"inside", c + Vec2(20, -10), c + Vec2(20, -10)},
        {"past the rim", c + Vec2(3 * radius, 0), c + Vec2(radius, 0)},
        {"up and left, past the rim", c + Vec2(-2 * radius, 2 * radius), c + Vec2(-radius, radius) / std::sqrt(2.0f)},
    };
    v.ui.press_at(c, 1);
    v.steps(1);
    for (const Case& k : cases) {
        v.ui.move_to(k.finger, 1);
        v.steps(1);
        const Vec2 at = v.ui.widget_rect(*knob).center();
        EXPECT_NEAR(at.x, k.want_knob.x, 0.01f) << k.label;
        EXPECT_NEAR(at.y, k.want_knob.y, 0.01f) << k.label;
    }
    v.ui.release(1);
    v.steps(1);
    EXPECT_NEAR(glm::length(v.ui.widget_rect(*knob).center() - c), 0, 1e-3) << "back in the middle";
}

}  // namespace
}  // namespace ts
