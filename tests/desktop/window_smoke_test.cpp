// Runs the real game in a window under Xvfb (Mesa's software renderer),
// renders the test scene and checks its pixels: the sky, the red box and
// the title label.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.hpp"

namespace {

struct Pixel {
    int r, g, b;
};

Pixel at(SDL_Surface* s, int x, int y) {
    const auto* p = static_cast<const unsigned char*>(s->pixels) + y * s->pitch + x * 4;
    return {p[0], p[1], p[2]};
}

struct WindowSmokeTest : ::testing::Test {
    ts::test::TempDir content, data;
    void SetUp() override {
        namespace fs = std::filesystem;
        const fs::path real(TS_CONTENT_DIR);
        for (const char* item : {"materials", "sprites", "prefabs", "fonts.txt"}) fs::create_symlink(real / item, content.path() / item);
        fs::create_directories(content.path() / "scenes");
        fs::copy_file(real / "test" / "render_smoke.json", content.path() / "scenes" / "splash.json");
    }
    // The game under a fresh virtual display. Mesa's own allocations are
    // not ours to answer for, so leak checks are off for this child only.
    int run(const std::string& args) {
        const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s '-screen 0 1280x720x24' " +
                                std::string(TS_BIN_DIR) + "/tightspot --data-dir " + data.path().string() +
                                " --content-dir " + content.path().string() + " --window 640x360 " + args + " > " +
                                (data.path() / "out.txt").string() + " 2>&1";
        return std::system(cmd.c_str());
    }
    std::string output() const {
        std::string s;
        if (FILE* f = std::fopen((data.path() / "out.txt").c_str(), "r")) {
            char buf[4096];
            size_t n = 0;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
            std::fclose(f);
        }
        return s;
    }
    void check(const std::filesystem::path& file) {
        SDL_Surface* img = IMG_Load(file.c_str());
        ASSERT_TRUE(img) << file << ": " << IMG_GetError() << "\n" << output();
        SDL_Surface* s = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_ABGR8888, 0);
        SDL_FreeSurface(img);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->w, 640);
        EXPECT_EQ(s->h, 360);
        // Sky: top middle, blue above the horizon.
        const Pixel sky = at(s, 320, 12);
        EXPECT_GT(sky.b, 150);
        EXPECT_GT(sky.b, sky.r + 30);
        // The red box fills the middle of the view.
        for (const auto& [x, y] : {std::pair{320, 180}, std::pair{290, 150}, std::pair{350, 210}}) {
            const Pixel p = at(s, x, y);
            EXPECT_GT(p.r, 140) << x << "," << y;
            EXPECT_LT(p.g, 90) << x << "," << y;
            EXPECT_LT(p.b, 90) << x << "," << y;
        }
        // The title: a dark panel at the top left with white letters on it.
        int light = 0, dark = 0;
        for (int y = 20; y < 46; ++y)
            for (int x = 40; x < 180; ++x) {
                const Pixel p = at(s, x, y);
                if (p.r > 200 && p.g > 200 && p.b > 200) ++light;
                if (p.r < 60 && p.g < 60 && p.b < 90) ++dark;
            }
        EXPECT_GT(light, 150) << "no text on the title panel";
        EXPECT_GT(dark, 1500) << "no title panel";
        SDL_FreeSurface(s);
    }
};

TEST_F(WindowSmokeTest, ScreenshotAfterSecondsShowsSkyBoxAndLabel) {
    const auto shot = data.path() / "shot.png";
    ASSERT_EQ(run("--screenshot-after 0.3 " + shot.string()), 0) << output();
    check(shot);
}

TEST_F(WindowSmokeTest, ScenarioScreenshotCommandInTheWindow) {
    const auto shot = data.path() / "scenario.png";
    const auto script = data.write("script.txt", "start\nframes 5\nscreenshot " + shot.string() + "\n");
    ASSERT_EQ(run("--scenario " + script.string()), 0) << output();
    check(shot);
    // Headless, the command fails and says why.
    const std::string headless = std::string(TS_BIN_DIR) + "/tightspot --headless --data-dir " + data.path().string() +
                                 " --content-dir " + content.path().string() + " --scenario " + script.string() +
                                 " > " + (data.path() / "out.txt").string() + " 2>&1";
    EXPECT_NE(std::system(headless.c_str()), 0);
    EXPECT_NE(output().find("need the window"), std::string::npos) << output();
}

}  // namespace
