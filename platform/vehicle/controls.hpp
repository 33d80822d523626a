#pragma once
// The on-screen driving controls: pedals (gas, brake and the two touch
// arrows), the steering wheel, the joystick, the gear lever, and the mobile
// input panel that says which of them drive the car. Each control follows
// its own pointers, so two thumbs can hold the gas and turn the wheel.

#include <vector>

#include "platform/ui/ui.hpp"
#include "platform/vehicle/vehicle_settings.hpp"

namespace ts {

// A button held to drive: its input rises towards 1 while pressed and falls
// back when let go. Game code may also set `is_pressed` and `input` itself
// (a brake pedal worked from the game's own handlers).
class Pedal : public Selectable {
public:
    bool is_pressed = false;
    float input = 0;         // 0..1, what the car reads
    float sensitivity = 8;   // input per second while pressed
    float gravity = 8;       // input per second back to 0 when released
    std::vector<MethodCall> on_press;    // a pointer went down on it
    std::vector<MethodCall> on_release;  // the last pointer let go

    // Presses or releases from code, with the bindings, as a finger would.
    void press();
    void release();

    static void describe(Describe<Pedal>& d);
    void update() override;
    void on_disable() override;

protected:
    void pointer_down(UiSystem&, Vec2) override;
    void pointer_up(UiSystem&, Vec2, bool) override;

private:
    bool touched_ = false;
};

// Turned by dragging around its centre, clockwise to the right; springs back
// to the middle when let go. The picture shows the steering the car gets:
// the wheel's own angle while held, else what the keys or a script steer.
class SteeringWheel : public Selectable {
public:
    float maximum_angle = 360;  // wheel degrees either way for full lock
    float return_speed = 540;   // degrees per second back to the middle
    // What turns on screen, about its pivot; empty = this object. A wheel
    // with children that must stay upright gives its picture an object of its own.
    Ref<RectTransform> picture;
    float angle = 0;            // runtime, clockwise positive
    float input = 0;            // runtime, -1..1, right positive
    bool is_pressed = false;    // runtime
    float shown_angle = 0;      // runtime, clockwise positive: how far the picture is turned

    static void describe(Describe<SteeringWheel>& d);
    void update() override;
    void on_disable() override;

protected:
    void pointer_down(UiSystem& ui, Vec2 at) override;
    void pointer_drag(UiSystem& ui, Vec2 at) override;
    void pointer_up(UiSystem&, Vec2, bool) override;

private:
    bool turn_to(UiSystem& ui, Vec2 at);
    void show_angle(float degrees);
    float grab_ = 0;  // pointer angle (counter-clockwise degrees) at the last move
    bool has_grab_ = false;
};

// A stick: the knob follows the finger inside the widget's circle and
// returns to the middle when let go. x steers.
class Joystick : public Selectable {
public:
    float dead_zone = 0.1f;        // of the radius
    Ref<RectTransform> handle;     // the knob, moved with the finger
    Vec2 input{0, 0};              // runtime, -1..1 each, right and up positive
    bool is_pressed = false;       // runtime

    static void describe(Describe<Joystick>& d);
    void on_disable() override;

protected:
    void pointer_down(UiSystem& ui, Vec2 at) override;
    void pointer_drag(UiSystem& ui, Vec2 at) override;
    void pointer_up(UiSystem&, Vec2, bool) override;

private:
    void follow(UiSystem& ui, Vec2 at);
    void centre();
};

// The gear lever: 0 drive, 1 reverse. It sits on the object tagged "gearBtn";
// the cars change gear when its value changes.
class GearLever : public Behaviour {
public:
    static constexpr const char* tag = "gearBtn";
    int value = 0;

    // The lever on the object tagged "gearBtn", or null.
    static GearLever* find(Engine& engine);

    static void describe(Describe<GearLever>& d);
};

// Which controls drive the car. The game assigns the gas control and the
// steering wheel by control style; the panel shows the steering controls
// of the style in use (arrows, wheel or joystick) and hides the others.
class VehicleInputPanel : public Behaviour {
public:
    Ref<Pedal> gas;
    Ref<Pedal> brake;
    Ref<Pedal> left;   // touch arrows
    Ref<Pedal> right;
    Ref<SteeringWheel> steering_wheel;
    Ref<Joystick> joystick;

    // The last enabled panel, or null.
    static VehicleInputPanel* active(Engine& engine);

    float gas_input() const;
    float brake_input() const;
    // Steering of the settings' control style, -1..1; tilt is read elsewhere.
    float steer_input(MobileControlStyle style) const;
    // Some pointer is on one of the controls.
    bool touched() const;

    // Published: takes the way the device is held now as straight ahead.
    void RecalibrateTilt();

    static void describe(Describe<VehicleInputPanel>& d);
    void on_enable() override;
    void on_disable() override;
    void update() override;

private:
    void show_style(MobileControlStyle style);
    bool shown_once_ = false;
    MobileControlStyle shown_style_ = MobileControlStyle::touch_buttons;
    const Object* shown_wheel_ = nullptr;
    const Object* shown_left_ = nullptr;
    const Object* shown_right_ = nullptr;
    const Object* shown_joystick_ = nullptr;
    Ref<GameObject> previous_wheel_;  // hidden when another wheel takes its place
};

}  // namespace ts
