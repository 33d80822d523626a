#pragma once
// The vehicle kit's one settings object, shared by every car, control and
// camera of an engine: the handling preset, the effect switches, the mobile
// control style and the controller type. A service of the engine, made by
// install_vehicle_kit(); game code changes it at run time.

#include <memory>

#include "platform/engine/game_object.hpp"

namespace ts {

// What each preset changes is listed in `HandlingAids::of`.
enum class HandlingPreset { simulation = 0, semi_arcade = 1, arcade = 2, drift = 3 };

enum class MobileControlStyle { touch_buttons = 0, steering_wheel = 1, tilt = 2, joystick = 3 };

// Mobile: the on-screen controls, and on desktops also the keyboard and game
// controllers (the last device used wins). Keyboard: the on-screen controls
// are ignored.
enum class ControllerType { mobile = 0, keyboard = 1 };

// How a preset helps the driver.
struct HandlingAids {
    bool abs = false;                // brakes stop short of locking the wheels while rolling
    bool traction_control = false;   // throttle eases off while a driven wheel spins
    float steering_help = 0;         // 0..1: damps the yaw of a sliding car
    float speed_steering = 0;        // 0..1: how much full lock shrinks at top speed
    float front_grip = 1;            // sideways stiffness multipliers
    float rear_grip = 1;

    static HandlingAids of(HandlingPreset preset);
};

struct VehicleSettings {
    HandlingPreset handling_preset = HandlingPreset::semi_arcade;
    // True turns the effect off everywhere (low-memory devices).
    bool disable_particles = false;
    bool disable_skid_marks = false;
    MobileControlStyle mobile_control_style = MobileControlStyle::touch_buttons;
    ControllerType controller_type = ControllerType::mobile;
    // Tilt steering, in degrees of device roll from where it was calibrated.
    float tilt_dead_zone = 3;
    float tilt_full_lock = 25;
};

}  // namespace ts
