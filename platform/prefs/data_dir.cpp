#include "platform/prefs/data_dir.hpp"

#include <cstdlib>

namespace ts {

namespace {

// Relative values are ignored, as the XDG rules ask.
std::filesystem::path absolute_env(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return {};
    std::filesystem::path p(v);
    return p.is_absolute() ? p : std::filesystem::path();
}

}  // namespace

std::filesystem::path default_data_dir() {
    if (auto xdg = absolute_env("XDG_DATA_HOME"); !xdg.empty()) return xdg / "tightspot";
    if (auto home = absolute_env("HOME"); !home.empty()) return home / ".local" / "share" / "tightspot";
    return {};
}

}  // namespace ts
