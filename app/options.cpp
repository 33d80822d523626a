#include "app/options.hpp"

#include "app/game_app.hpp"
#include "game/progress/keys.hpp"
#include "platform/vehicle/driving_input.hpp"

#include <charconv>
#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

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
        "  --mode MODE --level N [--car C]\n"
        "                         play level N of MODE (classicmode or classic, impossible or challenge,\n"
        "                         SteeringParking or steering) with garage car C (1..10), in the gameplay scene\n"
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
            o.scene_given = true;
        } else if (a == "--mode") {
            if (!value(v)) return std::nullopt;
            o.mode = v;
        } else if (a == "--level") {
            if (!value(v)) return std::nullopt;
            int n = 0;
            if (!parse_int(v, n)) {
                error = "--level: expected a level number, got '" + v + "'";
                return std::nullopt;
            }
            o.level = n;
        } else if (a == "--car") {
            if (!value(v)) return std::nullopt;
            int n = 0;
            if (!parse_int(v, n) || !keys::car_index.contains(n - 1)) {
                error = "--car: expected a garage car 1 to 10, got '" + v + "'";
                return std::nullopt;
            }
            o.car = n;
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
    if (o.mode.empty() != !o.level) {
        error = o.level ? "--level: needs --mode" : "--mode: needs --level";
        return std::nullopt;
    }
    if (o.car && !o.level) {
        error = "--car: needs --mode and --level";
        return std::nullopt;
    }
    if (o.level) {
        if (o.scene_given && o.scene != 2) {
            error = "--mode: plays in the gameplay scene (2), not in scene " + std::to_string(o.scene);
            return std::nullopt;
        }
        o.scene = 2;
    }
    return o;
}

namespace {

const char* level_list_of(const std::string& mode) {
    if (mode == modes::classicmode) return "freeparkinglevel";
    if (mode == modes::impossible) return "impossiblelevel";
    if (mode == modes::SteeringParking) return "SteeringLevels";
    return nullptr;
}

const nlohmann::json* find_game_manager(const nlohmann::json& object) {
    if (!object.is_object()) return nullptr;
    if (auto cs = object.find("components"); cs != object.end() && cs->is_array())
        for (const auto& c : *cs)
            if (c.is_object() && c.value("type", std::string()) == "GameManager") return &c;
    if (auto ch = object.find("children"); ch != object.end() && ch->is_array())
        for (const auto& child : *ch)
            if (const nlohmann::json* found = find_game_manager(child)) return found;
    return nullptr;
}

}  // namespace

std::optional<int> level_count_in_content(const std::filesystem::path& content_dir, const std::string& mode,
                                          std::string& error) {
    const char* list = level_list_of(mode);
    const std::filesystem::path file = content_dir / build_scene_list().at(2);
    std::ifstream in(file);
    if (!list || !in) {
        error = list ? file.string() + ": cannot be read" : "unknown mode '" + mode + "'";
        return std::nullopt;
    }
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    const nlohmann::json* gm = nullptr;
    if (doc.is_object())
        if (auto objs = doc.find("objects"); objs != doc.end() && objs->is_array())
            for (const auto& o : *objs)
                if ((gm = find_game_manager(o))) break;
    if (!gm) {
        error = file.string() + ": no GameManager to read the levels from";
        return std::nullopt;
    }
    auto levels = gm->find(list);
    const int size = levels != gm->end() && levels->is_array() ? static_cast<int>(levels->size()) : 0;
    return size > 0 ? size - 1 : 0;
}

bool check_level_start(AppOptions& o, std::string& error) {
    if (!o.level) return true;
    std::string saved;
    for (const ModeName& m : mode_names)
        if (o.mode == m.saved || o.mode == m.alias) saved = m.saved;
    if (saved.empty()) {
        error = "--mode: expected classicmode (classic), impossible (challenge) or SteeringParking (steering), got '" +
                o.mode + "'";
        return false;
    }
    o.mode = saved;
    const std::filesystem::path content = o.content_dir.empty() ? std::filesystem::path(TS_CONTENT_DIR) : o.content_dir;
    std::string why;
    const std::optional<int> count = level_count_in_content(content, saved, why);
    if (!count) {
        error = "--level: " + why;
        return false;
    }
    if (*count < 1) {
        error = "--level: " + saved + " has no levels";
        return false;
    }
    if (*o.level < 1 || *o.level > *count) {
        error = "--level: " + saved + " has levels 1 to " + std::to_string(*count) + ", got " + std::to_string(*o.level);
        return false;
    }
    return true;
}

void apply_level_start(const AppOptions& o, PrefStore& prefs) {
    if (!o.level) return;
    prefs.set_string(keys::levelmode, o.mode);
    prefs.set_int(keys::currentlevel, *o.level);
    if (o.car) prefs.set_int(keys::SelCarDB, *o.car - 1);
}

}  // namespace ts
