/*
 * Loads and shows the game's adverts from one object kept across scene loads. Waking picks the
 * platform's ids, the first frame stores the memory flag, and a delayed call then starts the SDK
 * and the first loads; that order matters because ads_allowed reads the flag and the loads use the
 * ids. After that update serves the request keys found in the store, while SDK events come back
 * through handlers that do nothing once the manager is gone. Reward results leave through the
 * store's reward outcome: 0 cleared, 1 earned outside the menu, 2 no video shown.
 */
#include "game/services/ads_caller_manager.hpp"

#include "game/progress/keys.hpp"
#include "game/progress/save_game.hpp"
#include "game/services/ad_handler.hpp"
#include "game/services/ad_request.hpp"
#include "game/services/reward_video_check.hpp"
#include "game/services/service_lookup.hpp"
#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"

namespace ts {

namespace {

constexpr int menu_build_index = 1;
constexpr int menu_reward_coins = 500;

}  // namespace

int AdsCallerManager::BannerAdCounter = 0;
Ref<AdsCallerManager> AdsCallerManager::instance_;

// Searches the scenes when no living manager is registered, for instance before awake has run. The
// result is null when they hold none, so callers must check it.
AdsCallerManager* AdsCallerManager::Instance(Engine& engine) {
    if (AdsCallerManager* m = instance_.get()) return m;
    AdsCallerManager* found = engine.find_object_of_type<AdsCallerManager>();
    if (found) {
        instance_ = found;
        engine.dont_destroy_on_load(&found->game_object());
    }
    return found;
}

// On platforms other than Android and iOS the ids and RammmSize keep the values the object came
// with.
void AdsCallerManager::awake() {
    const Device& device = device_of(engine());
    if (device.platform() == PlatformKind::android) {
        AppId = Android_AppId;
        BannerAdId = Android_BannerAdId;
        InterstitialAdId = Android_InterstitialAdId;
        RewardedAdId = Android_RewardedAdId;
        RammmSize = 512;
    } else if (device.platform() == PlatformKind::ios) {
        AppId = ios_AppId;
        BannerAdId = ios_BannerAdId;
        InterstitialAdId = ios_InterstitialAdId;
        RewardedAdId = ios_RewardedAdId;
        RammmSize = 512;
    }
    // Before the duplicate test: a copy that wakes up with its scene clears it too.
    SaveGame::of(engine()).set_reward_outcome(0);
    // Three cases: no manager is registered, so this one takes over; another one is, so this copy
    // goes; or Instance has already registered this very object, and nothing is left to do.
    if (!instance_) {
        instance_ = this;
        engine().dont_destroy_on_load(&game_object());
    } else if (instance_.get() != this) {
        engine().destroy(&game_object());
    }
}

void AdsCallerManager::start() {
    // A copy destroyed on waking lives on until the end of its first frame;
    // it must not touch the shared state meanwhile.
    if (game_object().destroy_pending()) return;
    // The counter is static and outlives any one object, so it is reset here.
    BannerAdCounter = 0;
    // The limit itself counts as too little: with RammmSize 512 a 512 MB device stores 1 and gets
    // no adverts, a 513 MB one stores 0. This has to be stored before DelaySetAdsInit runs, which
    // reads it back.
    SaveGame::of(engine()).set_int(keys::ADSafeDB, device_of(engine()).memory_mb() <= RammmSize ? 1 : 0);
    invoke(&AdsCallerManager::DelaySetAdsInit, 0.1f);
}

void AdsCallerManager::update() {
    if (game_object().destroy_pending()) return;
    // A banner that has just loaded is hidden once; the 2 then keeps this step from running again,
    // so a later ShowBanner holds until the next load event.
    if (BannerAdCounter == 1) {
        if (bannerView) bannerView->hide();
        BannerAdCounter = 2;
    }
    SaveGame save = SaveGame::of(engine());
    // One interstitial request a frame; a second key waits for the next frame.
    if (save.advert_requested(keys::LoadAdCallDB)) {
        // The key is cleared after the call whether or not an interstitial showed, so a request is
        // not repeated on the next frame. With all three keys set, load goes first, then pause,
        // then level complete, over three frames.
        LoadAdCall();
        save.clear_advert_request(keys::LoadAdCallDB);
    } else if (save.advert_requested(keys::PauseAdCallDB)) {
        PauseAdCall();
        save.clear_advert_request(keys::PauseAdCallDB);
    } else if (save.advert_requested(keys::LvlCompleteAdCallDB)) {
        LevelCompleteAdCall();
        save.clear_advert_request(keys::LvlCompleteAdCallDB);
    }
    // Outside the chain above, so a rewarded request is served in the same frame as an
    // interstitial one.
    if (save.advert_requested(keys::RewardAdCallDB)) {
        RewardedAdShowMultiple();
        save.clear_advert_request(keys::RewardAdCallDB);
    }
}

// Asked afresh before each load and each banner show or hide, so a lost connection counts at once.
// Both store keys allow adverts only at 0.
bool AdsCallerManager::ads_allowed() {
    const SaveGame save = SaveGame::of(engine());
    return save.get_int(keys::PServicesDB) == 0 && device_of(engine()).internet_reachable() &&
           save.get_int(keys::ADSafeDB) == 0;
}

// A nonzero PServicesDB stops everything here, the SDK start included. The memory flag guards the
// SDK start, the banner and the interstitial; the rewarded load has the memory class as an extra
// condition and still passes through ads_allowed, so a set flag stops it too.
void AdsCallerManager::DelaySetAdsInit() {
    const SaveGame save = SaveGame::of(engine());
    if (save.get_int(keys::PServicesDB) != 0) return;
    if (save.get_int(keys::ADSafeDB) == 0) {
        if (AdNetwork* sdk = ads_of(engine())) sdk->initialize([](const AdInitStatus&) {});
        InitBanner();
        RequestInterstitial();
    }
    if (save.memory_class() != 1) RequestAndLoadRewardedInterstitialAd();
}

AdRequest AdsCallerManager::CreateAdRequest() { return ts::CreateAdRequest(); }

void AdsCallerManager::InitBanner() {
    if (!ads_allowed()) return;
    AdNetwork* sdk = ads_of(engine());
    if (!sdk) return;
    if (bannerView) bannerView->destroy();
    bannerView = sdk->create_banner(BannerAdId, AdSize::banner(), AdPosition::top_left);
    bannerView->on_ad_loaded.subscribe(ad_handler(this, &AdsCallerManager::HandleAdLoaded));
    bannerView->on_ad_failed_to_load.subscribe(ad_handler(this, &AdsCallerManager::HandleAdFailedToLoad));
    bannerView->on_ad_opening.subscribe(ad_handler(this, &AdsCallerManager::HandleAdOpened));
    bannerView->on_ad_closed.subscribe(ad_handler(this, &AdsCallerManager::HandleAdClosed));
    bannerView->on_ad_leaving_application.subscribe(ad_handler(this, &AdsCallerManager::HandleAdLeftApplication));
    // Loading comes after the subscriptions, so an answer cannot arrive before a handler is there
    // to take it.
    bannerView->load_ad(CreateAdRequest());
}

// If the gate or a missing SDK stops the request, the interstitial held so far is left as it was.
void AdsCallerManager::RequestInterstitial() {
    if (!ads_allowed()) return;
    AdNetwork* sdk = ads_of(engine());
    if (!sdk) return;
    // Also one that is still loading: its answer is dropped.
    if (interstitial) interstitial->destroy();
    interstitial = sdk->create_interstitial(InterstitialAdId);
    interstitial->on_ad_loaded.subscribe(ad_handler(this, &AdsCallerManager::HandleInterstitialLoaded));
    interstitial->on_ad_failed_to_load.subscribe(ad_handler(this, &AdsCallerManager::HandleInterstitialFailedToLoad));
    interstitial->on_ad_opening.subscribe(ad_handler(this, &AdsCallerManager::HandleInterstitialOpened));
    interstitial->on_ad_closed.subscribe(ad_handler(this, &AdsCallerManager::HandleInterstitialClosed));
    interstitial->on_ad_leaving_application.subscribe(
        ad_handler(this, &AdsCallerManager::HandleInterstitialLeftApplication));
    interstitial->load_ad(CreateAdRequest());
}

void AdsCallerManager::RequestAndLoadRewardedInterstitialAd() {
    if (!ads_allowed()) return;
    AdNetwork* sdk = ads_of(engine());
    if (!sdk) return;
    Ref<AdsCallerManager> self(this);
    // Counted before the load starts, so adLoadCallback finds its entry even if the answer comes
    // at once. It is a count because loads can overlap: the reward and the dismissal of one advert
    // each start one.
    ++rewarded_loads_;
    RewardedInterstitialAd::load(*sdk, RewardedAdId, AdRequestBuilder().build(),
                                 [self](std::shared_ptr<RewardedInterstitialAd> ad, std::optional<std::string> error) {
                                     if (AdsCallerManager* m = self.get()) m->adLoadCallback(std::move(ad), std::move(error));
                                 });
}

void AdsCallerManager::adLoadCallback(std::shared_ptr<RewardedInterstitialAd> ad, std::optional<std::string> error) {
    // Every answer, failed or not, ends one load; otherwise RewardedAdShowMultiple would go on
    // reporting a load under way and start no new one.
    if (rewarded_loads_ > 0) --rewarded_loads_;
    if (error || !ad) return;  // whatever was held stays held
    rewardedInterstitialAd = std::move(ad);
    rewardedInterstitialAd->on_ad_failed_to_present.subscribe(ad_handler(this, &AdsCallerManager::HandleAdFailedToPresent));
    rewardedInterstitialAd->on_ad_did_present.subscribe(ad_handler(this, &AdsCallerManager::HandleAdDidPresent));
    rewardedInterstitialAd->on_ad_did_dismiss.subscribe(ad_handler(this, &AdsCallerManager::HandleAdDidDismiss));
    rewardedInterstitialAd->on_paid_event.subscribe(ad_handler(this, &AdsCallerManager::HandlePaidEvent));
}

void AdsCallerManager::interstitial_call_point() {
    if (interstitial && interstitial->is_loaded()) interstitial->show();
    else RequestInterstitial();  // nothing shows now; the next call point tries again
}

void AdsCallerManager::LoadAdCall() { interstitial_call_point(); }
void AdsCallerManager::PauseAdCall() { interstitial_call_point(); }
void AdsCallerManager::LevelCompleteAdCall() { interstitial_call_point(); }
void AdsCallerManager::LevelFailedAdCall() { interstitial_call_point(); }
void AdsCallerManager::IntestritialAdCall() { interstitial_call_point(); }

// Unlike the call points, this starts no load when nothing is ready.
void AdsCallerManager::ShowInterstitial() {
    if (interstitial && interstitial->is_loaded()) interstitial->show();
    else engine().log().write("Interstitial is not ready yet");
}

void AdsCallerManager::RewardedAdShowMultiple() {
    // An advert shows once: one already shown is spent, whether or not its
    // dismissal has come back yet.
    if (rewardedInterstitialAd && !rewardedInterstitialAd->shown() && !rewardedInterstitialAd->destroyed()) {
        Ref<AdsCallerManager> self(this);
        rewardedInterstitialAd->show([self](const AdReward& reward) {
            if (AdsCallerManager* m = self.get()) m->userEarnedRewardCallback(reward);
        });
        return;
    }
    rewardedInterstitialAd.reset();
    // One load at a time is enough: a press while it is under way only hears so.
    const bool loading = rewarded_loads_ > 0;
    tell_no_video(loading);
    // Started only after loading was read: the new load raises rewarded_loads_, and the message
    // would otherwise say that a video is on its way.
    if (!loading) RequestAndLoadRewardedInterstitialAd();
    // Outcome 2 is set outside the menu too, where tell_no_video shows nothing, so a level can
    // learn that no video came.
    SaveGame::of(engine()).set_reward_outcome(2);
}

void AdsCallerManager::tell_no_video(bool loading) {
    if (engine().active_build_index() != menu_build_index) return;
    RewardVideoCheck* check = engine().find_object_of_type<RewardVideoCheck>();
    if (!check) return;
    // Without a loading message in the scene, a load under way falls back to the message that no
    // video is available.
    VideoNotAvaiableObj = loading && check->VideoLoadingMSG ? check->VideoLoadingMSG : check->VideoNotAvailbleMSG;
    if (GameObject* msg = VideoNotAvaiableObj.get()) msg->set_active(true);
}

// Pays in one of two ways by active scene: in the menu 500 coins go to the store and the returned
// number to the coin text; elsewhere outcome 1 is set and no coins are added here. The next advert
// is requested in both cases.
void AdsCallerManager::userEarnedRewardCallback(const AdReward&) {
    engine().log().write(std::string(38, '=') + ".");
    SaveGame save = SaveGame::of(engine());
    if (engine().active_build_index() == menu_build_index) {
        const int coins = save.add_coins(menu_reward_coins);
        // The coins are already added, so a missing RewardVideoCheck or text costs only the
        // display.
        if (RewardVideoCheck* check = engine().find_object_of_type<RewardVideoCheck>()) {
            CashText = check->CashText;
            if (Text* text = CashText.get()) text->text = std::to_string(coins);
        }
    } else {
        save.set_reward_outcome(1);  // the level pays its own bonus
    }
    RequestAndLoadRewardedInterstitialAd();
}

void AdsCallerManager::ShowBanner() {
    if (!ads_allowed()) return;
    if (bannerView) bannerView->show();
}

void AdsCallerManager::HideBanner() {
    if (!ads_allowed()) return;
    if (bannerView) bannerView->hide();
}

void AdsCallerManager::HandleAdLoaded(AdObject&, const AdEventArgs&) { BannerAdCounter = 1; }
void AdsCallerManager::HandleAdFailedToLoad(AdObject&, const AdEventArgs&) { BannerAdCounter = 0; }
void AdsCallerManager::HandleAdOpened(AdObject&, const AdEventArgs&) {}
void AdsCallerManager::HandleAdClosed(AdObject&, const AdEventArgs&) {}
void AdsCallerManager::HandleAdLeftApplication(AdObject&, const AdEventArgs&) {}

void AdsCallerManager::HandleInterstitialLoaded(AdObject&, const AdEventArgs&) {}
void AdsCallerManager::HandleInterstitialFailedToLoad(AdObject&, const AdEventArgs&) {}
void AdsCallerManager::HandleInterstitialOpened(AdObject&, const AdEventArgs&) {}
void AdsCallerManager::HandleInterstitialClosed(AdObject&, const AdEventArgs&) { RequestInterstitial(); }
void AdsCallerManager::HandleInterstitialLeftApplication(AdObject&, const AdEventArgs&) {}

void AdsCallerManager::HandleAdFailedToPresent(AdObject& sender, const AdEventArgs&) {
    // Held on, it would fail again at every press: drop it and fetch another.
    if (rewardedInterstitialAd.get() == &sender) rewardedInterstitialAd.reset();
    tell_no_video(false);
    RequestAndLoadRewardedInterstitialAd();
    SaveGame::of(engine()).set_reward_outcome(2);
}
void AdsCallerManager::HandleAdDidPresent(AdObject&, const AdEventArgs&) {}
void AdsCallerManager::HandleAdDidDismiss(AdObject& sender, const AdEventArgs&) {
    // The sender is compared because the load started by the reward may already have put a newer
    // advert in place, which must stay.
    if (rewardedInterstitialAd.get() == &sender) rewardedInterstitialAd.reset();  // shown once, spent
    RequestAndLoadRewardedInterstitialAd();
}
void AdsCallerManager::HandlePaidEvent(AdObject&, const AdEventArgs&) {}

void AdsCallerManager::describe(Describe<AdsCallerManager>& d) {
    d.field("AppId", &AdsCallerManager::AppId)
        .field("BannerAdId", &AdsCallerManager::BannerAdId)
        .field("InterstitialAdId", &AdsCallerManager::InterstitialAdId)
        .field("RewardedAdId", &AdsCallerManager::RewardedAdId)
        .field("Android_AppId", &AdsCallerManager::Android_AppId)
        .field("Android_BannerAdId", &AdsCallerManager::Android_BannerAdId)
        .field("Android_InterstitialAdId", &AdsCallerManager::Android_InterstitialAdId)
        .field("Android_RewardedAdId", &AdsCallerManager::Android_RewardedAdId)
        .field("ios_AppId", &AdsCallerManager::ios_AppId)
        .field("ios_BannerAdId", &AdsCallerManager::ios_BannerAdId)
        .field("ios_InterstitialAdId", &AdsCallerManager::ios_InterstitialAdId)
        .field("ios_RewardedAdId", &AdsCallerManager::ios_RewardedAdId)
        .field("RammmSize", &AdsCallerManager::RammmSize)
        .method("InitBanner", &AdsCallerManager::InitBanner)
        .method("RequestInterstitial", &AdsCallerManager::RequestInterstitial)
        .method("RequestAndLoadRewardedInterstitialAd", &AdsCallerManager::RequestAndLoadRewardedInterstitialAd)
        .method("LoadAdCall", &AdsCallerManager::LoadAdCall)
        .method("PauseAdCall", &AdsCallerManager::PauseAdCall)
        .method("LevelCompleteAdCall", &AdsCallerManager::LevelCompleteAdCall)
        .method("LevelFailedAdCall", &AdsCallerManager::LevelFailedAdCall)
        .method("IntestritialAdCall", &AdsCallerManager::IntestritialAdCall)
        .method("ShowInterstitial", &AdsCallerManager::ShowInterstitial)
        .method("RewardedAdShowMultiple", &AdsCallerManager::RewardedAdShowMultiple)
        .method("ShowBanner", &AdsCallerManager::ShowBanner)
        .method("HideBanner", &AdsCallerManager::HideBanner)
        .method("DelaySetAdsInit", &AdsCallerManager::DelaySetAdsInit);
}

}  // namespace ts
