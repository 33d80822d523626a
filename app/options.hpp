#pragma once
// The command line of the `tightspot` executable.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/ad_settings.hpp"
#include "platform/device/device.hpp"
#include "platform/prefs/pref_store.hpp"

namespace ts {

struct AppOptions {
    bool help = false;
    bool version = false;
    bool headless = false;
    std::optional<int> frames;      // headless: how many frames to run
    int scene = 0;                  // build index to start at
    bool scene_given = false;
    std::filesystem::path data_dir;  // empty: the per-user data folder
    std::filesystem::path content_dir;
    std::filesystem::path scenario;
    // The window of the desktop front end.
    int window_width = 1280;
    int window_height = 720;
    bool fullscreen = false;
    bool vsync = true;
    bool show_fps = false;
    std::optional<double> screenshot_after;  // seconds of game time, then save and quit
    std::filesystem::path screenshot_file;
    DeviceSettings device;
    AdNetworkSettings ads;
    // Starts a level straight away in the gameplay scene: the mode's saved
    // text ("levelmode"), its level and the garage car (1..10).
    std::string mode;
    std::optional<int> level;
    std::optional<int> car;
};

// Parses argv. On a bad option returns nothing and sets `error` to one line
// naming it.
std::optional<AppOptions> parse_options(const std::vector<std::string>& args, std::string& error);
std::string usage_text();
const char* version_text();

// "classicmode (classic), impossible (challenge) or ...": the modes the
// command line takes, by saved text and alias.
std::string mode_choices();

// How many levels a mode (saved text or alias) has: the length of its level
// list on the gameplay scene's GameManager, less the unused entry 0. Nothing,
// with `error` set, when the scene does not load or has no GameManager; the
// line then names the damaged file first.
std::optional<int> level_count_in_content(const std::filesystem::path& content_dir, const std::string& mode,
                                          std::string& error);

// Who is at fault when the options cannot be served, and the exit status it
// calls for: a bad command line, or content that does not load.
enum class OptionsFault { command_line = 2, content = 1 };

// Checks --mode and --level against the content and turns an alias into the
// saved text. False with one line in `error` naming the valid values, or the
// damaged file when the gameplay scene does not load (`fault` says which).
bool check_level_start(AppOptions& options, std::string& error, OptionsFault* fault = nullptr);

// Everything the content decides: the content folder is there and not empty,
// --scene names a scene of the build, the --scenario file exists, and the
// level start as above. False with one line in `error`.
bool check_options(AppOptions& options, std::string& error, OptionsFault* fault = nullptr);

// Writes the chosen mode, level and car where the gameplay scene reads them.
void apply_level_start(const AppOptions& options, PrefStore& prefs);

}  // namespace ts
