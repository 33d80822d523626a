#pragma once
// The services the advert and analytics behaviours stand on. The saved game
// is reached through SaveGame (game/progress/save_game.hpp).

#include "platform/ads/ad_network.hpp"
#include "platform/device/device.hpp"

namespace ts {

class Engine;

// The device is always there in the game; a setup without it is a mistake,
// reported as an exception in the moment that needs it.
Device& device_of(Engine& engine);
// The advert layer may be absent (a build without adverts): then every
// advert call does nothing.
AdNetwork* ads_of(Engine& engine);

}  // namespace ts
