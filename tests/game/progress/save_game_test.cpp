/*
 * Checks SaveGame, the typed layer over a PrefStore, from both sides: what a call returns and what
 * it leaves in the store. The coin tests walk tables of balances with a fresh store for each row,
 * and another test makes the calls with no store at all. The write table lists the exact keys and
 * values a call saves. The last test goes the other way, placing raw values under literal keys and
 * reading them through SaveGame. Since those keys are spelled out instead of built by the code
 * under test, a renamed key fails here.
 */
#include "game/progress/save_game.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "game/progress/modes.hpp"
#include "platform/prefs/pref_store.hpp"

namespace ts {
namespace {

constexpr int top = std::numeric_limits<int>::max();
constexpr int bottom = std::numeric_limits<int>::min();

// A sum past either end of int is held at that end. top - 900 plus 900 lands exactly on top, while
// top - 899 plus 900 would be one too many and gives the same result. The returned balance and the
// stored one must agree.
TEST(SaveGame, CoinsStopAtTheEndsOfTheirRange) {
    const struct {
        int before, add, after;
    } cases[] = {
        {0, 900, 900},       {top - 900, 900, top}, {top - 899, 900, top}, {top, 1, top},
        {top, top, top},     {-5, 3, -2},           {bottom + 1, -2, bottom}, {bottom, bottom, bottom},
    };
    for (const auto& c : cases) {
        PrefStore store;
        store.set_int(keys::HighScoreDB, c.before);
        SaveGame save(&store);
        EXPECT_EQ(save.add_coins(c.add), c.after) << c.before << " + " << c.add;
        EXPECT_EQ(store.get_int(keys::HighScoreDB), c.after);
    }
}

// A refused purchase leaves the stored balance as it was, and a price of 0 succeeds for a balance
// of 0 or more.
TEST(SaveGame, SpendingTakesThePriceOnlyWhenItIsThere) {
    const struct {
        int coins, price;
        bool spent;
        int left;
    } cases[] = {
        {500, 500, true, 0},  // exactly the price is enough
        {499, 500, false, 499},
        {top, 160000, true, top - 160000},
        {1000, 0, true, 1000},
        {1000, -500, false, 1000},  // no price pays the player
        {-10, 0, false, -10},       // a tampered negative balance affords nothing
    };
    for (const auto& c : cases) {
        PrefStore store;
        store.set_int(keys::HighScoreDB, c.coins);
        // Asked before the spend, because paying changes the answer: 500 coins cover a price of
        // 500, but the 0 left over would not. A price of -500 passes this check with 1000 coins,
        // yet spend() refuses it, so the two calls differ for negative prices.
        EXPECT_EQ(SaveGame(&store).can_afford(c.price), c.coins >= c.price);
        SaveGame save(&store);
        EXPECT_EQ(save.spend(c.price), c.spent) << c.coins << " " << c.price;
        EXPECT_EQ(store.get_int(keys::HighScoreDB), c.left);
    }
}

// A default-constructed SaveGame has no store behind it. Car 0 and level 1 are still available,
// because neither depends on a saved value.
TEST(SaveGame, WithoutAStoreEveryReadIsTheAbsentValueAndNothingThrows) {
    SaveGame save;
    EXPECT_FALSE(save.present());
    EXPECT_EQ(save.coins(), 0);
    EXPECT_EQ(save.add_coins(900), 900) << "the balance it would have had";
    EXPECT_EQ(save.coins(), 0) << "and kept nothing";
    // With a balance of 0, a price of 1 is refused and a price of 0 goes through, the same rule as
    // with a store.
    EXPECT_FALSE(save.spend(1));
    EXPECT_TRUE(save.spend(0));
    EXPECT_TRUE(save.car_owned(0));
    EXPECT_FALSE(save.car_owned(1));
    EXPECT_EQ(save.owned_car_count(), 1);
    EXPECT_EQ(save.level_mode_text(), "");
    EXPECT_EQ(save.level_mode(), nullptr);
    EXPECT_TRUE(save.level_unlocked(level_modes()[0], 1));
    EXPECT_FALSE(save.level_unlocked(level_modes()[0], 2));
    EXPECT_TRUE(save.sound_on());
    EXPECT_FALSE(save.language());
    EXPECT_FALSE(save.rated());
    EXPECT_FALSE(save.has(keys::HighScoreDB));
    EXPECT_EQ(save.get_float(keys::FSCar(0)), 0.0f);
    EXPECT_EQ(save.color(keys::DClrCar(0)), Color(0, 0, 0, 0));
    // These writes have nowhere to go and must return quietly. The two reads after them show that
    // car 3 and brake stage 4 were not remembered in the object either.
    save.own_car(3);
    save.install_stage(keys::UpgradeKind::Brake, 2, 4, 0.5f);
    save.set_level_mode("classicmode");
    save.flush();
    EXPECT_FALSE(save.car_owned(3));
    EXPECT_EQ(save.installed_stage(keys::UpgradeKind::Brake, 2), 0);
}

// What one call writes, exactly as it is saved.
struct Writes {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing; each
    // gets its SaveGame as the argument.
    void (*call)(SaveGame&);
    std::vector<PrefEntry> entries;  // in key order
};

TEST(SaveGame, EachWriteLandsUnderItsSavedKey) {
    // The odd spellings are part of the save format: under a corrected name, values already stored
    // would no longer be found. Car keys count from one, so car 2 is CarThree and car 9 is CarTen.
    // Installing a stage writes four entries: the car's current value, the stage's owned flag, the
    // stage's own value and the current stage number. SoundStatus is inverted, with 1 meaning off,
    // and steeringmodelock is set to 1 to open the mode.
    const Writes cases[] = {
        {"own car 2", [](SaveGame& s) { s.own_car(2); }, {{"CarThreePurcahsed", 1}}},
        {"own car 9", [](SaveGame& s) { s.own_car(9); }, {{"CarTenPurcahsed", 1}}},
        {"car 0 has no key", [](SaveGame& s) { s.own_car(0); }, {}},
        {"car 10 has no key", [](SaveGame& s) { s.own_car(10); }, {}},
        {"install brake stage 4 on car 2",
         [](SaveGame& s) { s.install_stage(keys::UpgradeKind::Brake, 2, 4, 0.5f); },
         {{"BrakeDbCar2", 0.5f}, {"BrakeDbCar2BrakeNo4", 1}, {"BrakeDbCar2BrakeNom4", 0.5f}, {"CrntBrakeCar2", 4}}},
        {"install air intake stage 11 on car 9",
         [](SaveGame& s) { s.install_stage(keys::UpgradeKind::AirIntake, 9, 11, 1.0f); },
         {{"AirIntakeDbCar9", 1.0f},
          {"AirIntakeDbCar9AirIntakeNo11", 1},
          {"AirIntakeDbCar9AirIntakeNom11", 1.0f},
          {"CrntAirIntakeCar9", 11}}},
        {"suspension of car 7", [](SaveGame& s) { s.set_suspension(7, 0.2f, 0.3f); },
         {{"FSCar7", 0.2f}, {"RSCar7", 0.3f}}},
        {"camber of car 0", [](SaveGame& s) { s.set_camber(0, 3.0f); }, {{"SCCar0", 3.0f}}},
        {"plate design 11 bought for car 5",
         [](SaveGame& s) {
             s.own_plate(5, 11);
             s.set_plate_design(5, 11);
         },
         {{"Car5NumberP11", 1}, {"NmPCar5", 11}}},
        {"plate text", [](SaveGame& s) { s.set_plate_text("AB-12"); }, {{"NPTextDB", std::string("AB-12")}}},
        {"paint", [](SaveGame& s) { s.set_color(keys::DClrCar(4), Color(1, 0, 0, 1)); },
         {{"DClrCar4", std::string("FF0000FF")}}},
        {"challenge progress", [](SaveGame& s) { s.set_progress(*find_mode("impossible"), 7); }, {{"impossiblelevel", 7}}},
        {"steering progress", [](SaveGame& s) { s.set_progress(*find_mode("SteeringParking"), 3); },
         {{"steerringlevel", 3}}},
        {"harder modes", [](SaveGame& s) { s.open_harder_modes(); },
         {{"impossiblemodeunlock", 1}, {"steeringmodelock", 1}}},
        {"sound off", [](SaveGame& s) { s.set_sound_on(false); }, {{"SoundStatus", 1}}},
        {"sound on", [](SaveGame& s) { s.set_sound_on(true); }, {{"SoundStatus", 0}}},
        {"advert request", [](SaveGame& s) { s.request_advert(keys::PauseAdCallDB); }, {{"PauseAdCallDB", 1}}},
        {"daily reward", [](SaveGame& s) {
             s.mark_daily_reward_started();
             s.set_claimed_day(3);
         },
         {{"ClaimRewardDB", 3}, {"FTime", 1}}},
        {"mode and level", [](SaveGame& s) {
             // The order is by character code, so the capital S of SelCarDB sorts ahead of
             // currentlevel and levelmode, whatever order the calls were made in.
             s.set_level_mode(modes::SteeringParking);
             s.set_current_level(4);
             s.select_car(6);
         },
         {{"SelCarDB", 6}, {"currentlevel", 4}, {"levelmode", std::string("SteeringParking")}}},
    };
    for (const Writes& c : cases) {
        SCOPED_TRACE(c.what);
        PrefStore store;
        SaveGame save(&store);
        c.call(save);
        std::vector<PrefEntry> got = store.entries();
        // Sorting makes the comparison independent of the order in which the store hands out its
        // entries.
        std::sort(got.begin(), got.end(), [](const PrefEntry& a, const PrefEntry& b) { return a.key < b.key; });
        // The sizes must match before the loop indexes both lists. This also catches an extra key,
        // and it is the whole check for cars 0 and 10, which write nothing.
        ASSERT_EQ(got.size(), c.entries.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].key, c.entries[i].key);
            EXPECT_EQ(got[i].value, c.entries[i].value) << got[i].key;
        }
    }
}

// One SaveGame stays alive while the store changes underneath it, so each read has to look at the
// store again instead of keeping an earlier value.
TEST(SaveGame, ReadsGiveWhatTheGameMakesOfEachKey) {
    PrefStore store;
    SaveGame save(&store);
    // Ownership and flags are 1 and nothing else.
    store.set_int("CarFourPurcahsed", 2);
    EXPECT_FALSE(save.car_owned(3));
    store.set_int("CarFourPurcahsed", 1);
    EXPECT_TRUE(save.car_owned(3));
    EXPECT_FALSE(save.car_owned(-1));
    EXPECT_FALSE(save.car_owned(10));
    // Car 3 from the store plus car 0, which counts as owned without a key.
    EXPECT_EQ(save.owned_car_count(), 2);
    // A level is open up to the progress; level 1 always.
    const LevelMode& classic = *find_mode("classicmode");
    store.set_int("classicmodelevel", 4);
    EXPECT_TRUE(save.level_unlocked(classic, 1));
    EXPECT_TRUE(save.level_unlocked(classic, 4));
    EXPECT_FALSE(save.level_unlocked(classic, 5));
    // Progress is kept per mode: the 4 stored for classicmode opens nothing here, so only level 1
    // is available.
    EXPECT_FALSE(save.level_unlocked(*find_mode("impossible"), 2));
    // The language is none until one is stored, and 0 is English, not none.
    EXPECT_FALSE(save.language());
    store.set_int("LanguageSet", 0);
    ASSERT_TRUE(save.language());
    EXPECT_EQ(*save.language(), 0);
    // Sound is on at 0 and when absent.
    EXPECT_TRUE(save.sound_on());
    store.set_int("SoundStatus", 1);
    EXPECT_FALSE(save.sound_on());
    // A mode is one of the three texts.
    store.set_string("levelmode", "impossible");
    ASSERT_TRUE(save.level_mode());
    EXPECT_EQ(save.level_mode()->progress_key, "impossiblelevel");
    // The match is case-sensitive, so a capital letter is enough to make the text no mode.
    store.set_string("levelmode", "Impossible");
    EXPECT_FALSE(save.level_mode());
    // Stage bars read back under their own keys.
    store.set_float("EngineDbCar3EngineNom5", 0.75f);
    store.set_int("EngineDbCar3EngineNo5", 1);
    // The value comes from the Nom key and ownership from the No key, the pair install_stage()
    // writes. Exhaust has neither, so the same car and stage number stay unowned there.
    EXPECT_FLOAT_EQ(save.stage_value(keys::UpgradeKind::Engine, 3, 5), 0.75f);
    EXPECT_TRUE(save.stage_owned(keys::UpgradeKind::Engine, 3, 5));
    EXPECT_FALSE(save.stage_owned(keys::UpgradeKind::Exhaust, 3, 5));
}

}  // namespace
}  // namespace ts
