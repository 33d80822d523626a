/*
 * Gives the menu the engine's device, or one shared default object when none is set, and starts
 * its busy indicator.
 */
#include "game/menu/menu_device.hpp"

#include "platform/engine/engine.hpp"

namespace ts::menu {

Device& device(Engine& e) {
    if (Device* d = e.service<Device>()) return *d;
    static Device fallback;
    return fallback;
}

void start_small_busy(Engine& e) {
    Device& d = device(e);
    d.set_busy_style(BusyStyle::small);
    d.start_busy();
}

}  // namespace ts::menu
