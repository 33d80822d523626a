/*
 * Checks how --ads-* command-line options become AdNetworkSettings. Each case hands a name and a
 * value to parse_ads_option, which either writes the field and returns true, or returns false with
 * an error text. Tables drive the good and the bad values, with a new settings object for each
 * row, so no case depends on an earlier one.
 */
#include "platform/ads/ad_settings.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ts {
namespace {

TEST(AdOptions, DefaultsAnswerEveryLoadPromptly) {
    AdNetworkSettings s;
    EXPECT_TRUE(s.reachable);
    EXPECT_EQ(s.fill, AdFill::always);
    EXPECT_DOUBLE_EQ(s.latency_seconds, 0.5);
    EXPECT_EQ(s.seed, 1u);
    EXPECT_TRUE(s.closes_by_itself);
}

// Both ends of the ranges are accepted: fill 0 and 1, latency 0, and 18446744073709551615, the
// largest unsigned 64-bit seed. A fraction may leave out its leading zero, so .5 reads as 0.5.
TEST(AdOptions, GoodValuesLandInTheSettings) {
    struct Case {
        const char* name;
        const char* value;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*check)(const AdNetworkSettings&);
    };
    const Case cases[] = {
        {"--ads-reachable", "no", [](const AdNetworkSettings& s) { EXPECT_FALSE(s.reachable); }},
        {"--ads-reachable", "yes", [](const AdNetworkSettings& s) { EXPECT_TRUE(s.reachable); }},
        {"--ads-fill", "never", [](const AdNetworkSettings& s) { EXPECT_EQ(s.fill, AdFill::never); }},
        {"--ads-fill", "always", [](const AdNetworkSettings& s) { EXPECT_EQ(s.fill, AdFill::always); }},
        {"--ads-fill", "0.25",
         [](const AdNetworkSettings& s) {
             EXPECT_EQ(s.fill, AdFill::fraction);
             EXPECT_DOUBLE_EQ(s.fill_fraction, 0.25);
         }},
        {"--ads-fill", "1", [](const AdNetworkSettings& s) { EXPECT_DOUBLE_EQ(s.fill_fraction, 1.0); }},
        {"--ads-fill", "0", [](const AdNetworkSettings& s) { EXPECT_DOUBLE_EQ(s.fill_fraction, 0.0); }},
        {"--ads-fill", ".5", [](const AdNetworkSettings& s) { EXPECT_DOUBLE_EQ(s.fill_fraction, 0.5); }},
        {"--ads-latency", "0", [](const AdNetworkSettings& s) { EXPECT_DOUBLE_EQ(s.latency_seconds, 0.0); }},
        {"--ads-latency", "2.5", [](const AdNetworkSettings& s) { EXPECT_DOUBLE_EQ(s.latency_seconds, 2.5); }},
        {"--ads-seed", "0", [](const AdNetworkSettings& s) { EXPECT_EQ(s.seed, 0u); }},
        {"--ads-seed", "18446744073709551615",
         [](const AdNetworkSettings& s) { EXPECT_EQ(s.seed, 18446744073709551615u); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.value);
        EXPECT_TRUE(is_ads_option(c.name));
        AdNetworkSettings s;
        // Starts from the opposite of what the row asks for: "yes" begins with false and "no" with
        // true. A parser that accepted the value but stored nothing would fail the check.
        s.reachable = std::string(c.value) != "yes";
        // Neither "never" nor "always" is the starting value, so both rows have to change the
        // field.
        s.fill = AdFill::fraction;
        std::string error;
        ASSERT_TRUE(parse_ads_option(c.name, c.value, s, error)) << error;
        EXPECT_TRUE(error.empty());
        c.check(s);
    }
}

// Numbers are plain decimals: "1e-1" is refused although 0.1 would be in range, and so are "nan"
// and "inf". The last seed is one above the 64-bit maximum and must fail rather than wrap to 0.
TEST(AdOptions, BadValuesNameOptionAndValueAndChangeNothing) {
    const std::pair<const char*, const char*> cases[] = {
        {"--ads-reachable", "on"},  {"--ads-reachable", ""},     {"--ads-reachable", "YES"},
        {"--ads-fill", "sometimes"}, {"--ads-fill", "1.5"},      {"--ads-fill", "-0.5"},
        {"--ads-fill", "50%"},      {"--ads-fill", ""},          {"--ads-fill", "1e-1"},
        {"--ads-fill", "nan"},      {"--ads-fill", "."},         {"--ads-latency", "-1"},
        {"--ads-latency", "fast"},  {"--ads-latency", "inf"},    {"--ads-latency", "1.2.3"},
        {"--ads-latency", "99999"}, {"--ads-seed", "-1"},        {"--ads-seed", "1.5"},
        {"--ads-seed", ""},         {"--ads-seed", "18446744073709551616"},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(std::string(name) + " '" + value + "'");
        AdNetworkSettings s;
        std::string error;
        EXPECT_FALSE(parse_ads_option(name, value, s, error));
        EXPECT_NE(error.find(name), std::string::npos) << error;
        // The value is looked for inside its quotes, so an empty value still has to show up, as
        // ''.
        EXPECT_NE(error.find(std::string("'") + value + "'"), std::string::npos) << error;
        EXPECT_TRUE(s.reachable);
        EXPECT_EQ(s.fill, AdFill::always);
        EXPECT_DOUBLE_EQ(s.latency_seconds, 0.5);
        EXPECT_EQ(s.seed, 1u);
    }
}

TEST(AdOptions, OnlyItsOwnNamesAndEveryOneInTheUsage) {
    for (const char* n : {"--ads-reachable", "--ads-fill", "--ads-latency", "--ads-seed"}) {
        EXPECT_TRUE(is_ads_option(n));
        EXPECT_NE(std::string(ads_options_usage()).find(n), std::string::npos) << n;
    }
    // Names must match whole. The form with "=" is not claimed, since the value travels as a
    // separate argument.
    for (const char* n : {"--ads", "--internet", "ads-fill", "--ads-fill=always"}) EXPECT_FALSE(is_ads_option(n));
}

}  // namespace
}  // namespace ts
