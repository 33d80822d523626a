/*
 * Finds the device and the advert layer among the engine's services: a missing device throws,
 * missing adverts give null.
 */
#include "game/services/service_lookup.hpp"

#include <stdexcept>

#include "platform/engine/engine.hpp"

namespace ts {

Device& device_of(Engine& engine) {
    Device* d = engine.service<Device>();
    if (!d) throw std::runtime_error("no device is installed");
    return *d;
}

AdNetwork* ads_of(Engine& engine) { return engine.service<AdNetwork>(); }

}  // namespace ts
