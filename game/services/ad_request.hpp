#pragma once
// The one request that banners and interstitials load with.

#include "platform/ads/ad_network.hpp"

namespace ts {

// Test devices "SIMULATOR" and "0123456789ABCDEF0123456789ABCDEF", keyword
// "game", male, born 1 January 1985, not child-directed, extra
// "color_bg" = "9B30FF".
AdRequest CreateAdRequest();

}  // namespace ts
