// The scene's picture in the real window under Xvfb: its edges come out
// smoothed, on a small screen and on a large one where the scene is drawn
// smaller and stretched, while the interface drawn over it stays sharp.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/run_program.hpp"
#include "tests/support/screenshot.hpp"
#include "tests/support/window_game.hpp"

namespace {

using ts::test::Screenshot;

// A flat green tile turned a quarter of the way to a diamond on black (left
// of the middle), and a red interface bar turned the same way (right).
// Neither is shaded, so without smoothing each edge is a jump from one
// colour straight to the other.
const char* scene = R"({ "objects": [
  { "name": "Main Camera", "position": [0, 0, -5], "components": [
      { "type": "Camera", "clear_flags": 2, "background_color": [0, 0, 0], "field_of_view": 60 } ] },
  { "name": "Tile", "rotation": [0, 0, 25], "scale": [2.4, 2.4, 0.1], "components": [
      { "type": "MeshFilter", "mesh": "box" }, { "type": "MeshRenderer", "materials": ["arrow_green"] } ] },
  { "name": "Canvas", "components": [ { "type": "Canvas" }, { "type": "RectTransform" } ], "children": [
      { "name": "Bar", "rotation": [0, 0, 25], "components": [
          { "type": "RectTransform", "anchor_min": [0, 0], "anchor_max": [0, 0],
            "anchored_position": [1080, 360], "size_delta": [240, 120] },
          { "type": "Image", "sprite": "ui_white", "color": "#E63946" } ] } ] } ] })";

struct Edges {
    int tile_blended = 0, tile_edge = 0, bar_blended = 0, bar_edge = 0;
};

// Along each row, the pixels where the picture steps from the background
// to the shape: those in between the two colours are blended.
Edges edges(const Screenshot& s) {
    Edges e;
    const int split = s.width() * 13 / 20;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 1; x < s.width(); ++x) {
            const Screenshot::Pixel p = s.at(x, y), q = s.at(x - 1, y);
            if (x < split) {
                if (std::abs(p.g - q.g) < 20) continue;
                ++e.tile_edge;
                if (p.g > 30 && p.g < 180) ++e.tile_blended;
            } else {
                if (std::abs(p.r - q.r) < 20) continue;
                ++e.bar_edge;
                if (p.r > 30 && p.r < 200) ++e.bar_blended;
            }
        }
    return e;
}

struct ScenePictureWindowTest : ::testing::TestWithParam<const char*>, ts::test::WindowGame {
    ScenePictureWindowTest() : WindowGame(TS_BIN_DIR "/tightspot", GetParam()) {}
    void SetUp() override { content.write("scenes/splash.json", scene); }
};

TEST_P(ScenePictureWindowTest, SceneEdgesAreSmoothedAndTheInterfaceStaysSharp) {
    const auto shot = data.path() / "shot.png";
    // A screen large enough for the biggest window.
    const ts::test::ProgramRun r = ts::test::run_in_window(
        std::string(TS_BIN_DIR "/tightspot") + " --data-dir " + data.path().string() + " --content-dir " +
            content.path().string() + " --window " + GetParam() + " --screenshot-after 0.3 " + shot.string(),
        "2400x1300x24");
    ASSERT_EQ(r.status, 0) << r.output;
    const Screenshot s(shot);
    ASSERT_TRUE(s.ok()) << s.error() << "\n" << r.output;
    ASSERT_EQ(std::to_string(s.width()) + "x" + std::to_string(s.height()), GetParam());
    const Edges e = edges(s);
    ASSERT_GT(e.tile_edge, s.height() / 4) << "no tile in the picture";
    ASSERT_GT(e.bar_edge, s.height() / 8) << "no bar in the picture";
    // Smoothed, a step in four or more along the tile's edges lands on a
    // blend of the two colours; the bar's land on one or the other.
    EXPECT_GT(e.tile_blended * 4, e.tile_edge) << e.tile_blended << " of " << e.tile_edge;
    EXPECT_LT(e.bar_blended * 10, e.bar_edge) << e.bar_blended << " of " << e.bar_edge;
}

// The small one is drawn at its own size; the large one's scene is drawn
// smaller than the screen and stretched to it.
INSTANTIATE_TEST_SUITE_P(Screens, ScenePictureWindowTest, ::testing::Values("640x360", "1600x900"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
