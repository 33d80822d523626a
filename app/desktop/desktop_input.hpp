#pragma once
// How the desktop's devices map onto the engine's keys.

#include <optional>

#include "platform/engine/input.hpp"

namespace ts {

// The key a game controller button (an SDL_GameControllerButton) acts as,
// and the bit that tells it apart from the other sources of that key; nothing
// for a button the game does not use.
struct ControllerKey {
    Key key;
    unsigned source;
};
std::optional<ControllerKey> controller_button_key(int button);

}  // namespace ts
