// Plays the shipped levels headless through the scenario runner: hits,
// wrong-way warnings, pause, restart, the rate prompt, finish zones and the
// Touch Steering tutorial.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "app/driving_commands.hpp"
#include "app/game_app.hpp"
#include "app/options.hpp"
#include "app/scenario.hpp"
#include "game/play/game_manager.hpp"
#include "game/play/level_script.hpp"
#include "game/play/player_colission.hpp"
#include "game/progress/keys.hpp"
#include "platform/analytics/analytics.hpp"
#include "platform/render/material.hpp"
#include "tests/support/scenario_game.hpp"

namespace ts {
namespace {

// Puts level start and object lookups on top of the shared scenario harness. Tests build one
// instance per case, also inside loops, so each case starts its level itself and reads its own
// `out` when a script step fails.
struct Game : test::ScenarioGame {

    // Starts a level and waits until the fly-in has handed over the controls.
    bool start(const std::string& mode, int level, const std::string& before = "") {
        // `before` goes in front of everything else, so its settings are in place when scene 2
        // starts. It has to end in a newline, as in "set-int ControlSelect 2\n", or its last
        // command would run together with the set-string that follows. The closing expectation
        // makes start() fail when the controls are not there after the six seconds.
        return run(before + "set-string levelmode " + mode + "\nset-int currentlevel " + std::to_string(level) +
                   "\nstart 2\nwait 6\nexpect-active GameManager.ControlsBTnPanel true\n");
    }

    // Dereferences the lookup without a check, so call it only after start() has succeeded.
    GameManager& manager() { return *engine().find_object_of_type<GameManager>(); }
    GameObject* car() {
        // Looks the level up again on every call, so after a restart it gives the new scene's car.
        // The result is null while there is no level or the level has no car; tests that don't
        // expect a car assert on it first.
        LevelScript* level = engine().find_object_of_type<LevelScript>();
        return level ? level->wreckClone.get() : nullptr;
    }
};

// Puts the car at rest at (x, z) facing `yaw`, then gives it gas for `seconds` in `gear`.
std::string drive_to(float x, float z, float yaw, int gear, float seconds = 1.6f) {
    // Yaw 90 faces +x and yaw 0 faces +z; gear 0 drives forward and gear 1 backs up. So (-7, 0,
    // 90, 0) and (-7, 0, 270, 1) both move the car from x -7 towards x 0, once nose first and once
    // tail first.
    std::ostringstream s;
    // The half second lets the placed car settle before it gets gas. The 2.5 seconds after the
    // release are part of the drive: callers read HighScoreDB straight after it, so the car must
    // have come to rest and been paid within them.
    s << "place VehicleController " << x << " 0.05 " << z << " " << yaw << "\nwait 0.5\ngear " << gear
      << "\npress gas\nwait " << seconds << "\nrelease gas\nwait 2.5\n";
    return s.str();
}

// A knock into the barrier behind the start, spaced past the car's three-second cool-down.
const char* knock_into_block = "place VehicleController -27 0.05 0 270\nwait 0.3\ngear 0\npress gas\nwait 1\n"
                               "release gas\nwait 2.8\n";

TEST(LevelHitsTest, LevelElevenPaysLessForAHitAndFailsOnTheFifth) {
    {
        Game g;
        ASSERT_TRUE(g.start("classicmode", 11)) << g.out;
        // The hit display starts full. The markers go out from Hit_5 down to Hit_1, so the number
        // of the highest one still shown is the number of hits left before the level fails.
        ASSERT_TRUE(g.run("expect-active GameManager.hitPanel true\nexpect-active GameManager.Hit_5 true\n"
                          "expect-text GameManager.HitsText Hits 0/5\n")) << g.out;
        // Without this the later check that the crate is gone would also pass on a level that
        // never had one.
        ASSERT_TRUE(g.engine().find_path("/Props/CrateA"));
        // Into the first crate, then the last metres into the spot.
        EXPECT_TRUE(g.run(drive_to(-23, 0.2f, 90, 0, 1.2f) + "expect-active GameManager.Hit_5 false\n"
                          "expect-active GameManager.Hit_4 true\nexpect-text GameManager.HitsText Hits 1/5\nwait 1\n" + drive_to(-7, 0, 90, 0) +
                          "expect-int HighScoreDB 700\nwait 3.2\nexpect-active GameManager.LevelCompletePanel true\n"
                          "expect-text GameManager.RewardTxt 400\nexpect-text GameManager.BonusTxt 300\n"
                          "expect-text GameManager.TotalTxt 700\n"))
            << g.out;
        EXPECT_FALSE(g.engine().find_path("/Props/CrateA")) << "a crate goes when it is hit";
        // The whole run, crate and parking together, must count as a single hit.
        EXPECT_EQ(g.car()->get_component<PlayerColission>()->counter, 1);
    }
    {
        Game g;
        ASSERT_TRUE(g.start("classicmode", 11)) << g.out;
        std::string four;
        // One round lasts 0.3 + 1 + 2.8 = 4.1 seconds, so each knock falls outside the cool-down
        // of the one before and four rounds give four counted hits. Shortening the waits could
        // merge two knocks into one and leave the count short.
        for (int i = 0; i < 4; ++i) four += knock_into_block;
        // Four hits are the most a player can have and go on: only Hit_1 is left, the game still
        // runs at normal speed and no panel is open.
        EXPECT_TRUE(g.run(four + "expect-active GameManager.LevelFailedPanel false\nexpect-timescale 1\n"
                                 "expect-active GameManager.Hit_1 true\nexpect-active GameManager.Hit_2 false\n"))
            << g.out;
        // The std::string is needed because a const char pointer and a literal cannot be joined
        // with +. This fifth knock uses up the last marker, stops time, hides the controls and
        // pays nothing.
        EXPECT_TRUE(g.run(std::string(knock_into_block) +
                          "expect-active GameManager.LevelFailedPanel true\nexpect-active GameManager.Hit_1 false\n"
                          "expect-active GameManager.ControlsBTnPanel false\nexpect-timescale 0\n"
                          "expect-int HighScoreDB 0\n"
                          "expect-text GameManager.FailMessageText Too many hits. Try again!\n"))
            << g.out;
    }
    {
        // Before level 11 a knock (here into a parked car) is not counted.
        Game g;
        ASSERT_TRUE(g.start("classicmode", 10)) << g.out;
        // The hit display stays hidden on level 10. One second of gas towards +z from (10, -1)
        // brings the car into contact.
        EXPECT_TRUE(g.run("expect-active GameManager.hitPanel false\n" + drive_to(10, -1, 0, 0, 1) +
                          "expect-active GameManager.LevelFailedPanel false\n"))
            << g.out;
        // The crash flag is what proves contact. A counter of 0 alone would also be seen if the
        // car had missed everything, so both checks have to stay together.
        const PlayerColission* contacts = g.car()->get_component<PlayerColission>();
        EXPECT_FALSE(contacts->PlayerCrashBool) << "the knock happened";
        EXPECT_EQ(contacts->counter, 0);
    }
}

TEST(LevelWarningTest, FacingTheWrongWayInTheSpotWarnsAndPaysNothing) {
    // In both levels the spot is at the origin, and each yaw is a half turn from the heading that
    // parks correctly: level 1 is entered at 90 and gets 270 here, level 5 is backed into at 270
    // and gets 90.
    const struct {
        int level;
        float yaw;
        const char* text;
        const char* away;  // a place on the road outside the spot
    } cases[] = {
        {1, 270, "Park Forward ", "-12 0.05 0 90"},  // a forward level, nose out
        {5, 90, "Park Reverse ", "-7 0.05 8 180"},   // a reverse level, nose in
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("classic level " + std::to_string(c.level));
        Game g;
        ASSERT_TRUE(g.start("classicmode", c.level)) << g.out;
        // The panel must be off before the car is moved, so that the warning seen afterwards comes
        // from the wrong heading.
        ASSERT_TRUE(g.run("expect-active GameManager.ParkWarningPanel false\n")) << g.out;
        std::ostringstream s;
        // The car is set down in the spot without driving. The warning is due within a second; the
        // four seconds after it leave room for a completion to show up, should the wrong heading
        // be accepted after all.
        s << "place VehicleController 0 0.05 0 " << c.yaw << "\nwait 1\n"
          << "expect-active GameManager.ParkWarningPanel true\n"
          << "wait 4\nexpect-active GameManager.LevelCompletePanel false\nexpect-int HighScoreDB 0\n";
        EXPECT_TRUE(g.run(s.str())) << g.out;
        // Checked here: the runner trims the trailing space the game's text carries.
        EXPECT_EQ(g.manager().erorrParkingText->text, c.text);
        const Material* spot = g.manager().parkingarea.get();
        ASSERT_TRUE(spot);
        // If the material has no _Color the fallback is white, whose green and blue are 1, so a
        // missing colour fails the checks below and cannot pass for red.
        const Color red = spot->get_color("_Color").value_or(Color::white());
        EXPECT_FLOAT_EQ(red.r, 1);
        EXPECT_FLOAT_EQ(red.g, 0);
        EXPECT_FLOAT_EQ(red.b, 0);
        // Driving out clears the warning and the spot turns yellow again.
        EXPECT_TRUE(g.run(std::string("place VehicleController ") + c.away +
                          "\nwait 1\nexpect-active GameManager.ParkWarningPanel false\n"))
            << g.out;
        // Green is the channel that tells the two states apart: it is 0 in red and above 0 in
        // yellow.
        EXPECT_NE(spot->get_color("_Color").value_or(Color::white()).g, 0.0f);
    }
}

TEST(LevelPauseTest, PauseStopsTimeAndResumeStartsIt) {
    Game g;
    ASSERT_TRUE(g.start("classicmode", 2)) << g.out;
    // Gas is held for two seconds while time is stopped. That gives the position check below
    // something to catch: a car that still took input would have left its spawn point.
    ASSERT_TRUE(g.run("click /Canvas/HUD/PauseBtn\nexpect-timescale 0\nexpect-active GameManager.PausePanel true\n"
                      "expect-active GameManager.ControlsBTnPanel false\n"
                      "press gas\nwait 2\nrelease gas\nexpect-timescale 0\n"))
        << g.out;
    // The car has not been driven since the level started, so its spawn point is the place to
    // compare with. Only x and z count; a difference in height as the car settles is left out.
    const Vec3 spawn = g.engine().find_object_of_type<LevelScript>()->IntanstiatePoint->transform().position();
    const Vec3 at = g.car()->transform().position();
    EXPECT_LT(std::hypot(at.x - spawn.x, at.z - spawn.z), 0.2f) << "a paused car stays put";
    EXPECT_TRUE(g.run("click /Canvas/PausePanel/Card/ResumeBtn\nexpect-timescale 1\n"
                      "expect-active GameManager.PausePanel false\nexpect-active GameManager.ControlsBTnPanel true\n"))
        << g.out;
}

// The in-level style button opens the pause panel, which shows the style in use.
TEST(LevelPauseTest, StyleButtonOpensThePausePanelWithTheChoiceShown) {
    Game g;
    // The style is stored before the scene starts, so the level opens with 2, tilt, already chosen
    // and the panel has a choice other than the default to mark.
    ASSERT_TRUE(g.start("classicmode", 2, "set-int ControlSelect 2\n")) << g.out;
    ASSERT_TRUE(g.run("click /Canvas/ControlsBTnPanel/ControlBtn\nexpect-timescale 0\n"
                      "expect-active GameManager.PausePanel true\nexpect-active GameManager.PauseControlBtn true\n"))
        << g.out;
    // The highlight is told by sprite name: the style in use carries ui_select_on, another one
    // ui_select_off.
    EXPECT_EQ(g.manager().TiltImg->sprite.name, "ui_select_on");
    EXPECT_EQ(g.manager().ArrowImg->sprite.name, "ui_select_off");
    // Picking the joystick must store 3, show the stick and, as checked below, change the icon on
    // the in-level button too.
    EXPECT_TRUE(g.run("click /Canvas/PausePanel/Card/PauseControlBtn/Row/Joystick/JoystickImg\n"
                      "click /Canvas/PausePanel/Card/ResumeBtn\nexpect-int ControlSelect 3\n"
                      "expect-active Joystick true\n"))
        << g.out;
    EXPECT_EQ(g.manager().ControlBtnIcon->sprite.name, "ui_stick");
}

TEST(LevelRestartTest, RestartReloadsTheSameLevelWithAFreshCar) {
    Game g;
    ASSERT_TRUE(g.start("classicmode", 11)) << g.out;
    // Hitting the crate first leaves traces for the restart to undo: a marker that is off, a
    // counter above 0 and a missing crate. Restarting an untouched level would prove little.
    ASSERT_TRUE(g.run(drive_to(-23, 0.2f, 90, 0, 1.2f) + "expect-active GameManager.Hit_5 false\n")) << g.out;
    // Held as a Ref because it reads as null once the object is destroyed. A raw pointer would
    // dangle after the reload and could not be tested.
    const Ref<GameObject> old_car = g.car();
    ASSERT_TRUE(old_car.get());
    ASSERT_FALSE(g.engine().find_path("/Props/CrateA"));

    // The restart comes from the pause panel, where time is stopped, so the scale must be back at
    // 1 before the wait. The six seconds cover the new fly-in, as in start().
    ASSERT_TRUE(g.run("click /Canvas/HUD/PauseBtn\nclick /Canvas/PausePanel/Card/RestartBtn\nexpect-timescale 1\n"
                      "wait 6\nexpect-scene 2\nexpect-active GameManager.ControlsBTnPanel true\n"
                      "expect-active GameManager.PausePanel false\nexpect-active GameManager.Hit_5 true\n"
                      "expect-text GameManager.LevelCounterText 11/20\nexpect-int currentlevel 11\n"))
        << g.out;
    EXPECT_FALSE(old_car.get()) << "the old car went with the old scene";
    GameObject* car = g.car();
    ASSERT_TRUE(car);
    EXPECT_EQ(car->get_component<PlayerColission>()->counter, 0);
    const Vec3 spawn = g.engine().find_object_of_type<LevelScript>()->IntanstiatePoint->transform().position();
    EXPECT_LT(std::hypot(car->transform().position().x - spawn.x, car->transform().position().z - spawn.z), 0.2f);
    EXPECT_TRUE(g.engine().find_path("/Props/CrateA")) << "the level's props are back";
    // Guards against the reload adding a second level beside the first, which the checks on the
    // new car alone might not notice.
    EXPECT_EQ(g.app->engine().find_objects_of_type<LevelScript>().size(), 1u) << "one level, not two";
}

TEST(LevelRateUsTest, EveryThirdLevelAsksForARatingUntilRated) {
    // The three rows take the conditions apart: level 3 unrated asks, level 3 already rated does
    // not, and level 4 unrated does not because it is not a multiple of three.
    const struct {
        int level;
        int rated;
        float x, z, yaw;
        int gear;
        bool prompt;
    } cases[] = {
        {3, 0, 3, 4, 90, 0, true},
        {3, 1, 3, 4, 90, 0, false},
        {4, 0, 6, 0, 90, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " rated " + std::to_string(c.rated));
        Game g;
        ASSERT_TRUE(g.start("classicmode", c.level, "set-int RateUsDB " + std::to_string(c.rated) + "\n")) << g.out;
        // The prompt is checked twice. Straight after parking it must still be hidden, even in the
        // row that expects it; it may appear only once the completion panel is up.
        EXPECT_TRUE(g.run(drive_to(c.x, c.z, c.yaw, c.gear) +
                          "expect-active GameManager.RateUSPanel false\nwait 3.2\n"
                          "expect-active GameManager.LevelCompletePanel true\n"
                          "expect-active GameManager.RateUSPanel " +
                          (c.prompt ? "true" : "false") + "\n"))
            << g.out;
    }
}

TEST(LevelFinishZoneTest, AParkingOneZoneCompletesAtOnce) {
    // Challenge level 2 ends in a finish zone, not in a spot where the car has to stand still. The
    // script therefore gives gas for three seconds and expects the completion panel with no
    // coasting time, and also that the stored level has moved on to 3.
    Game g;
    ASSERT_TRUE(g.start("impossible", 2)) << g.out;
    // Time stops on the frame after the car reaches the zone, long before a countdown could run.
    EXPECT_TRUE(g.run("expect-text GameManager.ModeText Challenge Mode\n"
                      "place VehicleController -4 0.05 0 270\nwait 0.5\ngear 0\npress gas\nwait 3\nrelease gas\n"
                      "expect-active GameManager.LevelCompletePanel true\nexpect-timescale 0\n"
                      "expect-active GameManager.parkingimg false\nexpect-int HighScoreDB 900\n"
                      "expect-int impossiblelevel 3\nexpect-text GameManager.TotalTxt 900\n"))
        << g.out;
    EXPECT_FLOAT_EQ(g.manager().normalizedTime, 0) << "the countdown never started";
}

// A level's own zones: the mud and the raised spikes fail it, the lowered
// strip does not, and the corridor closes behind the car.
TEST(LevelZonesTest, TheShippedZonesDoWhatTheirLevelsNeed) {
    {
        Game g;
        ASSERT_TRUE(g.start("impossible", 3)) << g.out;
        // Drives towards -x from x -8 for 1.2 seconds. The failure text is checked as well as the
        // panel, so another cause of failure cannot pass for the mud.
        EXPECT_TRUE(g.run(drive_to(-8, 0, 270, 0, 1.2f) + "expect-active GameManager.LevelFailedPanel true\n"
                          "expect-text GameManager.FailMessageText Stuck in the mud. Try again!\n"))
            << g.out;
    }
    {
        Game g;
        // The same drive over the strip is made twice, before and after the car touches the corner
        // patch. With start, heading and gas time equal, only the raised spikes can explain why
        // the second pass fails.
        ASSERT_TRUE(g.start("impossible", 4)) << g.out;
        // Over the lowered strip on the road: nothing happens.
        ASSERT_TRUE(g.run(drive_to(-9.25f, -6, 0, 0, 1.4f) + "expect-active GameManager.LevelFailedPanel false\n"))
            << g.out;
        // Across the corner patch, then back over the strip, now raised.
        ASSERT_TRUE(g.run("expect-active TireKillerSliderCheck.Slider_Down true\n"
                          "place VehicleController -13.5 0.05 -4.5 0\nwait 0.5\n"
                          "expect-active TireKillerSliderCheck.Slider_UP true\n"
                          "expect-active TireKillerSliderCheck.Slider_Down false\n"
                          "expect-active GameManager.LevelFailedPanel false\n" +
                          drive_to(-9.25f, -6, 0, 0, 1.4f) + "expect-active GameManager.LevelFailedPanel true\n"
                          "expect-text GameManager.FailMessageText The spikes got your tyres. Try again!\n"))
            << g.out;
    }
    {
        Game g;
        ASSERT_TRUE(g.start("impossible", 1)) << g.out;
        // The closing barrier is in the scene from the start but inactive, so the test reads its
        // own active flag before and after the drive.
        ASSERT_FALSE(g.engine().find_path("/NoWayBack/Closing")->active_self());
        // Left of the second pinch, into the zone that closes the corridor.
        EXPECT_TRUE(g.run(drive_to(-18, 0.8f, 90, 0, 1.6f))) << g.out;
        EXPECT_TRUE(g.engine().find_path("/NoWayBack/Closing")->active_self());
        // Runs after the barrier has closed, on purpose: reaching the spot for the full 900 shows
        // that it shuts the road behind the car and not the one ahead.
        EXPECT_TRUE(g.run(drive_to(-7, 0, 90, 0) + "expect-int HighScoreDB 900\n")) << g.out << ": the way ahead stays open";
    }
}

TEST(LevelTutorialTest, TheSteeringTutorialShowsItselfAndReportsItsRestart) {
    Game g;
    ASSERT_TRUE(g.start("SteeringParking", 1)) << g.out;
    EXPECT_TRUE(g.run("expect-text GameManager.LevelCounterText Tutorial\nexpect-active GameManager.tutorialpnl true\n"
                      "expect-text GameManager.ModeText Touch Steering\n"
                      "expect-active GameManager.ControlBtn false\n"))
        << g.out;
    ASSERT_TRUE(g.car());

    Analytics* analytics = g.engine().service<Analytics>();
    ASSERT_TRUE(analytics);
    // Keeps the event list in a local so that begin and end belong to the same container, and
    // compares whole names, so a similar event does not count.
    auto sent = [&](const std::string& name) {
        const auto events = analytics->recent_events();
        return std::any_of(events.begin(), events.end(), [&](const AnalyticsEvent& e) { return e.name == name; });
    };
    // Must be false before the restart, or the check after it could be met by an event sent while
    // the level started.
    EXPECT_FALSE(sent("steering-tutorial-restart_1"));
    ASSERT_TRUE(g.run("click /Canvas/HUD/PauseBtn\nclick /Canvas/PausePanel/Card/RestartBtn\nwait 6\n"
                      "expect-text GameManager.LevelCounterText Tutorial\n"
                      "expect-active GameManager.ControlsBTnPanel true\n"))
        << g.out;
    EXPECT_TRUE(sent("steering-tutorial-restart_1"));
    EXPECT_FALSE(sent("Steeringemode_restart_1")) << "the tutorial reports its restart on its own";
    EXPECT_TRUE(g.car());
}

// Each shipped level's spot is reachable: the last metres of the approach
// end parked and paid. Catches a blocked spot, a zone that misses the car or
// a yaw window that does not match the spot.
TEST(LevelApproachTest, EveryShippedSpotCanBeDrivenInto) {
    // One row per shipped level. `gear` and `yaw` together give the direction of travel: classic
    // level 16 faces +x in reverse, so it backs from x 1.4 to x -0.6. A new level needs a row
    // here, with a start from which a straight drive ends in the spot.
    const struct {
        const char* mode;
        int level;
        float x, z, yaw;  // where the approach starts, facing `yaw`
        int gear;
        float spot_x, spot_z;
    } cases[] = {
        {"classicmode", 1, -7, 0, 90, 0, 0, 0},       {"classicmode", 2, -7, 0, 270, 1, 0, 0},
        {"classicmode", 3, 3, 4, 90, 0, 10, 4},       {"classicmode", 4, 6, 0, 90, 0, 13, 0},
        {"classicmode", 5, -7, 0, 270, 1, 0, 0},      {"classicmode", 6, -7, 0, 90, 0, 0, 0},
        {"classicmode", 7, -7, 0, 270, 1, 0, 0},      {"classicmode", 8, -7, 0, 90, 0, 0, 0},
        {"classicmode", 9, -7, 4, 270, 1, 0, 4},      {"classicmode", 10, 3, 6, 90, 0, 10, 6},
        {"classicmode", 11, -7, 0, 90, 0, 0, 0},      {"classicmode", 12, -7, 0, 270, 1, 0, 0},
        {"classicmode", 13, -2, 3, 0, 0, -2, 10},     {"classicmode", 14, -3, -6, 90, 0, 4, -6},
        {"classicmode", 15, 14, 2, 0, 0, 14, 9},      {"classicmode", 16, 1.4f, -3.3f, 90, 1, -0.6f, -3.3f},
        {"classicmode", 17, 0, 4.2f, 0, 1, 0, -2.2f}, {"classicmode", 18, 13.4f, 14, 90, 1, 6.4f, 14},
        {"classicmode", 19, 16, 18, 270, 1, 23, 18},  {"classicmode", 20, 15.2f, -3.3f, 90, 1, 13.4f, -3.3f},
        {"impossible", 1, -7, 0, 90, 0, 0, 0},        {"impossible", 2, -5, 0, 270, 0, -12, 0},
        {"impossible", 3, -7, 0, 270, 1, 0, 0},       {"impossible", 4, 1, 6, 90, 0, 8, 6},
        {"impossible", 5, 0.4, 0, 270, 1, 7.4, 0},    {"impossible", 6, -1, 2.6, 90, 1, -8, 2.6},
        {"impossible", 7, -1.2, 4, 270, 1, 5.8, 4},   {"impossible", 8, 14.4, -3.6, 90, 1, 11.1, -3.6},
        {"impossible", 9, -33, 0, 270, 0, -40, 0},    {"impossible", 10, -0.2, 18, 270, 1, 5.8, 18},
        {"impossible", 11, 0.3f, 0, 270, 1, 7.3f, 0},  {"impossible", 12, 12.5f, 16, 90, 1, 5.5f, 16},
        // A kerbside gap cannot be met square from outside it: from just inside.
        {"impossible", 13, -10.5f, 2.8f, 270, 0, -12, 2.8f}, {"impossible", 14, 27, 4, 270, 1, 34, 4},
        {"impossible", 15, 12.14f, 16.5f, 240, 1, 18.2f, 20},
        {"SteeringParking", 1, -7, 0, 90, 0, 0, 0},   {"SteeringParking", 2, 3, 0, 90, 0, 10, 0},
        {"SteeringParking", 3, -4, 0, 270, 0, -11, 0}, {"SteeringParking", 4, 7, 0, 90, 1, 0, 0},
        {"SteeringParking", 5, 31, 3, 0, 0, 31, 10},  {"SteeringParking", 6, 8, -2, 0, 1, 8, -9},
        {"SteeringParking", 7, 1, 13, 270, 1, 8, 13}, {"SteeringParking", 8, 6, 0, 0, 1, 6, -7},
        {"SteeringParking", 9, 11, 3.2f, 0, 1, 11, -3.8f}, {"SteeringParking", 10, 16, 8, 90, 1, 9, 8},
        {"SteeringParking", 11, -1.2f, 4.3f, 90, 0, 0, 4.3f},  {"SteeringParking", 12, 5.8f, 9, 270, 1, 12.8f, 9},
        {"SteeringParking", 13, -11, -5.5f, 0, 1, -11, -12.5f}, {"SteeringParking", 14, 22, 8.5f, 0, 1, 22, 1.5f},
        {"SteeringParking", 15, 34.8f, 3.1f, 90, 0, 36, 3.1f},
    };
    for (const char* mode : {"classicmode", "impossible", "SteeringParking"}) {
        std::string error;
        // An unreadable level list counts as 0, which cannot match the rows of a mode, so it is
        // reported as a failure and not skipped. Likewise a 21st classic level without a row gives
        // 20 against 21.
        const int listed = level_count_in_content(TS_CONTENT_DIR, mode, error).value_or(0);
        // The conversion to std::string makes this compare the text; two char pointers would be
        // compared by address.
        const auto covered = std::count_if(std::begin(cases), std::end(cases),
                                           [&](const auto& c) { return std::string(c.mode) == mode; });
        EXPECT_EQ(covered, listed) << mode << ": a listed level without an approach here";
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " level " + std::to_string(c.level));
        Game g;
        ASSERT_TRUE(g.start(c.mode, c.level)) << g.out;
        // A level can start and still have logged a problem on the way, so the log is searched
        // too. The last line is read only when the check fails, and then the log is not empty.
        EXPECT_FALSE(g.engine().log().contains("failed")) << g.engine().log().lines().back();
        // The exact 900 means a full payment without hits. As in the other tests, the panel is
        // expected only after the further 3.2 seconds.
        EXPECT_TRUE(g.run(drive_to(c.x, c.z, c.yaw, c.gear) +
                          "expect-int HighScoreDB 900\nwait 3.2\nexpect-active GameManager.LevelCompletePanel true\n"))
            << g.out;
        // Payment alone does not show where the car ended up. The limit of 3.5 is wide enough for
        // both endings, yet a row starting 7 away, such as classic level 1, passes only if the car
        // covered more than half the distance.
        const Vec3 at = g.car()->transform().position();
        // A finish zone stops the car at the spot's mouth; a parked car sits on the spot.
        EXPECT_LT(std::hypot(at.x - c.spot_x, at.z - c.spot_z), 3.5f);
    }
}

}  // namespace
}  // namespace ts
