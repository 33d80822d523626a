#include "game/garage/upgrades/screen_widgets.hpp"

#include <cstdio>

namespace ts::garage {

std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    // A tiny negative rounds to "-0.00"; the screens never show a sign there.
    if (s.find_first_not_of("-0.") == std::string::npos && !s.empty() && s[0] == '-') s.erase(0, 1);
    return s;
}

}  // namespace ts::garage
