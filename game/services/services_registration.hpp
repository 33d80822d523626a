#pragma once
// Registers the advert and analytics behaviours.

namespace ts {
class Registry;
// AdsCallerManager, RectangleBannerAd_aa, RewardVideoCheck, AnalyticsInitial.
void register_services_types(Registry& registry);
}  // namespace ts
