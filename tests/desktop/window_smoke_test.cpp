// Runs the real game in a window under Xvfb (Mesa's software renderer),
// renders the test scene and checks its pixels: the sky, the red box and
// the title label.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/screenshot.hpp"
#include "tests/support/window_game.hpp"

namespace {

using ts::test::Screenshot;

struct WindowSmokeTest : ::testing::Test, ts::test::WindowGame {
    WindowSmokeTest() : WindowGame(TS_BIN_DIR "/tightspot") {}
    void SetUp() override {
        const std::filesystem::path real(TS_CONTENT_DIR);
        std::filesystem::copy_file(real / "test" / "render_smoke.json", content.path() / "scenes" / "splash.json");
    }
    void check(const std::filesystem::path& file) {
        const Screenshot s(file);
        ASSERT_TRUE(s.ok()) << s.error() << "\n" << output();
        EXPECT_EQ(s.width(), 640);
        EXPECT_EQ(s.height(), 360);
        // Sky: top middle, blue above the horizon.
        const Screenshot::Pixel sky = s.at(320, 12);
        EXPECT_GT(sky.b, 150);
        EXPECT_GT(sky.b, sky.r + 30);
        // The red box fills the middle of the view.
        for (const auto& [x, y] : {std::pair{320, 180}, std::pair{290, 150}, std::pair{350, 210}}) {
            const Screenshot::Pixel p = s.at(x, y);
            EXPECT_GT(p.r, 140) << x << "," << y;
            EXPECT_LT(p.g, 90) << x << "," << y;
            EXPECT_LT(p.b, 90) << x << "," << y;
        }
        // The title: a dark panel at the top left with white letters on it.
        int light = 0, dark = 0;
        for (int y = 20; y < 46; ++y)
            for (int x = 40; x < 180; ++x) {
                const Screenshot::Pixel p = s.at(x, y);
                if (p.r > 200 && p.g > 200 && p.b > 200) ++light;
                if (p.r < 60 && p.g < 60 && p.b < 90) ++dark;
            }
        EXPECT_GT(light, 150) << "no text on the title panel";
        EXPECT_GT(dark, 1500) << "no title panel";
    }
};

TEST_F(WindowSmokeTest, ScreenshotAfterSecondsShowsSkyBoxAndLabel) {
    const auto shot = data.path() / "shot.png";
    ASSERT_EQ(run("--screenshot-after 0.3 " + shot.string()), 0) << output();
    check(shot);
}

TEST_F(WindowSmokeTest, ScreenshotThatCannotBeWrittenFailsTheRunAndSaysWhere) {
    const auto shot = data.path() / "missing" / "shot.png";
    EXPECT_EQ(run("--screenshot-after 0.3 " + shot.string()), 1) << output();
    EXPECT_NE(output().find("cannot write " + shot.string()), std::string::npos) << output();
    EXPECT_FALSE(std::filesystem::exists(shot));
}

TEST_F(WindowSmokeTest, ScenarioScreenshotCommandInTheWindow) {
    const auto shot = data.path() / "scenario.png";
    const auto script = data.write("script.txt", "start\nframes 5\nscreenshot " + shot.string() + "\n");
    ASSERT_EQ(run("--scenario " + script.string()), 0) << output();
    check(shot);
    // Headless, the command fails and says why.
    EXPECT_NE(run_headless("--scenario " + script.string()), 0);
    EXPECT_NE(output().find("need the window"), std::string::npos) << output();
}

}  // namespace
