#pragma once
// The vehicle kit: the vehicle controller, the on-screen driving controls,
// the gear lever, the vehicle camera, skid marks and particles, and the
// kit's global settings.

#include "platform/engine/game_object.hpp"
#include "platform/engine/registry.hpp"
#include "platform/vehicle/controls.hpp"
#include "platform/vehicle/driving_input.hpp"
#include "platform/vehicle/effects.hpp"
#include "platform/vehicle/vehicle_camera.hpp"
#include "platform/vehicle/vehicle_controller.hpp"
#include "platform/vehicle/vehicle_settings.hpp"

namespace ts {

// VehicleController, Pedal, SteeringWheel, Joystick, GearLever,
// VehicleInputPanel, VehicleCamera, SkidMarks and VehicleParticles under
// those names.
void register_vehicle_types(Registry& registry);

// Registers the types (unless they are in) and makes the kit's services:
// VehicleSettings, DrivingInput and VehicleCameras. The kit's behaviours
// need them; on an engine without them their moments fail with a log line.
void install_vehicle_kit(Engine& engine);

}  // namespace ts
