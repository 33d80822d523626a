/*
 * Keeps one medium-rectangle banner for the scene it lives in. Waking picks the platform's ids,
 * the first frame starts the SDK and requests the banner, and the SDK's events then move
 * BannerAdCounter: a load sets 1, update hides the banner and sets 2, a failed load sets 0. A
 * loaded banner thus stays hidden until ShowBanner is called. The ids must be in place before
 * start, since both the SDK start and the request use them.
 */
#include "game/services/rectangle_banner_ad.hpp"

#include "game/services/ad_handler.hpp"
#include "game/services/ad_request.hpp"
#include "game/services/service_lookup.hpp"
#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"

namespace ts {

namespace {

// A device with exactly this much memory is refused; one with 513 MB passes.
constexpr int memory_limit_mb = 512;
// Both limits must be met: 1280 x 720 itself passes, 1920 x 700 does not.
constexpr int min_screen_width = 1280;
constexpr int min_screen_height = 720;

}  // namespace

int RectangleBannerAd_aa::BannerAdCounter = 0;

void RectangleBannerAd_aa::awake() {
    const Device& device = device_of(engine());
    if (device.platform() == PlatformKind::android) {
        AppId = Android_AppId;
        BannerAdId = Android_BannerAdId;
    } else if (device.platform() == PlatformKind::ios) {
        AppId = ios_AppId;
        BannerAdId = ios_BannerAdId;
    }
}

void RectangleBannerAd_aa::start() {
    // Static, so the value left by the previous scene load is cleared before a new banner is
    // requested.
    BannerAdCounter = 0;
    if (AdNetwork* sdk = ads_of(engine())) sdk->initialize(AppId);
    RequestBanner();
}

void RectangleBannerAd_aa::update() {
    if (BannerAdCounter == 1) {
        // A ShowBanner made between the load event and this step is undone by it; later ones hold.
        if (bannerView) bannerView->hide();
        BannerAdCounter = 2;
    }
}

AdRequest RectangleBannerAd_aa::CreateAdRequest() { return ts::CreateAdRequest(); }

void RectangleBannerAd_aa::RequestBanner() {
    const Device& device = device_of(engine());
    // Its own gate: the store check and the advert manager's memory flag do not apply.
    if (!device.internet_reachable() || device.memory_mb() <= memory_limit_mb) return;
    AdNetwork* sdk = ads_of(engine());
    if (!sdk) return;
    // The gates come first, so a call that they stop leaves the current banner in place.
    if (bannerView) bannerView->destroy();
    bannerView = sdk->create_banner(BannerAdId, AdSize::medium_rectangle(), AdPosition::bottom_left);
    bannerView->on_ad_loaded.subscribe(ad_handler(this, &RectangleBannerAd_aa::HandleAdLoaded));
    bannerView->on_ad_failed_to_load.subscribe(ad_handler(this, &RectangleBannerAd_aa::HandleAdFailedToLoad));
    bannerView->on_ad_opening.subscribe(ad_handler(this, &RectangleBannerAd_aa::HandleAdOpened));
    bannerView->on_ad_closed.subscribe(ad_handler(this, &RectangleBannerAd_aa::HandleAdClosed));
    bannerView->on_ad_leaving_application.subscribe(ad_handler(this, &RectangleBannerAd_aa::HandleAdLeftApplication));
    // The handlers are subscribed before this, so no answer to the load is missed.
    bannerView->load_ad(CreateAdRequest());
}

void RectangleBannerAd_aa::ShowBanner() {
    const Device& device = device_of(engine());
    if (device.screen_width() < min_screen_width || device.screen_height() < min_screen_height) return;
    if (bannerView) bannerView->show();
}

// No screen test here: a banner can be hidden on a screen of any size.
void RectangleBannerAd_aa::HideBanner() {
    if (bannerView) bannerView->hide();
}

void RectangleBannerAd_aa::HandleAdLoaded(AdObject&, const AdEventArgs&) {
    engine().log().write("HandleAdLoaded event received");
    BannerAdCounter = 1;
}

void RectangleBannerAd_aa::HandleAdFailedToLoad(AdObject&, const AdEventArgs& args) {
    engine().log().write("HandleFailedToReceiveAd event received with message: " + args.message);
    // At 0 update does nothing until a later load succeeds.
    BannerAdCounter = 0;
}

void RectangleBannerAd_aa::HandleAdOpened(AdObject&, const AdEventArgs&) {
    engine().log().write("HandleAdOpened event received");
}

void RectangleBannerAd_aa::HandleAdClosed(AdObject&, const AdEventArgs&) {
    engine().log().write("HandleAdClosed event received");
}

void RectangleBannerAd_aa::HandleAdLeftApplication(AdObject&, const AdEventArgs&) {
    engine().log().write("HandleAdLeftApplication event received");
}

void RectangleBannerAd_aa::describe(Describe<RectangleBannerAd_aa>& d) {
    d.field("AppId", &RectangleBannerAd_aa::AppId)
        .field("BannerAdId", &RectangleBannerAd_aa::BannerAdId)
        .field("Android_AppId", &RectangleBannerAd_aa::Android_AppId)
        .field("Android_BannerAdId", &RectangleBannerAd_aa::Android_BannerAdId)
        .field("ios_AppId", &RectangleBannerAd_aa::ios_AppId)
        .field("ios_BannerAdId", &RectangleBannerAd_aa::ios_BannerAdId)
        .method("RequestBanner", &RectangleBannerAd_aa::RequestBanner)
        .method("ShowBanner", &RectangleBannerAd_aa::ShowBanner)
        .method("HideBanner", &RectangleBannerAd_aa::HideBanner);
}

}  // namespace ts
