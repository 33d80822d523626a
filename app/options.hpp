#pragma once
// The command line of the `tightspot` executable.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/ad_settings.hpp"
#include "platform/device/device.hpp"

namespace ts {

struct AppOptions {
    bool help = false;
    bool version = false;
    bool headless = false;
    std::optional<int> frames;      // headless: how many frames to run
    int scene = 0;                  // build index to start at
    std::filesystem::path data_dir;  // empty: the per-user data folder
    std::filesystem::path content_dir;
    std::filesystem::path scenario;
    // The window of the desktop front end.
    int window_width = 1280;
    int window_height = 720;
    bool fullscreen = false;
    bool vsync = true;
    std::optional<double> screenshot_after;  // seconds of game time, then save and quit
    std::filesystem::path screenshot_file;
    DeviceSettings device;
    AdNetworkSettings ads;
};

// Parses argv. On a bad option returns nothing and sets `error` to one line
// naming it.
std::optional<AppOptions> parse_options(const std::vector<std::string>& args, std::string& error);
std::string usage_text();
const char* version_text();

}  // namespace ts
