/*
 * Turns command-line options, system locales and game requests into the state of a simulated
 * device. Options are parsed one name and value at a time into a DeviceSettings, and
 * use_system_language may then fill in the language. A Device takes those settings over and
 * answers from them. Its JavaBridge holds a reference back to it, reads platform and packages
 * through that, and reports an exit as a quit request on the same device. Addresses pass a strict
 * check before they are recorded or handed to a handler.
 */
#include "platform/device/device.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

#include <SDL_locale.h>
#include <SDL_stdinc.h>

namespace ts {

namespace {

// ASCII only and independent of the C locale; bytes of multi-byte characters come back unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_text_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Digits only: no sign, no spaces, no fraction, and it must fit an int.
std::optional<int> parse_positive(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // from_chars alone would accept a leading minus and stop quietly at the first non-digit, so
    // the digits are checked beforehand.
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // ec catches overflow: "3000000000" is all digits but does not fit a 32-bit int. Zero passes
    // the digit check and is refused here, while "007" gives 7.
    if (ec != std::errc() || end != text.data() + text.size() || v <= 0) return std::nullopt;
    return v;
}

std::string quoted(std::string_view v) {
    std::string out = "'";
    out += v;
    out += "'";
    return out;
}

// Returns false in every case, so a parser can report and leave in one statement.
bool fail(std::string& error, std::string_view name, std::string_view value, std::string_view expected) {
    error = std::string(name) + ": expected " + std::string(expected) + ", got " + quoted(value);
    return false;
}

}  // namespace

const char* platform_name(PlatformKind p) {
    switch (p) {
        case PlatformKind::desktop: return "desktop";
        case PlatformKind::android: return "android";
        case PlatformKind::ios: return "ios";
    }
    // Reached only by a value cast from outside the enumerators.
    return "desktop";
}

// Compares against platform_name, so the spellings live in one place. Case counts: "iOS" is not
// accepted.
std::optional<PlatformKind> parse_platform(std::string_view text) {
    for (PlatformKind p : {PlatformKind::desktop, PlatformKind::android, PlatformKind::ios})
        if (text == platform_name(p)) return p;
    return std::nullopt;
}

const char* busy_style_name(BusyStyle s) {
    switch (s) {
        case BusyStyle::large: return "large";
        case BusyStyle::small: return "small";
        case BusyStyle::inverse_large: return "inverse_large";
        case BusyStyle::inverse_small: return "inverse_small";
    }
    return "large";
}

// Built on the first call and kept for the rest of the run, so callers may hold the reference. A
// language added here also needs its code in language_for_locale and a mention in the usage text.
const std::vector<std::string_view>& known_languages() {
    static const std::vector<std::string_view> names = {"English", "Chinese", "German", "Spanish",
                                                        "French",  "Hindi",   "Japanese"};
    return names;
}

std::string language_for_locale(std::string_view code) {
    // Names as platforms spell them: "French", "ChineseSimplified",
    // "Chinese (Traditional)". Only Chinese comes in kinds, and both are Chinese.
    for (std::string_view name : known_languages()) {
        // A known name only has to be a prefix; what follows it is judged below.
        // "ChineseSimplified" leaves "simplified", and "Chinese (Traditional)" leaves
        // "traditional" once spaces and brackets are dropped.
        if (code.size() < name.size() || !same_text_ignoring_case(code.substr(0, name.size()), name)) continue;
        std::string kind;
        for (char c : code.substr(name.size()))
            if (c != ' ' && c != '(' && c != ')' && c != '_' && c != '-') kind += lower(c);
        if (kind.empty() || (name == "Chinese" && (kind == "simplified" || kind == "traditional")))
            return std::string(name);
    }
    static constexpr std::pair<std::string_view, std::string_view> by_code[] = {
        {"en", "English"}, {"zh", "Chinese"}, {"de", "German"},   {"es", "Spanish"},
        {"fr", "French"},  {"hi", "Hindi"},   {"ja", "Japanese"},
    };
    // Only the part before the first separator decides: "zh-Hans-CN" gives "zh" and "de_DE.UTF-8"
    // gives "de". With no separator, substr takes the whole text.
    const std::string_view primary = code.substr(0, code.find_first_of("-_."));
    for (const auto& [c, name] : by_code)
        if (same_text_ignoring_case(primary, c)) return std::string(name);
    // Unknown text goes back whole, region included, so "pt_BR" stays "pt_BR".
    // language_from_locales relies on that to tell it from a known name.
    return std::string(code);
}

// {"pt_BR", "fr_FR"} gives "French", because a known language later in the list beats an unknown
// one before it. {"pt_BR"} alone gives the raw code "pt_BR".
std::optional<std::string> language_from_locales(const std::vector<std::string>& codes) {
    const auto& known = known_languages();
    for (const std::string& code : codes) {
        const std::string name = language_for_locale(code);
        if (std::find(known.begin(), known.end(), name) != known.end()) return name;
    }
    if (codes.empty()) return std::nullopt;
    return codes.front();
}

std::vector<std::string> system_locales() {
    std::vector<std::string> out;
    SDL_Locale* list = SDL_GetPreferredLocales();
    if (!list) return out;
    // SDL ends the list with an entry whose language is null. The country may be null as well, and
    // then the code is the language alone.
    for (const SDL_Locale* l = list; l->language; ++l) {
        std::string code = l->language;
        if (l->country) code += std::string("_") + l->country;
        out.push_back(std::move(code));
    }
    // The caller owns SDL's list. The strings were copied above, so nothing in the result points
    // into it.
    SDL_free(list);
    return out;
}

// Has to run after the options are parsed, since it depends on both language_given and the
// platform. When SDL reports no locales, the language already in the settings stays.
void use_system_language(DeviceSettings& s) {
    if (s.language_given || s.platform != PlatformKind::desktop) return;
    if (std::optional<std::string> name = language_from_locales(system_locales())) s.language = *name;
}

// --- JavaBridge -------------------------------------------------------------

bool JavaBridge::available() const { return device_.platform() == PlatformKind::android; }

// Writes the error only on failure; a caller's string is untouched when the bridge is available.
bool JavaBridge::check(std::string* error) const {
    if (available()) return true;
    if (error) *error = unavailable_error;
    return false;
}

std::optional<bool> JavaBridge::is_package_installed(std::string_view package, std::string* error) {
    if (!check(error)) return std::nullopt;
    // Counted once the bridge is known to be available, whether or not the package turns out to be
    // installed.
    ++queries_;
    const auto& installed = device_.settings().installed_packages;
    return std::find(installed.begin(), installed.end(), package) != installed.end();
}

bool JavaBridge::exit_process(int code, std::string* error) {
    if (!check(error)) return false;
    // The call returns to its caller. The code is kept for exit_code(), and the process runs on
    // until something acts on the quit request.
    exit_code_ = code;
    device_.request_quit();
    return true;
}

// --- Device -----------------------------------------------------------------

Device::Device(DeviceSettings settings) : settings_(std::move(settings)), bridge_(*this) {}

std::chrono::system_clock::time_point Device::now() const {
    // A duration of fractional hours: 1.5 becomes 5400 seconds, then is cut to the system clock's
    // own tick. The offset is read on each call, so advance_clock takes effect at once.
    const auto offset = std::chrono::duration<double, std::ratio<3600>>(settings_.clock_offset_hours);
    return std::chrono::system_clock::now() +
           std::chrono::duration_cast<std::chrono::system_clock::duration>(offset);
}

bool is_openable_address(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    for (char c : url) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the test below. As
        // unsigned they pass it, so UTF-8 is allowed in a path, though the host check still
        // refuses it.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) return false;  // control characters, NUL and spaces, anywhere
    }
    if (url.substr(0, scheme.size()) != scheme) return false;
    const std::string_view rest = url.substr(scheme.size());
    const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    // Letters, digits, dots and hyphens only: no user part, no port, no empty label.
    if (host.empty() || host.front() == '.' || host.back() == '.' || host.find("..") != std::string_view::npos)
        return false;
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!ok) return false;
    }
    return true;
}

namespace {

// A refused address in the log on one line, whatever it holds.
std::string printable(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // A newline, 0x0A, comes out as the four characters \x0A: the high half of the byte picks
        // "0" and the low half "A".
        if (u < 0x20 || u == 0x7F) {
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

bool Device::open_url(std::string url) {
    if (!url.empty() && !is_openable_address(url)) {
        if (log_) log_("open_url: refused '" + printable(url) + "': only https addresses with a plain host name are opened");
        return false;
    }
    // Recorded before the handler runs, so an address the handler fails to open is still in the
    // list.
    opened_urls_.push_back(url);
    if (url.empty()) return false;
    if (!url_handler_) return true;
    return url_handler_(url);
}

// --- Command line -----------------------------------------------------------

namespace {

// Keep in step with the branches of parse_device_option. A name found only here is reported there
// as unknown, and a branch missing here is not recognised by is_device_option.
constexpr std::string_view option_names[] = {"--memory-mb", "--language",  "--screen",
                                             "--platform",  "--internet", "--installed-packages",
                                             "--clock-offset-hours"};

}  // namespace

bool is_device_option(std::string_view name) {
    return std::find(std::begin(option_names), std::end(option_names), name) != std::end(option_names);
}

// Each branch checks the whole value before it writes to the settings; that order is what leaves
// them unchanged on failure.
bool parse_device_option(std::string_view name, std::string_view value, DeviceSettings& s, std::string& error) {
    if (name == "--memory-mb") {
        auto mb = parse_positive(value);
        if (!mb) return fail(error, name, value, "a positive whole number of megabytes");
        s.memory_mb = *mb;
        return true;
    }
    if (name == "--language") {
        if (value.empty()) return fail(error, name, value, "a language name");
        s.language_given = true;
        // Known names in any case become the canonical spelling; others pass as given.
        for (std::string_view known : known_languages()) {
            if (same_text_ignoring_case(value, known)) {
                s.language = std::string(known);
                return true;
            }
        }
        s.language = std::string(value);
        return true;
    }
    if (name == "--screen") {
        // Splits at the first x only. "1280x720x2" leaves "720x2" as the height, which is not all
        // digits and fails; "x720" fails on its empty width.
        const size_t x = value.find_first_of("xX");
        std::optional<int> w, h;
        if (x != std::string_view::npos) {
            w = parse_positive(value.substr(0, x));
            h = parse_positive(value.substr(x + 1));
        }
        if (!w || !h) return fail(error, name, value, "WIDTHxHEIGHT with positive sizes, like 1280x720");
        s.screen_width = *w;
        s.screen_height = *h;
        return true;
    }
    if (name == "--platform") {
        auto p = parse_platform(value);
        if (!p) return fail(error, name, value, "desktop, android or ios");
        s.platform = *p;
        return true;
    }
    if (name == "--internet") {
        if (value == "on") {
            s.internet = true;
        } else if (value == "off") {
            s.internet = false;
        } else {
            return fail(error, name, value, "on or off");
        }
        return true;
    }
    if (name == "--clock-offset-hours") {
        // A century either way is more than any test needs and keeps the clock representable.
        const std::string text(value);
        char* end = nullptr;
        const double h = text.empty() ? 0 : std::strtod(text.c_str(), &end);
        // The empty test comes first because end is still null then. The end comparison refuses
        // trailing text such as "1.5h", and isfinite is needed because strtod also reads "inf" and
        // "nan". The limit is 100 * 365 * 24 hours.
        if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(h) || std::fabs(h) > 876000)
            return fail(error, name, value, "a number of hours within a century");
        s.clock_offset_hours = h;
        return true;
    }
    if (name == "--installed-packages") {
        // Empty entries (a trailing comma, or no value at all) add nothing.
        std::vector<std::string> packages;
        size_t start = 0;
        // The bound includes the size, so an empty value gets one pass with an empty item. For
        // "a,b," the starts are 0, 2 and 4; the last yields an empty item and start becomes 5,
        // which ends the loop.
        while (start <= value.size()) {
            size_t comma = value.find(',', start);
            if (comma == std::string_view::npos) comma = value.size();
            std::string_view item = value.substr(start, comma - start);
            if (item.find(' ') != std::string_view::npos)
                return fail(error, name, value, "comma-separated package names without spaces");
            if (!item.empty()) packages.emplace_back(item);
            start = comma + 1;
        }
        // Replaces the earlier list instead of adding to it, so the last use of the option wins.
        s.installed_packages = std::move(packages);
        return true;
    }
    error = "unknown device option " + std::string(name) + " (value " + quoted(value) + ")";
    return false;
}

// The defaults in this text are written by hand and have to follow the initial values in
// DeviceSettings.
const char* device_options_usage() {
    return "  --memory-mb N                     device memory in megabytes (default 4096)\n"
           "  --language NAME                   device language: English, Chinese, German, Spanish,\n"
           "                                    French, Hindi, Japanese or any other (default: the\n"
           "                                    computer's own on a desktop, English in scenarios\n"
           "                                    and on a simulated phone)\n"
           "  --screen WxH                      screen size in pixels (default 1280x720)\n"
           "  --platform desktop|android|ios    platform to behave as (default desktop)\n"
           "  --internet on|off                 whether the internet is reachable (default on)\n"
           "  --installed-packages a,b,c        Android packages reported as installed (default none)\n"
           "  --clock-offset-hours H            move the device clock by H hours (default 0)\n";
}

}  // namespace ts
