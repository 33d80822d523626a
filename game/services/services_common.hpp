#pragma once
// What the advert and analytics behaviours share: the services they stand on
// and the one request that banners and interstitials load with.

#include "platform/ads/ad_network.hpp"
#include "platform/device/device.hpp"
#include "platform/engine/engine.hpp"

namespace ts {

// The device is always there in the game; a setup without it is a mistake,
// reported as an exception in the moment that needs it. The saved game is
// reached through SaveGame (game/progress/save_game.hpp).
Device& device_of(Engine& engine);
// The advert layer may be absent (a build without adverts): then every
// advert call does nothing.
AdNetwork* ads_of(Engine& engine);

// Test devices "SIMULATOR" and "0123456789ABCDEF0123456789ABCDEF", keyword
// "game", male, born 1 January 1985, not child-directed, extra
// "color_bg" = "9B30FF".
AdRequest CreateAdRequest();

// An advert event handler that calls a member of `self` while it lives and
// does nothing once it is destroyed.
template <class T>
AdEventHandler ad_handler(T* self, void (T::*member)(AdObject&, const AdEventArgs&)) {
    Ref<T> ref(self);
    return [ref, member](AdObject& sender, const AdEventArgs& args) {
        if (T* t = ref.get()) (t->*member)(sender, args);
    };
}

}  // namespace ts
