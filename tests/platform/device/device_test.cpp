/*
 * Exercises the simulated device: its Java bridge, quit flag, busy spinner, address opening and
 * settings. The state belongs to the Device and the bridge works on it live, so a package added to
 * the settings is seen by the next query and a process exit through the bridge raises the device's
 * quit flag. An address has to pass a check before it is recorded and handed to the front end's
 * handler, and a refusal leaves one log line.
 */
#include "platform/device/device.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ts {
namespace {

// Settings for one platform with just the given packages installed; the rest keeps its defaults.
DeviceSettings on(PlatformKind p, std::vector<std::string> packages = {}) {
    DeviceSettings s;
    s.platform = p;
    s.installed_packages = std::move(packages);
    return s;
}

TEST(JavaBridge, FailsBeforeAnyQueryOffAndroid) {
    for (PlatformKind p : {PlatformKind::desktop, PlatformKind::ios}) {
        SCOPED_TRACE(platform_name(p));
        // The package is listed, so only the platform can make the call fail.
        Device device(on(p, {"com.android.vending"}));
        JavaBridge& bridge = device.java_bridge();
        EXPECT_FALSE(bridge.available());

        std::string error;
        // nullopt says that the call failed, which callers must keep apart from false, the answer
        // for a package that is not installed.
        EXPECT_EQ(bridge.is_package_installed("com.android.vending", &error), std::nullopt);
        EXPECT_EQ(error, "Java bridge unavailable on this platform");
        EXPECT_EQ(bridge.is_package_installed("com.android.vending"), std::nullopt);  // no error sink
        // Failed calls are not counted, which shows that the platform is checked before the
        // package list is consulted.
        EXPECT_EQ(bridge.queries(), 0);

        error.clear();
        EXPECT_FALSE(bridge.exit_process(0, &error));
        EXPECT_EQ(error, "Java bridge unavailable on this platform");
        // A refused exit must leave nothing half done: no quit request and no exit code.
        EXPECT_FALSE(device.quit_requested());
        EXPECT_EQ(bridge.exit_code(), std::nullopt);
    }
}

TEST(JavaBridge, AnswersFromInstalledPackagesOnAndroid) {
    Device device(on(PlatformKind::android, {"com.example.maps", "com.android.vending"}));
    JavaBridge& bridge = device.java_bridge();
    ASSERT_TRUE(bridge.available());

    // Successful calls leave the error string alone, so a caller has to go by the returned value
    // and not by whether the string is empty.
    std::string error = "untouched";
    EXPECT_EQ(bridge.is_package_installed("com.android.vending", &error), true);
    EXPECT_EQ(bridge.is_package_installed("com.example.maps", &error), true);
    EXPECT_EQ(bridge.is_package_installed("com.android", &error), false);  // whole names only
    EXPECT_EQ(bridge.is_package_installed("", &error), false);
    EXPECT_EQ(error, "untouched");
    // Four calls, four queries: an answer of false counts as much as true.
    EXPECT_EQ(bridge.queries(), 4);

    // Installing the store later is seen by the next query.
    Device bare(on(PlatformKind::android));
    EXPECT_EQ(bare.java_bridge().is_package_installed("com.android.vending"), false);
    bare.settings().installed_packages.push_back("com.android.vending");
    EXPECT_EQ(bare.java_bridge().is_package_installed("com.android.vending"), true);
}

// The exit does not end the test process. It stores the code and raises the flag that the main
// loop looks at, and a code of 0 is a value of its own, unlike the nullopt of a device that has
// not exited.
TEST(JavaBridge, ProcessExitOnAndroidEndsTheMainLoop) {
    Device device(on(PlatformKind::android));
    EXPECT_FALSE(device.quit_requested());
    EXPECT_TRUE(device.java_bridge().exit_process(0));
    EXPECT_TRUE(device.quit_requested());
    EXPECT_EQ(device.java_bridge().exit_code(), 0);
}

// The flag is set and not toggled, so a second request leaves it up.
TEST(Device, QuitRequestStays) {
    Device device;
    EXPECT_FALSE(device.quit_requested());
    device.request_quit();
    device.request_quit();
    EXPECT_TRUE(device.quit_requested());
}

TEST(Device, BusyIndicatorIsOneSpinnerWithAStyle) {
    Device device;
    EXPECT_FALSE(device.busy_shown());
    EXPECT_EQ(device.busy_style(), BusyStyle::large);

    device.set_busy_style(BusyStyle::small);
    device.start_busy();
    EXPECT_TRUE(device.busy_shown());
    EXPECT_EQ(device.busy_style(), BusyStyle::small);

    // Starting twice (splash routine, then the splash itself) is still one spinner.
    device.start_busy();
    // One stop ends both starts, because shown is a flag and not a count. The stop after it finds
    // nothing to end and changes nothing.
    device.stop_busy();
    EXPECT_FALSE(device.busy_shown());
    device.stop_busy();
    EXPECT_FALSE(device.busy_shown());
    EXPECT_EQ(device.busy_style(), BusyStyle::small);  // the style outlives the spinner

    device.set_busy_style(BusyStyle::inverse_small);
    device.start_busy();
    EXPECT_EQ(device.busy_style(), BusyStyle::inverse_small);
    EXPECT_STREQ(busy_style_name(device.busy_style()), "inverse_small");
}

TEST(Device, OpenUrlRecordsHttpsAndTheEmptyAddressAndRefusesTheRest) {
    Device device;
    std::vector<std::string> log;
    device.set_log([&](const std::string& line) { log.push_back(line); });
    // opened is what open_url returns, recorded whether the address joins opened_urls(). The two
    // differ for the empty address, which is noted but reported as not opened.
    const struct {
        const char* url;
        bool opened;
        bool recorded;
    } cases[] = {
        {"https://example.org/privacy", true, true},  // no handler: counts as opened
        {"", false, true},                            // the empty address opens nothing
        {"market://details?id=x", false, false},
        {"http://example.org", false, false},
        {"HTTPS://example.org", false, false},  // the scheme is matched as written
        {"javascript:alert(1)", false, false},
        {" https://example.org", false, false},
    };
    std::vector<std::string> recorded;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const size_t lines = log.size();
        EXPECT_EQ(device.open_url(c.url), c.opened);
        if (c.recorded) recorded.push_back(c.url);
        EXPECT_EQ(log.size(), lines + (c.recorded ? 0 : 1)) << "a refusal is one log line";
        if (!c.recorded) {
            EXPECT_NE(log.back().find(c.url), std::string::npos) << log.back();
        }
    }
    // Compared as whole lists, so the addresses must also be kept in the order of the calls.
    EXPECT_EQ(device.opened_urls(), recorded);
    device.clear_opened_urls();
    EXPECT_TRUE(device.opened_urls().empty());
}

TEST(Device, OpenUrlChecksTheWholeAddressNotJustItsScheme) {
    using namespace std::string_literals;
    const struct {
        std::string url;
        bool opened;
    } cases[] = {
        {"https://kerbside-games.example", true},
        {"https://store.kerbside-games.example/android/apps/com.kerbside.tightspot?review=1", true},
        {"https://a-b.example#top", true},
        {"https://", false},                        // no host
        {"https:///etc/passwd", false},             // an empty host before the path
        {"https://?q=1", false},
        {"https://example.org/a\nb", false},        // a newline in the path
        {"https://example.org\r\nSet-Cookie: x", false},
        {"https://example.org/\0evil"s, false},     // an embedded NUL
        {"https://example.org/a b", false},          // a space
        {"https://example.org/\tx", false},
        {"https://example.org/\x7F", false},
        {"https://user@example.org", false},        // a user part
        {"https://example.org:8443/x", false},      // a port
        {"https://exa_mple.org", false},
        {"https://.example.org", false},
        {"https://example..org", false},
        {"https://example.org.", false},
        {"https://ex\xC3\xA4mple.org", false},      // letters means ASCII letters
    };
    Device device;
    std::vector<std::string> log;
    device.set_log([&](const std::string& line) { log.push_back(line); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // The check on its own and the full open have to agree on each row. No handler is set
        // here, so an address that passes counts as opened.
        EXPECT_EQ(is_openable_address(c.url), c.opened);
        const size_t lines = log.size();
        device.clear_opened_urls();
        EXPECT_EQ(device.open_url(c.url), c.opened);
        EXPECT_EQ(device.opened_urls().size(), c.opened ? 1u : 0u);
        // Stops the test on a mismatch, since log.back() below has to be the line of this very
        // refusal.
        ASSERT_EQ(log.size(), lines + (c.opened ? 0 : 1));
        if (!c.opened) {
            // An address copied raw into the log could split its line or cut it short. Adding '\0'
            // to a std::string gives a set of three characters; inside a C string it would only
            // end the set.
            EXPECT_EQ(log.back().find_first_of("\n\r"s + '\0'), std::string::npos) << "one line, whatever the address holds";
        }
    }
}

TEST(Device, OpenUrlGoesThroughTheFrontEndHandler) {
    Device device;
    std::vector<std::string> handled;
    // What the handler returns is what open_url returns.
    device.set_url_handler([&](const std::string& url) {
        handled.push_back(url);
        return url != "https://example.org/broken";  // the front end could not open this one
    });
    EXPECT_TRUE(device.open_url("https://example.org"));
    EXPECT_FALSE(device.open_url("https://example.org/broken"));
    EXPECT_FALSE(device.open_url("market://details?id=x"));  // refused before the handler
    EXPECT_FALSE(device.open_url(""));
    EXPECT_EQ(handled, (std::vector<std::string>{"https://example.org", "https://example.org/broken"}));
    // The good address, the one the handler turned down and the empty one. The list therefore
    // holds attempts that passed the check, not only successes; the market address is absent
    // because it was refused.
    EXPECT_EQ(device.opened_urls().size(), 3u);
}

TEST(Device, ReadsItsSettings) {
    DeviceSettings s;
    s.memory_mb = 3072;
    s.language = "German";
    s.screen_width = 800;
    s.screen_height = 600;
    s.platform = PlatformKind::ios;
    s.internet = false;
    Device device(s);
    EXPECT_EQ(device.memory_mb(), 3072);
    EXPECT_EQ(device.language(), "German");
    EXPECT_EQ(device.screen_width(), 800);
    EXPECT_EQ(device.screen_height(), 600);
    EXPECT_EQ(device.platform(), PlatformKind::ios);
    EXPECT_FALSE(device.internet_reachable());
    device.set_internet_reachable(true);  // the connection comes back mid-run
    EXPECT_TRUE(device.internet_reachable());
    // The setter writes through to the settings, so both ways of reading agree.
    EXPECT_TRUE(device.settings().internet);
}

}  // namespace
}  // namespace ts
