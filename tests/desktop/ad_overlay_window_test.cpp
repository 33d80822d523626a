// Adverts in the real window under Xvfb: the interstitial covers the game
// and waits for its close button, presses on it never reach the UI below,
// and a banner shows at its corner.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/screenshot.hpp"
#include "tests/support/window_game.hpp"

namespace {

// The camera clears to yellow; a press on the teal button in the middle
// shows the (already loaded, hidden) banner at the top left.
const char* scene = R"({ "objects": [
  { "name": "Main Camera", "position": [0, 1, -5], "components": [
      { "type": "Camera", "clear_flags": 2, "background_color": [0.9, 0.8, 0.2] } ] },
  { "name": "Ads", "components": [
      { "type": "AdsCallerManager", "AppId": "app", "BannerAdId": "banner", "InterstitialAdId": "interstitial",
        "RewardedAdId": "rewarded" } ] },
  { "name": "Canvas", "components": [ { "type": "Canvas" }, { "type": "RectTransform" } ], "children": [
      { "name": "Show", "components": [
          { "type": "RectTransform", "anchor_min": [0.5, 0.5], "anchor_max": [0.5, 0.5], "size_delta": [240, 160] },
          { "type": "Image", "sprite": "ui_white", "color": "#2A9D8F" },
          { "type": "Button", "on_click": [ { "target": "/Ads", "type": "AdsCallerManager", "method": "ShowBanner" } ] } ] } ] } ] })";

struct Shot : ts::test::Screenshot {
    using Screenshot::Screenshot;
    bool dark(int x, int y) const {
        const Pixel p = at(x, y);
        return p.r < 60 && p.g < 60 && p.b < 90;
    }
    bool yellow(int x, int y) const {
        const Pixel p = at(x, y);
        return p.r > 200 && p.g > 170 && p.b < 100;
    }
    bool light(int x, int y) const {
        const Pixel p = at(x, y);
        return p.r > 180 && p.g > 180 && p.b > 180;
    }
    // Light pixels in the 640x360 window's close-button corner.
    int light_in_close_corner() const {
        int n = 0;
        for (int y = 8; y < 45; ++y)
            for (int x = 595; x < 633; ++x) n += light(x, y);
        return n;
    }
};

struct AdOverlayWindowTest : ::testing::Test, ts::test::WindowGame {
    AdOverlayWindowTest() : WindowGame(TS_BIN_DIR "/tightspot") {}
    void SetUp() override { content.write("scenes/splash.json", scene); }
};

TEST_F(AdOverlayWindowTest, InterstitialWaitsForItsCloseButtonAndKeepsPressesFromTheGame) {
    const auto up = data.path() / "up.png", closable = data.path() / "closable.png", closed = data.path() / "closed.png",
               banner = data.path() / "banner.png";
    const auto script = data.write("script.txt",
                                   "start\n"
                                   "wait 1\n"
                                   "call AdsCallerManager.ShowInterstitial\n"
                                   "frames 2\n"
                                   "screenshot " + up.string() + "\n"
                                   "tap 320 180\n"    // on the advert, over the button
                                   "wait 5\n"         // past the advert's length
                                   "screenshot " + closable.string() + "\n"
                                   "tap 614 26\n"     // the close button
                                   "frames 2\n"
                                   "screenshot " + closed.string() + "\n"
                                   "tap 320 180\n"    // now the button itself
                                   "frames 2\n"
                                   "screenshot " + banner.string() + "\n");
    ASSERT_EQ(run("--scenario " + script.string()), 0) << output();

    const Shot a(up), b(closable), c(closed), d(banner);
    for (const Shot* s : {&a, &b, &c, &d}) {
        ASSERT_TRUE(s->ok()) << output();
        ASSERT_EQ(s->width(), 640);
        ASSERT_EQ(s->height(), 360);
    }
    // Shown: a dark panel over everything, no close button yet.
    for (const auto& [x, y] : {std::pair{40, 300}, std::pair{600, 300}, std::pair{40, 25}, std::pair{320, 330}})
        EXPECT_TRUE(a.dark(x, y)) << x << "," << y;
    EXPECT_EQ(a.light_in_close_corner(), 0);
    // After its length it is still up, now with its close button.
    EXPECT_TRUE(b.dark(40, 300));
    EXPECT_TRUE(b.dark(320, 330));
    EXPECT_GT(b.light_in_close_corner(), 30);
    // Closed: the game again, and the press made under the advert did not
    // show the banner.
    EXPECT_TRUE(c.yellow(40, 300));
    EXPECT_TRUE(c.yellow(600, 25));
    EXPECT_TRUE(c.yellow(40, 25)) << "the banner is showing";
    // The button's press shows it: a framed dark rectangle at the top left.
    EXPECT_TRUE(d.light(1, 25));
    EXPECT_TRUE(d.dark(40, 25));
    EXPECT_TRUE(d.light(318, 25));
    EXPECT_TRUE(d.yellow(330, 25));
    EXPECT_TRUE(d.yellow(40, 60));
}

}  // namespace
