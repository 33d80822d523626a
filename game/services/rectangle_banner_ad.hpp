#pragma once
// The gameplay scene's medium-rectangle banner. It lives and dies with its
// scene, starts the advertising SDK with the application id each time the
// scene loads and keeps one banner in the bottom-left corner, shown only on
// screens of at least 1280 x 720 pixels.

#include <memory>
#include <string>

#include "platform/ads/ad_network.hpp"
#include "platform/engine/game_object.hpp"

namespace ts {

class RectangleBannerAd_aa : public Behaviour {
public:
    std::shared_ptr<BannerView> bannerView;

    std::string AppId;
    std::string BannerAdId;
    std::string Android_AppId;
    std::string Android_BannerAdId;
    std::string ios_AppId;
    std::string ios_BannerAdId;

    // This banner's own state, with the advert manager's three values.
    static int BannerAdCounter;

    void awake() override;
    void start() override;
    void update() override;

    void RequestBanner();
    AdRequest CreateAdRequest();
    void ShowBanner();
    void HideBanner();

    void HandleAdLoaded(AdObject& sender, const AdEventArgs& args);
    void HandleAdFailedToLoad(AdObject& sender, const AdEventArgs& args);
    void HandleAdOpened(AdObject& sender, const AdEventArgs& args);
    void HandleAdClosed(AdObject& sender, const AdEventArgs& args);
    void HandleAdLeftApplication(AdObject& sender, const AdEventArgs& args);

    static void describe(Describe<RectangleBannerAd_aa>& d);
};

}  // namespace ts
