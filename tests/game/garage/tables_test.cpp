// The garage's fixed tables: upgrade stages and prices, the value texts, the
// applier's stat tables, the paint and rim slots per car and the plate text.

#include <gtest/gtest.h>

#include <string>

#include "game/garage/appearance/car_setup.hpp"
#include "game/garage/appearance/color_screens.hpp"
#include "game/garage/appearance/number_plate.hpp"
#include "game/garage/upgrades/purchase.hpp"
#include "game/garage/upgrades/upgrade_pages.hpp"
#include "tests/game/garage/garage_fixture.hpp"

namespace ts {
namespace {

using keys::UpgradeKind;

// From stage 1 the value rises by 0.05 a stage to 0.40 at stage 7, then by 0.02, and the bar is
// twice the value. Stage 0 shares the value 0.10 with stage 1 but has half its bar. The texts
// scale the bar, by 10 for engine, brake and air and by 1000 for exhaust. Air is rounded to a
// whole number: 0.84 gives 8.4 and reads 8mph, 0.88 gives 8.8 and reads 9mph.
TEST(UpgradeStages, ValuesBarsPricesAndTexts) {
    const struct {
        int k;
        float value, bar;
        int price;
        const char* price_text;
        const char* engine_text;
        const char* exhaust_text;
        const char* air_text;
    } stages[] = {
        {0, 0.10f, 0.1f, 0, "", "1.00", "100.00mph", "1mph"},
        {1, 0.10f, 0.2f, 500, "500", "2.00", "200.00mph", "2mph"},
        {2, 0.15f, 0.3f, 1000, "1000", "3.00", "300.00mph", "3mph"},
        {3, 0.20f, 0.4f, 1500, "1500", "4.00", "400.00mph", "4mph"},
        {4, 0.25f, 0.5f, 2000, "2000", "5.00", "500.00mph", "5mph"},
        {5, 0.30f, 0.6f, 2500, "2500", "6.00", "600.00mph", "6mph"},
        {6, 0.35f, 0.7f, 3000, "3000", "7.00", "700.00mph", "7mph"},
        {7, 0.40f, 0.8f, 3500, "3500", "8.00", "800.00mph", "8mph"},
        {8, 0.42f, 0.84f, 4000, "4000", "8.40", "840.00mph", "8mph"},
        {9, 0.44f, 0.88f, 4500, "4500", "8.80", "880.00mph", "9mph"},
        {10, 0.46f, 0.92f, 5000, "5000", "9.20", "920.00mph", "9mph"},
        {11, 0.48f, 0.96f, 5500, "5500", "9.60", "960.00mph", "10mph"},
    };
    int all_paid = 0;
    for (const auto& s : stages) {
        SCOPED_TRACE(s.k);
        EXPECT_FLOAT_EQ(upgrades::stage_value(s.k), s.value);
        EXPECT_FLOAT_EQ(upgrades::bar_value(s.k), s.bar);
        EXPECT_EQ(upgrades::stage_price(s.k), s.price);
        EXPECT_EQ(upgrades::price_text(s.k), s.price_text);
        // The texts are made from the computed bar, not the table's literal, so they are checked
        // with the float the game really passes on.
        const float bar = upgrades::bar_value(s.k);
        EXPECT_EQ(upgrades::value_text(UpgradeKind::Engine, bar), s.engine_text);
        EXPECT_EQ(upgrades::value_text(UpgradeKind::Brake, bar), s.engine_text);
        EXPECT_EQ(upgrades::value_text(UpgradeKind::Exhaust, bar), s.exhaust_text);
        EXPECT_EQ(upgrades::value_text(UpgradeKind::AirIntake, bar), s.air_text);
        all_paid += s.price;
    }
    // Stage k costs 500 times k, and 1 to 11 add up to 66, so the sum is 66 times 500.
    EXPECT_EQ(all_paid, 33000) << "every paid stage of one kind for one car";
    // One step outside either end gives an empty bar and no price text, not those of the nearest
    // stage.
    for (int k : {-1, 12}) {
        EXPECT_EQ(upgrades::bar_value(k), 0.0f);
        EXPECT_EQ(upgrades::price_text(k), "");
    }
}

// Brake torque is 20000 plus 5000 a stage and the fine engine table is 1000 plus 100 a stage. The
// banded table moves in steps: 1000 for stages 0 to 3, 1100 for 4 and 5, and 1200 from 6 on. Top
// speed depends on the flag alone, as long as the stage is valid.
TEST(CarSetupTables, BrakeAndBothEngineTablesAndTopSpeed) {
    const struct {
        int stage;
        float brake, banded, fine;
    } rows[] = {
        {0, 20000, 1000, 1000}, {1, 25000, 1000, 1100}, {2, 30000, 1000, 1200}, {3, 35000, 1000, 1300},
        {4, 40000, 1100, 1400}, {5, 45000, 1100, 1500}, {6, 50000, 1200, 1600}, {7, 55000, 1200, 1700},
        {8, 60000, 1200, 1800}, {9, 65000, 1200, 1900}, {10, 70000, 1200, 2000}, {11, 75000, 1200, 2100},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.stage);
        EXPECT_EQ(setup::brake_torque(r.stage), r.brake);
        EXPECT_EQ(setup::engine_torque_banded(r.stage), r.banded);
        EXPECT_EQ(setup::engine_torque_fine(r.stage), r.fine);
        EXPECT_EQ(setup::max_speed(r.stage, true), 70.0f);
        EXPECT_EQ(setup::max_speed(r.stage, false), 60.0f);
    }
    // A stage outside 0 to 11 gives a result that tests false, so a caller can tell a damaged
    // stage from a real torque or speed.
    for (int bad : {-1, 12, 1000}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(setup::brake_torque(bad));
        EXPECT_FALSE(setup::engine_torque_banded(bad));
        EXPECT_FALSE(setup::engine_torque_fine(bad));
        EXPECT_FALSE(setup::max_speed(bad, true));
    }
}

// The slot is a place in a car's material list and differs between models: car index 8 has its
// paint in slot 5 and its rims in slot 1. An index outside 0 to 9 gives -1, which must be checked
// before it is used as a position.
TEST(AppearanceSlots, PaintAndRimSlotPerCar) {
    const int paint_slots[10] = {0, 1, 0, 0, 0, 0, 2, 3, 5, 1};
    const int rim_slots[10] = {0, 1, 0, 1, 1, 1, 1, 1, 1, 1};
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(paint::paint_slot(c), paint_slots[c]) << c;
        EXPECT_EQ(paint::rim_slot(c), rim_slots[c]) << c;
    }
    EXPECT_EQ(paint::paint_slot(10), -1);
    EXPECT_EQ(paint::rim_slot(-1), -1);
}

TEST(GarageCars, PricesOwnershipAndTheFirstAffordableCar) {
    const int prices[10] = {0, 5000, 10000, 30000, 50000, 80000, 100000, 120000, 140000, 160000};
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(garage::car_price(c), prices[c]) << c;
        EXPECT_EQ(garage::car_price_text(c), c == 0 ? "" : std::to_string(prices[c])) << c;
    }
    test::Garage g;
    const SaveGame save = SaveGame::of(g.engine());
    // The first car is owned with nothing in the store, which is why its price is 0 and its price
    // text empty.
    EXPECT_TRUE(save.car_owned(0));
    EXPECT_EQ(save.owned_car_count(), 1);
    // The spelling is that of the stored key and must stay as it is. The names count from one, so
    // CarThree is car index 2.
    g.prefs.set_int("CarThreePurcahsed", 1);
    g.prefs.set_int("CarTenPurcahsed", 1);
    // The same save object counted one car before these writes, so it reads the store afresh on
    // each call.
    EXPECT_EQ(save.owned_car_count(), 3) << "cars 0, 2 and 9";
    const struct {
        int coins;
        // The expected index, or -1 for none. With 60000 coins and cars 0 to 2 owned, cars 3 and 4
        // are both within reach and the lower index wins. 4999 buys nothing, while exactly 5000 is
        // enough for car 1.
        int first;
    } prompts[] = {{60000, 3}, {4999, -1}, {5000, 1}, {160000, 1}};
    g.prefs.set_int("CarTwoPurcahsed", 1);
    g.prefs.set_int("CarThreePurcahsed", 1);
    g.prefs.set_int("CarTenPurcahsed", 0);
    for (const auto& p : prompts) {
        // Car 1 is left unowned just in the rows that expect it as the answer. Elsewhere it has to
        // be owned, or 60000 coins would give 1 instead of 3.
        g.prefs.set_int("CarTwoPurcahsed", p.first == 1 ? 0 : 1);
        g.prefs.set_int(keys::HighScoreDB, p.coins);
        EXPECT_EQ(garage::first_affordable_car(save), p.first) << p.coins;
    }
}

// Small letters become capitals, other characters are dropped and the result stops at ten. The
// accented letters are two bytes each in UTF-8 and both bytes go. The string with a zero byte is
// built with its length, as it would otherwise end after the A.
TEST(PlateText, KeepsTenLettersDigitsSpacesAndHyphens) {
    const struct {
        std::string typed, kept;
    } cases[] = {
        {"BRONVEL", "BRONVEL"},
        {"ab-12 cd", "AB-12 CD"},
        {"TOO-LONG-PLATE", "TOO-LONG-P"},
        {"x/y\\z%s{}", "XYZS"},
        {"\xC3\xA9t\xC3\xA9", "T"},  // accented letters are not plate letters
        {std::string("A\0B", 3), "AB"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plate::clean_text(c.typed), c.kept) << c.typed;
        // Whatever the cleaning keeps must have a glyph. Small letters have none, so the change to
        // capitals is needed for them to be drawn.
        for (char ch : plate::clean_text(c.typed)) EXPECT_TRUE(plate::glyph(ch)) << "drawable: " << ch;
    }
    EXPECT_FALSE(plate::glyph('a'));
    EXPECT_FALSE(plate::glyph('%'));
}

TEST(PlateText, LettersStayOnTheBoard) {
    const Vec2 board{0.52f, 0.12f};
    // Ten wide letters are the longest text that the cleaning lets through, which makes this the
    // tightest fit.
    const auto parts = PlateFace::letter_parts("WWWWWWWWWW", board);
    // Without this check an empty list would pass the loop below without testing anything.
    ASSERT_FALSE(parts.empty());
    for (const MeshPart& p : parts) {
        // The distance of a part's centre from the middle plus half its width must stay within
        // half the board, here 0.26 across and 0.06 up or down.
        EXPECT_LE(std::abs(p.position.x) + p.scale.x / 2, board.x / 2);
        EXPECT_LE(std::abs(p.position.y) + p.scale.y / 2, board.y / 2);
    }
    EXPECT_TRUE(PlateFace::letter_parts("", board).empty());
    // Spaces produce no parts, so a plate of blanks has nothing to draw, just like an empty one.
    EXPECT_TRUE(PlateFace::letter_parts("   ", board).empty());
    EXPECT_EQ(PlateFace::letter_parts("-", board).size(), 5u) << "a hyphen is one row of five dots";
}

}  // namespace
}  // namespace ts
