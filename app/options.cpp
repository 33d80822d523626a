#include "app/options.hpp"

#include "platform/vehicle/driving_input.hpp"

#include <charconv>
#include <cstdlib>

namespace ts {

namespace {

bool parse_int(const std::string& s, int& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

const char* version_text() { return "tightspot 0.1.0"; }

std::string usage_text() {
    std::string u =
        "usage: tightspot [options]\n"
        "  --help                 show this help and exit\n"
        "  --version              show the version and exit\n"
        "  --headless             run without a window (fixed 1/60 s frames)\n"
        "  --frames N             headless: run N frames, then quit\n"
        "  --scene N              start at scene N (0 splash, 1 menu, 2 gameplay; default 0)\n"
        "  --data-dir DIR         keep the saved game in DIR instead of the per-user data folder\n"
        "  --content-dir DIR      read scenes and assets from DIR\n"
        "  --scenario FILE        run the scenario script FILE (in the window unless --headless) and exit 0 when it holds\n"
        "  --window WxH           window size in pixels (default 1280x720)\n"
        "  --fullscreen           start in fullscreen (F11 toggles)\n"
        "  --no-vsync             do not wait for the display between frames\n"
        "  --screenshot-after SECONDS FILE.png\n"
        "                         save the window as FILE.png after SECONDS of play, then quit\n";
    u += device_options_usage();
    u += ads_options_usage();
    u += DrivingKeys::help();
    return u;
}

std::optional<AppOptions> parse_options(const std::vector<std::string>& args, std::string& error) {
    AppOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + ": needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frames") {
            if (!value(v)) return std::nullopt;
            int n = 0;
            if (!parse_int(v, n) || n < 0) {
                error = "--frames: expected a whole number of frames, got '" + v + "'";
                return std::nullopt;
            }
            o.frames = n;
        } else if (a == "--scene") {
            if (!value(v)) return std::nullopt;
            int n = 0;
            if (!parse_int(v, n) || n < 0) {
                error = "--scene: expected a scene build index, got '" + v + "'";
                return std::nullopt;
            }
            o.scene = n;
        } else if (a == "--data-dir") {
            if (!value(v)) return std::nullopt;
            if (v.empty()) {
                error = "--data-dir: expected a folder";
                return std::nullopt;
            }
            o.data_dir = v;
        } else if (a == "--content-dir") {
            if (!value(v)) return std::nullopt;
            o.content_dir = v;
        } else if (a == "--scenario") {
            if (!value(v)) return std::nullopt;
            o.scenario = v;
        } else if (a == "--window") {
            if (!value(v)) return std::nullopt;
            const size_t x = v.find('x');
            int w = 0, h = 0;
            if (x == std::string::npos || !parse_int(v.substr(0, x), w) || !parse_int(v.substr(x + 1), h) || w < 160 ||
                h < 120 || w > 16384 || h > 16384) {
                error = "--window: expected WIDTHxHEIGHT between 160x120 and 16384x16384, got '" + v + "'";
                return std::nullopt;
            }
            o.window_width = w;
            o.window_height = h;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--no-vsync") {
            o.vsync = false;
        } else if (a == "--screenshot-after") {
            if (!value(v)) return std::nullopt;
            char* end = nullptr;
            const double s = std::strtod(v.c_str(), &end);
            if (v.empty() || end != v.c_str() + v.size() || !(s >= 0) || s > 86400) {
                error = "--screenshot-after: expected seconds, got '" + v + "'";
                return std::nullopt;
            }
            std::string file;
            if (i + 1 >= args.size() || args[i + 1].size() < 5 ||
                args[i + 1].compare(args[i + 1].size() - 4, 4, ".png") != 0) {
                error = "--screenshot-after: expected SECONDS FILE.png";
                return std::nullopt;
            }
            o.screenshot_after = s;
            o.screenshot_file = args[++i];
        } else if (is_device_option(a)) {
            if (!value(v)) return std::nullopt;
            if (!parse_device_option(a, v, o.device, error)) return std::nullopt;
        } else if (is_ads_option(a)) {
            if (!value(v)) return std::nullopt;
            if (!parse_ads_option(a, v, o.ads, error)) return std::nullopt;
        } else {
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace ts
