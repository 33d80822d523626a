#pragma once
// RGBA colours with 0..1 channels, and HTML colour text.

#include <optional>
#include <string>
#include <string_view>

namespace ts {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }

    bool operator==(const Color&) const = default;
};

// Parses "#RGB", "#RGBA", "#RRGGBB" or "#RRGGBBAA" (hex digits of either
// case). Anything else, the empty text included, gives nothing.
std::optional<Color> parse_html_color(std::string_view text);

// Eight upper-case hex digits RRGGBBAA without "#"; each channel is scaled by
// 255, rounded and clamped to 0..255.
std::string color_to_hex_rgba(const Color& c);
// Six upper-case hex digits RRGGBB without "#".
std::string color_to_hex_rgb(const Color& c);

}  // namespace ts
