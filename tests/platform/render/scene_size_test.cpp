// The scene's drawing size for a screen: the screen's own up to the cap,
// then scaled down with the screen's shape kept.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/render/gl_backend.hpp"

namespace {

TEST(SceneSizeTest, CappedScreensKeepTheirShape) {
    struct Case {
        int width, height;
        long long max_pixels;
        glm::ivec2 want;
    };
    const long long cap = 1280LL * 720;
    const long long shipped = ts::GlRenderBackend::default_max_scene_pixels;
    const Case cases[] = {
        {1280, 720, shipped, {960, 540}},  // the shipped cap: three quarters each way
        {960, 540, shipped, {960, 540}},
        {1280, 720, cap, {1280, 720}},   // at the cap
        {800, 360, cap, {800, 360}},     // under it
        {720, 1280, cap, {720, 1280}},   // upright, the same pixels
        {2400, 1080, cap, {1431, 643}},  // 2.6 million pixels down to 0.92
        {1920, 1080, cap, {1280, 720}},  // exactly two thirds each way
        {1080, 2400, cap, {643, 1431}},
        {2400, 1080, 0, {2400, 1080}},   // no cap
        {0, 0, cap, {1, 1}},             // a window shrunk to nothing
    };
    for (const Case& c : cases) {
        const glm::ivec2 got = ts::GlRenderBackend::scene_size_for(c.width, c.height, c.max_pixels);
        EXPECT_EQ(got, c.want) << c.width << "x" << c.height;
        EXPECT_LE(static_cast<long long>(got.x) * got.y, std::max(c.max_pixels, static_cast<long long>(c.width) * c.height));
    }
}

}  // namespace
