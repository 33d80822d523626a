/*
 * Turns the command line into options in two stages: parsing judges the words alone, then checking
 * holds the result against the content folder. Both stages adjust the options as they go: a level
 * start moves the scene to 2, and a mode alias becomes its saved text. To learn how many levels a
 * mode has, the check builds the gameplay scene in an engine of its own and measures a list field
 * found through the type registry. Writing the level start into the store comes last and relies on
 * the earlier checks, as it validates nothing itself.
 */
#include "app/options.hpp"

#include "app/game_app.hpp"
#include "app/registration.hpp"
#include "game/play/game_manager.hpp"
#include "game/progress/keys.hpp"
#include "game/progress/modes.hpp"
#include "platform/engine/engine.hpp"
#include "platform/vehicle/driving_input.hpp"

#include <charconv>
#include <cstdlib>
#include <system_error>

namespace ts {

namespace {

// The whole string must be the number: from_chars reports an empty, non-numeric or overflowing
// value in ec, and the pointer test refuses "12x", where 12 was read but a letter is left over.
bool parse_int(const std::string& s, int& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

const char* version_text() { return "tightspot 0.1.0"; }

std::string mode_choices() {
    std::string s;
    const auto modes = level_modes();
    for (size_t i = 0; i < modes.size(); ++i) {
        // With three modes the separators are none, ", " and " or ", giving "a, b or c"; with two,
        // only " or " is used.
        if (i) s += i + 1 == modes.size() ? " or " : ", ";
        s += std::string(modes[i].saved) + " (" + std::string(modes[i].alias) + ")";
    }
    return s;
}

std::string usage_text() {
    std::string u =
        "usage: tightspot [options]\n"
        "  --help                 show this help and exit\n"
        "  --version              show the version and exit\n"
        "  --headless             run without a window (fixed 1/60 s frames)\n"
        "  --frames N             headless: run N frames, then quit\n"
        "  --scene N              start at scene N (0 splash, 1 menu, 2 gameplay; default 0)\n"
        "  --mode MODE --level N [--car C]\n"
        "                         play level N of MODE with garage car C (1..10), in the gameplay scene;\n"
        "                         MODE is " + mode_choices() + "\n"
        "  --data-dir DIR         keep the saved game in DIR instead of the per-user data folder\n"
        "  --content-dir DIR      read scenes and assets from DIR\n"
        "  --scenario FILE        run the scenario script FILE (in the window unless --headless), starting in the\n"
        "                         scene --scene or --mode/--level name; exit 0 when it holds, 1 when not\n"
        "  --window WxH           window size in pixels (default 1280x720)\n"
        "  --fullscreen           start in fullscreen (F11 toggles)\n"
        "  --no-vsync             do not wait for the display between frames\n"
        "  --show-fps             show the frame rate in the window's top right corner\n"
        "  --screenshot-after SECONDS FILE.png\n"
        "                         save the window as FILE.png after SECONDS of play, then quit\n";
    u += device_options_usage();
    u += ads_options_usage();
    u += DrivingKeys::help();
    return u;
}

// Stops at the first bad option, so --help does not hide an error elsewhere on the line. A
// repeated option overwrites its earlier value. Rules that join several options wait until after
// the loop, because options may come in any order.
std::optional<AppOptions> parse_options(const std::vector<std::string>& args, std::string& error) {
    AppOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next word whatever it looks like, so "--mode --level" makes "--level" the
        // mode. Advancing i keeps the loop from reading the value as an option; a was bound before
        // that and still names the option.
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
            // Scene 0 is also the default, so the number alone cannot tell whether --scene was
            // given; the level start check below needs to know.
            o.scene_given = true;
        } else if (a == "--mode") {
            if (!value(v)) return std::nullopt;
            o.mode = v;
        } else if (a == "--level") {
            if (!value(v)) return std::nullopt;
            int n = 0;
            // The range is left to check_level_start, since it depends on the mode's level list in
            // the content.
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
            if (v.empty()) {
                error = "--content-dir: expected a folder";
                return std::nullopt;
            }
            o.content_dir = v;
        } else if (a == "--scenario") {
            if (!value(v)) return std::nullopt;
            if (v.empty()) {
                error = "--scenario: expected a file";
                return std::nullopt;
            }
            o.scenario = v;
        } else if (a == "--window") {
            if (!value(v)) return std::nullopt;
            const size_t x = v.find('x');
            int w = 0, h = 0;
            // "1280x720" splits at the first x into 1280 and 720. "800x" leaves an empty height
            // and "800x600x2" leaves "600x2"; parse_int refuses both. The short-circuit order
            // keeps the sizes from being compared before they are parsed.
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
        } else if (a == "--show-fps") {
            o.show_fps = true;
        } else if (a == "--screenshot-after") {
            if (!value(v)) return std::nullopt;
            char* end = nullptr;
            const double s = std::strtod(v.c_str(), &end);
            // An empty word needs its own test, because strtod then stops at the start, which is
            // also the end. Writing !(s >= 0) refuses nan as well as negatives, and the upper
            // limit refuses inf.
            if (v.empty() || end != v.c_str() + v.size() || !(s >= 0) || s > 86400) {
                error = "--screenshot-after: expected seconds, got '" + v + "'";
                return std::nullopt;
            }
            std::string file;
            // This is a second value, so it is read past value(). The length test comes first: it
            // asks for at least one character before ".png" and keeps size() - 4 from wrapping on
            // a short word. The match is case-sensitive.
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
    // True when exactly one of the two is given. An empty --mode value counts as not given, so
    // with --level it leads to "needs --mode". Past this point a level implies a mode, and the
    // later tests look at the level alone.
    if (o.mode.empty() != !o.level) {
        error = o.level ? "--level: needs --mode" : "--mode: needs --level";
        return std::nullopt;
    }
    if (o.car && !o.level) {
        error = "--car: needs --mode and --level";
        return std::nullopt;
    }
    if (o.level) {
        // "--scene 2" agrees with a level start and passes, "--scene 0" is refused, and no --scene
        // at all is moved to 2.
        if (o.scene_given && o.scene != 2) {
            error = "--mode: plays in the gameplay scene (2), not in scene " + std::to_string(o.scene);
            return std::nullopt;
        }
        o.scene = 2;
    }
    return o;
}

std::filesystem::path content_dir_of(const AppOptions& o) {
    return o.content_dir.empty() ? std::filesystem::path(TS_CONTENT_DIR) : o.content_dir;
}

std::optional<int> level_count_in_content(const std::filesystem::path& content_dir, const std::string& mode,
                                          std::string& error) {
    const LevelMode* m = find_mode_by_name(mode);
    if (!m) {
        error = "unknown mode '" + mode + "'";
        return std::nullopt;
    }
    const std::filesystem::path file = content_dir / build_scene_list().at(2);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    // The scene is built as the game builds it, but never goes live: no
    // moment runs, so reading it touches neither the store nor the device.
    EngineConfig config;
    config.content_dir = content_dir;
    config.build_scenes = build_scene_list();
    Engine engine(config);
    register_all_types(engine);
    // Marks where the scene's own objects begin, so that the search below skips whatever the
    // engine held before the load.
    const size_t before = engine.objects().size();
    SceneLoadError why;
    if (!engine.load_scene_file(file, nullptr, &why)) {
        error = why.text();
        return std::nullopt;
    }
    const TypeInfo* type = engine.registry().find(typeid(GameManager));
    const FieldInfo* list = type ? type->find_field(m->level_list_field) : nullptr;
    // A missing type, a missing field or a field that is no list skips the loop and ends in the
    // error below. Otherwise the first GameManager found decides the count.
    for (size_t i = before; list && list->list_size && i < engine.objects().size(); ++i)
        if (GameManager* gm = engine.objects()[i]->get_component<GameManager>()) {
            // A list of 21 entries gives 20 levels. The size is unsigned, so an empty list is
            // answered with 0 before the subtraction could wrap.
            const size_t size = list->list_size(*gm);
            // Entry 0 of every level list is not a level.
            return size > 0 ? static_cast<int>(size) - 1 : 0;
        }
    error = file.string() + ": no GameManager to read the levels from";
    return std::nullopt;
}

bool check_level_start(AppOptions& o, std::string& error, OptionsFault* fault) {
    if (fault) *fault = OptionsFault::command_line;
    if (!o.level) return true;
    const LevelMode* mode = find_mode_by_name(o.mode);
    if (!mode) {
        error = "--mode: expected " + mode_choices() + ", got '" + o.mode + "'";
        return false;
    }
    // apply_level_start stores this text as it stands, so the alias has to be replaced here.
    o.mode = std::string(mode->saved);
    std::string why;
    const std::optional<int> count = level_count_in_content(content_dir_of(o), o.mode, why);
    if (!count) {
        // The mode is known: what failed is the content, and the line names its file.
        error = why;
        if (fault) *fault = OptionsFault::content;
        return false;
    }
    // Handled apart from the range test, whose message would otherwise offer "levels 1 to 0".
    if (*count < 1) {
        error = "--level: " + o.mode + " has no levels";
        return false;
    }
    if (*o.level < 1 || *o.level > *count) {
        error = "--level: " + o.mode + " has levels 1 to " + std::to_string(*count) + ", got " + std::to_string(*o.level);
        return false;
    }
    return true;
}

bool check_options(AppOptions& o, std::string& error, OptionsFault* fault) {
    namespace fs = std::filesystem;
    if (fault) *fault = OptionsFault::command_line;
    const fs::path content = content_dir_of(o);
    std::error_code ec;
    if (!fs::is_directory(content, ec)) {
        error = "--content-dir: no folder " + content.string();
        return false;
    }
    // A default-constructed iterator is the end, so equality means no entries. A folder that
    // cannot be opened also yields the end iterator and gets the same message.
    if (fs::directory_iterator(content, ec) == fs::directory_iterator()) {
        error = "--content-dir: " + content.string() + " is empty";
        return false;
    }
    const int scenes = static_cast<int>(build_scene_list().size());
    if (o.scene >= scenes) {
        error = "--scene: expected 0 to " + std::to_string(scenes - 1) + ", got " + std::to_string(o.scene);
        return false;
    }
    if (!o.scenario.empty() && !fs::is_regular_file(o.scenario, ec)) {
        error = "--scenario: no file " + o.scenario.string();
        return false;
    }
    // Comes last because it loads a whole scene from the folder that the tests above have found
    // present and not empty.
    return check_level_start(o, error, fault);
}

// Call after check_options: the mode must be saved text by then and the level within range.
// Without --level the store is left untouched.
void apply_level_start(const AppOptions& o, PrefStore& prefs) {
    if (!o.level) return;
    prefs.set_string(keys::levelmode, o.mode);
    prefs.set_int(keys::currentlevel, *o.level);
    // The command line counts cars from 1 and the store from 0, so --car 1 writes 0. Without --car
    // the stored choice stays.
    if (o.car) prefs.set_int(keys::SelCarDB, *o.car - 1);
}

}  // namespace ts
