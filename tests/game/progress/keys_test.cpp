/*
 * Pins the names and types of the saved preferences and the arithmetic of level progress. Builders
 * turn indices into key text, and a descriptor table turns key text back into a value type; the
 * tests go through both so that the two cannot drift apart. A changed key text would leave values
 * saved under the old one unread. The progress tests pass plain numbers in and out: which levels
 * are open, what finishing a level writes and when modes unlock. Their inputs include the int
 * limits, where a plain sum would overflow.
 */
#include "game/progress/keys.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <set>
#include <string>

#include "game/progress/saturating.hpp"

namespace ts {
namespace {

using keys::UpgradeKind;

// The car index comes before the slot, design or stage, and a swapped pair would still build a
// plausible key. Unequal numbers, as in CarColorDB(3, 7), make such a swap show up. The DbCarNo
// and DbCarNom families name the upgrade kind twice, once on each side of the car index.
TEST(Keys, FamiliesBuildTheSavedText) {
    const std::pair<std::string, const char*> cases[] = {
        {keys::CarColorDB(3, 7), "Car3ColorDB7"},
        {keys::CarColorDB(0, 11), "Car0ColorDB11"},
        {keys::CarrimColorDB(9, 0), "Car9rimColorDB0"},
        {keys::CarNumberP(4, 10), "Car4NumberP10"},
        {keys::DClrCar(0), "DClrCar0"},
        {keys::DrimClr(9), "DrimClr9"},
        {keys::WColorDB(1), "WColorDB1"},
        {keys::WrimColorDB(12), "WrimColorDB12"},
        {keys::NmPCar(5), "NmPCar5"},
        {keys::NpFontC(11), "NpFontC11"},
        {keys::FSCar(2), "FSCar2"},
        {keys::RSCar(2), "RSCar2"},
        {keys::SCCar(9), "SCCar9"},
        {keys::UnlockedLevel(41), "UnlockedLevel41"},
        {keys::DbCarNo(UpgradeKind::Brake, 2, 4), "BrakeDbCar2BrakeNo4"},
        {keys::DbCarNo(UpgradeKind::Engine, 3, 5), "EngineDbCar3EngineNo5"},
        {keys::DbCarNom(UpgradeKind::AirIntake, 9, 11), "AirIntakeDbCar9AirIntakeNom11"},
        {keys::DbCarNom(UpgradeKind::Exhaust, 0, 0), "ExhaustDbCar0ExhaustNom0"},
        {keys::DbCar(UpgradeKind::Exhaust, 7), "ExhaustDbCar7"},
        {keys::CrntCar(UpgradeKind::Engine, 0), "CrntEngineCar0"},
        {keys::CrntCar(UpgradeKind::AirIntake, 9), "CrntAirIntakeCar9"},
        {keys::CrntCar(UpgradeKind::Brake, 1), "CrntBrakeCar1"},
    };
    for (const auto& [built, expected] : cases) EXPECT_EQ(built, expected);
}

// Car 0 has no ownership key and gives an empty text, the same answer as an index out of range. A
// caller must therefore check for empty before using the result as a key.
TEST(Keys, CarOwnershipKeysFollowTheCarIndex) {
    const char* expected[] = {"",                 "CarTwoPurcahsed",   "CarThreePurcahsed", "CarFourPurcahsed",
                              "CarFivePurcahsed", "CarSixPurcahsed",   "CarSevenPurcahsed", "CarEightPurcahsed",
                              "CarNinePurcahsed", "CarTenPurcahsed"};
    // The array has entries for 0 to 9 only, so the two indices outside it are checked on their
    // own below.
    for (int c = 0; c <= 9; ++c) EXPECT_EQ(keys::CarPurcahsed(c), expected[c]) << c;
    EXPECT_EQ(keys::CarPurcahsed(-1), "");
    EXPECT_EQ(keys::CarPurcahsed(10), "");
}

TEST(Keys, EveryFixedKeyHasItsSavedTextAndType) {
    // The texts are the save format, odd spellings included.
    struct Row { std::string_view constant; const char* text; PrefKind type; };
    // The texts are written out again instead of being taken from the constants, so that an edit
    // to a constant fails here. Note that SoundStatus and "Sound Status" are two separate keys,
    // one an integer and the other a text.
    const Row rows[] = {
        {keys::levelmode, "levelmode", PrefKind::text},
        {keys::currentlevel, "currentlevel", PrefKind::integer},
        {keys::classicmodelevel, "classicmodelevel", PrefKind::integer},
        {keys::impossiblelevel, "impossiblelevel", PrefKind::integer},
        {keys::steerringlevel, "steerringlevel", PrefKind::integer},
        {keys::finallevel, "finallevel", PrefKind::integer},
        {keys::impossiblemodeunlock, "impossiblemodeunlock", PrefKind::integer},
        {keys::steeringmodelock, "steeringmodelock", PrefKind::integer},
        {keys::unlockalllevels, "unlockalllevels", PrefKind::integer},
        {keys::Mode, "Mode", PrefKind::integer},
        {keys::LevelLoadDB, "LevelLoadDB", PrefKind::integer},
        {keys::HighScoreDB, "HighScoreDB", PrefKind::integer},
        {keys::ClaimRewardDB, "ClaimRewardDB", PrefKind::integer},
        {keys::PlayDate, "PlayDate", PrefKind::text},
        {keys::FTime, "FTime", PrefKind::integer},
        {keys::RewardWacthed, "RewardWacthed", PrefKind::integer},
        {keys::SelCarDB, "SelCarDB", PrefKind::integer},
        {keys::CarTwoPurcahsed, "CarTwoPurcahsed", PrefKind::integer},
        {keys::CarThreePurcahsed, "CarThreePurcahsed", PrefKind::integer},
        {keys::CarFourPurcahsed, "CarFourPurcahsed", PrefKind::integer},
        {keys::CarFivePurcahsed, "CarFivePurcahsed", PrefKind::integer},
        {keys::CarSixPurcahsed, "CarSixPurcahsed", PrefKind::integer},
        {keys::CarSevenPurcahsed, "CarSevenPurcahsed", PrefKind::integer},
        {keys::CarEightPurcahsed, "CarEightPurcahsed", PrefKind::integer},
        {keys::CarNinePurcahsed, "CarNinePurcahsed", PrefKind::integer},
        {keys::CarTenPurcahsed, "CarTenPurcahsed", PrefKind::integer},
        {keys::FirstColorDB, "FirstColorDB", PrefKind::integer},
        {keys::SColorDB, "SColorDB", PrefKind::integer},
        {keys::FirstrimColorDB, "FirstrimColorDB", PrefKind::integer},
        {keys::rimColor, "rimColor", PrefKind::integer},
        {keys::FirstNmPDB, "FirstNmPDB", PrefKind::integer},
        {keys::NPTextDB, "NPTextDB", PrefKind::text},
        {keys::FirstSusDB, "FirstSusDB", PrefKind::integer},
        {keys::SoundStatus, "SoundStatus", PrefKind::integer},
        {keys::Sound_Status, "Sound Status", PrefKind::text},
        {keys::ControlSelect, "ControlSelect", PrefKind::integer},
        {keys::LanguageSet, "LanguageSet", PrefKind::integer},
        {keys::GraphicDB, "GraphicDB", PrefKind::integer},
        {keys::LowerDvc, "LowerDvc", PrefKind::integer},
        {keys::PolicyCheckDB, "PolicyCheckDB", PrefKind::integer},
        {keys::RateUsDB, "RateUsDB", PrefKind::integer},
        {keys::ControlsHintDB, "ControlsHintDB", PrefKind::integer},
        {keys::ADSafeDB, "ADSafeDB", PrefKind::integer},
        {keys::PServicesDB, "PServicesDB", PrefKind::integer},
        {keys::PauseAdCallDB, "PauseAdCallDB", PrefKind::integer},
        {keys::RewardAdCallDB, "RewardAdCallDB", PrefKind::integer},
        {keys::LoadAdCallDB, "LoadAdCallDB", PrefKind::integer},
        {keys::LvlCompleteAdCallDB, "LvlCompleteAdCallDB", PrefKind::integer},
        {keys::LvlFailedAdCallDB, "LvlFailedAdCallDB", PrefKind::integer},
        {keys::VexnorDB, "VexnorDB", PrefKind::integer},
        {keys::ConsentValue, "ConsentValue", PrefKind::integer},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.constant, r.text);
        const keys::KeyInfo* info = keys::find_fixed_key(r.text);
        // ASSERT, not EXPECT: the next line reads through the pointer, so a missing key has to end
        // the test here.
        ASSERT_NE(info, nullptr) << r.text;
        EXPECT_EQ(info->type, r.type) << r.text;
    }
    // Makes a new fixed key fail until it gets a row above. As the rows are all different and the
    // test below rules out duplicates in the table, equal counts mean that both hold the same
    // keys.
    EXPECT_EQ(keys::fixed_keys().size(), std::size(rows));
}

TEST(Keys, FixedKeysAreUniqueAndTyped) {
    std::set<std::string_view> seen;
    // Taken by reference because the address of k is compared below: find_fixed_key must return
    // the very entry that fixed_keys() walks over. A copy here would make that check fail.
    for (const keys::KeyInfo& k : keys::fixed_keys()) {
        EXPECT_TRUE(seen.insert(k.key).second) << "twice: " << k.key;
        EXPECT_NE(k.type, PrefKind::none) << k.key;
        EXPECT_FALSE(k.absent.empty()) << k.key;
        EXPECT_EQ(keys::find_fixed_key(k.key), &k);
        // No fixed key may also read as a member of a family.
        EXPECT_EQ(keys::find_family(k.key), nullptr) << k.key;
    }
}

TEST(Keys, KeyTypesMatchHowTheGameUsesThem) {
    // An empty optional means that the text is no key of the save. Numbers must be written as the
    // builders write them, so "Car03ColorDB7" is refused and cannot become a second name for
    // Car3ColorDB7. Both kinds in an upgrade key must agree. The UnlockedLevel numbers have a gap:
    // 20 and 22 are accepted but 21 is not.
    const std::pair<std::string, std::optional<PrefKind>> cases[] = {
        {"levelmode", PrefKind::text},
        {"PlayDate", PrefKind::text},
        {"NPTextDB", PrefKind::text},
        {"Sound Status", PrefKind::text},
        {"SoundStatus", PrefKind::integer},
        {"HighScoreDB", PrefKind::integer},
        {"CarFivePurcahsed", PrefKind::integer},
        {"DClrCar3", PrefKind::text},
        {"NpFontC0", PrefKind::text},
        {"WColorDB12", PrefKind::text},
        {"Car3ColorDB7", PrefKind::integer},
        {"FSCar0", PrefKind::real},
        {"SCCar9", PrefKind::real},
        {"CrntExhaustCar4", PrefKind::integer},
        {"ExhaustDbCar4", PrefKind::real},
        {"BrakeDbCar2BrakeNom4", PrefKind::real},
        {"BrakeDbCar2BrakeNo4", PrefKind::integer},
        {"UnlockedLevel2", PrefKind::integer},
        {"UnlockedLevel20", PrefKind::integer},
        {"UnlockedLevel22", PrefKind::integer},
        {"UnlockedLevel60", PrefKind::integer},
        // Not part of the save: out-of-range or padded indices, wrong case,
        // mixed kinds, stray text.
        {"UnlockedLevel21", std::nullopt},
        {"UnlockedLevel1", std::nullopt},
        {"UnlockedLevel61", std::nullopt},
        {"Car10ColorDB1", std::nullopt},
        {"Car3ColorDB12", std::nullopt},
        {"Car03ColorDB7", std::nullopt},
        {"Car3ColorDB", std::nullopt},
        {"WColorDB0", std::nullopt},
        {"WColorDB13", std::nullopt},
        {"BrakeDbCar2EngineNo4", std::nullopt},
        {"BrakeDbCar2BrakeNo4x", std::nullopt},
        {"CarOnePurcahsed", std::nullopt},
        {"CarTwoPurchased", std::nullopt},
        {"highscoredb", std::nullopt},
        {"DClrCar-1", std::nullopt},
        {"", std::nullopt},
    };
    // The quotes keep the empty key visible in a failure message.
    for (const auto& [key, type] : cases) EXPECT_EQ(keys::key_type(key), type) << '"' << key << '"';
}

TEST(Keys, EveryBuiltKeyOfTheUsedRangesBelongsToItsFamily) {
    // Ties the builders to the descriptor table: same text, same type.
    auto expect = [](const std::string& key, PrefKind type) {
        EXPECT_EQ(keys::key_type(key), type) << key;
    };
    // Ranges include both ends, hence <= in these loops. Taking the bounds from keys means that a
    // widened range is tested at once, and the table must accept the new indices too.
    for (int c = keys::car_index.first; c <= keys::car_index.last; ++c) {
        expect(keys::DClrCar(c), PrefKind::text);
        expect(keys::DrimClr(c), PrefKind::text);
        expect(keys::NmPCar(c), PrefKind::integer);
        expect(keys::FSCar(c), PrefKind::real);
        expect(keys::RSCar(c), PrefKind::real);
        expect(keys::SCCar(c), PrefKind::real);
        for (int k = keys::color_slot.first; k <= keys::color_slot.last; ++k) {
            expect(keys::CarColorDB(c, k), PrefKind::integer);
            expect(keys::CarrimColorDB(c, k), PrefKind::integer);
        }
        for (int d = keys::plate_design.first; d <= keys::plate_design.last; ++d)
            expect(keys::CarNumberP(c, d), PrefKind::integer);
        for (UpgradeKind p : keys::upgrade_kinds) {
            expect(keys::CrntCar(p, c), PrefKind::integer);
            expect(keys::DbCar(p, c), PrefKind::real);
            // Each stage has two keys whose names differ by one letter: DbCarNom holds a real and
            // DbCarNo an integer. Code that confused them would read a value as the wrong type, so
            // both are built for the same car and stage.
            for (int s = keys::stage_index.first; s <= keys::stage_index.last; ++s) {
                expect(keys::DbCarNom(p, c, s), PrefKind::real);
                expect(keys::DbCarNo(p, c, s), PrefKind::integer);
            }
        }
    }
    // Palette positions start at 1, unlike the colour slots: WColorDB0 is refused in the test
    // above, and so is WColorDB13.
    for (int n = keys::palette_position.first; n <= keys::palette_position.last; ++n) {
        expect(keys::WColorDB(n), PrefKind::text);
        expect(keys::WrimColorDB(n), PrefKind::text);
    }
    for (int d = keys::plate_design.first; d <= keys::plate_design.last; ++d)
        expect(keys::NpFontC(d), PrefKind::text);
    // Starts at 1 because car 0 has no key, and an empty text has no type. The string is built
    // explicitly since a string_view does not convert to std::string by itself.
    for (int c = 1; c <= 9; ++c) expect(std::string(keys::CarPurcahsed(c)), PrefKind::integer);
}

TEST(Keys, FirstRunPlateColoursAreSixDigitHex) {
    // Six digits carry no alpha, which the colour reader takes as opaque. The search accepts
    // capitals only, the same form in which colours are written.
    for (std::string_view v : keys::NpFontCFirstRun) {
        EXPECT_EQ(v.size(), 6u) << v;
        EXPECT_EQ(v.find_first_not_of("0123456789ABCDEF"), std::string_view::npos) << v;
    }
    EXPECT_EQ(keys::NpFontCFirstRun[0], "0D255B");
    EXPECT_EQ(keys::NpFontCFirstRun[4], "00269F");
    EXPECT_EQ(keys::NpFontCFirstRun[8], "520000");
}

// Mode names are matched exactly, case and spaces included, so "Classic Mode" finds nothing. An
// unknown mode gives an empty key, which the caller has to handle before reading progress. The key
// text cannot be derived from the mode name: SteeringParking goes with "steerringlevel".
TEST(Progress, ModesHaveTheirProgressKeys) {
    EXPECT_EQ(progress_key_for_mode("classicmode"), "classicmodelevel");
    EXPECT_EQ(progress_key_for_mode("impossible"), "impossiblelevel");
    EXPECT_EQ(progress_key_for_mode("SteeringParking"), "steerringlevel");
    EXPECT_EQ(progress_key_for_mode(""), "");
    EXPECT_EQ(progress_key_for_mode("Classic Mode"), "");
}

TEST(Progress, LevelOneIsAlwaysOpenAndOthersFollowTheProgress) {
    struct Case { int level, progress; bool open; };
    // Progress is the number of the highest open level, so with 5 stored, level 5 is open and 6 is
    // not. Level 1 is open even when nothing is stored. Numbers below 1 are refused although they
    // are less than the progress.
    const Case cases[] = {
        {1, 0, true}, {1, 1, true}, {2, 0, false}, {2, 1, false}, {2, 2, true},
        {4, 5, true}, {5, 5, true}, {6, 5, false}, {0, 5, false}, {-1, 5, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(level_open(c.level, c.progress), c.open) << "level " << c.level << " progress " << c.progress;
}

TEST(Progress, CompletingALevelRaisesProgressButNeverLowersIt) {
    struct Case { int level, stored, count; LevelCompletion writes; };
    // Something is written when the level is at least the stored progress: the next level, capped
    // at the count, and a finallevel of 1 for the last level or 0 otherwise. So level 4 with 4
    // stored writes 5 and 0, while level 20 of 20 writes 20 and 1. Computing level + 1 for INT_MAX
    // would be signed overflow, which C++ leaves undefined, so the cap has to come first.
    const Case cases[] = {
        {1, 0, 20, {2, 0}},                        // fresh save: key 0 is overwritten
        {1, 1, 20, {2, 0}},
        {4, 4, 20, {5, 0}},                        // highest open level opens the next
        {3, 7, 20, {std::nullopt, std::nullopt}},  // replay of an earlier level writes nothing
        {19, 19, 20, {20, 0}},
        {20, 20, 20, {20, 1}},                     // the last level caps at the count
        {20, 20, 20, {20, 1}},                     // and again when replayed
        {20, 5, 20, {20, 1}},
        {1, 1, 1, {1, 1}},                         // a one-level mode
        // A tampered save: the next level of the top level number does not wrap.
        {INT_MAX, INT_MAX, INT_MAX, {INT_MAX, 1}},
        {INT_MAX - 1, INT_MAX - 1, INT_MAX, {INT_MAX, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " stored " + std::to_string(c.stored));
        const LevelCompletion got = complete_level(c.level, c.stored, c.count);
        // Optionals are compared here, so "writes nothing" differs from writing 0. A replay that
        // reset finallevel to 0 would fail.
        EXPECT_EQ(got.progress, c.writes.progress);
        EXPECT_EQ(got.finallevel, c.writes.finallevel);
    }
}

TEST(Progress, ModeUnlocking) {
    EXPECT_FALSE(harder_modes_open(0));
    EXPECT_FALSE(harder_modes_open(4));  // levels 1 to 3 done
    EXPECT_TRUE(harder_modes_open(5));   // level 4 done
    EXPECT_TRUE(harder_modes_open(20));

    // The three progress values must add up to the total: 20 + 15 + 10 is 45, while a 9 in the
    // last place gives 44. The test is for equality, so a sum above the total does not count as
    // finished either.
    EXPECT_TRUE(all_levels_open(20, 15, 10, 45));
    EXPECT_FALSE(all_levels_open(20, 15, 9, 45));
    EXPECT_FALSE(all_levels_open(0, 0, 0, 45));
    // Huge stored progress must not wrap round to the total.
    EXPECT_FALSE(all_levels_open(INT_MAX, INT_MAX, 47, 45));
    // INT_MAX plus INT_MIN + 45 is 44, one short of the total. The case before it is chosen to
    // wrap: twice INT_MAX is 2^32 - 2, and 47 more would leave exactly 45 in 32 bits.
    EXPECT_FALSE(all_levels_open(INT_MAX, INT_MIN + 45, 0, 45)) << "no sum is exactly the total";
}

TEST(Progress, SaturatingAddStopsAtTheLimits) {
    // The rows sit on both sides of the limit: INT_MAX - 900 plus 900 reaches it exactly, and
    // INT_MAX - 901 plus 900 stays one below and must not be clipped. Numbers of opposite sign
    // cannot overflow, so INT_MAX plus INT_MIN is simply -1.
    const struct {
        int a, b, sum;
    } cases[] = {
        {1000, 900, 1900},          {INT_MAX, 900, INT_MAX},     {INT_MAX - 900, 900, INT_MAX},
        {INT_MAX - 901, 900, INT_MAX - 1}, {INT_MAX, 1, INT_MAX},   {INT_MIN, -1, INT_MIN},
        {INT_MIN + 5, -10, INT_MIN}, {-5, 10, 5},                {INT_MAX, INT_MIN, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(saturating_add(c.a, c.b), c.sum) << c.a << " + " << c.b;
    // A constant expression may not contain signed overflow, so this compiles only if the function
    // avoids the overflow instead of adding first and looking at the result afterwards.
    static_assert(saturating_add(INT_MAX, 1) == INT_MAX, "usable in constant expressions");
}

}  // namespace
}  // namespace ts
