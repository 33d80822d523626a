// The check a picture passes when a scene that names it loads: damaged files
// are refused with what is wrong, so the decoder never meets them.

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/png_file.hpp"
#include "tests/support/png_bytes.hpp"
#include "tests/support/temp_dir.hpp"

namespace ts {
namespace {

// A row that builds its file by hand has to put these eight bytes first, or it fails as "not a PNG
// picture" before its own fault is reached.
const std::string signature("\x89PNG\r\n\x1a\n", 8);

// An IHDR chunk in which one field at a time can be made wrong while the chunk itself stays well
// formed. The defaults describe 8 bits a channel with colour type 6, which is RGBA.
std::string header(std::uint32_t w, std::uint32_t h, int depth = 8, int colour = 6, int interlace = 0) {
    std::string d;
    test::put32(d, w);
    test::put32(d, h);
    d += static_cast<char>(depth);
    d += static_cast<char>(colour);
    // The compression and filter methods, both 0. The length is given because a string built from
    // the bare literal would stop at its first NUL and be empty.
    d += std::string("\0\0", 2);
    d += static_cast<char>(interlace);
    return test::png_chunk("IHDR", d);
}

// A good picture's IDAT chunk, to build variants around.
std::string data_chunk() {
    const std::string good = test::png_bytes(4, 2);
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte check sum, so it starts 4
    // bytes before its type name and takes 12 bytes more than its data.
    const size_t at = good.find("IDAT") - 4;
    // The length is big-endian, and its low two bytes are enough for so small a picture. The casts
    // keep bytes above 0x7f from turning negative.
    const size_t length = (static_cast<unsigned char>(good[at + 2]) << 8) | static_cast<unsigned char>(good[at + 3]);
    return good.substr(at, 12 + length);
}

TEST(PngFile, SoundPicturesPassAndDamagedOnesSayWhatIsWrong) {
    const std::string good = test::png_bytes(4, 2);
    std::string flipped = good;
    // Past the 4 bytes of the name, this is the third data byte. Its length and type stay right,
    // so only the check sum can give the damage away.
    flipped[good.find("IDAT") + 6] ^= 0x40;
    // With no data this chunk is 12 bytes long, the amount that the "without its end" row cuts
    // off.
    const std::string end = test::png_chunk("IEND", "");
    const struct {
        const char* label;
        std::string bytes;
        const char* error;  // "" passes
    } cases[] = {
        {"a good picture", good, ""},
        {"interlaced, with a palette", signature + header(4, 2, 4, 3, 1) + test::png_chunk("PLTE", std::string(6, '\x7f')) +
                                           data_chunk() + end, ""},
        {"trailing bytes after the end", good + "junk", ""},
        {"empty", "", "not a PNG picture"},
        {"another format", "GIF89a and more", "not a PNG picture"},
        {"cut short in the data", good.substr(0, good.find("IDAT") + 10), "cut short in its IDAT chunk"},
        {"without its end", good.substr(0, good.size() - 12), "cut short: the end marker is missing"},
        {"a flipped bit", flipped, "the IDAT chunk fails its check sum"},
        {"data before the header", signature + data_chunk() + header(4, 2) + end, "does not start with its header"},
        {"no pixels", signature + header(0, 2) + data_chunk() + end, "a 0 x 2 picture"},
        {"too large", signature + header(4, max_png_side + 1) + data_chunk() + end, "at most 16384 a side"},
        {"a depth its colours do not have", signature + header(4, 2, 4, 6) + data_chunk() + end, "names no picture format"},
        {"a palette picture without its palette", signature + header(4, 2, 8, 3) + data_chunk() + end, "the palette is missing"},
        {"no picture data", signature + header(4, 2) + end, "holds no picture data"},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto file = dir.write("p.png", c.bytes);
        PngInfo info;
        std::string error;
        EXPECT_EQ(check_png_file(file, info, error), !*c.error) << error;
        if (*c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        } else {
            EXPECT_EQ(info.width, 4);
            EXPECT_EQ(info.height, 2);
        }
    }
    PngInfo info;
    std::string error;
    EXPECT_FALSE(check_png_file(dir.path() / "missing.png", info, error));
    EXPECT_EQ(error, "cannot be read");
}

}  // namespace
}  // namespace ts
