/*
 * Checks colours kept as hex text and how the saved game stores them. Writing clamps each channel
 * to 0..1 and rounds it to one of 256 steps, giving eight digits in the order red, green, blue,
 * alpha. Reading also takes shorter forms and answers unreadable text with clear black instead of
 * an error.
 */
#include "game/progress/colors.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "game/progress/keys.hpp"
#include "game/progress/save_game.hpp"
#include "platform/prefs/pref_store.hpp"

namespace ts {
namespace {

void expect_near(const Color& got, const Color& want, float tolerance) {
    EXPECT_NEAR(got.r, want.r, tolerance);
    EXPECT_NEAR(got.g, want.g, tolerance);
    EXPECT_NEAR(got.b, want.b, tolerance);
    EXPECT_NEAR(got.a, want.a, tolerance);
}

TEST(ColorHex, WriteThenReadGivesTheColourBack) {
    const Color colours[] = {
        {0, 0, 0, 0},          {1, 1, 1, 1},       {1, 0, 0, 1},       {0.2f, 0.4f, 0.6f, 0.8f},
        {0.123f, 0.987f, 0.5f, 0.33f}, {1.0f / 255, 254.0f / 255, 0.5f / 255, 0.999f},
    };
    for (const Color& c : colours) {
        const std::string text = write_color_hex(c);
        SCOPED_TRACE(text);
        EXPECT_EQ(text.size(), 8u);
        EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        // Rounding moves a channel by at most half a step. For example, 0.123 * 255 is 31.365,
        // written as 1F and read back as 31 / 255 = 0.1216. The small extra allows for float
        // error.
        expect_near(read_color_hex(text), c, 0.5f / 255 + 1e-6f);
        EXPECT_EQ(write_color_hex(read_color_hex(text)), text);  // stable once quantised
    }
}

TEST(ColorHex, WritingRoundsAndClamps) {
    const float inf = std::numeric_limits<float>::infinity();
    // The NaN row needs care in the writer: comparisons with NaN are false, so a clamp built on
    // them can let it through, and converting NaN to an integer is undefined.
    const std::pair<Color, const char*> cases[] = {
        {{1, 0, 0, 1}, "FF0000FF"},
        {{0.2f, 0.4f, 0.6f, 0.8f}, "336699CC"},
        {{0.5f, 0.5f, 0.5f, 0.5f}, "80808080"},               // 127.5 rounds up
        {{0.3f / 255, 0.7f / 255, 200.4f / 255, 1}, "0001C8FF"},  // to the nearest step
        {{1.5f, -0.5f, 2.0f, -3.0f}, "FF00FF00"},
        {{1e20f, -1e20f, inf, -inf}, "FF00FF00"},              // far out of range still clamps
        {{std::nanf(""), 1, 1, 1}, "00FFFFFF"},
    };
    for (const auto& [c, text] : cases) EXPECT_EQ(write_color_hex(c), text);
}

TEST(ColorHex, ReadingParsesHtmlColoursAndFallsBackToClearBlack) {
    constexpr float x = 1.0f / 255;
    // Lengths 3, 4, 6 and 8 are read. Short forms double each digit, so the 8 in "F008" becomes
    // 88, and "FF00" is yellow with alpha 0. Without alpha digits the colour is opaque.
    const std::pair<const char*, Color> cases[] = {
        {"FF0000FF", {1, 0, 0, 1}},
        {"336699CC", {0x33 * x, 0x66 * x, 0x99 * x, 0xCC * x}},
        {"0D255B", {0x0D * x, 0x25 * x, 0x5B * x, 1}},  // plate text colours: six digits, opaque
        {"ffffff", {1, 1, 1, 1}},                       // lower case
        {"aBcDeF80", {0xAB * x, 0xCD * x, 0xEF * x, 0x80 * x}},
        {"F00", {1, 0, 0, 1}},                          // #RGB
        {"F008", {1, 0, 0, 0x88 * x}},                  // #RGBA
        // Nothing readable: black with alpha 0.
        {"", {0, 0, 0, 0}},
        {"GG0000FF", {0, 0, 0, 0}},
        {"FF00 0FF", {0, 0, 0, 0}},
        {"FF00", {1, 1, 0, 0}},                         // four digits read as #RGBA
        {"FF0000F", {0, 0, 0, 0}},
        {"FF0000FF0", {0, 0, 0, 0}},
        {"F", {0, 0, 0, 0}},
        {"#FF0000", {0, 0, 0, 0}},                      // stored text never carries "#"
        {"red", {0, 0, 0, 0}},
    };
    for (const auto& [text, want] : cases) {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        expect_near(read_color_hex(text), want, 1e-6f);
    }
}

TEST(ColorHex, TheSavedGameKeepsColoursInTheTextForm) {
    // Declared before the SaveGame that holds a pointer to it, so the store is destroyed last.
    PrefStore store;
    SaveGame save(&store);
    const std::string key = keys::DClrCar(3);

    EXPECT_EQ(save.color(key), Color(0, 0, 0, 0));  // absent key

    save.set_color(key, Color(0.2f, 0.4f, 0.6f, 0.8f));
    EXPECT_EQ(store.kind(key), PrefKind::text);
    EXPECT_EQ(store.get_string(key), "336699CC");
    // The tolerance can be this tight because the four channels fall on whole steps: 51, 102, 153
    // and 204 of 255.
    expect_near(save.color(key), Color(0.2f, 0.4f, 0.6f, 0.8f), 1e-6f);

    // Stored as text directly, since set_color would write eight digits. The first-run value has
    // six, so its alpha must read as 1.
    store.set_string(keys::NpFontC(0), keys::NpFontCFirstRun[0]);
    expect_near(save.color(keys::NpFontC(0)), Color(0x0D / 255.0f, 0x25 / 255.0f, 0x5B / 255.0f, 1), 1e-6f);

    store.set_int(keys::DrimClr(1), 5);  // a key of the wrong type reads as an empty text
    EXPECT_EQ(save.color(keys::DrimClr(1)), Color(0, 0, 0, 0));
}

}  // namespace
}  // namespace ts
