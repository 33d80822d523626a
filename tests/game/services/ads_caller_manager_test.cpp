/*
 * Runs AdsCallerManager in a test engine with a test device and ad network, and checks what it
 * loads, shows and writes back to the store. Requests mostly enter through the store: a test sets
 * a key to 1, advances frames, then reads that key, RewardWacthed and the network's record of
 * loads and shows. Conditions for the start, such as memory and LowerDvc, have to be in place
 * before ready(). Timing matters throughout, since the first loads follow a short delay and
 * answers, closes and refusals arrive in later frames.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "game/services/ad_request.hpp"
#include "tests/game/services/services_fixture.hpp"

namespace ts {
namespace {

using test::ServicesFixture;

// RewardWacthed is set to 1 beforehand so that the 0 read later can only come from the manager
// clearing it.
TEST(AdsCallerManager, StartsOnceAfterItsFirstFrameWithThePlatformIds) {
    ServicesFixture t;
    t.set(keys::RewardWacthed, 1);
    t.start(test::splash);
    AdsCallerManager* m = t.manager();
    ASSERT_TRUE(m);
    EXPECT_EQ(t.get(keys::RewardWacthed), 0);  // cleared as it was created
    EXPECT_EQ(m->AppId, "ts-android-app");
    EXPECT_EQ(m->BannerAdId, "ts-android-banner");
    EXPECT_EQ(m->InterstitialAdId, "ts-android-interstitial");
    EXPECT_EQ(m->RewardedAdId, "ts-android-rewarded");
    EXPECT_EQ(m->RammmSize, 512);  // the editor's 100 never applies on a phone
    EXPECT_TRUE(m->game_object().scene()->persistent());

    t.frames(6);  // 0.1 s after the first frame is not yet
    EXPECT_TRUE(t.ads.loads().empty());
    t.frames(1);
    EXPECT_EQ(t.manager_initialisations(), 1);
    // The size is asserted first because the lines below index into the list. The order is fixed
    // as banner, interstitial, rewarded, and the rewarded load carries a default request where the
    // other two carry the one from CreateAdRequest().
    ASSERT_EQ(t.ads.loads().size(), 3u);
    EXPECT_EQ(t.ads.loads()[0].format, AdFormat::banner);
    EXPECT_EQ(t.ads.loads()[0].unit_id, "ts-android-banner");
    EXPECT_EQ(t.ads.loads()[0].request, CreateAdRequest());
    EXPECT_EQ(t.ads.loads()[1].format, AdFormat::interstitial);
    EXPECT_EQ(t.ads.loads()[1].request, CreateAdRequest());
    EXPECT_EQ(t.ads.loads()[2].format, AdFormat::rewarded_interstitial);
    EXPECT_EQ(t.ads.loads()[2].unit_id, "ts-android-rewarded");
    EXPECT_EQ(t.ads.loads()[2].request, AdRequest{});
    EXPECT_EQ(m->bannerView->size(), AdSize::banner());
    EXPECT_EQ(m->bannerView->position(), AdPosition::top_left);

    t.run(1);
    EXPECT_TRUE(m->interstitial->is_loaded());
    EXPECT_TRUE(m->rewardedInterstitialAd);
    EXPECT_EQ(t.ads.loads().size(), 3u);  // once per run
}

TEST(AdsCallerManager, WithoutAStoreItRunsAsOnAnEmptySave) {
    // A missing store used to throw out of the manager's first moment and end the game.
    ServicesFixture t(test::android_phone(), test::quick_ads(), ServicesFixture::Store::none);
    ASSERT_NO_THROW({
        t.start(test::splash);
        t.run(1);
    });
    ASSERT_TRUE(t.manager());
    EXPECT_EQ(t.manager_initialisations(), 1) << "an empty save allows adverts";
    // All three formats load, the rewarded one included, because a missing LowerDvc does not hold
    // it back.
    EXPECT_EQ(t.ads.loads().size(), 3u);
    EXPECT_TRUE(t.prefs.entries().empty()) << "the store that is not installed is not written";
}

// The start test compares loads with CreateAdRequest() itself, so a changed field would pass there
// unnoticed. The contents are pinned here instead.
TEST(AdsCallerManager, TheAdvertRequestCarriesTestDevicesKeywordTargetingAndExtra) {
    const AdRequest r = CreateAdRequest();
    EXPECT_EQ(r.test_devices, (std::vector<std::string>{"SIMULATOR", "0123456789ABCDEF0123456789ABCDEF"}));
    EXPECT_EQ(r.keywords, std::vector<std::string>{"game"});
    EXPECT_EQ(r.gender, AdGender::male);
    EXPECT_EQ(r.birthday, (AdDate{1985, 1, 1}));
    EXPECT_EQ(r.child_directed, false);
    EXPECT_EQ(r.extras, (std::vector<std::pair<std::string, std::string>>{{"color_bg", "9B30FF"}}));
}

// Two gates are at work. A device whose memory is at or below the limit writes ADSafeDB as 1 and
// starts nothing: on a phone 512 MB is refused and 513 MB passes, while on desktop the limit is
// 100. Past that gate, LowerDvc at 1 holds back only the rewarded load, and 0 or 3 lets it
// through.
TEST(AdsCallerManager, DeviceGatesDecideWhatIsRequested) {
    struct Case {
        const char* what;
        PlatformKind platform;
        int memory_mb;
        int lower_dvc;
        int ad_safe;  // "ADSafeDB" written on the first frame
        int initialisations, banners, interstitials, rewarded;
    };
    const Case cases[] = {
        {"512 MB phone", PlatformKind::android, 512, 1, 1, 0, 0, 0, 0},
        {"513 MB phone", PlatformKind::android, 513, 1, 0, 1, 1, 1, 0},
        {"2 GB phone", PlatformKind::android, 2048, 1, 0, 1, 1, 1, 0},
        {"3 GB phone", PlatformKind::android, 3072, 3, 0, 1, 1, 1, 1},
        {"no memory class yet", PlatformKind::android, 4096, 0, 0, 1, 1, 1, 1},
        {"desktop keeps the editor's limit", PlatformKind::desktop, 256, 1, 0, 1, 1, 1, 0},
        {"desktop at the editor's limit", PlatformKind::desktop, 100, 3, 1, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceSettings d = test::android_phone();
        d.platform = c.platform;
        d.memory_mb = c.memory_mb;
        ServicesFixture t(d);
        // Must be stored before ready(), since the start decides from it whether to load a
        // rewarded advert.
        t.set(keys::LowerDvc, c.lower_dvc);
        t.ready();
        EXPECT_EQ(t.get(keys::ADSafeDB), c.ad_safe);
        EXPECT_EQ(t.manager_initialisations(), c.initialisations);
        EXPECT_EQ(t.ads.load_count(AdFormat::banner), c.banners);
        EXPECT_EQ(t.ads.load_count(AdFormat::interstitial), c.interstitials);
        EXPECT_EQ(t.ads.load_count(AdFormat::rewarded_interstitial), c.rewarded);
    }
}

// Tries the request keys, the direct calls and the rectangle banner in turn on a device at the
// memory limit. The gate stops the loads but not the bookkeeping: the pause key is still cleared
// and the reward request is still answered with 2.
TEST(AdsCallerManager, A512MegabyteDeviceNeverRequestsAnyAdvert) {
    DeviceSettings d = test::android_phone();
    d.memory_mb = 512;
    ServicesFixture t(d);
    AdsCallerManager* m = t.ready();
    t.load(test::gameplay);
    t.run(1);
    t.set(keys::PauseAdCallDB, 1);
    t.set(keys::RewardAdCallDB, 1);
    t.frames(1);
    m->ShowBanner();
    m->LevelFailedAdCall();
    m->IntestritialAdCall();
    t.engine().find_object_of_type<RectangleBannerAd_aa>()->RequestBanner();
    t.run(2);
    EXPECT_TRUE(t.ads.loads().empty());
    EXPECT_EQ(t.get(keys::PauseAdCallDB), 0);
    EXPECT_EQ(t.get(keys::RewardWacthed), 2);  // asked, and nothing was there
}

// PServicesDB at 1 keeps the manager from initialising the network, and neither the request keys
// nor ShowBanner() get round that. The rectangle banner in the gameplay scene does not share this
// gate and initialises the network itself.
TEST(AdsCallerManager, WithoutTheAppStoreTheManagerNeverStartsButTheRectangleBannerDoes) {
    ServicesFixture t;
    t.set(keys::PServicesDB, 1);
    AdsCallerManager* m = t.ready();
    t.set(keys::PauseAdCallDB, 1);
    t.set(keys::RewardAdCallDB, 1);
    t.frames(1);
    m->ShowBanner();
    t.run(1);
    EXPECT_EQ(t.manager_initialisations(), 0);
    EXPECT_TRUE(t.ads.loads().empty());
    EXPECT_FALSE(m->bannerView);

    t.load(test::gameplay);
    t.run(0.5);
    // The manager made no initialisation, so this single one belongs to the rectangle banner, as
    // does the single load below.
    ASSERT_EQ(t.ads.initializations().size(), 1u);
    EXPECT_EQ(t.ads.initializations()[0].app_id, "ts-android-app");
    ASSERT_EQ(t.ads.loads().size(), 1u);
    EXPECT_EQ(t.ads.loads()[0].unit_id, "ts-android-rectangle");
    auto* rect = t.engine().find_object_of_type<RectangleBannerAd_aa>();
    ASSERT_TRUE(rect && rect->bannerView);
    EXPECT_EQ(rect->bannerView->load_state(), AdLoadState::loaded);
    rect->ShowBanner();
    EXPECT_TRUE(rect->bannerView->on_screen());
}

// Being offline skips the three start loads but not the initialisation. Once the connection is
// back, a request key loads its own format; the banner has no such key and stays absent.
TEST(AdsCallerManager, WithoutInternetAtStartOnlyLaterCallPointsRequest) {
    DeviceSettings d = test::android_phone();
    d.internet = false;
    ServicesFixture t(d);
    AdsCallerManager* m = t.ready();
    EXPECT_EQ(t.manager_initialisations(), 1);  // the store and memory allow it
    EXPECT_TRUE(t.ads.loads().empty());
    t.device.set_internet_reachable(true);
    t.set(keys::PauseAdCallDB, 1);
    t.set(keys::RewardAdCallDB, 1);
    t.frames(1);
    EXPECT_EQ(t.ads.load_count(AdFormat::interstitial), 1);
    EXPECT_EQ(t.ads.load_count(AdFormat::rewarded_interstitial), 1);
    EXPECT_EQ(t.ads.load_count(AdFormat::banner), 0);  // not until the next run
    EXPECT_FALSE(m->bannerView);
}

// Each frame serves at most one interstitial key, in the order load, pause, level complete, and
// clears only that one. With all three posted, the keys go from 1,1,1 to 0,1,1, then 0,0,1, then
// 0,0,0. The reward key is handled separately and can be served in the same frame as an
// interstitial. A value other than 1 is left untouched.
TEST(AdsCallerManager, RequestKeysAreServedInOrderOneInterstitialAFrame) {
    // These values index key_names and the Keys arrays, so all of them must keep the same order.
    enum { Load, Pause, LvlComplete, Reward };
    const std::string_view key_names[] = {keys::LoadAdCallDB, keys::PauseAdCallDB, keys::LvlCompleteAdCallDB,
                                          keys::RewardAdCallDB};
    using Keys = std::array<int, 4>;
    struct Case {
        const char* what;
        Keys posted;
        bool paused;
        std::vector<Keys> after;               // the four keys after each frame
        // Needs one entry for each entry of after, because the loop below uses the same frame
        // index for both.
        std::vector<int> interstitial_actions;  // per frame
        int rewarded_frame;                    // frame whose reward request was served, 0 = none
    };
    const Case cases[] = {
        {"load and pause", {1, 1, 0, 0}, false, {{0, 1, 0, 0}, {0, 0, 0, 0}}, {1, 1}, 0},
        {"pause and level complete", {0, 1, 1, 0}, false, {{0, 0, 1, 0}, {0, 0, 0, 0}}, {1, 1}, 0},
        {"all three", {1, 1, 1, 0}, false, {{0, 1, 1, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}}, {1, 1, 1}, 0},
        {"interstitial and reward together", {1, 0, 0, 1}, false, {{0, 0, 0, 0}}, {1}, 1},
        {"reward alone", {0, 0, 0, 1}, false, {{0, 0, 0, 0}, {0, 0, 0, 0}}, {0, 0}, 1},
        {"while the game is paused", {0, 1, 0, 1}, true, {{0, 0, 0, 0}}, {1}, 1},
        {"only 1 asks", {2, -1, 2, 3}, false, {{2, -1, 2, 3}}, {0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ServicesFixture t;
        t.set(keys::LowerDvc, 1);  // no rewarded advert held: a reward request shows in "RewardWacthed"
        t.ready();
        // A time scale of 0 must not stop the keys from being polled.
        if (c.paused) t.engine().time().time_scale = 0;
        for (int k = 0; k < 4; ++k) t.set(key_names[k], c.posted[k]);
        for (size_t frame = 0; frame < c.after.size(); ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame + 1));
            // The count includes what happened in earlier frames, so only the difference belongs
            // to this one.
            const int before = t.interstitial_actions();
            t.frames(1);
            for (int k = 0; k < 4; ++k) EXPECT_EQ(t.get(key_names[k]), c.after[frame][k]) << key_names[k];
            EXPECT_EQ(t.interstitial_actions() - before, c.interstitial_actions[frame]);
            // Once served, the result stays: RewardWacthed remains 2 and the load count remains 1
            // in later frames, which shows that the request ran a single time.
            const bool served = c.rewarded_frame != 0 && static_cast<int>(frame) + 1 >= c.rewarded_frame;
            EXPECT_EQ(t.get(keys::RewardWacthed), served ? 2 : 0);
            EXPECT_EQ(t.ads.load_count(AdFormat::rewarded_interstitial), served ? 1 : 0);
        }
    }
}

TEST(AdsCallerManager, ALoadedInterstitialShowsAndItsCloseRequestsTheNext) {
    ServicesFixture t;
    AdsCallerManager* m = t.ready();
    // Kept to tell the shown advert from its replacement after the close.
    auto first = m->interstitial;
    t.set(keys::PauseAdCallDB, 1);
    t.frames(2);
    ASSERT_TRUE(t.ads.overlay());
    EXPECT_EQ(t.ads.overlay()->format, AdFormat::interstitial);
    EXPECT_EQ(t.ads.overlay()->unit_id, "ts-android-interstitial");
    // Still the load from the start: showing an advert requests nothing, and the second load comes
    // only when it closes.
    EXPECT_EQ(t.ads.load_count(AdFormat::interstitial), 1);
    t.run(t.ads.settings().interstitial_seconds);
    EXPECT_FALSE(t.ads.overlay());
    EXPECT_EQ(t.ads.load_count(AdFormat::interstitial), 2);
    EXPECT_NE(m->interstitial, first);
    t.run(0.3);
    EXPECT_TRUE(m->interstitial->is_loaded());
}

TEST(AdsCallerManager, ACallPointWhileTheInterstitialLoadsDiscardsItAndStartsAgain) {
    AdNetworkSettings slow = test::quick_ads();
    // A latency of one second keeps the start's interstitial loading when the call point arrives
    // at 0.3 s.
    slow.latency_seconds = 1.0;
    ServicesFixture t(test::android_phone(), slow);
    t.start(test::splash);
    t.run(0.3);
    AdsCallerManager* m = t.manager();
    auto first = m->interstitial;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->load_state(), AdLoadState::loading);
    t.set(keys::PauseAdCallDB, 1);
    t.frames(1);
    EXPECT_TRUE(first->destroyed());
    ASSERT_NE(m->interstitial, first);
    EXPECT_EQ(t.ads.load_count(AdFormat::interstitial), 2);
    EXPECT_TRUE(t.ads.shows().empty());
    // Long enough for both answers. The first load began within the first 0.3 s, so its answer
    // would be due by 1.3 s, and this run ends at about 1.4 s.
    t.run(1.1);
    EXPECT_TRUE(m->interstitial->is_loaded());
    EXPECT_EQ(first->load_state(), AdLoadState::loading);  // its answer never came
    EXPECT_TRUE(t.ads.shows().empty());  // the request was not remembered
}

TEST(AdsCallerManager, ALevelFailureRequestsNoInterstitial) {
    ServicesFixture t;
    t.ready();
    t.set(keys::LvlFailedAdCallDB, 1);
    t.run(1);
    EXPECT_TRUE(t.ads.shows().empty());
    // The one load is from the start; the failure key adds none.
    EXPECT_EQ(t.ads.load_count(AdFormat::interstitial), 1);
    EXPECT_EQ(t.get(keys::LvlFailedAdCallDB), 1);  // not polled
}

// With no fill, the start's load comes back empty. ShowInterstitial() then only logs and does not
// retry, unlike a request key, which would start a new load.
TEST(AdsCallerManager, ShowInterstitialSaysWhenNothingIsReady) {
    AdNetworkSettings none = test::quick_ads();
    none.fill = AdFill::never;
    ServicesFixture t(test::android_phone(), none);
    AdsCallerManager* m = t.ready();
    m->ShowInterstitial();
    EXPECT_EQ(t.engine().log().lines().back(), "Interstitial is not ready yet");
    EXPECT_EQ(t.ads.load_count(AdFormat::interstitial), 1);  // it asks for nothing
}

// A banner that loads is taken off the screen once, after which ShowBanner() and HideBanner()
// control it. BannerAdCounter ends at 2 when that has happened and stays at 0 when no banner
// arrives, in which case ShowBanner() has nothing to put on screen.
TEST(AdsCallerManager, TheBannerIsHiddenTheFrameAfterItLoadsAndThenFollowsShowAndHide) {
    struct Case {
        AdFill fill;
        int counter;
    };
    for (const Case c : {Case{AdFill::always, 2}, Case{AdFill::never, 0}}) {
        SCOPED_TRACE(ad_fill_name(c.fill));
        AdNetworkSettings a = test::quick_ads();
        a.fill = c.fill;
        ServicesFixture t(test::android_phone(), a);
        AdsCallerManager* m = t.ready();
        // The counter is static, so the second case, which expects 0 after the first left 2,
        // depends on it starting afresh with each fixture.
        EXPECT_EQ(AdsCallerManager::BannerAdCounter, c.counter);
        ASSERT_TRUE(m->bannerView);
        EXPECT_FALSE(m->bannerView->on_screen());
        m->ShowBanner();
        EXPECT_EQ(m->bannerView->on_screen(), c.fill == AdFill::always);
        t.frames(1);
        EXPECT_EQ(m->bannerView->on_screen(), c.fill == AdFill::always);  // hidden once only
        m->HideBanner();
        EXPECT_FALSE(m->bannerView->on_screen());
        // The banner is hidden before the gate closes; otherwise it would still be on screen and
        // the next ShowBanner() would prove nothing.
        t.set(keys::PServicesDB, 1);  // the gate closes: the calls do nothing
        m->ShowBanner();
        EXPECT_FALSE(m->bannerView->on_screen());
        EXPECT_EQ(AdsCallerManager::BannerAdCounter, c.counter);
    }
}

TEST(AdsCallerManager, WithNothingHeldARewardedRequestSetsRewardWacthedTo2) {
    ServicesFixture t;
    // Skips the rewarded load at the start, so the first request finds no advert. It is answered
    // with 2 at once and starts the load that a later request can use.
    t.set(keys::LowerDvc, 1);
    AdsCallerManager* m = t.ready();
    t.load(test::gameplay);
    EXPECT_FALSE(m->rewardedInterstitialAd);
    t.set(keys::RewardAdCallDB, 1);
    t.frames(1);
    EXPECT_EQ(t.get(keys::RewardWacthed), 2);
    EXPECT_EQ(t.ads.load_count(AdFormat::rewarded_interstitial), 1);
    t.run(0.3);
    EXPECT_TRUE(m->rewardedInterstitialAd);  // the next request finds one
}

TEST(AdsCallerManager, ARewardEarnedOutsideTheMenuSetsRewardWacthedTo1AndPaysNothing) {
    ServicesFixture t;
    AdsCallerManager* m = t.ready();
    t.load(test::gameplay);
    t.set(keys::HighScoreDB, 700);
    auto held = m->rewardedInterstitialAd;
    ASSERT_TRUE(held);
    t.set(keys::RewardAdCallDB, 1);
    t.frames(2);
    ASSERT_TRUE(t.ads.overlay());
    EXPECT_EQ(t.ads.overlay()->format, AdFormat::rewarded_interstitial);
    // Stops just short of the end to show that the reward comes from watching the advert through,
    // not from its appearing. The next 0.2 s crosses that point.
    t.run(t.ads.settings().rewarded_seconds - 0.1);
    EXPECT_EQ(t.get(keys::RewardWacthed), 0);
    t.run(0.2);
    EXPECT_EQ(t.get(keys::RewardWacthed), 1);
    EXPECT_EQ(t.get(keys::HighScoreDB), 700);
    EXPECT_TRUE(t.engine().log().contains(std::string(38, '=') + "."));
    // One load from the start, one when the reward was earned and one when the advert was
    // dismissed.
    EXPECT_EQ(t.ads.load_count(AdFormat::rewarded_interstitial), 3);  // earned and dismissed each ask
    t.run(0.3);
    EXPECT_NE(m->rewardedInterstitialAd, held);
}

// Shared set-up for rewards claimed in the menu scene, where a watched video pays coins instead of
// setting RewardWacthed to 1.
struct MenuRewardTest : ::testing::Test {
    ServicesFixture t;
    AdsCallerManager* m = nullptr;
    RewardVideoCheck* check = nullptr;
    // Called by each test instead of running as SetUp(), so that a balance or LowerDvc can be
    // stored before the manager starts and the menu loads. It returns void because ASSERT_TRUE
    // requires that.
    void open_menu() {
        m = t.ready();
        t.load(test::menu);
        t.frames(1);
        check = t.engine().find_object_of_type<RewardVideoCheck>();
        ASSERT_TRUE(check);
        EXPECT_EQ(check->AdsCallerManagerScriptt.get(), m);
    }
    Text* cash() { return t.object("/Canvas/Cash")->get_component<Text>(); }
};

TEST_F(MenuRewardTest, AWatchedVideoAddsExactly500Coins) {
    t.set(keys::HighScoreDB, 1000);
    open_menu();
    // Two rounds take the balance from 1000 to 1500 and then 2000. The second one also shows that
    // a new advert was loaded after the first was used up.
    for (int watched : {1, 2}) {
        SCOPED_TRACE(watched);
        check->RewardedAdShow();
        t.run(t.ads.settings().rewarded_seconds + 0.5);
        EXPECT_FALSE(t.ads.overlay());
        EXPECT_EQ(t.get(keys::HighScoreDB), 1000 + 500 * watched);
        EXPECT_EQ(cash()->text, std::to_string(1000 + 500 * watched));
        EXPECT_EQ(m->CashText.get(), cash());
        EXPECT_EQ(t.get(keys::RewardWacthed), 0);
    }
}

TEST_F(MenuRewardTest, AFullBalanceStaysFullInsteadOfWrapping) {
    const int top = std::numeric_limits<int>::max();
    // Adding 500 would pass the top of int by 300, so the balance stops there, and the menu text
    // has to show the same number.
    t.set(keys::HighScoreDB, top - 200);
    open_menu();
    check->RewardedAdShow();
    t.run(t.ads.settings().rewarded_seconds + 0.5);
    EXPECT_EQ(t.get(keys::HighScoreDB), top);
    EXPECT_EQ(cash()->text, std::to_string(top));
}

// The payment depends on the menu being open, not on how the video was requested: posting the key
// pays the same 500 as the button, so 20 becomes 520.
TEST_F(MenuRewardTest, ARewardedRequestThroughTheKeyAlsoPaysInTheMenu) {
    t.set(keys::HighScoreDB, 20);
    open_menu();
    t.set(keys::RewardAdCallDB, 1);
    t.run(t.ads.settings().rewarded_seconds + 0.5);
    EXPECT_EQ(t.get(keys::HighScoreDB), 520);
    EXPECT_EQ(t.get(keys::RewardAdCallDB), 0);
}

TEST_F(MenuRewardTest, NoVideoReadyShowsTheMessageAndStillSetsRewardWacthed) {
    // Leaves no rewarded advert held, so the press has to show the message, report 2 and start a
    // load.
    t.set(keys::LowerDvc, 1);
    open_menu();
    check->RewardedAdShow();
    EXPECT_TRUE(t.object("/Canvas/VideoNotAvailable")->active_self());
    EXPECT_EQ(m->VideoNotAvaiableObj.get(), t.object("/Canvas/VideoNotAvailable"));
    EXPECT_EQ(t.get(keys::RewardWacthed), 2);
    EXPECT_EQ(t.ads.load_count(AdFormat::rewarded_interstitial), 1);
}

TEST_F(MenuRewardTest, WithoutInternetTheButtonShowsItsMessageAndNeverReachesTheManager) {
    open_menu();
    // Cut only after the menu is open, when an advert is already held. The button must refuse
    // because of the connection, not for want of a video.
    t.device.set_internet_reachable(false);
    t.set(keys::HighScoreDB, 5);
    check->RewardedAdShow();
    t.run(t.ads.settings().rewarded_seconds + 0.5);
    EXPECT_TRUE(t.object("/Canvas/NoInternet")->active_self());
    EXPECT_TRUE(t.ads.shows().empty());
    EXPECT_EQ(t.get(keys::HighScoreDB), 5);
}

TEST_F(MenuRewardTest, AnAdvertThatFailsToShowIsDroppedAndAnotherLoaded) {
    t.set(keys::HighScoreDB, 100);
    open_menu();
    auto held = m->rewardedInterstitialAd;
    ASSERT_TRUE(held);
    t.set(keys::PauseAdCallDB, 1);  // an interstitial takes the screen first
    t.frames(2);
    ASSERT_TRUE(t.ads.overlay());
    check->RewardedAdShow();
    // The press finds an advert held and tries to show it, but the interstitial occupies the
    // screen. The manager learns of the refusal only afterwards, then drops the advert, shows the
    // message and loads another.
    t.frames(2);  // the refusal comes back on the network's next update
    EXPECT_FALSE(m->rewardedInterstitialAd) << "an advert that failed to show is not kept";
    EXPECT_TRUE(t.object("/Canvas/VideoNotAvailable")->active_self());
    EXPECT_EQ(t.get(keys::RewardWacthed), 2);
    EXPECT_EQ(t.ads.load_count(AdFormat::rewarded_interstitial), 2) << "another one is on its way";
    // Covers both waits: the interstitial has to close and the replacement has to finish loading
    // before the next press can play.
    t.run(t.ads.settings().interstitial_seconds + 0.5);
    ASSERT_TRUE(m->rewardedInterstitialAd);
    EXPECT_NE(m->rewardedInterstitialAd, held);
    check->RewardedAdShow();
    t.run(t.ads.settings().rewarded_seconds + 0.5);
    EXPECT_EQ(t.get(keys::HighScoreDB), 600) << "the next press plays and pays";
}

TEST_F(MenuRewardTest, AfterAWatchedAdvertWhoseReloadsFailEveryLaterPressStillAnswers) {
    t.set(keys::HighScoreDB, 0);
    open_menu();
    // Changed after the menu opened, so the advert loaded at the start is still held and can be
    // watched once.
    t.ads.settings().fill = AdFill::never;  // the two loads a watched advert starts both come back empty
    check->RewardedAdShow();
    t.run(t.ads.settings().rewarded_seconds + 0.5);
    ASSERT_EQ(t.get(keys::HighScoreDB), 500);
    // The start's load plus the two empty ones.
    ASSERT_EQ(t.ads.load_count(AdFormat::rewarded_interstitial), 3);
    EXPECT_FALSE(m->rewardedInterstitialAd) << "a shown advert is spent";

    t.ads.settings().fill = AdFill::always;
    // Taken before the press so that the comparison shows it played nothing, although it did start
    // the fourth load.
    const size_t shows = t.ads.shows().size();
    check->RewardedAdShow();
    t.frames(2);
    EXPECT_TRUE(t.object("/Canvas/VideoNotAvailable")->active_self()) << "the press says so instead of doing nothing";
    EXPECT_EQ(t.ads.shows().size(), shows);
    EXPECT_EQ(t.ads.load_count(AdFormat::rewarded_interstitial), 4);

    // While that load is under way, a press hears that a video is coming and starts no second load.
    t.object("/Canvas/VideoNotAvailable")->set_active(false);
    check->RewardedAdShow();
    EXPECT_TRUE(t.object("/Canvas/VideoLoading")->active_self());
    EXPECT_FALSE(t.object("/Canvas/VideoNotAvailable")->active_self());
    EXPECT_EQ(t.ads.load_count(AdFormat::rewarded_interstitial), 4);
    EXPECT_EQ(t.get(keys::RewardWacthed), 2);

    // Lets the fourth load arrive. The next press then plays it and takes the balance from 500 to
    // 1000.
    t.run(0.3);
    ASSERT_TRUE(m->rewardedInterstitialAd);
    check->RewardedAdShow();
    t.run(t.ads.settings().rewarded_seconds + 0.5);
    EXPECT_EQ(t.get(keys::HighScoreDB), 1000);
}

// The gameplay counterpart of a refused show. No menu panel is involved here, so the answer
// reaches the level through RewardWacthed.
TEST(AdsCallerManager, AFailedShowInTheGameplaySceneAsksItForItsMessage) {
    ServicesFixture t;
    AdsCallerManager* m = t.ready();
    t.load(test::gameplay);
    ASSERT_TRUE(m->rewardedInterstitialAd);
    t.set(keys::PauseAdCallDB, 1);
    t.frames(2);
    ASSERT_TRUE(t.ads.overlay());
    t.set(keys::RewardAdCallDB, 1);
    // The first frame serves the request and the two after it let the network's refusal come back.
    t.frames(1);
    t.frames(2);
    EXPECT_EQ(t.get(keys::RewardWacthed), 2) << "the level shows its video-not-available panel";
    EXPECT_FALSE(m->rewardedInterstitialAd);
}

// The manager outlives a scene change, so loading the splash scene again creates a second one.
// That copy clears RewardWacthed while being created and is then removed, leaving the original
// with its state, its single initialisation and its polling intact.
TEST(AdsCallerManager, ACopyInAReloadedSceneClearsRewardWacthedAndGoesAway) {
    ServicesFixture t;
    AdsCallerManager* m = t.ready();
    ASSERT_EQ(AdsCallerManager::BannerAdCounter, 2);
    t.set(keys::RewardWacthed, 2);
    t.load(test::splash);  // brings a second manager
    EXPECT_EQ(t.get(keys::RewardWacthed), 0);
    // The copy is counted only after these frames, which give the engine time to remove it.
    t.frames(2);
    EXPECT_EQ(t.engine().find_objects_of_type<AdsCallerManager>().size(), 1u);
    EXPECT_EQ(t.manager(), m);
    EXPECT_EQ(AdsCallerManager::BannerAdCounter, 2);  // the copy never ran its first frame
    t.run(1);
    EXPECT_EQ(t.manager_initialisations(), 1);
    t.set(keys::PauseAdCallDB, 1);
    t.frames(1);
    EXPECT_EQ(t.shows(AdFormat::interstitial), 1);  // the one manager still serves
}

}  // namespace
}  // namespace ts
