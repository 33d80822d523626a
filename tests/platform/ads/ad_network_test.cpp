/*
 * Tests the advert network by stepping a headless engine frame by frame, so latencies, advert
 * lengths and close buttons are checked without any waiting in real time. The fixture owns the
 * network and registers it with the engine as a system; requests go in through advert handles, and
 * answers come back as later frames run. Handlers write what the adverts report into one shared,
 * ordered list, which the tests compare whole, so a missing, extra or misplaced event fails them.
 * The network's own records of loads, shows and initialisations are checked beside it. A test that
 * needs other settings must replace the network before it creates its adverts.
 */
#include "platform/ads/ad_network.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/device.hpp"
#include "tests/support/engine_fixture.hpp"

namespace ts {
namespace {

// The engine is declared before the network, so it is built first and destroyed last; the network
// is constructed from a reference to it.
struct AdNetworkTest : ::testing::Test {
    test::EngineFixture f;
    // A service of the engine, not of the network, so its state survives make_network.
    Device& device = f.engine->emplace_service<Device>();
    // Lent to the engine as a system only, so that a test can replace it.
    std::unique_ptr<AdNetwork> ads;
    std::vector<std::string> events;  // what the adverts reported, in order

    void SetUp() override {
        make_network({});
    }
    // The network goes before the engine does, so it must be off the engine's system list before
    // its memory is freed.
    void TearDown() override { f.engine->remove_system(ads.get()); }

    // The old network is unregistered before the assignment destroys it; the other way round the
    // engine would be left with a dangling pointer. Each call also starts the load and show
    // records afresh, but leaves events alone, so tests that loop clear that list themselves.
    void make_network(AdNetworkSettings s) {
        if (ads) f.engine->remove_system(ads.get());
        ads = std::make_unique<AdNetwork>(*f.engine, s);
        f.engine->add_system(ads.get());
    }
    // A message is appended after a colon, so a refused show reads "failed to present: ..." while
    // an event without text is just its name. The handler holds a pointer to the fixture and must
    // not be called after the test ends.
    AdEventHandler record(std::string what) {
        return [this, what](AdObject&, const AdEventArgs& a) {
            events.push_back(a.message.empty() ? what : what + ": " + a.message);
        };
    }
    // Subscribes before the caller gets the handle, so no answer to a load can be missed.
    std::shared_ptr<BannerView> banner(AdPosition at = AdPosition::top_left) {
        auto b = ads->create_banner("unit-banner", AdSize::banner(), at);
        b->on_ad_loaded.subscribe(record("loaded"));
        b->on_ad_failed_to_load.subscribe(record("failed"));
        b->on_ad_opening.subscribe(record("opening"));
        b->on_ad_closed.subscribe(record("closed"));
        b->on_ad_leaving_application.subscribe(record("left"));
        return b;
    }
    std::shared_ptr<InterstitialAd> interstitial() {
        auto i = ads->create_interstitial("unit-interstitial");
        i->on_ad_loaded.subscribe(record("loaded"));
        i->on_ad_failed_to_load.subscribe(record("failed"));
        i->on_ad_opening.subscribe(record("opening"));
        i->on_ad_closed.subscribe(record("closed"));
        i->on_ad_leaving_application.subscribe(record("left"));
        return i;
    }
    // Loads a rewarded advert and waits for the answer.
    std::shared_ptr<RewardedInterstitialAd> rewarded(std::optional<std::string>* error = nullptr) {
        std::shared_ptr<RewardedInterstitialAd> got;
        bool answered = false;
        // The callback writes to locals of this method by reference, so the answer has to arrive
        // before the method returns. That is why the run below lasts a little longer than the
        // latency.
        RewardedInterstitialAd::load(*ads, "unit-rewarded", AdRequestBuilder().build(),
                                     [&](std::shared_ptr<RewardedInterstitialAd> ad, std::optional<std::string> e) {
                                         answered = true;
                                         got = std::move(ad);
                                         if (error) *error = std::move(e);
                                     });
        f.run_for(ads->settings().latency_seconds + 0.05);
        EXPECT_TRUE(answered);
        // A failed load leaves got null. The handlers are attached after the answer, so a rewarded
        // advert puts nothing in events until it is shown.
        if (got) {
            got->on_ad_failed_to_present.subscribe(record("failed to present"));
            got->on_ad_did_present.subscribe(record("presented"));
            got->on_ad_did_dismiss.subscribe(record("dismissed"));
            got->on_paid_event.subscribe([this](AdObject&, const AdEventArgs& a) {
                events.push_back("paid " + std::to_string(a.value.value_micros) + " " + a.value.currency_code);
            });
        }
        return got;
    }
    // Frames until the answers of loads made now have arrived.
    void wait_for_loads() { f.run_for(ads->settings().latency_seconds + 0.05); }
};

// At 60 frames a second, 0.5 s is 30 frames: 29 must pass in silence and the 30th brings the
// answer. With no latency the answer still waits for frame 1 and does not come from inside
// load_ad.
TEST_F(AdNetworkTest, LoadsAnswerAfterTheLatencyOfRealTime) {
    const std::pair<double, int> cases[] = {{0.0, 1}, {0.5, 30}, {1.0, 60}};  // latency, frame of the answer
    for (const auto& [latency, frame] : cases) {
        SCOPED_TRACE(latency);
        AdNetworkSettings s;
        s.latency_seconds = latency;
        make_network(s);
        events.clear();
        f.engine->time().time_scale = 0;  // a stopped game still gets its answers
        auto b = banner();
        b->load_ad(AdRequestBuilder().build());
        EXPECT_EQ(b->load_state(), AdLoadState::loading);
        f.frames(frame - 1);
        EXPECT_TRUE(events.empty());
        f.frames(1);
        EXPECT_EQ(events, std::vector<std::string>{"loaded"});
        EXPECT_EQ(b->load_state(), AdLoadState::loaded);
        // The engine is shared by all the cases, so the clock is set going again for the next one.
        f.engine->time().time_scale = 1;
    }
}

TEST_F(AdNetworkTest, FailuresNameTheirCause) {
    struct Case {
        const char* what;
        bool reachable;
        bool internet;
        AdFill fill;
        const char* unit;
        const char* message;  // "" = loads
    };
    const Case cases[] = {
        {"all well", true, true, AdFill::always, "unit", ""},
        {"server unreachable", false, true, AdFill::always, "unit", "Network error"},
        {"device offline", true, false, AdFill::always, "unit", "Network error"},
        {"no fill", true, true, AdFill::never, "unit", "No fill"},
        {"empty unit id", true, true, AdFill::always, "", "Invalid request"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AdNetworkSettings s;
        s.reachable = c.reachable;
        s.fill = c.fill;
        make_network(s);
        // Set in every case, since an offline device would otherwise carry over into the cases
        // that follow.
        device.set_internet_reachable(c.internet);
        std::string failed;
        bool loaded = false;
        auto i = ads->create_interstitial(c.unit);
        i->on_ad_loaded.subscribe([&](AdObject&, const AdEventArgs&) { loaded = true; });
        i->on_ad_failed_to_load.subscribe([&](AdObject&, const AdEventArgs& a) { failed = a.message; });
        i->load_ad(AdRequestBuilder().build());
        wait_for_loads();
        // Exactly one, because the network is new in each case.
        ASSERT_EQ(ads->loads().size(), 1u);
        if (std::string(c.message).empty()) {
            EXPECT_TRUE(loaded);
            EXPECT_TRUE(i->is_loaded());
            EXPECT_EQ(ads->loads()[0].error, "");
        } else {
            EXPECT_FALSE(loaded);
            // rfind from position 0 is a prefix test: the text may say more after its cause. The
            // event, the handle and the load record must all carry the same full text.
            EXPECT_EQ(failed.rfind(c.message, 0), 0u) << failed;
            EXPECT_EQ(i->last_error(), failed);
            EXPECT_EQ(ads->loads()[0].error, failed);
            EXPECT_EQ(i->load_state(), AdLoadState::failed);
        }
    }
}

TEST_F(AdNetworkTest, SeededFractionFillIsReproducibleAndNearItsShare) {
    // No frame is run here, so the error is read from the record straight after load_ad: the fill
    // is decided when the request is made, and just its delivery waits for the latency.
    auto outcomes = [&](std::uint64_t seed) {
        AdNetworkSettings s;
        s.fill = AdFill::fraction;
        s.fill_fraction = 0.5;
        s.seed = seed;
        make_network(s);
        std::vector<bool> filled;
        std::vector<std::shared_ptr<BannerView>> keep;
        for (int n = 0; n < 200; ++n) {
            keep.push_back(ads->create_banner("unit", AdSize::banner(), AdPosition::top));
            keep.back()->load_ad(AdRequestBuilder().build());
        }
        for (const auto& r : ads->loads()) filled.push_back(r.error.empty());
        return filled;
    };
    const auto a = outcomes(7);
    const auto b = outcomes(7);
    const auto c = outcomes(8);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    const auto hits = std::count(a.begin(), a.end(), true);
    // Half of 200 is 100, and the standard deviation is about 7, so a margin of 30 is over four
    // deviations wide. As the seed is fixed, the count does not vary between runs.
    EXPECT_GT(hits, 70);
    EXPECT_LT(hits, 130);
}

TEST_F(AdNetworkTest, BannersShowWhenLoadedHideAndGoAwayWhenDestroyed) {
    auto b = banner(AdPosition::bottom_left);
    EXPECT_TRUE(ads->banners_on_screen().empty());
    b->load_ad(AdRequestBuilder().build());
    wait_for_loads();
    EXPECT_TRUE(b->on_screen());
    ASSERT_EQ(ads->banners_on_screen().size(), 1u);
    // The origin is the bottom left of the screen with y going up, so this corner is at 0, 0.
    EXPECT_EQ(ads->banners_on_screen()[0]->frame(1280, 720), (AdFrame{0, 0, 320, 50}));
    b->hide();
    EXPECT_TRUE(ads->banners_on_screen().empty());
    b->show();
    EXPECT_TRUE(b->on_screen());

    // One click gives three events: the advert opens, the application is left, and the advert
    // closes again.
    EXPECT_TRUE(ads->click_banner(*b));
    f.frames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"loaded", "opening", "left", "closed"}));

    // Destroyed while its load is still in flight: the answer that falls due during the wait must
    // neither report anything nor bring the banner back.
    b->load_ad(AdRequestBuilder().build());
    b->destroy();
    wait_for_loads();
    EXPECT_FALSE(b->on_screen());
    EXPECT_TRUE(ads->banners_on_screen().empty());
    EXPECT_EQ(events.size(), 4u);  // nothing after destroy
}

TEST_F(AdNetworkTest, ABannerWhoseLastHandleIsGoneLeavesTheScreen) {
    auto b = banner();
    b->load_ad(AdRequestBuilder().build());
    wait_for_loads();
    EXPECT_EQ(ads->banners_on_screen().size(), 1u);
    // The network does not keep a banner alive. Dropping the last handle takes it off the screen
    // at once, with no destroy call and no frame in between.
    b.reset();
    EXPECT_TRUE(ads->banners_on_screen().empty());
}

TEST_F(AdNetworkTest, BannerFramesSitInTheirCorner) {
    // On a 1280 by 720 screen a 320 by 50 banner sits at x = 1280 - 320 = 960 on the right and
    // (1280 - 320) / 2 = 480 in the middle; y is 720 - 50 = 670 at the top and 335 in the centre.
    const std::pair<AdPosition, AdFrame> cases[] = {
        {AdPosition::top_left, {0, 670, 320, 50}},     {AdPosition::top_right, {960, 670, 320, 50}},
        {AdPosition::bottom_left, {0, 0, 320, 50}},    {AdPosition::bottom_right, {960, 0, 320, 50}},
        {AdPosition::top, {480, 670, 320, 50}},        {AdPosition::bottom, {480, 0, 320, 50}},
        {AdPosition::center, {480, 335, 320, 50}},
    };
    for (const auto& [at, frame] : cases) EXPECT_EQ(banner_frame(AdSize::banner(), at, 1280, 720), frame);
    EXPECT_EQ(banner_frame(AdSize::medium_rectangle(), AdPosition::bottom_left, 1280, 720), (AdFrame{0, 0, 300, 250}));
}

TEST_F(AdNetworkTest, ANewLoadReplacesOneInFlight) {
    auto b = banner();
    b->load_ad(AdRequestBuilder().build());
    f.run_for(0.25);
    b->load_ad(AdRequestBuilder().build());
    // Runs past the moment when either load would have answered, so a first load that was still
    // alive would show up as a second "loaded".
    wait_for_loads();
    EXPECT_EQ(events, std::vector<std::string>{"loaded"});
    // Counts requests, not answers, so the replaced load is included.
    EXPECT_EQ(ads->load_count(AdFormat::banner), 2);
}

TEST_F(AdNetworkTest, InterstitialRunsItsLengthWithACloseButtonAfterAFewSeconds) {
    auto i = interstitial();
    i->show();  // not loaded: nothing
    EXPECT_FALSE(ads->overlay());
    i->load_ad(AdRequestBuilder().build());
    wait_for_loads();
    ASSERT_TRUE(i->is_loaded());
    i->show();
    EXPECT_FALSE(i->is_loaded());  // each interstitial shows once
    ASSERT_TRUE(ads->overlay());
    f.frames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"loaded", "opening"}));
    EXPECT_EQ(ads->shows().size(), 1u);

    f.run_for(2.9);
    ASSERT_TRUE(ads->overlay());
    EXPECT_FALSE(ads->overlay()->close_button_visible);
    EXPECT_FALSE(ads->close_overlay());
    // 2.1 s left after 2.9 s makes the advert 5 s long. The tolerance is just over one frame,
    // which covers the frame run before the 2.9 s.
    EXPECT_NEAR(ads->overlay()->remaining_seconds(), 2.1, 0.02);
    // Passes the 3 s mark, where the close button appears; before it, close_overlay refuses and
    // returns false.
    f.run_for(0.1);
    EXPECT_TRUE(ads->overlay()->close_button_visible);

    f.run_for(1.9);
    EXPECT_TRUE(ads->overlay());
    // Six frames are 0.1 s, enough to carry the advert from about 4.9 s past its end at 5 s.
    f.frames(6);  // headless: it closes by itself at its end
    EXPECT_FALSE(ads->overlay());
    EXPECT_EQ(events, (std::vector<std::string>{"loaded", "opening", "closed"}));
    i->show();
    EXPECT_FALSE(ads->overlay());
}

TEST_F(AdNetworkTest, CloseButtonAndClickThroughOfAnInterstitial) {
    AdNetworkSettings s;
    s.closes_by_itself = false;
    make_network(s);
    auto i = interstitial();
    i->load_ad(AdRequestBuilder().build());
    wait_for_loads();
    i->show();
    // Twice the advert's length, so it is certainly over and still on screen.
    f.run_for(10);
    EXPECT_TRUE(ads->overlay());  // waits for its close button
    // A click reports that the application was left but does not close the overlay, so
    // close_overlay still has something to close afterwards.
    EXPECT_TRUE(ads->click_overlay());
    f.frames(1);
    EXPECT_TRUE(ads->close_overlay());
    f.frames(1);
    EXPECT_FALSE(ads->overlay());
    EXPECT_EQ(events, (std::vector<std::string>{"loaded", "opening", "left", "closed"}));
}

// The reward and the paid event are separate: the reward depends on watching to the end, while
// "paid 1000 USD" is reported in all three cases, even when the user closes early.
TEST_F(AdNetworkTest, RewardedPaysOnlyWhenWatchedToTheEnd) {
    struct Case {
        const char* what;
        double close_at;  // seconds after showing; < 0: never pressed
        bool paid;
    };
    const Case cases[] = {
        {"watched to the end", -1, true},
        {"closed at the close button", 3.5, false},
        {"closed after the end", 16, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AdNetworkSettings s;
        // Where the test presses the button itself, the overlay must still be there after 16 s for
        // close_overlay to return true.
        s.closes_by_itself = c.close_at < 0;
        make_network(s);
        events.clear();
        auto ad = rewarded();
        ASSERT_TRUE(ad);
        std::vector<AdReward> rewards;
        ad->show([&](const AdReward& r) { rewards.push_back(r); });
        if (c.close_at >= 0) {
            f.run_for(c.close_at);
            EXPECT_TRUE(ads->close_overlay());
        }
        // Lets the first case play out to its end, and gives a wrongly delayed reward time to turn
        // up after an early close.
        f.run_for(16);
        EXPECT_FALSE(ads->overlay());
        EXPECT_EQ(rewards.size(), c.paid ? 1u : 0u);
        EXPECT_EQ(events, (std::vector<std::string>{"presented", "paid 1000 USD", "dismissed"}));
    }
}

TEST_F(AdNetworkTest, RewardedShowsOnceAndNeverOverAnotherOverlay) {
    auto first = rewarded();
    auto second = rewarded();
    ASSERT_TRUE(first && second);
    first->show({});
    second->show({});
    f.frames(1);
    // The refusal comes first although its show call was made second: "presented" is not raised
    // inside show but arrives with a later frame.
    EXPECT_EQ(events, (std::vector<std::string>{"failed to present: Another full-screen advert is showing.",
                                                "presented", "paid 1000 USD"}));
    // Long enough for the first advert to end and close, so the next refusal is due to its having
    // been shown already, not to an overlay in the way.
    f.run_for(16);
    events.clear();
    first->show({});
    f.frames(1);
    EXPECT_EQ(events, std::vector<std::string>{"failed to present: The advert was already shown."});
    EXPECT_FALSE(ads->overlay());
}

TEST_F(AdNetworkTest, RewardedLoadFailureGivesTheErrorText) {
    AdNetworkSettings s;
    s.fill = AdFill::never;
    make_network(s);
    std::optional<std::string> error;
    EXPECT_FALSE(rewarded(&error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->rfind("No fill", 0), 0u);
}

TEST_F(AdNetworkTest, InitialisationIsRecordedAndCompletesLater) {
    EXPECT_FALSE(ads->initialized());
    int completions = 0;
    // Adds 100 for a status that is not ready, so the total of 1 below proves one call with a
    // ready status; two calls would give 2.
    ads->initialize([&](const AdInitStatus& st) { completions += st.ready ? 1 : 100; });
    ads->initialize(std::string("app-id"));
    EXPECT_EQ(completions, 0);
    f.frames(1);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(ads->initialized());
    ASSERT_EQ(ads->initializations().size(), 2u);
    EXPECT_TRUE(ads->initializations()[0].with_completion);
    EXPECT_EQ(ads->initializations()[1].app_id, "app-id");
}

// Adverts hold no claim on the network's lifetime, so code may keep a handle after the network is
// gone. Its calls then do nothing, and not even a failed load is reported.
TEST_F(AdNetworkTest, HandlesOutliveTheirNetworkQuietly) {
    auto b = banner();
    auto i = interstitial();
    f.engine->remove_system(ads.get());
    ads.reset();
    b->load_ad(AdRequestBuilder().build());
    i->load_ad(AdRequestBuilder().build());
    i->show();
    b->destroy();
    EXPECT_TRUE(events.empty());
    // TearDown removes the current network from the engine, so there has to be one again. With ads
    // empty, make_network skips the removal.
    make_network({});
}

TEST(AdRequestBuilder, CollectsEveryPart) {
    const AdRequest r = AdRequestBuilder()
                            .add_test_device("SIM")
                            .add_keyword("cars")
                            .add_keyword("parking")
                            .set_gender(AdGender::female)
                            .set_birthday({2000, 2, 29})
                            .tag_for_child_directed_treatment(true)
                            .add_extra("a", "1")
                            .add_extra("b", "2")
                            .add_extra("a", "3")
                            .build();
    EXPECT_EQ(r.test_devices, std::vector<std::string>{"SIM"});
    EXPECT_EQ(r.keywords, (std::vector<std::string>{"cars", "parking"}));
    EXPECT_EQ(r.gender, AdGender::female);
    EXPECT_EQ(r.birthday, (AdDate{2000, 2, 29}));
    EXPECT_EQ(r.child_directed, true);
    // A repeated key replaces the value but keeps its first place: "a" ends as "3" and still
    // stands before "b".
    EXPECT_EQ(r.extras, (std::vector<std::pair<std::string, std::string>>{{"a", "3"}, {"b", "2"}}));
    EXPECT_EQ(AdRequestBuilder().build(), AdRequest{});
}

}  // namespace
}  // namespace ts

namespace ts {
namespace {

// Uses an engine of its own instead of the fixture, since here install_ads does the registering.
// The banner can load only if the frames reach the network, so 0.15 s of them against a latency of
// 0.1 s shows that it runs as a system as well as being found as a service.
TEST(InstallAds, TheNetworkIsTheEnginesServiceAndRunsWithItsFrames) {
    test::EngineFixture f;
    AdNetworkSettings s;
    s.latency_seconds = 0.1;
    AdNetwork& ads = install_ads(*f.engine, s);
    EXPECT_EQ(f.engine->service<AdNetwork>(), &ads);
    auto b = ads.create_banner("unit", AdSize::banner(), AdPosition::top);
    b->load_ad(AdRequestBuilder().build());
    f.run_for(0.15);
    EXPECT_TRUE(b->on_screen());
}

}  // namespace
}  // namespace ts
