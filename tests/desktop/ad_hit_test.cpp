// Where a press on the window goes when adverts are on screen.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/desktop/ui_painter.hpp"

namespace {

using ts::AdFrame;
using ts::AdOverlay;
using ts::AdTarget;
using ts::Vec2;

// Both variants are 5 seconds long and still running, at 3.5 seconds with the close button and at
// 1 second without it. An optional is returned so that the case table can hold std::nullopt where
// no advert is up.
std::optional<AdOverlay> overlay(bool close_visible) {
    AdOverlay o;
    o.length_seconds = 5;
    o.elapsed_seconds = close_visible ? 3.5 : 1;
    o.close_button_visible = close_visible;
    return o;
}

TEST(AdHitTest, PressesGoToTheOverlayItsCloseButtonOrTheBannerOnTop) {
    // The small screen is exactly half of the large one, so (614, 334) there matches (1228, 668)
    // here. The two small-window cases check that the close button scales with the window.
    const Vec2 hd(1280, 720), small(640, 360);
    const std::vector<AdFrame> none;
    // Points count y upwards from the bottom. This 320 by 50 banner covers x from 0 up to but not
    // including 320, and y from 670 up, so (10, 669) is just below it. The 400 by 100 one reaches
    // down to 620, so (10, 640) hits it alone.
    const AdFrame top_left = ts::banner_frame(ts::AdSize::banner(), ts::AdPosition::top_left, 1280, 720);
    const AdFrame big_top_left = ts::banner_frame({400, 100}, ts::AdPosition::top_left, 1280, 720);
    const AdFrame bottom = ts::banner_frame(ts::AdSize::banner(), ts::AdPosition::bottom, 1280, 720);
    struct Case {
        const char* what;
        std::optional<AdOverlay> overlay;
        std::vector<AdFrame> banners;
        Vec2 point, screen;
        AdTarget target;
        // Index into the case's banner list, or 0 when no banner is hit. It tells which of two
        // overlapping banners took the press: the later one in the list.
        size_t banner;
    };
    const Case cases[] = {
        {"nothing on screen", std::nullopt, none, {640, 360}, hd, AdTarget::none, 0},
        {"close button before it shows", overlay(false), none, {1228, 668}, hd, AdTarget::overlay, 0},
        {"close button", overlay(true), none, {1228, 668}, hd, AdTarget::close_button, 0},
        {"just left of the close button", overlay(true), none, {1195, 668}, hd, AdTarget::overlay, 0},
        {"just below the close button", overlay(true), none, {1228, 635}, hd, AdTarget::overlay, 0},
        {"overlay middle", overlay(true), none, {640, 360}, hd, AdTarget::overlay, 0},
        {"overlay covers a banner", overlay(false), {top_left}, {10, 700}, hd, AdTarget::overlay, 0},
        {"close button on a small window", overlay(true), none, {614, 334}, small, AdTarget::close_button, 0},
        {"left of it on a small window", overlay(true), none, {590, 334}, small, AdTarget::overlay, 0},
        {"banner", std::nullopt, {bottom, top_left}, {10, 700}, hd, AdTarget::banner, 1},
        {"below the banner", std::nullopt, {top_left}, {10, 669}, hd, AdTarget::none, 0},
        {"right edge is outside", std::nullopt, {top_left}, {320, 700}, hd, AdTarget::none, 0},
        {"bottom banner", std::nullopt, {bottom, top_left}, {640, 25}, hd, AdTarget::banner, 0},
        {"the later banner is on top", std::nullopt, {big_top_left, top_left}, {10, 700}, hd, AdTarget::banner, 1},
        {"only the bigger one here", std::nullopt, {big_top_left, top_left}, {10, 640}, hd, AdTarget::banner, 0},
    };
    for (const Case& c : cases) {
        const ts::AdHit hit = ts::hit_test_ads(c.overlay, c.banners, c.point, c.screen);
        // Target and index are checked together, since index 0 alone could mean the first banner
        // or none.
        EXPECT_EQ(hit.target, c.target) << c.what;
        EXPECT_EQ(hit.banner, c.banner) << c.what;
    }
}

}  // namespace
