#pragma once
// The one advert manager of the game. It survives scene loads, starts the
// advertising SDK once per run behind its device and store gates, keeps the
// standard banner, one interstitial and one rewarded interstitial, serves the
// advert request keys that other screens write into the store, and pays for
// watched rewarded adverts.

#include <memory>
#include <optional>
#include <string>

#include "platform/ads/ad_network.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/ui/ui.hpp"

namespace ts {

class AdsCallerManager : public Behaviour {
public:
    std::shared_ptr<BannerView> bannerView;
    std::shared_ptr<InterstitialAd> interstitial;
    // The last rewarded advert that loaded and is still to be shown; dropped
    // once it was shown or failed to show.
    std::shared_ptr<RewardedInterstitialAd> rewardedInterstitialAd;

    // Ids in use, taken from the platform's set when the object is created.
    std::string AppId;
    std::string BannerAdId;
    std::string InterstitialAdId;
    std::string RewardedAdId;
    std::string Android_AppId;
    std::string Android_BannerAdId;
    std::string Android_InterstitialAdId;
    std::string Android_RewardedAdId;
    std::string ios_AppId;
    std::string ios_BannerAdId;
    std::string ios_InterstitialAdId;
    std::string ios_RewardedAdId;

    int RammmSize = 512;  // MB: devices with no more memory get no adverts

    Ref<Text> CashText;                // the menu's coin text, found when a reward is paid
    Ref<GameObject> VideoNotAvaiableObj;  // the menu's message, found when no video is ready

    // The banner's state: 0 not loaded (or the last load failed), 1 loaded and
    // still to be hidden, 2 loaded and hidden once.
    static int BannerAdCounter;

    // The living manager; when none is registered yet, the first one found
    // in the loaded scenes is registered and kept across scene loads.
    static AdsCallerManager* Instance(Engine& engine);

    void awake() override;
    void start() override;
    void update() override;

    void InitBanner();
    void RequestInterstitial();
    void RequestAndLoadRewardedInterstitialAd();
    AdRequest CreateAdRequest();

    // The interstitial call points; all behave alike.
    void LoadAdCall();
    void PauseAdCall();
    void LevelCompleteAdCall();
    void LevelFailedAdCall();
    void IntestritialAdCall();
    void ShowInterstitial();

    void RewardedAdShowMultiple();
    void ShowBanner();
    void HideBanner();
    void DelaySetAdsInit();

    // Banner events.
    void HandleAdLoaded(AdObject& sender, const AdEventArgs& args);
    void HandleAdFailedToLoad(AdObject& sender, const AdEventArgs& args);
    void HandleAdOpened(AdObject& sender, const AdEventArgs& args);
    void HandleAdClosed(AdObject& sender, const AdEventArgs& args);
    void HandleAdLeftApplication(AdObject& sender, const AdEventArgs& args);
    // Interstitial events.
    void HandleInterstitialLoaded(AdObject& sender, const AdEventArgs& args);
    void HandleInterstitialFailedToLoad(AdObject& sender, const AdEventArgs& args);
    void HandleInterstitialOpened(AdObject& sender, const AdEventArgs& args);
    void HandleInterstitialClosed(AdObject& sender, const AdEventArgs& args);
    void HandleInterstitialLeftApplication(AdObject& sender, const AdEventArgs& args);
    // Rewarded interstitial: the end of a load, its events and the reward.
    void adLoadCallback(std::shared_ptr<RewardedInterstitialAd> ad, std::optional<std::string> error);
    void HandleAdFailedToPresent(AdObject& sender, const AdEventArgs& args);
    void HandleAdDidPresent(AdObject& sender, const AdEventArgs& args);
    void HandleAdDidDismiss(AdObject& sender, const AdEventArgs& args);
    void HandlePaidEvent(AdObject& sender, const AdEventArgs& args);
    void userEarnedRewardCallback(const AdReward& reward);

    static void describe(Describe<AdsCallerManager>& d);

private:
    // Banner and rewarded gate: the store app is there, the internet is
    // reachable and the device has more memory than the advert limit.
    bool ads_allowed();
    void interstitial_call_point();
    // In the menu, the message that no video is ready, or that one is on its way.
    void tell_no_video(bool loading);

    int rewarded_loads_ = 0;  // rewarded loads still waiting for their answer

    static Ref<AdsCallerManager> instance_;
};

}  // namespace ts
