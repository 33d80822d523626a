// The shipped nine-slice sprites: each one's stretched middle is only a few
// texels, so a slice is only ever enlarged. A slice drawn smaller than its
// texels along one axis (a tall middle on a flat button) makes the GPU pick a
// blurred mip level for both axes, and the blur bleeds past the shape: the
// ghost bars that showed beside the language buttons and the suspension tabs.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/engine/png_file.hpp"
#include "platform/ui/ui.hpp"

namespace ts {
namespace {

namespace fs = std::filesystem;

constexpr int max_middle = 4;  // texels

TEST(ShippedSprites, NineSliceMiddlesAreOnlyAFewTexels) {
    int bordered = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(TS_CONTENT_DIR) / "sprites")) {
        if (entry.path().extension() != ".json") continue;
        const fs::path png = fs::path(entry.path()).replace_extension(".png");
        SCOPED_TRACE(png.filename().string());
        Sprite s;
        std::string error;
        ASSERT_TRUE(read_sprite_border(entry.path(), s, error)) << error;
        PngInfo info;
        ASSERT_TRUE(check_png_file(png, info, error)) << error;
        if (!s.has_border()) continue;
        ++bordered;
        EXPECT_LE(info.width - static_cast<int>(s.border.x + s.border.z), max_middle) << "middle across";
        EXPECT_LE(info.height - static_cast<int>(s.border.y + s.border.w), max_middle) << "middle up";
        EXPECT_GE(info.width - static_cast<int>(s.border.x + s.border.z), 1) << "something to stretch across";
        EXPECT_GE(info.height - static_cast<int>(s.border.y + s.border.w), 1) << "something to stretch up";
    }
    EXPECT_GE(bordered, 7) << "the button, pedal, selection, tile and card backgrounds are sliced";
}

}  // namespace
}  // namespace ts
