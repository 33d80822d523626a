#pragma once
// Checks a PNG file's make-up without decoding its pixels: the signature, a
// sound header, every chunk whole and matching its check sum, a palette
// where one is needed, picture data and the end marker. A file that passes
// is one the picture decoder reads without a word of its own, so a damaged
// picture is refused with one line when the scene that names it loads.

#include <filesystem>
#include <string>

namespace ts {

struct PngInfo {
    int width = 0;
    int height = 0;
};

// Pictures larger than this on a side are refused: no device draws them.
constexpr int max_png_side = 16384;

// False with `error` saying what is wrong (without the file's name).
bool check_png_file(const std::filesystem::path& file, PngInfo& info, std::string& error);

}  // namespace ts
