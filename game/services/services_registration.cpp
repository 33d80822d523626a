/*
 * Enters four behaviours in the registry, each under its own class name; a lookup by name, as
 * `Registry::find` does it, depends on these strings staying as they are.
 */
#include "game/services/services_registration.hpp"

#include "game/services/ads_caller_manager.hpp"
#include "game/services/custom_analytics.hpp"
#include "game/services/rectangle_banner_ad.hpp"
#include "game/services/reward_video_check.hpp"
#include "platform/engine/describe.hpp"

namespace ts {

void register_services_types(Registry& registry) {
    registry.add<AdsCallerManager>("AdsCallerManager");
    registry.add<RectangleBannerAd_aa>("RectangleBannerAd_aa");
    registry.add<RewardVideoCheck>("RewardVideoCheck");
    registry.add<AnalyticsInitial>("AnalyticsInitial");
}

}  // namespace ts
