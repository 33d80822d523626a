/*
 * Checks that a file is a whole, undamaged PNG without decoding its pixels. The file is read into
 * memory, then walked chunk by chunk: each chunk must fit in the bytes left and match its check
 * sum before its content is looked at. The first chunk must be the header, which supplies the
 * size, and the walk succeeds only at an end marker that follows picture data. Other chunk types
 * are passed over once their check sum holds.
 */
#include "platform/engine/png_file.hpp"

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace ts {

namespace {

// The complement on entry and exit cancel out between calls, so passing an earlier result as `crc`
// continues it over more bytes. The four bytes "IEND" alone give 0xAE426082.
std::uint32_t crc32(const unsigned char* p, size_t n, std::uint32_t crc = 0) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::uint32_t be32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

// Palette pictures (colour 3) stop at 8 bits because a palette holds at most 256 entries.
bool valid_depth(int colour, int depth) {
    switch (colour) {
        case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2: case 4: case 6: return depth == 8 || depth == 16;
        default: return false;
    }
}

}  // namespace

// `info` is filled as soon as the header passes, so it may be set even when a later chunk makes
// the result false. `error` is written only on failure.
bool check_png_file(const std::filesystem::path& file, PngInfo& info, std::string& error) {
    // Far above any picture a game ships; the whole file is read to check it.
    constexpr std::uintmax_t max_bytes = 64u << 20;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) {
        error = "cannot be read";
        return false;
    }
    if (size > max_bytes) {
        error = "larger than " + std::to_string(max_bytes >> 20) + " MB";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (d.size() < 8 || !std::equal(signature, signature + 8, d.begin())) {
        error = "not a PNG picture";
        return false;
    }
    size_t at = 8;
    bool header = false, palette = false, data = false, needs_palette = false;
    for (;;) {
        // `at` never passes the end, because each length is checked before the step, so this
        // subtraction cannot wrap.
        if (d.size() - at < 12) {
            error = "cut short: the end marker is missing";
            return false;
        }
        const std::uint32_t length = be32(&d[at]);
        const unsigned char* type = &d[at + 4];
        const std::string name(reinterpret_cast<const char*>(type), 4);
        // Compared by subtracting from the bytes left, so a huge length cannot overflow a sum.
        if (length > d.size() - at - 12) {
            error = "cut short in its " + name + " chunk";
            return false;
        }
        // The check sum covers the type and the body, but not the length field.
        if (crc32(type, length + 4) != be32(type + 4 + length)) {
            error = "damaged: the " + name + " chunk fails its check sum";
            return false;
        }
        const unsigned char* body = type + 4;
        if (!header) {
            if (name != "IHDR" || length != 13) {
                error = "damaged: it does not start with its header";
                return false;
            }
            const std::uint32_t w = be32(body), h = be32(body + 4);
            const int depth = body[8], colour = body[9];
            if (w == 0 || h == 0 || w > max_png_side || h > max_png_side) {
                error = "a " + std::to_string(w) + " x " + std::to_string(h) + " picture; at most " +
                        std::to_string(max_png_side) + " a side";
                return false;
            }
            if (!valid_depth(colour, depth) || body[10] != 0 || body[11] != 0 || body[12] > 1) {
                error = "damaged: its header names no picture format";
                return false;
            }
            info.width = static_cast<int>(w);
            info.height = static_cast<int>(h);
            needs_palette = colour == 3;
            header = true;
        } else if (name == "PLTE") {
            palette = true;
        } else if (name == "IDAT") {
            // The palette must come before the first picture data, not merely somewhere in the
            // file.
            if (needs_palette && !palette) {
                error = "damaged: the palette is missing";
                return false;
            }
            data = true;
        } else if (name == "IEND") {
            if (!data) {
                error = "damaged: it holds no picture data";
                return false;
            }
            // Bytes after the end marker are not looked at.
            return true;
        }
        // Length, type and check sum take 4 bytes each: the 13-byte header moves `at` from 8 to
        // 33.
        at += 12 + length;
    }
}

}  // namespace ts
