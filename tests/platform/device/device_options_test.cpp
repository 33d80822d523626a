/*
 * Checks how option text becomes DeviceSettings and how a language is chosen. Tables of options
 * and values go through parse_device_option, which writes into a settings object on success and
 * fills an error string on failure. The language tests build up from one locale code, through a
 * list of preferred codes, to use_system_language, which depends on the process environment and so
 * runs under a LocaleEnv that restores it. Smaller tests cover the device clock, the usage text
 * and the platform names.
 */
#include "platform/device/device.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ts {
namespace {

// Later tests lean on these defaults: a simulated phone, for one, is expected to stay English
// because that is where it starts.
TEST(DeviceSettings, DefaultsDescribeAPlainDesktop) {
    DeviceSettings s;
    EXPECT_EQ(s.memory_mb, 4096);
    EXPECT_EQ(s.language, "English");
    EXPECT_EQ(s.screen_width, 1280);
    EXPECT_EQ(s.screen_height, 720);
    EXPECT_EQ(s.platform, PlatformKind::desktop);
    EXPECT_TRUE(s.internet);
    EXPECT_TRUE(s.installed_packages.empty());
}

// One accepted option and the check of what it wrote. A lambda converts to this plain function
// pointer only while it captures nothing, so each row spells out its own expected value.
struct GoodOption {
    const char* name;
    const char* value;
    void (*check)(const DeviceSettings&);
};

TEST(DeviceOptions, GoodValuesLandInTheSettings) {
    // The rows hold the edges of what is accepted. Memory runs from 1 to the largest 32-bit int; a
    // known language is matched in any case and stored in its usual spelling, while "Portuguese"
    // is kept as typed; the screen separator may be a capital X; and a trailing comma adds no
    // empty package.
    const GoodOption cases[] = {
        {"--memory-mb", "2048", [](const DeviceSettings& s) { EXPECT_EQ(s.memory_mb, 2048); }},
        {"--memory-mb", "1", [](const DeviceSettings& s) { EXPECT_EQ(s.memory_mb, 1); }},
        {"--memory-mb", "2147483647", [](const DeviceSettings& s) { EXPECT_EQ(s.memory_mb, 2147483647); }},
        {"--language", "French", [](const DeviceSettings& s) { EXPECT_EQ(s.language, "French"); }},
        {"--language", "jAPANESE", [](const DeviceSettings& s) { EXPECT_EQ(s.language, "Japanese"); }},
        {"--language", "Chinese (simplified)",
         [](const DeviceSettings& s) { EXPECT_EQ(s.language, "Chinese (simplified)"); }},
        {"--language", "Portuguese", [](const DeviceSettings& s) { EXPECT_EQ(s.language, "Portuguese"); }},
        {"--screen", "1920x1080",
         [](const DeviceSettings& s) {
             EXPECT_EQ(s.screen_width, 1920);
             EXPECT_EQ(s.screen_height, 1080);
         }},
        {"--screen", "720X1280",
         [](const DeviceSettings& s) {
             EXPECT_EQ(s.screen_width, 720);
             EXPECT_EQ(s.screen_height, 1280);
         }},
        {"--platform", "android", [](const DeviceSettings& s) { EXPECT_EQ(s.platform, PlatformKind::android); }},
        {"--platform", "ios", [](const DeviceSettings& s) { EXPECT_EQ(s.platform, PlatformKind::ios); }},
        {"--platform", "desktop", [](const DeviceSettings& s) { EXPECT_EQ(s.platform, PlatformKind::desktop); }},
        {"--internet", "off", [](const DeviceSettings& s) { EXPECT_FALSE(s.internet); }},
        {"--internet", "on", [](const DeviceSettings& s) { EXPECT_TRUE(s.internet); }},
        {"--installed-packages", "com.android.vending,com.example.maps",
         [](const DeviceSettings& s) {
             EXPECT_EQ(s.installed_packages, (std::vector<std::string>{"com.android.vending", "com.example.maps"}));
         }},
        {"--installed-packages", "com.android.vending,",
         [](const DeviceSettings& s) {
             EXPECT_EQ(s.installed_packages, (std::vector<std::string>{"com.android.vending"}));
         }},
        {"--installed-packages", "", [](const DeviceSettings& s) { EXPECT_TRUE(s.installed_packages.empty()); }},
        {"--clock-offset-hours", "24", [](const DeviceSettings& s) { EXPECT_EQ(s.clock_offset_hours, 24); }},
        {"--clock-offset-hours", "-0.5", [](const DeviceSettings& s) { EXPECT_EQ(s.clock_offset_hours, -0.5); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.value);
        EXPECT_TRUE(is_device_option(c.name));
        DeviceSettings s;
        s.internet = std::string(c.value) != "on";  // so "on" has something to change
        // Shows that the option replaces the list instead of adding to it: with the empty value,
        // this entry has to be gone.
        s.installed_packages = {"left.over"};
        std::string error;
        ASSERT_TRUE(parse_device_option(c.name, c.value, s, error)) << error;
        EXPECT_TRUE(error.empty());
        c.check(s);
    }
}

TEST(DeviceOptions, BadValuesNameOptionAndValueAndChangeNothing) {
    // A value is refused as a whole even when it starts well, as "4k" and "1280x720x2" do, and
    // 99999999999 is a number but too large. Platform and on/off words are matched with their
    // case, unlike languages, so "Android" and "ON" fail. A space after the comma spoils a package
    // list.
    const std::pair<const char*, const char*> cases[] = {
        {"--memory-mb", "0"},          {"--memory-mb", "-512"},      {"--memory-mb", "+512"},
        {"--memory-mb", "4k"},         {"--memory-mb", "1.5"},       {"--memory-mb", ""},
        {"--memory-mb", " 512"},       {"--memory-mb", "99999999999"},
        {"--language", ""},
        {"--screen", "1280"},          {"--screen", "0x720"},        {"--screen", "1280x0"},
        {"--screen", "x720"},          {"--screen", "1280x"},        {"--screen", "-1x720"},
        {"--screen", "1280x720x2"},    {"--screen", "wide"},
        {"--platform", "Android"},     {"--platform", "windows"},    {"--platform", ""},
        {"--internet", "yes"},         {"--internet", "ON"},         {"--internet", ""},
        {"--installed-packages", "com.a, com.b"},
        {"--clock-offset-hours", ""},  {"--clock-offset-hours", "1d"}, {"--clock-offset-hours", "nan"},
        {"--clock-offset-hours", "1e300"},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(std::string(name) + " '" + value + "'");
        DeviceSettings s;
        s.installed_packages = {"kept"};
        std::string error;
        EXPECT_FALSE(parse_device_option(name, value, s, error));
        EXPECT_NE(error.find(name), std::string::npos) << error;
        // The quotes are part of the search, so an empty value has to appear as '' in the message.
        EXPECT_NE(error.find(std::string("'") + value + "'"), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;

        const DeviceSettings fresh;
        EXPECT_EQ(s.memory_mb, fresh.memory_mb);
        EXPECT_EQ(s.language, fresh.language);
        EXPECT_EQ(s.screen_width, fresh.screen_width);
        EXPECT_EQ(s.screen_height, fresh.screen_height);
        EXPECT_EQ(s.platform, fresh.platform);
        EXPECT_EQ(s.internet, fresh.internet);
        // The list did not start at its default, so this catches a parser that clears or fills it
        // before it meets the fault in "com.a, com.b".
        EXPECT_EQ(s.installed_packages, std::vector<std::string>{"kept"});
        EXPECT_EQ(s.clock_offset_hours, fresh.clock_offset_hours);
    }
}

TEST(DeviceClock, OffsetAndAdvanceMoveTheClock) {
    DeviceSettings s;
    s.clock_offset_hours = 48;
    Device d(s);
    // Read ahead of the device clock, so the difference cannot fall below 48 hours while the
    // system clock runs forward. The extra minute allowed above covers the time between the two
    // readings.
    const auto before = std::chrono::system_clock::now();
    const auto shifted = d.now() - before;
    EXPECT_GE(shifted, std::chrono::hours(48));
    EXPECT_LT(shifted, std::chrono::hours(48) + std::chrono::minutes(1));
    // Advances add to the offset: 48 - 47.5 leaves half an hour. The order in which the two clocks
    // below are read is not fixed, so the bounds leave a minute on either side of 30.
    d.advance_clock(-47.5);
    const auto later = d.now() - std::chrono::system_clock::now();
    EXPECT_GT(later, std::chrono::minutes(29));
    EXPECT_LT(later, std::chrono::minutes(31));
}

TEST(DeviceOptions, OnlyTheDeviceOptionsAreClaimed) {
    // A name has to match whole, with its dashes and its case, so the prefix "--memory" is not
    // enough. Parsing a name that is not claimed fails with a message instead of passing silently.
    for (const char* name : {"--content-dir", "--help", "memory-mb", "--memory", "--Memory-MB", "", "--"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(is_device_option(name));
        DeviceSettings s;
        std::string error;
        EXPECT_FALSE(parse_device_option(name, "1", s, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(DeviceOptions, UsageMentionsEveryOption) {
    const std::string usage = device_options_usage();
    for (const char* name : {"--memory-mb", "--language", "--screen", "--platform", "--internet",
                             "--installed-packages"}) {
        EXPECT_TRUE(is_device_option(name)) << name;
        EXPECT_NE(usage.find(name), std::string::npos) << name;
    }
}

TEST(DeviceLanguage, LocaleCodesGiveTheLanguageName) {
    // The language part decides and the region, script or encoding after it does not: "zh-Hans-CN"
    // gives Chinese. That part has to match whole, so "frr" is not taken for French. A code with
    // no known language comes back unchanged, as "pt_BR" does.
    const std::pair<const char*, const char*> cases[] = {
        {"en", "English"},       {"en_GB", "English"},   {"fr", "French"},    {"fr-CA", "French"},
        {"de_DE.UTF-8", "German"}, {"es_MX", "Spanish"},  {"zh", "Chinese"},   {"zh-Hans-CN", "Chinese"},
        {"zh_TW", "Chinese"},    {"ja_JP", "Japanese"},  {"hi_IN", "Hindi"},  {"JA", "Japanese"},
        {"pt_BR", "pt_BR"},      {"", ""},               {"frr", "frr"},      {"C", "C"},
    };
    for (const auto& [code, name] : cases) EXPECT_EQ(language_for_locale(code), name) << code;
}

TEST(DeviceLanguage, PlatformLanguageNamesGiveTheLanguageName) {
    // A script suffix is dropped after Chinese, in brackets or joined on. "GermanSimplified" and
    // "Chinese Cantonese" come back as they are, so neither a plain prefix match nor one suffix
    // rule for all languages would pass.
    const std::pair<const char*, const char*> cases[] = {
        {"Chinese (Traditional)", "Chinese"}, {"Chinese (Simplified)", "Chinese"}, {"ChineseSimplified", "Chinese"},
        {"ChineseTraditional", "Chinese"},    {"chinese", "Chinese"},              {"FRENCH", "French"},
        {"Japanese", "Japanese"},             {"Hindi", "Hindi"},                  {"Chinese Cantonese", "Chinese Cantonese"},
        {"Frenchy", "Frenchy"},               {"GermanSimplified", "GermanSimplified"},
    };
    for (const auto& [name, language] : cases) EXPECT_EQ(language_for_locale(name), language) << name;
}

TEST(DeviceLanguage, TheFirstPreferredLocaleTheGameSpeaksWins) {
    // An empty list gives nullopt, which keeps "no preference known" apart from a list whose
    // languages are not spoken, where the first code is returned.
    const struct {
        std::vector<std::string> codes;
        std::optional<std::string> language;
    } cases[] = {
        {{"de_DE"}, "German"},
        {{"pt_BR", "fr_FR", "de"}, "French"},  // Portuguese is not spoken here; French is next
        {{"hi_IN", "ja"}, "Hindi"},            // the menu turns Hindi into English on its own
        {{"pt_BR", "nl"}, "pt_BR"},            // none spoken: the first, for the menu's table
        {{}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(language_from_locales(c.codes), c.language) << testing::PrintToString(c.codes);
}

// The process's locale variables for one test; SDL reads LANG, then LANGUAGE.
class LocaleEnv {
public:
    LocaleEnv(const char* lang, const char* language) {
        // The old values are copied into strings before anything is set, since a pointer from
        // getenv may no longer hold after setenv or unsetenv.
        for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"})
            if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
            else saved_.emplace_back(name, std::nullopt);
        put("LANG", lang);
        put("LANGUAGE", language);
    }
    // Also runs when an ASSERT leaves the test early, so a failing test does not pass its locale
    // on to the ones after it.
    ~LocaleEnv() {
        for (const auto& [name, value] : saved_) put(name.c_str(), value ? value->c_str() : nullptr);
    }

private:
    static void put(const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    // nullopt marks a variable that was unset, which is not the same as empty: the destructor
    // unsets it again.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(DeviceLanguage, ADesktopLeftOpenSpeaksTheComputersLanguage) {
    LocaleEnv env("de_DE.UTF-8", nullptr);
    ASSERT_FALSE(system_locales().empty());
    // The encoding is cut off: "de_DE.UTF-8" is listed as "de_DE".
    EXPECT_EQ(system_locales().front(), "de_DE");

    DeviceSettings desktop;
    use_system_language(desktop);
    EXPECT_EQ(desktop.language, "German");

    DeviceSettings given;
    std::string error;
    ASSERT_TRUE(parse_device_option("--language", "English", given, error)) << error;
    // English is also the default, so the value alone cannot show that it was asked for. This flag
    // does, and it keeps the system language from replacing it below.
    EXPECT_TRUE(given.language_given);
    use_system_language(given);
    EXPECT_EQ(given.language, "English") << "the command line has the last word";

    DeviceSettings phone;
    phone.platform = PlatformKind::android;
    use_system_language(phone);
    EXPECT_EQ(phone.language, "English") << "a simulated phone keeps its own language";
}

TEST(DeviceLanguage, TheSystemsFallbackLanguagesCountInTheirOrder) {
    // The list to try is pt_BR from LANG, then pt, ja and fr from LANGUAGE. Portuguese is not
    // spoken, so ja is the first match and fr is not reached.
    LocaleEnv env("pt_BR.UTF-8", "pt:ja:fr");
    DeviceSettings desktop;
    use_system_language(desktop);
    EXPECT_EQ(desktop.language, "Japanese");
}

TEST(DeviceOptions, PlatformNamesRoundTrip) {
    for (PlatformKind p : {PlatformKind::desktop, PlatformKind::android, PlatformKind::ios}) {
        EXPECT_EQ(parse_platform(platform_name(p)), p);
    }
    // Names are matched with their case, as for the --platform option.
    EXPECT_FALSE(parse_platform("iOS").has_value());
}

}  // namespace
}  // namespace ts
