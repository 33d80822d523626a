/*
 * Builds the file as one byte string: signature, header chunk, pixel data, end chunk. Rows are
 * laid out raw, wrapped as a zlib stream, then framed by png_chunk, which adds length and
 * checksum. Numbers go through put32, high byte first, so rgba 0xFF0000FF is opaque red.
 */
#pragma once
// A small, valid PNG made in memory for tests: RGBA, 8 bits a channel, one
// colour, stored without compression.

#include <algorithm>
#include <cstdint>
#include <string>

namespace ts::test {

inline void put32(std::string& s, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}

inline std::uint32_t png_crc(const std::string& bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

// The length counts the data alone, while the checksum covers type and data.
inline std::string png_chunk(const std::string& type, const std::string& data) {
    std::string s;
    put32(s, static_cast<std::uint32_t>(data.size()));
    s += type + data;
    put32(s, png_crc(type + data));
    return s;
}

inline std::string png_bytes(int width, int height, std::uint32_t rgba = 0xFFFFFFFFu) {
    std::string header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    // The explicit 5 keeps the zero bytes, which would otherwise end the string early.
    header += std::string("\x08\x06\x00\x00\x00", 5);
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // no filter
        for (int x = 0; x < width; ++x) put32(raw, rgba);
    }
    // A zlib stream of stored blocks, then its Adler-32.
    std::string z("\x78\x01", 2);
    // A stored block holds at most 65535 bytes: 200x100 gives 100 * 801 = 80100 bytes, so blocks
    // of 65535 and 14565, only the second flagged as last.
    for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        z += static_cast<char>(at + n >= raw.size() ? 1 : 0);
        z += static_cast<char>(n & 0xFF);
        z += static_cast<char>(n >> 8);
        z += static_cast<char>(~n & 0xFF);
        z += static_cast<char>((~n >> 8) & 0xFF);
        z += raw.substr(at, n);
        if (raw.empty()) break;
    }
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);
    return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header) + png_chunk("IDAT", z) + png_chunk("IEND", "");
}

}  // namespace ts::test
