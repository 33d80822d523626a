#pragma once
// Colours in the save: hex text without "#", RRGGBBAA when the game writes a
// colour. Reading puts "#" in front and parses an HTML colour, so the six-digit
// plate text colours read as opaque, and anything unreadable (an absent key
// too) reads as black with alpha 0.

#include <string>
#include <string_view>

#include "platform/engine/color.hpp"

namespace ts {

// Eight upper-case digits RRGGBBAA; channels are clamped to 0..1 first, so
// even huge or infinite values write as FF or 00.
std::string write_color_hex(const Color& c);
Color read_color_hex(std::string_view stored);

}  // namespace ts
