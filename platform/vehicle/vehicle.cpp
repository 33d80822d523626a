/*
 * Puts the kit's behaviours into the type registry under their own names and creates the engine
 * services they share.
 */
#include "platform/vehicle/vehicle.hpp"

#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"

namespace ts {

void register_vehicle_types(Registry& r) {
    r.add<VehicleController>("VehicleController");
    r.add<Pedal>("Pedal");
    r.add<SteeringWheel>("SteeringWheel");
    r.add<Joystick>("Joystick");
    r.add<GearLever>("GearLever");
    r.add<VehicleInputPanel>("VehicleInputPanel");
    r.add<VehicleCamera>("VehicleCamera");
    r.add<SkidMarks>("SkidMarks");
    r.add<VehicleParticles>("VehicleParticles");
}

void install_vehicle_kit(Engine& engine) {
    // This one name stands for the whole set: when it is found, the other eight types are taken as
    // registered too.
    if (!engine.registry().find("VehicleController")) register_vehicle_types(engine.registry());
    engine.emplace_service<VehicleSettings>();
    engine.emplace_service<DrivingInput>();
    engine.emplace_service<VehicleCameras>();
}

}  // namespace ts
