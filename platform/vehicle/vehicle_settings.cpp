/*
 * Maps a handling preset to its driver aids, starting from the defaults of no help and unchanged
 * grip, so a preset sets only what it changes.
 */
#include "platform/vehicle/vehicle_settings.hpp"

namespace ts {

HandlingAids HandlingAids::of(HandlingPreset preset) {
    HandlingAids a;
    switch (preset) {
        case HandlingPreset::simulation: break;
        case HandlingPreset::semi_arcade:
            a.abs = true;
            a.traction_control = true;
            a.steering_help = 0.5f;
            a.speed_steering = 0.5f;
            break;
        case HandlingPreset::arcade:
            a.abs = true;
            a.traction_control = true;
            a.steering_help = 1;
            a.speed_steering = 0.6f;
            a.front_grip = 1.2f;
            a.rear_grip = 1.25f;
            break;
        // Only the rear loses grip, so the tail slides first, and traction control stays off to
        // let it spin.
        case HandlingPreset::drift:
            a.steering_help = 0.2f;
            a.speed_steering = 0.3f;
            a.rear_grip = 0.65f;
            break;
    }
    return a;
}

}  // namespace ts
