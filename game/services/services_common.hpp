#pragma once
// What the advert and analytics behaviours share: the services they stand on
// and the one request that banners and interstitials load with.

#include "platform/ads/ad_network.hpp"
#include "platform/device/device.hpp"
#include "platform/engine/engine.hpp"
#include "platform/prefs/pref_store.hpp"

namespace ts {

// The store and the device are always there in the game; a setup without
// them is a mistake, reported as an exception in the moment that needs them.
PrefStore& prefs_of(Engine& engine);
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
