#pragma once
// The device the game runs on: memory size, language, screen, platform kind,
// network reachability, opening an address, quitting, the busy indicator and
// the Android Java bridge. On a desktop everything here is simulated from
// settings, so tests and the headless front end can play any device.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ts {

enum class PlatformKind { desktop, android, ios };

// The system activity spinner's looks.
enum class BusyStyle { large, small, inverse_large, inverse_small };

const char* platform_name(PlatformKind p);  // "desktop", "android", "ios"
std::optional<PlatformKind> parse_platform(std::string_view text);
const char* busy_style_name(BusyStyle s);

// The seven interface languages, in the order of the game's language numbers.
const std::vector<std::string_view>& known_languages();
// The language name for a locale code or a language name as platforms report
// them ("fr", "fr_FR", "zh-Hans-CN", "ChineseSimplified", "Chinese
// (Traditional)"): one of the seven known names, or the text itself otherwise.
std::string language_for_locale(std::string_view code);
// The device language from locale codes in the user's order of preference:
// the first the game speaks, else the first one. Nothing for no codes.
std::optional<std::string> language_from_locales(const std::vector<std::string>& codes);
// The computer's preferred locales as SDL reports them ("de_DE", "fr").
std::vector<std::string> system_locales();

// An address the game may hand to the browser: "https://", then a host of
// letters, digits, dots and hyphens, and no control character or space
// anywhere.
bool is_openable_address(std::string_view url);

struct DeviceSettings {
    int memory_mb = 4096;
    std::string language = "English";
    bool language_given = false;  // --language was on the command line
    int screen_width = 1280;
    int screen_height = 720;
    PlatformKind platform = PlatformKind::desktop;
    bool internet = true;
    // Android package names the Java bridge reports as installed.
    std::vector<std::string> installed_packages;
    // Hours added to the system clock, so a test can play tomorrow today.
    double clock_offset_hours = 0;
};

class Device;

// Stand-in for calls into Java on Android. Every call fails up front on the
// other platforms, so callers never see an answer there.
class JavaBridge {
public:
    static constexpr const char* unavailable_error = "Java bridge unavailable on this platform";

    bool available() const;

    // Whether the package manager knows a launchable app of that name.
    // Fails (nothing, with `error` filled when given) when the bridge is
    // unavailable; such a call is not counted as a query.
    std::optional<bool> is_package_installed(std::string_view package, std::string* error = nullptr);
    int queries() const { return queries_; }

    // java.lang.System.exit: ends the process, which here means the main loop
    // sees a quit request. Fails when the bridge is unavailable.
    bool exit_process(int code = 0, std::string* error = nullptr);
    std::optional<int> exit_code() const { return exit_code_; }

private:
    friend class Device;
    explicit JavaBridge(Device& device) : device_(device) {}

    bool check(std::string* error) const;

    Device& device_;
    int queries_ = 0;
    std::optional<int> exit_code_;
};

class Device {
public:
    // Opens an address for real (browser, store app); returns whether it did.
    using UrlHandler = std::function<bool(const std::string& url)>;

    explicit Device(DeviceSettings settings = {});
    // The bridge points back at its device.
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    const DeviceSettings& settings() const { return settings_; }
    DeviceSettings& settings() { return settings_; }

    int memory_mb() const { return settings_.memory_mb; }
    const std::string& language() const { return settings_.language; }
    int screen_width() const { return settings_.screen_width; }
    int screen_height() const { return settings_.screen_height; }
    PlatformKind platform() const { return settings_.platform; }

    // The device's wall clock: the system clock moved by the clock offset.
    std::chrono::system_clock::time_point now() const;
    // Moves the clock on (or back, with a negative value) by that many hours.
    void advance_clock(double hours) { settings_.clock_offset_hours += hours; }

    bool internet_reachable() const { return settings_.internet; }
    void set_internet_reachable(bool on) { settings_.internet = on; }

    // Only openable https addresses leave the game: any other is refused
    // with a log line and not recorded. The empty address opens nothing but is recorded,
    // like every https address; an https address goes to the handler when one
    // is set, and counts as opened when none is (headless runs and tests).
    bool open_url(std::string url);
    void set_url_handler(UrlHandler handler) { url_handler_ = std::move(handler); }
    // Where refusals are reported (the engine's log).
    void set_log(std::function<void(const std::string&)> log) { log_ = std::move(log); }
    const std::vector<std::string>& opened_urls() const { return opened_urls_; }
    void clear_opened_urls() { opened_urls_.clear(); }

    void request_quit() { quit_requested_ = true; }
    bool quit_requested() const { return quit_requested_; }

    // One spinner, shown or not: a second start changes nothing and one stop
    // hides it. The style applies to the next start and to a shown spinner.
    void set_busy_style(BusyStyle style) { busy_style_ = style; }
    BusyStyle busy_style() const { return busy_style_; }
    void start_busy() { busy_shown_ = true; }
    void stop_busy() { busy_shown_ = false; }
    bool busy_shown() const { return busy_shown_; }

    JavaBridge& java_bridge() { return bridge_; }
    const JavaBridge& java_bridge() const { return bridge_; }

private:
    DeviceSettings settings_;
    UrlHandler url_handler_;
    std::function<void(const std::string&)> log_;
    std::vector<std::string> opened_urls_;
    bool quit_requested_ = false;
    BusyStyle busy_style_ = BusyStyle::large;
    bool busy_shown_ = false;
    JavaBridge bridge_;
};

// Command line. `name` is the option as typed ("--memory-mb"), `value` the
// next argument. On failure `error` gets one line naming option and value and
// `s` is left as it was.
bool is_device_option(std::string_view name);
// A desktop whose language the command line left open speaks the computer's.
void use_system_language(DeviceSettings& s);
bool parse_device_option(std::string_view name, std::string_view value, DeviceSettings& s, std::string& error);
const char* device_options_usage();

}  // namespace ts
