/*
 * Converts between HTML colour text and float channels, going through whole bytes in both
 * directions. Parsing gives up at the first thing that does not fit; writing turns each channel
 * into a clamped byte and then into two hex digits.
 */
#include "platform/engine/color.hpp"

#include <algorithm>
#include <cmath>

namespace ts {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int to_byte(float channel) {
    // NaN would pass through the clamp unchanged, and lround has no defined result for it.
    if (!(channel == channel)) return 0;  // NaN
    // Clamp first: rounding a huge value would overflow.
    const double c = std::clamp(static_cast<double>(channel), 0.0, 1.0);
    // Halves round up here: 0.5 gives 127.5 and so 128.
    return static_cast<int>(std::lround(c * 255.0));
}

void put_byte(std::string& out, int v) {
    static constexpr char digits[] = "0123456789ABCDEF";
    out.push_back(digits[(v >> 4) & 0xF]);
    out.push_back(digits[v & 0xF]);
}

}  // namespace

std::optional<Color> parse_html_color(std::string_view text) {
    if (text.empty() || text.front() != '#') return std::nullopt;
    text.remove_prefix(1);
    const size_t n = text.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
    int d[8] = {};
    for (size_t i = 0; i < n; ++i) {
        d[i] = hex_digit(text[i]);
        if (d[i] < 0) return std::nullopt;
    }
    // Alpha starts at 255, so the forms without alpha digits come out opaque.
    int ch[4] = {0, 0, 0, 255};
    if (n <= 4) {
        for (size_t i = 0; i < n; ++i) ch[i] = d[i] * 17;  // #F -> FF
    } else {
        // The high digit comes first: "80" gives 8 * 16 + 0 = 128.
        for (size_t i = 0; i < n / 2; ++i) ch[i] = d[2 * i] * 16 + d[2 * i + 1];
    }
    return Color(ch[0] / 255.0f, ch[1] / 255.0f, ch[2] / 255.0f, ch[3] / 255.0f);
}

std::string color_to_hex_rgba(const Color& c) {
    std::string out;
    out.reserve(8);
    put_byte(out, to_byte(c.r));
    put_byte(out, to_byte(c.g));
    put_byte(out, to_byte(c.b));
    put_byte(out, to_byte(c.a));
    return out;
}

std::string color_to_hex_rgb(const Color& c) {
    std::string out;
    out.reserve(6);
    put_byte(out, to_byte(c.r));
    put_byte(out, to_byte(c.g));
    put_byte(out, to_byte(c.b));
    return out;
}

}  // namespace ts
