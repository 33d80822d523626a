/*
 * Follows the gameplay scene's rectangle banner from SDK start through request, load, show and
 * hide, and checks the log lines its events leave. The tests load the scene through
 * ServicesFixture, run frames so that the simulated network can answer after its 0.2 s latency,
 * and then compare the component with the network's own records. BannerAdCounter is static and
 * tells how far the banner got: 2 after a load, 0 after a failed one. Starting the SDK, requesting
 * an advert and showing it have separate conditions, so each is tested apart.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "game/services/ad_request.hpp"
#include "tests/game/services/services_fixture.hpp"

namespace ts {
namespace {

using test::ServicesFixture;

// Looks the component up afresh on each call, because loading a scene replaces it and an older
// pointer must not be kept.
RectangleBannerAd_aa* rectangle(ServicesFixture& t) { return t.engine().find_object_of_type<RectangleBannerAd_aa>(); }

TEST(RectangleBannerAd, StartsTheSdkWithItsAppIdAndLoadsAMediumRectangleBottomLeft) {
    ServicesFixture t;
    t.start(test::gameplay);
    RectangleBannerAd_aa* r = rectangle(t);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->AppId, "ts-android-app");
    EXPECT_EQ(r->BannerAdId, "ts-android-rectangle");
    t.frames(1);
    ASSERT_EQ(t.ads.initializations().size(), 1u);
    EXPECT_EQ(t.ads.initializations()[0].app_id, "ts-android-app");
    ASSERT_EQ(t.ads.loads().size(), 1u);
    EXPECT_EQ(t.ads.loads()[0].unit_id, "ts-android-rectangle");
    EXPECT_EQ(t.ads.loads()[0].request, CreateAdRequest());
    EXPECT_EQ(r->bannerView->size(), AdSize::medium_rectangle());
    EXPECT_EQ(r->bannerView->position(), AdPosition::bottom_left);
}

// The memory limit is strict: 512 MB makes no request and 513 MB does. The last case sets both
// store flags to 1 and still requests.
TEST(RectangleBannerAd, ItsOwnGateIsInternetAndMoreThan512Megabytes) {
    struct Case {
        int memory_mb;
        bool internet;
        int store_flags;  // "PServicesDB" and "ADSafeDB", which it does not read
        bool requests;
    };
    const Case cases[] = {{512, true, 0, false}, {513, true, 0, true}, {4096, false, 0, false}, {4096, true, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.memory_mb) + (c.internet ? " online" : " offline"));
        DeviceSettings d = test::android_phone();
        d.memory_mb = c.memory_mb;
        d.internet = c.internet;
        ServicesFixture t(d);
        t.set(keys::PServicesDB, c.store_flags);
        t.set(keys::ADSafeDB, c.store_flags);
        t.start(test::gameplay);
        t.run(0.5);
        EXPECT_EQ(t.ads.initializations().size(), 1u);  // initialised either way
        EXPECT_EQ(t.ads.load_count(AdFormat::banner), c.requests ? 1 : 0);
        // The view is created together with the request, so behind a closed gate the pointer stays
        // empty.
        EXPECT_EQ(static_cast<bool>(rectangle(t)->bannerView), c.requests);
    }
}

// Width and height are compared separately, each against its own limit: 720x1280 has as many
// pixels as 1280x720 but is too narrow, so turning the screen does not help.
TEST(RectangleBannerAd, NeverShowsOnAScreenSmallerThan1280x720) {
    const std::tuple<int, int, bool> cases[] = {
        {1280, 720, true}, {1920, 1080, true}, {1279, 720, false}, {1280, 719, false}, {720, 1280, false}};
    for (const auto& [w, h, shown] : cases) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        DeviceSettings d = test::android_phone();
        d.screen_width = w;
        d.screen_height = h;
        ServicesFixture t(d);
        t.start(test::gameplay);
        t.run(0.5);
        RectangleBannerAd_aa* r = rectangle(t);
        // A small screen does not stop the request or the load. It only makes ShowBanner leave the
        // banner hidden.
        ASSERT_TRUE(r->bannerView);
        EXPECT_FALSE(r->bannerView->on_screen());  // hidden the frame after it loaded
        EXPECT_EQ(RectangleBannerAd_aa::BannerAdCounter, 2);
        r->ShowBanner();
        EXPECT_EQ(r->bannerView->on_screen(), shown);
        r->HideBanner();
        EXPECT_FALSE(r->bannerView->on_screen());
    }
}

TEST(RectangleBannerAd, EventsWriteTheirLogLines) {
    AdNetworkSettings none = test::quick_ads();
    // Every request now fails once the latency has passed, which is the only way here to reach the
    // failure handler.
    none.fill = AdFill::never;
    {
        ServicesFixture t(test::android_phone(), none);
        t.start(test::gameplay);
        t.run(0.5);
        EXPECT_EQ(RectangleBannerAd_aa::BannerAdCounter, 0);
        EXPECT_TRUE(t.engine().log().contains("HandleFailedToReceiveAd event received with message: " +
                                              rectangle(t)->bannerView->last_error()));
    }
    ServicesFixture t;
    t.start(test::gameplay);
    t.run(0.5);
    RectangleBannerAd_aa* r = rectangle(t);
    // The banner hides itself after loading, so it has to be shown again before the click.
    r->ShowBanner();
    // Drops the lines of the load, so that the exact comparison below sees only the three events
    // of the click, in order.
    t.engine().log().clear();
    ASSERT_TRUE(t.ads.click_banner(*r->bannerView));
    t.frames(1);
    EXPECT_EQ(t.engine().log().lines(),
              (std::vector<std::string>{"HandleAdOpened event received", "HandleAdLeftApplication event received",
                                        "HandleAdClosed event received"}));
}

TEST(RectangleBannerAd, LoggedLoadAndEachSceneLoadStartsAgain) {
    ServicesFixture t;
    t.start(test::gameplay);
    t.run(0.5);
    EXPECT_TRUE(t.engine().log().contains("HandleAdLoaded event received"));
    auto old_banner = rectangle(t)->bannerView;
    old_banner->show();
    ASSERT_EQ(t.ads.banners_on_screen().size(), 1u);
    // The test's own handle has to go first, as it could otherwise keep the banner alive after its
    // scene is gone.
    old_banner.reset();
    t.load(test::gameplay);
    EXPECT_TRUE(t.ads.banners_on_screen().empty());  // went with its scene
    t.run(0.5);
    // The network's records add up over the fixture's life, so 2 means one start for each of the
    // two scene loads.
    EXPECT_EQ(t.ads.initializations().size(), 2u);
    EXPECT_EQ(t.ads.load_count(AdFormat::banner), 2);
}

}  // namespace
}  // namespace ts
