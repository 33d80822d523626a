/*
 * Merges held keys, the touch panel, tilt and scripted values into one DrivingCommand. refresh()
 * does the work that belongs to a frame once: it notes the device used last, eases the key
 * steering and handles the gear key. command() only reads that state, so it can be called
 * repeatedly, but before refresh() it still sees the previous frame's key steering and device.
 * Panels and vehicles are kept in lists that drop dead entries on each add or remove.
 */
#include "platform/vehicle/driving_input.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.hpp"
#include "platform/ui/ui.hpp"
#include "platform/vehicle/controls.hpp"
#include "platform/vehicle/vehicle_controller.hpp"

namespace ts {

namespace {

constexpr float key_steer_speed = 3;   // per second towards full lock
constexpr float key_return_speed = 5;  // per second back to straight

float move_towards(float from, float to, float step) {
    if (std::fabs(to - from) <= step) return to;
    return from + std::copysign(step, to - from);
}

bool any_held(const InputState& in, std::initializer_list<Key> keys) {
    for (Key k : keys)
        if (in.held(k)) return true;
    return false;
}

}  // namespace

const char* DrivingKeys::help() {
    return "driving keys:\n"
           "  Up / W                 gas\n"
           "  Down / S / Space       brake\n"
           "  Left / A, Right / D    steer\n"
           "  G                      gear lever: drive or reverse\n"
           "  C                      camera view: chase or driver's seat\n"
           "  game controllers: right trigger gas, left trigger brake, left stick or d-pad steer,\n"
           "  X brake, Y camera view, right shoulder gear lever\n";
}

// Uses only the direction of the tilt vector, not its length: an x share of 0.5 is a roll of 30
// degrees. A vector of almost no length has no direction and counts as level.
float device_roll(const Vec3& tilt) {
    const float len = glm::length(tilt);
    if (len < 1e-4f) return 0;
    // Rounding can push the ratio just past 1, where asin would return NaN.
    return std::asin(std::clamp(tilt.x / len, -1.0f, 1.0f)) * rad_to_deg;
}

// Removing first keeps a panel in the list once and moves one that is enabled again to the end,
// where panel() looks first.
void DrivingInput::add_panel(VehicleInputPanel* p) {
    remove_panel(p);
    panels_.push_back(p);
}

void DrivingInput::remove_panel(VehicleInputPanel* p) {
    panels_.erase(std::remove_if(panels_.begin(), panels_.end(),
                                 [p](const Ref<VehicleInputPanel>& r) { return !r || r.get() == p; }),
                  panels_.end());
}

// Falls back to an earlier panel while the newest is hidden or disabled.
VehicleInputPanel* DrivingInput::panel() const {
    for (auto it = panels_.rbegin(); it != panels_.rend(); ++it)
        if (VehicleInputPanel* p = it->get(); p && p->is_active_and_enabled()) return p;
    return nullptr;
}

void DrivingInput::add_vehicle(VehicleController* v) {
    remove_vehicle(v);
    vehicles_.push_back(v);
}

void DrivingInput::remove_vehicle(VehicleController* v) {
    vehicles_.erase(std::remove_if(vehicles_.begin(), vehicles_.end(),
                                   [v](const Ref<VehicleController>& r) { return !r || r.get() == v; }),
                    vehicles_.end());
}

// Searches from the front, unlike panel(): of two controllable vehicles, the one added earlier is
// the player.
VehicleController* DrivingInput::player() const {
    for (const auto& r : vehicles_)
        if (VehicleController* v = r.get(); v && v->can_control && v->is_active_and_enabled()) return v;
    return nullptr;
}

// Relative to the last calibration: a roll of 25 degrees after calibrating at 20 gives 5.
float DrivingInput::tilt_angle(Engine& engine) const {
    return device_roll(engine.input().tilt) - tilt_zero_;
}

float DrivingInput::tilt_steer(Engine& engine) const {
    const VehicleSettings& s = engine.required_service<VehicleSettings>();
    const float a = tilt_angle(engine);
    const float dz = std::max(s.tilt_dead_zone, 0.0f);
    // Stays at least 0.1 degrees above the dead zone, so the divisor below is positive.
    const float full = std::max(s.tilt_full_lock, dz + 0.1f);
    // With a dead zone of 2 and full lock at 22, an angle of -12 gives (12 - 2) / 20 = 0.5, and
    // copysign makes it -0.5.
    const float m = std::clamp((std::fabs(a) - dz) / (full - dz), 0.0f, 1.0f);
    return std::copysign(m, a);
}

void DrivingInput::recalibrate_tilt(Engine& engine) {
    tilt_zero_ = device_roll(engine.input().tilt);
}

void DrivingInput::clear_scripted() {
    scripted_gas = scripted_brake = scripted_left = scripted_right = 0;
    scripted_steer_held = false;
    scripted_steer = 0;
}

void DrivingInput::refresh(Engine& engine) {
    const long long frame = engine.time().frame_count;
    // A second pass in the same frame would move key_steer_ twice and flip the gear lever back.
    if (frame == refreshed_frame_) return;
    refreshed_frame_ = frame;
    const InputState& in = engine.input();
    const VehicleSettings& s = engine.required_service<VehicleSettings>();

    // Switching to tilt takes the way the device is held as straight ahead.
    if (s.mobile_control_style == MobileControlStyle::tilt && last_style_ != MobileControlStyle::tilt)
        recalibrate_tilt(engine);
    last_style_ = s.mobile_control_style;

    const bool keys = any_held(in, {Key::up, Key::w, Key::down, Key::s, Key::space, Key::left, Key::a, Key::right, Key::d});
    if (keys) last_device_ = InputDevice::keyboard;
    // Checked after the keys, so touch wins when both are used in the same frame.
    if (const VehicleInputPanel* p = panel(); p && p->touched()) last_device_ = InputDevice::touch;

    const float dt = engine.time().unscaled_delta_time;
    const float target = in.axis("Horizontal");
    // Steering against the current side counts as returning, so going from full left to full right
    // takes 0.2 s to the middle at the faster rate, then a third of a second to full lock.
    const bool returning = target == 0 || (key_steer_ != 0 && std::signbit(target) != std::signbit(key_steer_));
    key_steer_ = move_towards(key_steer_, target, (returning ? key_return_speed : key_steer_speed) * dt);

    if (in.pressed(Key::g)) {
        // The game's gear button does the rest (its picture, the sensor camera),
        // so press it when there is one.
        if (GearLever* lever = GearLever::find(engine)) {
            // Without a usable button the lever is flipped directly: 1 - value swaps 0 and 1, and
            // other values are left alone.
            if (auto* button = lever->game_object().get_component<Button>(); button && button->is_active_and_enabled())
                button->click();
            else if (lever->value == 0 || lever->value == 1)
                lever->value = 1 - lever->value;
        }
    }
}

DrivingCommand DrivingInput::command(Engine& engine) {
    const VehicleSettings& s = engine.required_service<VehicleSettings>();
    const InputState& in = engine.input();
    DrivingCommand c;
    float touch_steer = 0;
    // Panel and tilt count only for the mobile controller type; keys and scripted values are
    // merged in for every type.
    if (s.controller_type == ControllerType::mobile) {
        if (const VehicleInputPanel* p = panel()) {
            c.throttle = p->gas_input();
            c.brake = p->brake_input();
            touch_steer = p->steer_input(s.mobile_control_style);
        }
        // Outside the panel test, since tilt steers without a panel too.
        if (s.mobile_control_style == MobileControlStyle::tilt) touch_steer = tilt_steer(engine);
    }
    const bool key_gas = in.held(Key::up) || in.held(Key::w);
    const bool key_brake = in.held(Key::down) || in.held(Key::s) || in.held(Key::space);
    // The strongest source wins and nothing is summed: a pedal at 0.5 with the gas key held gives
    // 1, and 0.5 again once the key is let go.
    c.throttle = std::max({c.throttle, key_gas ? 1.0f : 0.0f, scripted_gas});
    c.brake = std::max({c.brake, key_brake ? 1.0f : 0.0f, scripted_brake});

    // Steering is not blended: either the keys or the touch controls have it, and after a touch
    // the driving keys must be used to take it back.
    const bool keyboard = last_device_ == InputDevice::keyboard || s.controller_type == ControllerType::keyboard;
    c.steer = keyboard ? key_steer_ : touch_steer;
    // Each later line overrides the one before: scripted arrows replace the device (right 1 and
    // left 0.25 steer 0.75), and a held scripted steer replaces both, even at 0.
    if (scripted_left > 0 || scripted_right > 0) c.steer = scripted_right - scripted_left;
    if (scripted_steer_held) c.steer = scripted_steer;
    c.throttle = std::clamp(c.throttle, 0.0f, 1.0f);
    c.brake = std::clamp(c.brake, 0.0f, 1.0f);
    c.steer = std::clamp(c.steer, -1.0f, 1.0f);
    return c;
}

}  // namespace ts
