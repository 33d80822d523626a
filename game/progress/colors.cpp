#include "game/progress/colors.hpp"

#include <algorithm>

namespace ts {

namespace {

// std::clamp keeps NaN as NaN, which the hex writer turns into 0.
float unit(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

std::string write_color_hex(const Color& c) {
    return color_to_hex_rgba(Color(unit(c.r), unit(c.g), unit(c.b), unit(c.a)));
}

Color read_color_hex(std::string_view stored) {
    std::string html = "#";
    html += stored;
    return parse_html_color(html).value_or(Color::clear());
}

}  // namespace ts
