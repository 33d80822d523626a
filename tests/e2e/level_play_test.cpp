// Plays the shipped gameplay scene, car and levels headless through the
// scenario runner, as a player would from the command line.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/driving_commands.hpp"
#include "app/game_app.hpp"
#include "app/options.hpp"
#include "app/scenario.hpp"
#include "game/play/change_gear_btn.hpp"
#include "game/play/game_manager.hpp"
#include "game/play/level_script.hpp"
#include "game/progress/keys.hpp"
#include "platform/vehicle/vehicle.hpp"
#include "tests/support/scenario_game.hpp"

namespace ts {
namespace {

// Covers the way from command-line options to a finished level. The first tests parse an option
// line, check it against the levels found in the content folder and write the choice into the
// saved values. The later ones store the mode and level by script, load scene 2 and watch the car,
// gear lever, panels and payment. Parsing and checking are separate steps that must run in that
// order, and applying the choice relies on both having succeeded. Scripts run through an overload
// that also hands back the runner's message for the assertions to print.
struct Game : test::ScenarioGame {
    using ScenarioGame::run;
    // Runs a script; false with the runner's message in `message`.
    bool run(const std::string& script, std::string& message) {
        // This calls the one-argument run of the base, which the using declaration keeps visible;
        // otherwise the overload here would hide it.
        const bool ok = run(script);
        // Copied on success too, so whatever the caller's string held before is replaced.
        message = out;
        return ok;
    }
};

// Splits the line at white space with no quoting, so an argument cannot contain a space. An empty
// result means the options were refused, with the reason in error.
std::optional<AppOptions> parse(const std::string& line, std::string& error) {
    std::vector<std::string> args;
    std::istringstream in(line);
    for (std::string w; in >> w;) args.push_back(w);
    return parse_options(args, error);
}

TEST(LevelStartTest, ModeAndLevelAreCheckedAgainstTheShippedLevels) {
    std::string error;
    const std::optional<int> classic = level_count_in_content(TS_CONTENT_DIR, "classicmode", error);
    ASSERT_TRUE(classic) << error;
    // One of the accepted cases below asks for level 3, so fewer levels would make that case fail
    // for the wrong reason.
    ASSERT_GE(*classic, 3);
    const std::string last = std::to_string(*classic);

    // The expected range text stops before the upper limit, so the table holds for any number of
    // shipped levels. The limit itself is checked after the loop.
    const struct {
        const char* args;
        const char* error;  // empty: accepted
        const char* saved_mode;
    } cases[] = {
        {"--mode classic --level 1", "", "classicmode"},
        {"--mode classicmode --level 3 --car 2", "", "classicmode"},
        {"--mode bogus --level 1", "expected classicmode (classic), impossible (challenge) or SteeringParking", ""},
        {"--mode classic --level 0", "classicmode has levels 1 to ", ""},
        {"--mode classic --level 999", "classicmode has levels 1 to ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // The string is shared by all cases, and text left from an earlier one could satisfy the
        // search for the expected message.
        error.clear();
        // Even the unknown mode and level 999 get through parsing, because only the next step
        // compares them with the content.
        std::optional<AppOptions> o = parse(c.args, error);
        ASSERT_TRUE(o) << error;
        EXPECT_EQ(o->scene, 2) << "a level plays in the gameplay scene";
        const bool ok = check_level_start(*o, error);
        EXPECT_EQ(ok, std::string(c.error).empty()) << error;
        if (ok) {
            // The check rewrites the mode in place, so the short name classic has become
            // classicmode, the form that is saved.
            EXPECT_EQ(o->mode, c.saved_mode);
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
        }
    }
    std::optional<AppOptions> o = parse("--mode classic --level 999", error);
    ASSERT_TRUE(o);
    check_level_start(*o, error);
    EXPECT_NE(error.find("1 to " + last), std::string::npos) << error;

    // Malformed combinations never reach the game.
    for (const char* bad : {"--mode classic", "--level 2", "--car 2", "--mode classic --level 1 --car 11",
                            "--mode classic --level 1 --scene 1", "--mode classic --level two"}) {
        // Cleared first, or the message from the previous bad line would pass the second check.
        // These lines already fail in parsing: half of a mode and level pair, a car without a
        // level, car number 11, a conflicting scene, and a level that is not a number.
        error.clear();
        EXPECT_FALSE(parse(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(LevelStartTest, TheChoiceIsWrittenWhereTheGameplaySceneReadsIt) {
    Game g;
    std::string error;
    std::optional<AppOptions> o = parse("--mode classic --level 2 --car 3", error);
    // The && keeps the check from touching an empty result. It must also come before the choice is
    // applied, as it turns classic into the saved name.
    ASSERT_TRUE(o && check_level_start(*o, error)) << error;
    apply_level_start(*o, g.app->prefs());
    EXPECT_EQ(g.app->prefs().get_string(keys::levelmode), "classicmode");
    EXPECT_EQ(g.app->prefs().get_int(keys::currentlevel), 2);
    EXPECT_EQ(g.app->prefs().get_int(keys::SelCarDB), 2) << "garage car 3 is stored as index 2";
}

// Every level the gameplay scene lists loads, spawns the car at its spawn
// point and hands over to the vehicle camera.
TEST(LevelPlayTest, EveryListedClassicLevelLoadsAndStarts) {
    std::string error;
    const int count = level_count_in_content(TS_CONTENT_DIR, "classicmode", error).value_or(0);
    // Without this a count of 0 would skip the loop and the test would pass having played nothing.
    ASSERT_GT(count, 0) << error;
    for (int level = 1; level <= count; ++level) {
        SCOPED_TRACE("classic level " + std::to_string(level));
        Game g;
        std::string out;
        ASSERT_TRUE(g.run("set-string levelmode classicmode\nset-int currentlevel " + std::to_string(level) +
                              "\nstart 2\nwait 6\n"
                              "expect-active GameManager.LoadingPanel false\n"
                              "expect-active GameManager.ControlsBTnPanel true\n"
                              "expect-active GameManager.levelstartcam false\n",
                          out))
            << out;
        // Looks for trouble that the panels would not show, such as a logged load failure in a
        // level that still starts.
        EXPECT_FALSE(g.app->engine().log().contains("failed")) << g.app->engine().log().lines().back();
        Engine& e = g.app->engine();
        LevelScript* script = e.find_object_of_type<LevelScript>();
        ASSERT_TRUE(script);
        GameObject* car = script->wreckClone.get();
        ASSERT_TRUE(car);
        EXPECT_EQ(car->tag, "Player");
        const Vec3 spawn = script->IntanstiatePoint->transform().position();
        const Vec3 at = car->transform().position();
        EXPECT_LT(std::hypot(at.x - spawn.x, at.z - spawn.z), 0.2f) << "the car rests where it was put";
        // The lever must start where the level needs it: 1 for reverse parking, 0 for forward.
        EXPECT_EQ(GearLever::find(e)->value, script->ReverseParkingBool ? 1 : 0);
    }
}

TEST(LevelPlayTest, ClassicLevelOneDrivenIntoTheSpotPaysAndCompletes) {
    std::string out;
    // The count gives the total expected in the level counter. If it could not be read, the 0
    // would make that text check fail.
    const int count = level_count_in_content(TS_CONTENT_DIR, "classicmode", out).value_or(0);
    Game g;
    ASSERT_TRUE(g.run("set-string levelmode classicmode\nset-int currentlevel 1\nstart 2\nwait 4.5\n"
                      "expect-active GameManager.ControlsBTnPanel true\n"
                      "expect-text GameManager.ModeText Classic Mode\n"
                      "expect-text GameManager.LevelCounterText 1/" + std::to_string(count) + "\n",
                      out))
        << out;
    // After the car has rolled out, the 900 is already booked while the countdown shows and time
    // still runs. The panel comes up within the next 3.2 seconds, stops time and splits the sum as
    // 500 + 400.
    EXPECT_TRUE(g.run(R"(# Right before the spot, facing it, then the last metres on the gas.
place VehicleController -7 0.05 0 90
wait 0.5
gear 0
press gas
wait 1.6
release gas
wait 2.5
expect-speed-below VehicleController 0.5
expect-position VehicleController 0 0 0.5
expect-int HighScoreDB 900
expect-active GameManager.parkingimg true
expect-active GameManager.LevelCompletePanel false
expect-timescale 1
wait 3.2
expect-active GameManager.LevelCompletePanel true
expect-timescale 0
expect-int classicmodelevel 2
expect-text GameManager.RewardTxt 500
expect-text GameManager.BonusTxt 400
expect-text GameManager.TotalTxt 900
expect-active GameManager.ControlsBTnPanel false
)",
                      out))
        << out;
    // Read again after the panel has appeared, since a second payment on completion would give
    // 1800.
    EXPECT_EQ(g.app->prefs().get_int(keys::HighScoreDB), 900) << "paid once";
}

// Challenge level 5 points at the gear lever until the player first moves
// it; the scripted gear command moves it as a player does, so the hint and
// the lever's picture follow.
TEST(LevelPlayTest, ChallengeLevelFivesGearHintGoesAtTheFirstGearChange) {
    std::string out;
    Game g;
    // The hint must be seen before the gear changes, or its absence afterwards would mean nothing.
    // The short wait gives the game time to react.
    ASSERT_TRUE(g.run("set-string levelmode impossible\nset-int currentlevel 5\nstart 2\nwait 5\n"
                      "expect-active GameManager.ControlsBTnPanel true\n"
                      "expect-active GameManager.handIcon true\n"
                      "gear 1\nwait 0.1\n"
                      "expect-active GameManager.handIcon false\n"
                      "expect-field VehicleController.gear 1\n",
                      out))
        << out;
    const ChangeGearBtn* button = g.engine().find_object_of_type<ChangeGearBtn>();
    ASSERT_TRUE(button && button->GearButtonImage);
    // Compared with the button's own reverse picture, so renaming that image does not break the
    // test.
    EXPECT_EQ(button->GearButtonImage->sprite.name, button->ReverseSprite.name);

    // Level 4 has no hint.
    Game other;
    // The same script without a gear change, so the missing hint comes from the level and not from
    // the lever.
    EXPECT_TRUE(other.run("set-string levelmode impossible\nset-int currentlevel 4\nstart 2\nwait 5\n"
                          "expect-active GameManager.handIcon false\n",
                          out))
        << out;
}

}  // namespace
}  // namespace ts
