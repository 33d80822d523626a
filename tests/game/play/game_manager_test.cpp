/*
 * Drives a GameManager through single levels and checks what it shows, stores and reports: panels,
 * preference keys, events, time scale and sound volume. The tests play the part of the rest of the
 * game by raising LevelCompleteBool or LevelFailBool, or by calling a button's handler; the flags
 * are acted on in the next frame. Play starts the controller as it is built, yet much of the
 * set-up happens in the first frame, so keys such as ControlSelect are set between creating Play
 * and running that frame. The table tests build a new Play for each row.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/services/ads_caller_manager.hpp"
#include "tests/game/play/play_fixture.hpp"

namespace ts {
namespace {

constexpr int menu_scene = test::PlayFixture::menu_scene;
constexpr int gameplay_scene = test::PlayFixture::gameplay_scene;

using test::material;
using test::sprite;

// Does nothing itself. It gives a routine an owner other than the controller, as the car's parking
// checker would.
struct Holder : Behaviour {};

// The controller on an otherwise empty gameplay scene, started at once.
struct Play : test::PlayFixture {
    // The camera must be in place before start_controller, because the controller turns it. Its
    // pitch of 35 differs from the 10 expected later, and its yaw of 80 has to survive the change.
    explicit Play(const std::string& mode = "classicmode", int current_level = 1)
        : PlayFixture(mode, current_level) {
        GameObject* cam = object("VehicleCam");
        cam->transform().set_euler_angles(Vec3(35, 80, 0));
        gm->VehicleCam = cam;
        start_controller();
    }
    // Completes the current level as the parked countdown would.
    void complete() {
        // Raises the same flag the countdown does; the frame is needed because the controller acts
        // on it in its update.
        gm->LevelCompleteBool = true;
        frames(1);
    }
};

// The expected counters show the fixture's level counts: 12 classic, 6 impossible and 4 steering.
// An unknown mode keeps the texts of the scene and sends no event.
TEST(GameManager, FirstFrameShowsModeLevelCounterAndHints) {
    // The rows sit on both sides of each limit. The hit panel is off at level 10 and on at 11, and
    // it also shows at level 12 without a mode; the hand icon shows at impossible level 5 but not
    // at 4. The first steering level reads "Tutorial" and keeps the scene's mode text.
    const struct {
        const char* mode;
        int level;
        const char* counter;
        const char* mode_text;
        bool hit_panel;
        bool hand_icon;
        const char* start_event;  // "" for none
    } cases[] = {
        {"classicmode", 10, "10/12", "Classic Mode", false, false, "classicmode_start_10"},
        {"classicmode", 11, "11/12", "Classic Mode", true, false, "classicmode_start_11"},
        {"impossible", 5, "5/6", "Challenge Mode", false, true, "impossiblemode_start_5"},
        {"impossible", 4, "4/6", "Challenge Mode", false, false, "impossiblemode_start_4"},
        {"SteeringParking", 1, "Tutorial", "scene mode", false, false, "Steeringemode_start_1"},
        {"SteeringParking", 3, "3/4", "Touch Steering Mode", false, false, "Steeringemode_start_3"},
        {"", 12, "scene counter", "scene mode", true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.level));
        Play p(c.mode, c.level);
        p.frames(1);
        EXPECT_EQ(p.gm->currentlevel, c.level);
        EXPECT_EQ(p.gm->tempLvl, c.level);
        EXPECT_EQ(p.gm->LevelCounterText->text, c.counter);
        EXPECT_EQ(p.gm->ModeText->text, c.mode_text);
        EXPECT_EQ(p.shown(p.gm->hitPanel), c.hit_panel);
        EXPECT_EQ(p.shown(p.gm->handIcon), c.hand_icon);
        // Looks at the first character of the event name, so "" means that the list of events must
        // be empty.
        EXPECT_EQ(p.events(), *c.start_event ? std::vector<std::string>{c.start_event} : std::vector<std::string>{});
        Vec3 cam = p.gm->VehicleCam->transform().euler_angles();
        // The angles are compared with a tolerance, as they may pass through a rotation and come
        // back slightly rounded.
        EXPECT_NEAR(cam.x, 10, 1e-3);
        EXPECT_NEAR(cam.y, 80, 1e-3) << "the yaw is kept";
        EXPECT_EQ(p.time_scale(), 1);
        EXPECT_EQ(p.audio.listener_volume(), 1);
    }
}

// No frame is run here, so all that is checked must be done while the controller starts.
TEST(GameManager, CreationResetsTimeAndPaintsTheSpotYellow) {
    Play p;
    const Color c = p.gm->parkingarea->color;
    EXPECT_FLOAT_EQ(c.r, 1);
    EXPECT_GT(c.g, 0.9f);
    EXPECT_LT(c.b, 0.1f);
    EXPECT_FALSE(p.gm->IsAlreadyPaused);
    EXPECT_FALSE(p.gm->AdCallerScriptComboObj) << "no advert manager in this scene";
}

// Brackets the delay: after 0.9 seconds only the gameplay scene is loaded, and after 1.1 the level
// scene has been added or the failure reported. Either way the loading panel and the busy sign are
// up by then.
TEST(GameManager, LoadsTheLevelSceneOneSecondAfterTheFirstFrame) {
    const struct {
        const char* mode;
        int level;
        const char* scene;  // "" loads nothing
        bool tutorial_overlay;
        bool steering_hand;
        const char* failure;  // what the game is told when nothing loads
        // Null in the rows that leave it out, which keep the level file the fixture provides.
        const char* level_file = nullptr;  // replaces the file of `level`
    } cases[] = {
        {"classicmode", 2, "c2", false, false, ""},
        {"impossible", 2, "i2", false, false, ""},
        {"SteeringParking", 2, "s2", false, true, ""},
        {"SteeringParking", 1, "tutorial", true, true, ""},
        {"", 2, "", false, false, "no level mode chosen"},
        {"drift", 2, "", false, false, "no level mode \"drift\""},
        {"classicmode", 40, "", false, false, "classicmode has no level 40"},  // beyond the mode's levels
        {"classicmode", 4, "", false, false, "no scene named \"c4\""},        // listed, but no file
        // A file without its LevelScript is no level: nothing of it loads.
        {"classicmode", 3, "", false, false, "holds no LevelScript", R"({ "objects": [ { "name": "Ground" } ] })"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.level));
        Play p(c.mode, c.level);
        // The file is replaced after the controller has started but before the one-second delay
        // ends, so the load reads the new text.
        if (c.level_file) p.f.content.write("levels/c" + std::to_string(c.level) + ".json", c.level_file);
        p.run(0.9);
        EXPECT_EQ(p.f.engine->loaded_scenes().size(), 1u);
        EXPECT_FALSE(p.device.busy_shown());
        p.run(0.2);
        const auto scenes = p.f.engine->loaded_scenes();
        if (*c.scene) {
            ASSERT_EQ(scenes.size(), 2u);
            // The level is added next to the gameplay scene, so two scenes are loaded and the
            // active build index does not change.
            EXPECT_TRUE(p.f.engine->is_scene_loaded(c.scene));
            EXPECT_EQ(p.f.engine->active_build_index(), gameplay_scene) << "the gameplay scene stays";
        } else {
            EXPECT_EQ(scenes.size(), 1u);
            // The broken level file holds an object "Ground"; finding it would mean that part of a
            // rejected level had been built.
            EXPECT_FALSE(p.f.engine->find("Ground"));
        }
        const auto failures = p.f.engine->take_load_failures();
        if (*c.failure) {
            // Exactly one failure is expected, so a load that is refused must be reported once and
            // not again in the following frames.
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_NE(failures[0].message.find(c.failure), std::string::npos) << failures[0].text();
        } else {
            EXPECT_TRUE(failures.empty()) << failures.front().text();
        }
        EXPECT_TRUE(p.device.busy_shown()) << "the level scene's set-up stops it";
        EXPECT_EQ(p.device.busy_style(), BusyStyle::small);
        EXPECT_EQ(p.shown(p.gm->tutorialpnl), c.tutorial_overlay);
        EXPECT_EQ(p.shown(p.gm->HandiconSteering), c.steering_hand);
        EXPECT_TRUE(p.shown(p.gm->LoadingPanel));
    }
}

// Classes 1 and 3 switch particles and skid marks off, and class 4 switches them on. Classes 0 and
// 2 leave the settings as they were. In the rows that change something, `before` is the opposite
// of `after`, so a setting that was not touched fails.
TEST(GameManager, MemoryClassSwitchesTheCarEffects) {
    const struct {
        int memory_class;
        bool before;
        bool after;
    } cases[] = {{1, false, true}, {3, false, true}, {4, true, false}, {0, true, true}, {0, false, false},
                 {2, true, true}};
    for (const auto& c : cases) {
        Play p;
        // Set before the first frame, in which the controller reads the class.
        p.prefs.set_int(keys::LowerDvc, c.memory_class);
        p.settings().disable_particles = p.settings().disable_skid_marks = c.before;
        p.frames(1);
        EXPECT_EQ(p.settings().disable_particles, c.after) << c.memory_class;
        EXPECT_EQ(p.settings().disable_skid_marks, c.after) << c.memory_class;
    }
}

// Maps the saved number to the style: 0 touch buttons, 1 steering wheel, 2 tilt, 3 joystick. The
// regular wheel is visible for 1 alone.
TEST(GameManager, ControlStyleFollowsTheSavedChoiceOutsideTouchSteering) {
    const struct {
        int saved;
        MobileControlStyle style;
        bool regular_wheel;
        const char* icon;
    } cases[] = {
        {0, MobileControlStyle::touch_buttons, false, "arrows"},
        {1, MobileControlStyle::steering_wheel, true, "wheel"},
        {2, MobileControlStyle::tilt, false, "tilt"},
        {3, MobileControlStyle::joystick, false, "stick"},
        {7, MobileControlStyle::joystick, false, ""},  // unknown: left as it was
    };
    for (const auto& c : cases) {
        Play p("impossible", 2);
        p.prefs.set_int(keys::ControlSelect, c.saved);
        // The settings start on joystick, so the row with 7 can show that an unknown number leaves
        // the style unchanged; its icon stays empty as well.
        p.settings().mobile_control_style = MobileControlStyle::joystick;
        p.frames(1);
        EXPECT_EQ(p.settings().mobile_control_style, c.style) << c.saved;
        EXPECT_EQ(p.gm->ControlsCounter, c.saved);
        EXPECT_EQ(p.gm->MobileBtn->gas, p.gm->GasBtn);
        EXPECT_TRUE(p.shown(p.gm->GasBtn));
        EXPECT_TRUE(p.gm->brake->game_object().get_component<Image>()->enabled());
        // The in-level style button shows the style in use.
        EXPECT_EQ(p.gm->ControlBtnIcon->sprite.name, c.icon) << c.saved;
        EXPECT_EQ(p.shown(p.gm->RegularSteering), c.regular_wheel) << c.saved;
        if (c.regular_wheel) {
            EXPECT_EQ(p.gm->MobileBtn->steering_wheel, p.gm->RegularSteering);
        }
        // Anchors and pivot lie on the middle of the right edge, so an x of -90 puts the gear
        // lever 90 units in from that edge.
        auto* rt = p.gm->Gear->game_object().get_component<RectTransform>();
        EXPECT_EQ(rt->anchor_min, Vec2(1, 0.5f));
        EXPECT_EQ(rt->anchor_max, Vec2(1, 0.5f));
        EXPECT_EQ(rt->pivot, Vec2(1, 0.5f));
        EXPECT_EQ(rt->anchored_position, Vec2(-90, 20));
        EXPECT_EQ(p.gm->Gear->transform().local_position(), Vec3(3, 4, 0));
    }
}

// The mode brings its own controls: the saved joystick choice is ignored while driving, but it
// must still be in the store afterwards.
TEST(GameManager, TouchSteeringAlwaysDrivesWithItsOwnWheelAndLeftGear) {
    Play p("SteeringParking", 2);
    p.prefs.set_int(keys::ControlSelect, 3);
    p.frames(1);
    EXPECT_EQ(p.settings().mobile_control_style, MobileControlStyle::steering_wheel);
    EXPECT_TRUE(p.shown(p.gm->SteeringspeedBrake));
    // The names are crossed here: the object called SteeringWheel is the drive pedal, and
    // SteeringspeedBrake is the wheel.
    EXPECT_EQ(p.gm->MobileBtn->gas, p.gm->SteeringWheel);
    EXPECT_EQ(p.gm->MobileBtn->steering_wheel, p.gm->SteeringspeedBrake);
    auto* rt = p.gm->Gear->game_object().get_component<RectTransform>();
    EXPECT_EQ(rt->anchor_min, Vec2(0, 0.5f));
    EXPECT_EQ(rt->pivot, Vec2(0, 0.5f));
    // The mirror image of the other modes: anchored to the left edge, a positive 90 goes inward.
    EXPECT_EQ(rt->anchored_position, Vec2(90, 10));
    EXPECT_EQ(p.gm->Gear->transform().local_position(), Vec3(1, 2, 0));

    // Its own pedal drives and letting go brakes: the plain pedals leave the screen,
    // but the brake still takes what the drive pedal's release presses.
    EXPECT_FALSE(p.shown(p.gm->GasBtn));
    // The brake object has to stay active so that it keeps feeding its input. It is hidden by
    // disabling its image and its label instead of the whole object.
    ASSERT_TRUE(p.shown(p.gm->brake));
    EXPECT_FALSE(p.gm->brake->game_object().get_component<Image>()->enabled()) << "not drawn, not touchable";
    EXPECT_FALSE(p.gm->brake->transform().child(0)->game_object().active_self()) << "nor its label";
    // A frame is needed after each call, because the combined brake input follows the pedal in an
    // update and not at once.
    p.gm->breakOn();
    p.frames(1);
    EXPECT_EQ(p.gm->MobileBtn->brake_input(), 1);
    p.gm->breakOff();
    p.frames(1);
    EXPECT_EQ(p.gm->MobileBtn->brake_input(), 0);

    p.gm->PauseButtonClick();
    EXPECT_FALSE(p.shown(p.gm->PauseControlBtn)) << "no style choice in Touch Steering";
    EXPECT_EQ(p.key(keys::ControlSelect), 3) << "the saved choice is written back, not replaced";
}

// Follows the selection pictures through a pause and four choices. The joystick's picture keeps
// what the scene gave it until the joystick is chosen, and after that it stays "selected" whatever
// is chosen next.
TEST(GameManager, PausePanelDrawsTheStyleInUseAndOnlyTheJoystickRedrawsItsButton) {
    Play p;
    p.prefs.set_int(keys::ControlSelect, 2);  // tilt, chosen in the menu
    p.frames(1);
    EXPECT_EQ(p.settings().mobile_control_style, MobileControlStyle::tilt);
    p.gm->PauseButtonClick();
    EXPECT_EQ(p.gm->ArrowImg->sprite.name, "off1");
    EXPECT_EQ(p.gm->SteerImg->sprite.name, "off2");
    EXPECT_EQ(p.gm->TiltImg->sprite.name, "on3");
    EXPECT_EQ(p.gm->JoystickImg->sprite.name, "joystick-scene");
    EXPECT_EQ(p.key(keys::ControlSelect), 2);

    p.gm->Controls_Joystick();
    EXPECT_EQ(p.key(keys::ControlSelect), 3);
    EXPECT_EQ(p.settings().mobile_control_style, MobileControlStyle::joystick);
    // The joystick choice gives the other three a common "unselected" picture and not their own
    // off pictures, off1 to off3. The next arrows choice brings those back.
    for (Image* img : {p.gm->ArrowImg.get(), p.gm->SteerImg.get(), p.gm->TiltImg.get()})
        EXPECT_EQ(img->sprite.name, "unselected");
    EXPECT_EQ(p.gm->JoystickImg->sprite.name, "selected");

    p.gm->Controls_Arrows();
    EXPECT_EQ(p.key(keys::ControlSelect), 0);
    EXPECT_EQ(p.settings().mobile_control_style, MobileControlStyle::touch_buttons);
    EXPECT_EQ(p.gm->ArrowImg->sprite.name, "on1");
    EXPECT_EQ(p.gm->SteerImg->sprite.name, "off2");
    EXPECT_EQ(p.gm->JoystickImg->sprite.name, "selected") << "only the joystick choice redraws it";

    p.gm->Controls_Steering();
    EXPECT_EQ(p.key(keys::ControlSelect), 1);
    EXPECT_EQ(p.gm->SteerImg->sprite.name, "on2");
    EXPECT_TRUE(p.shown(p.gm->RegularSteering));

    // The key and the pictures part ways here: 0 is saved, but the wheel's picture stays on.
    p.gm->ControlsCounter = 9;  // out of range: saved as arrows, pictures untouched
    p.gm->ControlsSelection();
    EXPECT_EQ(p.key(keys::ControlSelect), 0);
    EXPECT_EQ(p.gm->SteerImg->sprite.name, "on2");
}

// Finishing level n raises the stored progress to n + 1 unless it is already higher, and to no
// more than the number of levels. So 7 from 7 gives 8, 3 from 7 stays 7, and the last level 12
// gives 12 even from 3. finallevel becomes 0 when a new level opens, 1 on the last level, and
// stays as it was on an earlier one.
TEST(GameManager, CompletionUnlocksTheNextLevelOfTheMode) {
    const struct {
        const char* mode;
        const char* progress_key;
        int level;
        int stored;  // -1: key absent
        int progress_after;
        int finallevel_after;  // 5: left as it was
        bool next_button;
    } cases[] = {
        {"classicmode", "classicmodelevel", 7, 7, 8, 0, true},      // the highest unlocked level
        {"classicmode", "classicmodelevel", 3, 7, 7, 5, true},      // an earlier level
        {"classicmode", "classicmodelevel", 5, -1, 6, 0, true},     // a missing key reads 0
        {"classicmode", "classicmodelevel", 12, 12, 12, 1, false},  // the last level
        {"classicmode", "classicmodelevel", 12, 3, 12, 1, false},
        {"impossible", "impossiblelevel", 6, 6, 6, 1, false},
        {"impossible", "impossiblelevel", 2, 2, 3, 0, true},
        {"SteeringParking", "steerringlevel", 4, 4, 4, 1, false},
        {"SteeringParking", "steerringlevel", 1, 1, 2, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.level) + " from " + std::to_string(c.stored));
        Play p(c.mode, c.level);
        // A stored value of -1 writes nothing, so the key is really absent and must read as 0.
        if (c.stored >= 0) p.prefs.set_int(c.progress_key, c.stored);
        // Starts at 5, a value the expected outcomes do not write, so a key that was left alone
        // can be recognised.
        p.prefs.set_int(keys::finallevel, 5);
        p.frames(1);
        p.complete();
        EXPECT_EQ(p.key(c.progress_key), c.progress_after);
        EXPECT_EQ(p.key(keys::finallevel), c.finallevel_after);
        EXPECT_EQ(p.shown(p.gm->nextLevelBtn), c.next_button);
        // On the last level the same completion can come twice; the second must neither push
        // progress past the count nor clear finallevel.
        if (c.finallevel_after == 1) {
            p.complete();  // the last level again: the same outcome
            EXPECT_EQ(p.key(c.progress_key), c.progress_after);
            EXPECT_EQ(p.key(keys::finallevel), 1);
        }
    }
}

// Without a known mode there is no progress key to write, but the player must still reach the
// completion panel. The keys are tested for presence, because a key written as 0 would read the
// same as a missing one.
TEST(GameManager, CompletionInAnUnknownModeWritesNoProgressAndSendsNoEvent) {
    Play p("", 4);
    p.frames(1);
    p.complete();
    for (const char* k : {"classicmodelevel", "impossiblelevel", "steerringlevel", "finallevel"})
        EXPECT_FALSE(p.prefs.has_key(k)) << k;
    EXPECT_TRUE(p.events().empty());
    EXPECT_TRUE(p.shown(p.gm->LevelCompletePanel));
}

TEST(GameManager, CompletionShowsThePanelAndStopsTheLevel) {
    Play p("classicmode", 4);
    p.frames(1);
    // Both objects are switched on by hand first, so that the completion has something to close.
    p.gm->ControlsBTnPanel->set_active(true);
    p.gm->parkingimg->set_active(true);
    p.complete();
    EXPECT_TRUE(p.shown(p.gm->LevelCompletePanel));
    EXPECT_FALSE(p.shown(p.gm->ControlsBTnPanel));
    EXPECT_FALSE(p.shown(p.gm->parkingimg));
    EXPECT_FALSE(p.shown(p.gm->LevelFailedPanel));
    EXPECT_FALSE(p.shown(p.gm->RateUSPanel));
    EXPECT_FALSE(p.gm->LevelCompleteBool) << "the request is consumed";
    EXPECT_TRUE(p.gm->IsAlreadyPaused);
    EXPECT_EQ(p.time_scale(), 0);
    EXPECT_EQ(p.audio.listener_volume(), 0);
    EXPECT_EQ(p.events().back(), "classicmode_complete_4");
    // Completing a level must not raise the request for the failure advert.
    EXPECT_EQ(p.key(keys::LvlFailedAdCallDB), 0);
}

// Both flags are raised before the same frame. Neither cancels the other: progress is unlocked,
// both panels open, and the order of the last two events shows that completion was handled first.
TEST(GameManager, CompletionAndFailureInOneFrameAreBothProcessedCompletionFirst) {
    Play p("impossible", 3);
    p.frames(1);
    p.gm->LevelCompleteBool = true;
    p.gm->LevelFailBool = true;
    p.frames(1);
    EXPECT_EQ(p.key(keys::impossiblelevel), 4);
    EXPECT_TRUE(p.shown(p.gm->LevelCompletePanel));
    EXPECT_TRUE(p.shown(p.gm->LevelFailedPanel));
    EXPECT_EQ(p.key(keys::LvlFailedAdCallDB), 1);
    const auto ev = p.events();
    // Guards the index below: with fewer than two events, size() - 2 would wrap round to a huge
    // unsigned number.
    ASSERT_GE(ev.size(), 2u);
    EXPECT_EQ(ev[ev.size() - 2], "impossiblemode_complete_3");
    EXPECT_EQ(ev.back(), "impossiblemode_fail_3");
    EXPECT_FALSE(p.gm->session().completion_pending());
    EXPECT_FALSE(p.gm->LevelFailBool);
    EXPECT_EQ(p.time_scale(), 0);
}

// Failure stops time and sound as completion does, but it opens its own panel, raises
// LvlFailedAdCallDB and leaves the mode's progress untouched.
TEST(GameManager, FailureShowsItsPanelAndAsksForTheFailureAdvert) {
    Play p("SteeringParking", 2);
    p.frames(1);
    p.gm->ControlsBTnPanel->set_active(true);
    p.gm->LevelFailBool = true;
    p.frames(1);
    EXPECT_TRUE(p.shown(p.gm->LevelFailedPanel));
    EXPECT_FALSE(p.shown(p.gm->ControlsBTnPanel));
    EXPECT_FALSE(p.shown(p.gm->LevelCompletePanel));
    EXPECT_EQ(p.key(keys::LvlFailedAdCallDB), 1);
    EXPECT_EQ(p.key(keys::steerringlevel), 0) << "no unlocking on failure";
    EXPECT_EQ(p.events().back(), "Steeringemode_fail_2");
    EXPECT_TRUE(p.gm->IsAlreadyPaused);
    EXPECT_EQ(p.time_scale(), 0);
    EXPECT_EQ(p.audio.listener_volume(), 0);
}

// A failure can come with a message through fail, or as the bare flag. The flag alone must fall
// back to the general text and not leave the message line empty.
TEST(GameManager, FailedPanelSaysWhyTheLevelFailed) {
    const struct {
        const char* why;  // nullptr: the flag alone, as older callers raise it
        const char* shown;
    } cases[] = {
        {"Stuck in the mud. Try again!", "Stuck in the mud. Try again!"},
        {nullptr, "Level failed. Try again!"},
    };
    for (const auto& c : cases) {
        Play p;
        p.frames(1);
        if (c.why) p.gm->fail(FailCause::zone, c.why);
        else p.gm->LevelFailBool = true;
        p.frames(1);
        EXPECT_TRUE(p.shown(p.gm->LevelFailedPanel));
        EXPECT_EQ(p.gm->FailMessageText->text, c.shown);
    }
}

// The back key acts according to which panel is up: it pauses while the controls panel is shown,
// resumes from the pause panel, and does nothing before the controls appear or after the level has
// ended.
TEST(GameManager, BackKeyPausesWhileDrivingAndResumesFromThePausePanel) {
    Play p("classicmode", 2);
    p.frames(1);
    auto back = [&] {
        // The press is set again for each call, and one frame lets the controller see it.
        p.f.engine->input().back_pressed = true;
        p.frames(1);
    };
    back();
    EXPECT_FALSE(p.shown(p.gm->PausePanel)) << "no pause while the controls are not up yet";
    EXPECT_EQ(p.time_scale(), 1);

    p.gm->ControlsBTnPanel->set_active(true);  // the fly-in has ended
    back();
    EXPECT_TRUE(p.shown(p.gm->PausePanel));
    EXPECT_TRUE(p.gm->IsAlreadyPaused);
    EXPECT_EQ(p.time_scale(), 0);
    EXPECT_EQ(p.events().back(), "classicmode_pause_2");
    back();
    EXPECT_FALSE(p.shown(p.gm->PausePanel));
    EXPECT_TRUE(p.shown(p.gm->ControlsBTnPanel));
    EXPECT_EQ(p.time_scale(), 1);
    EXPECT_EQ(p.events().back(), "classicmode_resume_2");

    // An end panel is not a pause: the back key leaves it alone.
    p.complete();
    back();
    EXPECT_TRUE(p.shown(p.gm->LevelCompletePanel));
    EXPECT_FALSE(p.shown(p.gm->PausePanel));
    EXPECT_EQ(p.time_scale(), 0);
}

// The flash must run on unscaled time, since the hit that causes it may also stop the level.
TEST(GameManager, HitFlashFadesOutInRealTime) {
    Play p;
    p.frames(1);
    p.f.engine->time().time_scale = 0;  // a fifth hit stops the level at once
    p.gm->FlashHit();
    ASSERT_TRUE(p.shown(p.gm->HitFlash));
    p.frames(1);
    const float first = p.gm->HitFlash->color.a;
    EXPECT_GT(first, 0.2f);
    // At 0.15 seconds the flash is still inside its third of a second, so it must be weaker but
    // not yet gone.
    p.run(0.15);
    EXPECT_LT(p.gm->HitFlash->color.a, first) << "fading";
    p.gm->FlashHit();  // a second hit starts it again
    p.frames(1);
    // A restarted flash must be back above 0.35 after one frame, which a fade that merely went on
    // would not reach.
    EXPECT_GT(p.gm->HitFlash->color.a, 0.35f);
    p.run(0.5);
    EXPECT_FALSE(p.shown(p.gm->HitFlash)) << "gone after a third of a second";
}

// The prompt comes when the level number divides by three: 3, 6 and 9 show it and 4 does not.
// Closing it with the cross leaves RateUsDB at 0, so it comes back; RateUs_Click stores 1 and ends
// it.
TEST(GameManager, RateUsPromptComesAtEveryThirdLevelUntilRated) {
    Play p("classicmode", 3);
    p.device.settings().platform = PlatformKind::android;
    p.frames(1);
    const struct {
        int level;
        bool prompt;
    } before_rating[] = {{3, true}, {4, false}, {6, true}, {9, true}};
    for (const auto& c : before_rating) {
        // Sets the controller's own level number, so one game can stand for several levels without
        // loading a scene.
        p.gm->currentlevel = c.level;
        p.complete();
        EXPECT_EQ(p.shown(p.gm->RateUSPanel), c.prompt) << c.level;
        p.gm->RateUs_Cross_Click();
        EXPECT_FALSE(p.shown(p.gm->RateUSPanel));
    }
    EXPECT_EQ(p.key(keys::RateUsDB), 0) << "the cross only closes";
    EXPECT_TRUE(p.device.opened_urls().empty());

    p.gm->currentlevel = 12;
    p.complete();
    ASSERT_TRUE(p.shown(p.gm->RateUSPanel));
    p.gm->RateUs_Click();
    EXPECT_FALSE(p.shown(p.gm->RateUSPanel));
    EXPECT_EQ(p.key(keys::RateUsDB), 1);
    EXPECT_EQ(p.device.opened_urls(), std::vector<std::string>{p.gm->RateUsAndroidUrl});

    // Again a multiple of three, so nothing but the stored rating can keep the prompt away.
    p.gm->currentlevel = 15;
    p.complete();
    EXPECT_FALSE(p.shown(p.gm->RateUSPanel)) << "never again once rated";
}

// A click counts as a rating on each of these platforms: on desktop no page opens, yet the key is
// set and the panel closes.
TEST(GameManager, RateUsOpensTheStorePageOfThePlatform) {
    const struct {
        PlatformKind platform;
        std::vector<std::string> opened;
    } cases[] = {
        {PlatformKind::android, {"https://store.kerbside-games.example/android/apps/com.kerbside.tightspot?review=1"}},
        {PlatformKind::ios, {""}},  // the iOS page is an empty setting
        {PlatformKind::desktop, {}},
    };
    for (const auto& c : cases) {
        Play p;
        p.device.settings().platform = c.platform;
        p.gm->RateUSPanel->set_active(true);
        p.gm->RateUs_Click();
        EXPECT_EQ(p.device.opened_urls(), c.opened) << platform_name(c.platform);
        EXPECT_EQ(p.key(keys::RateUsDB), 1);
        EXPECT_FALSE(p.shown(p.gm->RateUSPanel));
    }
}

// Another behaviour that tries to restart time every frame.
struct TimeStarter : Behaviour {
    void update() override { engine().time().time_scale = 1; }
};

// Follows one pause and resume through panels, events, time and sound, then pauses again. Time
// must stay at 0 against other code that sets it, and against a resume signal from the platform.
TEST(GameManager, PauseStopsTimeAndSoundAndHoldsItUntilResume) {
    Play p("classicmode", 2);
    p.frames(1);
    p.gm->ControlsBTnPanel->set_active(true);
    p.gm->PauseButtonClick();
    EXPECT_EQ(p.key(keys::PauseAdCallDB), 1);
    EXPECT_FALSE(p.shown(p.gm->ControlsBTnPanel));
    EXPECT_TRUE(p.shown(p.gm->PauseControlBtn));
    EXPECT_TRUE(p.shown(p.gm->PausePanel));
    EXPECT_EQ(p.events().back(), "classicmode_pause_2");
    EXPECT_EQ(p.time_scale(), 0);
    EXPECT_EQ(p.audio.listener_volume(), 0);
    EXPECT_TRUE(p.gm->IsAlreadyPaused);

    // Added after the pause, so its updates try to restart a stopped game.
    p.f.engine->create_object("starter")->add_component<TimeStarter>();
    p.frames(2);
    EXPECT_EQ(p.time_scale(), 0) << "re-asserted after every frame's updates";

    p.f.engine->set_application_paused(false);  // coming back to the app keeps the panel's stop
    EXPECT_EQ(p.time_scale(), 0);

    p.gm->Resume();
    EXPECT_FALSE(p.gm->IsAlreadyPaused);
    EXPECT_EQ(p.time_scale(), 1);
    EXPECT_EQ(p.audio.listener_volume(), 1);
    EXPECT_TRUE(p.shown(p.gm->ControlsBTnPanel));
    EXPECT_FALSE(p.shown(p.gm->PausePanel));
    EXPECT_EQ(p.events().back(), "classicmode_resume_2");

    // Each pause asks for an interstitial again.
    p.prefs.set_int(keys::PauseAdCallDB, 0);
    p.gm->PauseButtonClick();
    EXPECT_EQ(p.key(keys::PauseAdCallDB), 1);
}

// The platform's pause stops time by itself. Coming back restarts it during play, but with the
// failure panel open it must leave time at 0.
TEST(GameManager, ApplicationPauseStopsTimeAndResumeRestartsItOnlyWithoutAPanel) {
    Play p;
    p.frames(1);
    Engine& e = *p.f.engine;
    e.set_application_paused(true);
    EXPECT_EQ(p.time_scale(), 0);
    e.set_application_paused(false);
    EXPECT_EQ(p.time_scale(), 1);
    p.gm->LevelFailBool = true;
    p.frames(1);
    e.set_application_paused(true);
    e.set_application_paused(false);
    EXPECT_EQ(p.time_scale(), 0);
}

// Restart, Next and MenuButtonClick share their steps: time runs again, PauseAdCallDB asks for an
// advert, the loading panel opens, and the scene changes in the next frame. Next also raises
// currentlevel by one, with no check against the mode's count, so 12 gives 13.
TEST(GameManager, WaysOutRestartTimeAskForAnAdvertAndLoadTheirScene) {
    enum Way { restart, next, menu };
    const struct {
        const char* mode;
        int level;
        Way way;
        int scene;
        const char* event;
        int currentlevel_after;
    } cases[] = {
        {"classicmode", 4, restart, gameplay_scene, "classicmode_restart_4", 4},
        {"SteeringParking", 1, restart, gameplay_scene, "steering-tutorial-restart_1", 1},
        {"SteeringParking", 2, restart, gameplay_scene, "Steeringemode_restart_2", 2},
        {"impossible", 4, next, gameplay_scene, "impossiblemode_next_4", 5},
        {"classicmode", 12, next, gameplay_scene, "classicmode_next_12", 13},  // no range check
        // A level number at the top of the range stays there instead of wrapping negative.
        {"classicmode", std::numeric_limits<int>::max(), next, gameplay_scene,
         "classicmode_next_2147483647", std::numeric_limits<int>::max()},
        {"SteeringParking", 3, menu, menu_scene, "Steeringemode_MenuBtnClick_3", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        Play p(c.mode, c.level);
        p.frames(1);
        // The level is completed first, so that time stands still and each way out has to start
        // it.
        p.gm->LevelCompleteBool = true;
        p.frames(1);
        ASSERT_EQ(p.time_scale(), 0);
        if (c.way == restart) p.gm->Restart();
        if (c.way == next) p.gm->Next();
        if (c.way == menu) p.gm->MenuButtonClick();
        EXPECT_EQ(p.time_scale(), 1);
        EXPECT_FALSE(p.gm->IsAlreadyPaused);
        EXPECT_EQ(p.key(keys::PauseAdCallDB), 1);
        EXPECT_TRUE(p.shown(p.gm->LoadingPanel));
        EXPECT_EQ(p.events().back(), c.event);
        EXPECT_EQ(p.key(keys::currentlevel), c.currentlevel_after);
        if (c.way != next) {
            EXPECT_TRUE(p.device.busy_shown());
        }
        // A Ref reads false once its object is destroyed. That tells a true reload from a scene
        // that simply stayed, since restart and next lead to the same build index.
        Ref<GameManager> old = p.gm;
        p.frames(1);
        EXPECT_FALSE(old) << "the scene was loaded again";
        EXPECT_EQ(p.f.engine->active_build_index(), c.scene);
        EXPECT_EQ(p.time_scale(), 1);
    }
}

// Steps through the three seconds with a stop in the middle. The stretches with time running are
// 1.5 + 1.4 = 2.9 seconds, still short of the end, and then 0.2 more, which makes 3.1 and
// completes the level.
TEST(GameManager, ParkedCountdownFillsForThreeSecondsThenCompletes) {
    Play p("classicmode", 2);
    p.frames(1);
    Holder* checker = p.f.engine->create_object("car")->add_component<Holder>();
    // The colour, the picture and the duration are checked without running a frame, so the
    // routine's first part must run inside start_routine.
    checker->start_routine(p.gm->Countdown());
    const Color c = p.gm->parkingarea->color;
    EXPECT_EQ(c, Color(0, 1, 0, 1));
    EXPECT_TRUE(p.shown(p.gm->parkingimg));
    EXPECT_FLOAT_EQ(p.gm->duration, 3);

    p.run(1.5);
    // 1.5 of 3 seconds is half. The tolerance of 0.02 allows 0.06 seconds for the frame steps.
    EXPECT_NEAR(p.gm->countdownImage->fill_amount, 0.5f, 0.02f);
    EXPECT_FALSE(p.gm->session().completion_pending());

    // Two seconds pass with the time scale at 0. The countdown must not count them, or it would
    // end while the level is stopped.
    p.f.engine->time().time_scale = 0;  // stands still with the level
    const float held = p.gm->normalizedTime;
    p.run(2.0);
    EXPECT_FLOAT_EQ(p.gm->normalizedTime, held);
    p.f.engine->time().time_scale = 1;

    p.run(1.4);
    EXPECT_FALSE(p.gm->session().completion_pending());
    EXPECT_FALSE(p.shown(p.gm->LevelCompletePanel));
    p.run(0.2);
    EXPECT_TRUE(p.shown(p.gm->LevelCompletePanel)) << "completed on the frame after the countdown";
    EXPECT_FALSE(p.shown(p.gm->parkingimg));
    // The last step carries the value past 1, as the time is added in whole frames.
    EXPECT_GT(p.gm->normalizedTime, 1);
    EXPECT_EQ(p.key(keys::classicmodelevel), 3);
}

// The routine belongs to the car but works on the controller, so either one can vanish while it
// runs. Both parts destroy one side after half a second and then wait four, longer than the whole
// countdown.
TEST(GameManager, CountdownEndsQuietlyWhenEitherSideGoesAway) {
    {
        Play p;
        p.frames(1);
        Holder* checker = p.f.engine->create_object("car")->add_component<Holder>();
        checker->start_routine(p.gm->Countdown());
        p.run(0.5);
        p.f.engine->destroy(p.host);  // the controller first
        p.run(4.0);
        // Without the controller the routine must end by itself; a count above 0 would mean it
        // still runs with nothing to work on.
        EXPECT_EQ(p.f.engine->routine_count(), 0u);
    }
    {
        Play p;
        p.frames(1);
        GameObject* car = p.f.engine->create_object("car");
        car->add_component<Holder>()->start_routine(p.gm->Countdown());
        p.run(0.5);
        p.f.engine->destroy(car);  // the car with its checker
        p.run(4.0);
        EXPECT_FALSE(p.gm->session().completion_pending());
        EXPECT_FALSE(p.shown(p.gm->LevelCompletePanel));
    }
}

// RewardWacthed carries the advert's answer: 1 for watched, 2 for not available. The controller
// handles 2 by opening its message and setting the key back to 0, and leaves 1 as it is.
TEST(GameManager, MissingRewardedAdvertShowsItsMessageOnTheNextFrame) {
    Play p;
    p.frames(1);
    p.gm->DoubleCoinsGet();
    EXPECT_EQ(p.key(keys::RewardAdCallDB), 1);
    // Completing the level stops time, so the message that follows has to come from a frame with
    // the time scale at 0.
    p.gm->LevelCompleteBool = true;
    p.frames(1);
    p.prefs.set_int(keys::RewardWacthed, 1);  // watched: paid elsewhere, not this panel's business
    p.frames(1);
    EXPECT_FALSE(p.shown(p.gm->VideoNotAvailablePanel));
    EXPECT_EQ(p.key(keys::RewardWacthed), 1);
    p.prefs.set_int(keys::RewardWacthed, 2);
    p.frames(1);
    EXPECT_TRUE(p.shown(p.gm->VideoNotAvailablePanel)) << "also while time stands still";
    EXPECT_EQ(p.key(keys::RewardWacthed), 0);
}

// The steering hint appears with the level load one second in, so the test runs 1.1 seconds first.
// Pressing leaves the hint up; letting go hides it.
TEST(GameManager, BrakeButtonsWorkTheBrakePedalAndHideTheHint) {
    Play p("SteeringParking", 2);
    p.run(1.1);
    ASSERT_TRUE(p.shown(p.gm->HandiconSteering));
    p.gm->breakOn();
    EXPECT_TRUE(p.gm->brake->is_pressed);
    EXPECT_FLOAT_EQ(p.gm->brake->input, 1);
    EXPECT_TRUE(p.shown(p.gm->HandiconSteering));
    p.gm->breakOff();
    EXPECT_FALSE(p.gm->brake->is_pressed);
    EXPECT_FLOAT_EQ(p.gm->brake->input, 0);
    EXPECT_FALSE(p.shown(p.gm->HandiconSteering));
}

TEST(GameManager, SensorCameraFollowsTheLastDetectionCallAfterItsDelay) {
    Play p;
    p.frames(1);
    p.gm->Detected();
    p.run(0.3);
    EXPECT_FALSE(p.shown(p.gm->sensorCam));
    p.run(0.15);
    EXPECT_TRUE(p.shown(p.gm->sensorCam));

    // Calls are neither merged nor cancelled: each one runs, the last decides.
    p.gm->NoDetection();
    p.run(0.2);
    p.gm->Detected();
    p.run(0.25);
    EXPECT_FALSE(p.shown(p.gm->sensorCam)) << "the earlier call ran first";
    p.run(0.2);
    EXPECT_TRUE(p.shown(p.gm->sensorCam));
}

// Environments 1 and 2 each have their own materials and sky; 0 and 3 change nothing. An index
// past the end of the list keeps the ground's material, but the sky is still set, as the row {1,
// 5} shows.
TEST(GameManager, EnvironmentSetsTheGroundMaterialAndTheSky) {
    const struct {
        int env;
        int ground;
        const char* material;  // the ground's material afterwards
        const char* sky;       // "" none set
    } cases[] = {
        {1, 1, "forest-1", "forest"}, {2, 0, "desert-0", "desert"}, {3, 0, "scene-ground", ""},
        {0, 1, "scene-ground", ""},   {1, 5, "scene-ground", "forest"},  // no material at that index
    };
    for (const auto& c : cases) {
        Play p;
        p.gm->Env_1_GroundMat = {material("forest-0"), material("forest-1")};
        p.gm->Env_2_GroundMat = {material("desert-0")};
        p.gm->forest = material("forest");
        p.gm->desert = material("desert");
        GameObject* level = p.f.engine->create_object("Level");
        // Switched off before the script is added, since LevelScript is here only for the ground
        // and the environment number.
        level->set_active(false);
        auto* script = level->add_component<LevelScript>();
        GameObject* ground = p.f.engine->create_object("Ground");
        ground->add_component<MeshRenderer>()->materials = {material("scene-ground")};
        // Despite its name this field holds the ground object, whose renderer receives the
        // material.
        script->_GroundMat_Env_1 = ground;
        script->_Env_Check = c.env;
        p.gm->leveldata = script;
        p.gm->ChangeENV_1_GroundMat(c.ground);
        EXPECT_EQ(ground->get_component<MeshRenderer>()->shared_material(0)->name, c.material) << c.env;
        // With no sky set the pointer is null and compares as an empty name.
        EXPECT_EQ(p.render.skybox ? p.render.skybox->name : std::string(), c.sky) << c.env;
    }
}

TEST(GameManager, PauseLevelSelectionAndMissingAdvertsSkipTheBannerCalls) {
    // No advert manager and no rectangle banner: every banner call is skipped,
    // the request keys are written all the same.
    Play p;
    p.frames(1);
    // These two calls have nothing to check afterwards: it is enough that they return without an
    // advert manager.
    p.gm->PauseLevelSelectionBtn_Click();
    p.gm->PauseLevelSelectionBtn_Back_Click();
    p.gm->PauseButtonClick();
    EXPECT_EQ(p.key(keys::PauseAdCallDB), 1);
    p.gm->Resume();
    // The failure is raised after the resume, so its request key is written from normal play.
    p.gm->LevelFailBool = true;
    p.frames(1);
    EXPECT_EQ(p.key(keys::LvlFailedAdCallDB), 1);
}

}  // namespace
}  // namespace ts
