#pragma once
// Advert events handed to a behaviour that may be gone by the time they come.

#include "platform/ads/ad_network.hpp"
#include "platform/engine/object.hpp"

namespace ts {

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
