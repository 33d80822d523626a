/*
 * Turns pointer presses and drags into pedal, wheel and stick values, which VehicleInputPanel
 * collects for the car. Pointer handlers set the pressed state, and update() then moves pedals and
 * a released wheel by unscaled frame time. Pedal and SteeringWheel also check
 * pressed_pointer_count() there, since a pointer can disappear without a pointer_up(). The panel
 * registers with DrivingInput while enabled, counts a hidden or disabled control as zero, and
 * shows the steering controls of the style in the settings. The wheel in turn reads DrivingInput's
 * finished command to turn its picture.
 */
#include "platform/vehicle/controls.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"
#include "platform/ui/ui_system.hpp"
#include "platform/vehicle/driving_input.hpp"

namespace ts {

namespace {

// Lands exactly on `to` once it is within one step, so the value does not swing around its target:
// with step 0.13, 0.5 towards 1 gives 0.63, and 0.95 gives 1.
float move_towards(float from, float to, float step) {
    if (std::fabs(to - from) <= step) return to;
    return from + std::copysign(step, to - from);
}

// Takes the short way round where atan2 jumps between 180 and -180: a difference of 350 becomes
// -10, and -350 becomes 10. fmod keeps the sign of its argument, hence the correction for negative
// results.
float wrap180(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0) a += 360.0f;
    return a - 180.0f;
}

bool shown(const Behaviour* b) { return b && b->is_active_and_enabled(); }

void run(const std::vector<MethodCall>& calls, Component* sender) {
    for (const MethodCall& c : calls) c(sender);
}

}  // namespace

// ---- Pedal

void Pedal::describe(Describe<Pedal>& d) {
    d.inherit<Selectable>()
        .field("sensitivity", &Pedal::sensitivity)
        .field("gravity", &Pedal::gravity)
        .field("on_press", &Pedal::on_press)
        .field("on_release", &Pedal::on_release);
}

// Leaves touched_ alone, so a press made from code lasts until code calls release(); update() and
// on_disable() only let go of presses that a pointer made.
void Pedal::press() {
    is_pressed = true;
    run(on_press, this);
}

void Pedal::release() {
    is_pressed = false;
    run(on_release, this);
}

void Pedal::pointer_down(UiSystem&, Vec2) {
    if (touched_) return;  // a second finger on the same pedal changes nothing
    touched_ = true;
    press();
}

// Waits until no pointer is left on the pedal, so on_release runs once however many fingers held
// it. The touched_ test skips an up that arrives after update() or on_disable() has already let
// go.
void Pedal::pointer_up(UiSystem&, Vec2, bool) {
    if (!touched_ || pressed_pointer_count() > 0) return;
    touched_ = false;
    release();
}

void Pedal::update() {
    // A finger that vanished, or whose widget was covered, never comes up.
    if (touched_ && pressed_pointer_count() == 0) {
        // Cleared before release(): a binding in on_release may hide the pedal, and on_disable()
        // would then release it a second time.
        touched_ = false;
        release();
    }
    const float dt = engine().time().unscaled_delta_time;
    // With sensitivity 8 and a frame of 1/60 s the step is about 0.133, so a full press takes
    // eight frames.
    input = is_pressed ? move_towards(input, 1, sensitivity * dt) : move_towards(input, 0, gravity * dt);
}

void Pedal::on_disable() {
    // A hidden pedal lets go and drives nothing.
    if (touched_) {
        touched_ = false;
        release();
    }
    // A pedal still held by code keeps its input and carries on from there when shown again; the
    // panel reads it as 0 while hidden.
    if (!is_pressed) input = 0;
}

// ---- SteeringWheel

void SteeringWheel::describe(Describe<SteeringWheel>& d) {
    d.inherit<Selectable>()
        .field("maximum_angle", &SteeringWheel::maximum_angle)
        .field("return_speed", &SteeringWheel::return_speed)
        .field("picture", &SteeringWheel::picture);
}

// Adds the change in the pointer's direction since the last move, so grabbing the rim anywhere
// does not make the wheel jump, and it can go past half a turn. Pointer angles grow
// counter-clockwise, hence grab_ - a: a finger going from 90 to 60 degrees adds 30 clockwise, or
// 0.083 of input at a maximum_angle of 360.
bool SteeringWheel::turn_to(UiSystem& ui, Vec2 at) {
    const UiRect r = ui.widget_rect(game_object());
    const Vec2 d = at - r.center();
    // Too near the hub to tell a direction.
    if (glm::length(d) < 0.05f * std::max(r.size.x, r.size.y)) {
        // The next point outside the hub becomes a new start, so a finger crossing the middle does
        // not throw the wheel by up to half a turn.
        has_grab_ = false;
        return false;
    }
    const float a = std::atan2(d.y, d.x) * rad_to_deg;
    if (has_grab_) {
        // At least one degree, so a maximum_angle of 0 does not divide by zero.
        const float limit = std::max(maximum_angle, 1.0f);
        angle = std::clamp(angle + wrap180(grab_ - a), -limit, limit);
        input = angle / limit;
    }
    grab_ = a;
    has_grab_ = true;
    return true;
}

// Only records the starting direction: without a grab, turn_to() leaves `angle` alone, so a wheel
// caught while springing back goes on from where it is.
void SteeringWheel::pointer_down(UiSystem& ui, Vec2 at) {
    is_pressed = true;
    has_grab_ = false;
    turn_to(ui, at);
}

void SteeringWheel::pointer_drag(UiSystem& ui, Vec2 at) { turn_to(ui, at); }

void SteeringWheel::pointer_up(UiSystem&, Vec2, bool) {
    if (pressed_pointer_count() == 0) is_pressed = false;
}

void SteeringWheel::update() {
    if (is_pressed && pressed_pointer_count() == 0) is_pressed = false;
    if (!is_pressed) {
        angle = move_towards(angle, 0, return_speed * engine().time().unscaled_delta_time);
        input = angle / std::max(maximum_angle, 1.0f);
    }
    // Let go, the wheel follows whatever steers (which is this wheel when
    // it was the last thing touched), so the keys turn it too.
    const float limit = std::max(maximum_angle, 1.0f);
    // The command's steer is -1..1, so 0.5 with a limit of 360 shows the picture turned by 180
    // degrees.
    show_angle(is_pressed ? angle : engine().required_service<DrivingInput>().command(engine()).steer * limit);
}

void SteeringWheel::show_angle(float degrees) {
    shown_angle = degrees;
    Transform& t = picture ? picture->transform() : transform();
    // Screen turns run counter-clockwise; the wheel's angle runs clockwise.
    t.set_local_rotation(glm::angleAxis(-degrees * deg_to_rad, Vec3(0, 0, 1)));
}

// Centres at once instead of springing back, so the wheel is straight when it is shown again.
void SteeringWheel::on_disable() {
    is_pressed = false;
    angle = input = 0;
    show_angle(0);
}

// ---- Joystick

void Joystick::describe(Describe<Joystick>& d) {
    d.inherit<Selectable>().field("dead_zone", &Joystick::dead_zone).field("handle", &Joystick::handle);
}

void Joystick::follow(UiSystem& ui, Vec2 at) {
    // In the stick's own frame, where the knob's position lives, so the knob stays under a finger on a turned stick.
    const UiBox box = ui.widget_box(game_object());
    const UiRect& r = box.rect;
    const float radius = 0.5f * std::min(r.size.x, r.size.y);
    // Without a radius there is nothing to divide by; the input and the knob stay as they were.
    if (radius <= 0) return;
    Vec2 offset = (box.to_unturned(at) - r.center()) / radius;
    const float len = glm::length(offset);
    if (len > 1) offset /= len;
    const float l = std::min(len, 1.0f);
    // The upper bound keeps 1 - dz above zero in the division below.
    const float dz = std::clamp(dead_zone, 0.0f, 0.95f);
    // Rescales what lies beyond the dead zone so that input starts from 0 at its edge and reaches
    // 1 at the rim. With dz 0.1 and the finger at 0.55 of the radius, the input's length is 0.45 /
    // 0.9 = 0.5. The first case also keeps l = 0 out of the division.
    input = l <= dz ? Vec2(0, 0) : offset * ((l - dz) / (1 - dz) / l);
    // The knob ignores the dead zone. Dividing by the canvas scale turns screen pixels into the
    // canvas's own units: 60 pixels at scale 2 are 30.
    if (RectTransform* h = handle.get()) h->anchored_position = offset * radius / ui.canvas_scale(game_object());
}

void Joystick::centre() {
    is_pressed = false;
    input = {0, 0};
    if (RectTransform* h = handle.get()) h->anchored_position = {0, 0};
}

void Joystick::pointer_down(UiSystem& ui, Vec2 at) {
    is_pressed = true;
    follow(ui, at);
}
void Joystick::pointer_drag(UiSystem& ui, Vec2 at) { follow(ui, at); }
void Joystick::pointer_up(UiSystem&, Vec2, bool) {
    if (pressed_pointer_count() == 0) centre();
}
void Joystick::on_disable() { centre(); }

// ---- GearLever

void GearLever::describe(Describe<GearLever>& d) { d.field("value", &GearLever::value); }

// Passes over tagged objects that carry no GearLever.
GearLever* GearLever::find(Engine& engine) {
    for (GameObject* o : engine.find_objects_with_tag(tag))
        if (GearLever* g = o->get_component<GearLever>()) return g;
    return nullptr;
}

// ---- VehicleInputPanel

void VehicleInputPanel::describe(Describe<VehicleInputPanel>& d) {
    d.field("gas", &VehicleInputPanel::gas)
        .field("brake", &VehicleInputPanel::brake)
        .field("left", &VehicleInputPanel::left)
        .field("right", &VehicleInputPanel::right)
        .field("steering_wheel", &VehicleInputPanel::steering_wheel)
        .field("joystick", &VehicleInputPanel::joystick)
        .method("RecalibrateTilt", &VehicleInputPanel::RecalibrateTilt);
}

// Null also when the engine has no DrivingInput service.
VehicleInputPanel* VehicleInputPanel::active(Engine& engine) {
    const DrivingInput* input = engine.service<DrivingInput>();
    return input ? input->panel() : nullptr;
}

// Goes to the end of DrivingInput's list, which panel() searches from the back, so the panel
// enabled last drives the car.
void VehicleInputPanel::on_enable() { engine().required_service<DrivingInput>().add_panel(this); }
void VehicleInputPanel::on_disable() { engine().required_service<DrivingInput>().remove_panel(this); }

// Clamped because game code may write Pedal::input directly.
float VehicleInputPanel::gas_input() const {
    const Pedal* p = gas.get();
    return shown(p) ? std::clamp(p->input, 0.0f, 1.0f) : 0.0f;
}

float VehicleInputPanel::brake_input() const {
    const Pedal* p = brake.get();
    return shown(p) ? std::clamp(p->input, 0.0f, 1.0f) : 0.0f;
}

float VehicleInputPanel::steer_input(MobileControlStyle style) const {
    switch (style) {
        case MobileControlStyle::touch_buttons: {
            const Pedal* l = left.get();
            const Pedal* r = right.get();
            // The arrows work against each other: right at 1 and left at 0.4 steer 0.6, and both
            // fully held steer straight.
            return (shown(r) ? r->input : 0.0f) - (shown(l) ? l->input : 0.0f);
        }
        case MobileControlStyle::steering_wheel: {
            const SteeringWheel* w = steering_wheel.get();
            return shown(w) ? std::clamp(w->input, -1.0f, 1.0f) : 0.0f;
        }
        case MobileControlStyle::joystick: {
            const Joystick* j = joystick.get();
            return shown(j) ? std::clamp(j->input.x, -1.0f, 1.0f) : 0.0f;
        }
        // Gives 0 here; DrivingInput::command() puts the tilt steering in its place.
        case MobileControlStyle::tilt: break;
    }
    return 0;
}

// Counts pointers rather than is_pressed, so a pedal pressed from code does not make
// DrivingInput::refresh() switch steering to touch.
bool VehicleInputPanel::touched() const {
    const Selectable* all[] = {gas.get(), brake.get(), left.get(), right.get(), steering_wheel.get(), joystick.get()};
    for (const Selectable* s : all)
        if (shown(s) && s->pressed_pointer_count() > 0) return true;
    return false;
}

void VehicleInputPanel::RecalibrateTilt() { engine().required_service<DrivingInput>().recalibrate_tilt(engine()); }

void VehicleInputPanel::update() {
    const MobileControlStyle style = engine().required_service<VehicleSettings>().mobile_control_style;
    // Only on a change, so that game code may show and hide them in between.
    if (!shown_once_ || style != shown_style_ || shown_wheel_ != steering_wheel.get() || shown_left_ != left.get() ||
        shown_right_ != right.get() || shown_joystick_ != joystick.get())
        show_style(style);
}

// Gas and brake are left alone, as the style only decides what steers.
void VehicleInputPanel::show_style(MobileControlStyle style) {
    auto set = [](Component* c, bool on) {
        if (c && c->game_object().active_self() != on) c->game_object().set_active(on);
    };
    // A wheel that was replaced by another goes away.
    if (GameObject* old = previous_wheel_.get(); old && (!steering_wheel || &steering_wheel->game_object() != old))
        old->set_active(false);
    set(left.get(), style == MobileControlStyle::touch_buttons);
    set(right.get(), style == MobileControlStyle::touch_buttons);
    set(steering_wheel.get(), style == MobileControlStyle::steering_wheel);
    set(joystick.get(), style == MobileControlStyle::joystick);
    // Remembers the object itself, so the old wheel can still be hidden after steering_wheel
    // points to another.
    previous_wheel_ = steering_wheel ? &steering_wheel->game_object() : nullptr;
    // What update() compares against; without this record it would apply the style every frame and
    // undo what game code shows or hides.
    shown_once_ = true;
    shown_style_ = style;
    shown_wheel_ = steering_wheel.get();
    shown_left_ = left.get();
    shown_right_ = right.get();
    shown_joystick_ = joystick.get();
}

}  // namespace ts
