// UI drawing in the real window under Xvfb: a wide button of the round
// sprite keeps its round corners (nine slices, not one stretched picture),
// and a turned bar is drawn turned.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/screenshot.hpp"
#include "tests/support/window_game.hpp"

namespace {

// At 640 x 360 the canvas scale is 0.5: the 400 x 80 button shows as 200 x 40
// pixels at x 220..420, y 40..80 from the top, its corners 11 pixels round.
// The 300 x 30 bar stands on end round (480, 220): x 472..488, y 145..295.
// Pixel positions below count from the top left, as the picture's rows do.
const char* scene = R"({ "objects": [
  { "name": "Main Camera", "position": [0, 1, -5], "components": [
      { "type": "Camera", "clear_flags": 2, "background_color": [0.9, 0.8, 0.2] } ] },
  { "name": "Canvas", "components": [ { "type": "Canvas" }, { "type": "RectTransform" } ], "children": [
      { "name": "Wide", "components": [
          { "type": "RectTransform", "anchor_min": [0.5, 1], "anchor_max": [0.5, 1], "pivot": [0.5, 1],
            "anchored_position": [0, -80], "size_delta": [400, 80] },
          { "type": "Image", "sprite": "ui_round", "color": "#14213D" } ] },
      { "name": "Stretched", "components": [
          { "type": "RectTransform", "anchor_min": [0.5, 0], "anchor_max": [0.5, 0], "pivot": [0.5, 0],
            "anchored_position": [-200, 40], "size_delta": [400, 80] },
          { "type": "Image", "sprite": "ui_round", "color": "#14213D", "sliced": false } ] },
      { "name": "Bar", "rotation": [0, 0, 90], "components": [
          { "type": "RectTransform", "anchor_min": [0, 0], "anchor_max": [0, 0],
            "anchored_position": [960, 280], "size_delta": [300, 30] },
          { "type": "Image", "sprite": "ui_white", "color": "#E63946" } ] } ] } ] })";

struct Shot : ts::test::Screenshot {
    using Screenshot::Screenshot;
    bool navy(int x, int y) const {
        const Pixel p = at(x, y);
        return p.r < 60 && p.g < 70 && p.b < 110;
    }
    bool yellow(int x, int y) const {
        const Pixel p = at(x, y);
        return p.r > 200 && p.g > 170 && p.b < 100;
    }
    bool red(int x, int y) const {
        const Pixel p = at(x, y);
        return p.r > 180 && p.g < 100 && p.b < 110;
    }
};

struct UiDrawingWindowTest : ::testing::Test, ts::test::WindowGame {
    UiDrawingWindowTest() : WindowGame(TS_BIN_DIR "/tightspot") {}
    void SetUp() override { content.write("scenes/splash.json", scene); }
};

TEST_F(UiDrawingWindowTest, WideButtonKeepsRoundCornersAndATurnedBarStandsUp) {
    const auto shot = data.path() / "shot.png";
    ASSERT_EQ(run("--screenshot-after 0.3 " + shot.string()), 0) << output();
    const Shot s(shot);
    ASSERT_TRUE(s.ok()) << output();
    ASSERT_EQ(s.width(), 640);
    ASSERT_EQ(s.height(), 360);

    // Sliced: full height a little in from the ends, the corners cut round.
    for (const auto& [x, y] : {std::pair{222, 60}, std::pair{418, 60}, std::pair{240, 42}, std::pair{400, 78},
                               std::pair{320, 41}})
        EXPECT_TRUE(s.navy(x, y)) << "button at " << x << "," << y;
    for (const auto& [x, y] : {std::pair{221, 41}, std::pair{419, 41}, std::pair{221, 79}, std::pair{419, 79}})
        EXPECT_TRUE(s.yellow(x, y)) << "corner at " << x << "," << y;
    // The same button stretched whole (opted out, x 120..320, y 300..340) has
    // flattened ends instead: 16 pixels in from its left end, its top edge is
    // still open.
    EXPECT_TRUE(s.yellow(136, 302)) << "stretched button's corner";
    EXPECT_TRUE(s.navy(220, 302));

    // The bar runs up and down, not across.
    for (const auto& [x, y] : {std::pair{480, 220}, std::pair{480, 152}, std::pair{480, 288}})
        EXPECT_TRUE(s.red(x, y)) << "bar at " << x << "," << y;
    for (const auto& [x, y] : {std::pair{420, 220}, std::pair{540, 220}})
        EXPECT_TRUE(s.yellow(x, y)) << "beside the bar at " << x << "," << y;
}

}  // namespace
