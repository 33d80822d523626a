/*
 * Adds the traffic and prop behaviour classes to the registry it is handed, pairing each C++ type
 * with a text name. Scene files use those names, so a string must stay even if its class is
 * renamed.
 */
#include "game/world/world_registration.hpp"

#include "game/world/props.hpp"
#include "game/world/traffic.hpp"
#include "platform/engine/describe.hpp"

namespace ts {

void register_world_types(Registry& r) {
    r.add<AICarScript>("AICarScript");
    r.add<AIWheelScript>("AIWheelScript");
    r.add<AIStartScript>("AIStartScript");
    r.add<PathO>("PathO");
    r.add<Roadblocker>("Roadblocker");
    r.add<Animatora>("Animatora");
    r.add<CactusBallAnima>("CactusBallAnima");
    r.add<Rotate>("Rotate");
    r.add<Rotation>("Rotation");
    r.add<WheelRotation>("WheelRotation");
    r.add<SelfDestruct>("SelfDestruct");
    r.add<elevatingcollider>("elevatingcollider");
    r.add<AntiRollBar>("AntiRollBar");
}

}  // namespace ts
