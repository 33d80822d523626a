#pragma once
// The device as the menu scenes use it: always there, and the busy
// indicator in the menu's style.

#include "platform/device/device.hpp"

namespace ts {
class Engine;
}

namespace ts::menu {

// The device; a default one when the host set none, so reads stay safe.
Device& device(Engine& e);

// Starts the busy indicator in its small style.
void start_small_busy(Engine& e);

}  // namespace ts::menu
