// The menu's behaviours in the shipped splash, menu and gameplay scenes,
// run headless: what the player sees and what the store holds.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "game/menu/language_label.hpp"
#include "game/menu/level_lock_check.hpp"
#include "game/menu/menu_sc.hpp"
#include "game/menu/splash_script.hpp"
#include "game/progress/keys.hpp"
#include "platform/render/render.hpp"
#include "app/options.hpp"
#include "tests/e2e/menu_game.hpp"

namespace ts {
namespace {

// Starts the menu scene before the test body runs. The constructor passes its script to the game
// and then runs two frames, so a test finds the scene's objects present and already updated. A
// failed start is reported with the game's output but does not stop the test, because EXPECT does
// not return.
struct Menu : test::MenuGame {
    // `before` is script text put in front of the start command, so the keys it sets are in the
    // store when the menu's objects first read them. Each of its commands needs its own newline,
    // as in "set-int PServicesDB 7\n", or it would run into "start 1".
    explicit Menu(AppOptions o = {}, const std::string& before = "") : MenuGame(std::move(o)) {
        EXPECT_TRUE(run(before + "start 1\nframes 2\n")) << out;
    }
    // Looks the object up again at each call. Tests that reload the scene depend on this: a MenuSc
    // reference kept from before the load would refer to the old scene's object. The scene must
    // hold a MenuSc, as the result is dereferenced at once.
    MenuSc& sc() { return *engine().find_object_of_type<MenuSc>(true); }
    LevelLockCheck& locks() { return *engine().find_object_of_type<LevelLockCheck>(true); }
    PrefStore& prefs() { return app->prefs(); }
    static std::string sprite(const Ref<Image>& img) { return img ? img->sprite.name : "<none>"; }
};

// The level buttons under a panel: level number each passes, by button order.
std::vector<int> level_args(GameObject& panel) {
    std::vector<int> out;
    // Keeps the argument of the two level-loading methods alone, so page arrows and other buttons
    // under the panel add nothing. Comparing the result with 1, 2, 3 and so on then catches a
    // missing level, a doubled one and a wrong order alike.
    for (Button* b : panel.get_components_in_children<Button>(true))
        for (const MethodCall& c : b->on_click)
            if (c.method && (c.method->name == "FreeParkingLevels" || c.method->name == "LevelBtn_Click"))
                out.push_back(c.arg.i);
    return out;
}

// Every lock entry from 1 on covers the button of its own level.
void expect_locks_cover_their_buttons(const std::vector<Ref<GameObject>>& locks, int levels) {
    // The lists are indexed by level number, so three levels need four entries with entry 0 empty.
    // A failed ASSERT leaves this helper but not the test that called it, so the other lists are
    // still checked.
    ASSERT_EQ(static_cast<int>(locks.size()), levels + 1) << "one lock per level, plus the unused entry 0";
    EXPECT_FALSE(locks[0]);
    for (int k = 1; k <= levels; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(locks[static_cast<size_t>(k)]);
        // The lock and its button are siblings: the lock's parent is the slot named after the
        // level, "Level3" for lock 3, and the button is that slot's child "Btn".
        Transform* slot = locks[static_cast<size_t>(k)]->transform().parent();
        ASSERT_TRUE(slot);
        EXPECT_EQ(slot->game_object().name, "Level" + std::to_string(k));
        // A slot without a "Btn" child gives a null pointer here, so the ASSERT below reports it
        // before the button is used.
        Button* b = slot->find("Btn") ? slot->find("Btn")->game_object().get_component<Button>() : nullptr;
        ASSERT_TRUE(b);
        EXPECT_EQ(b->on_click.at(0).arg.i, k);
        EXPECT_GT(locks[static_cast<size_t>(k)]->transform().sibling_index(), slot->find("Btn")->sibling_index())
            << "drawn over its button, so it takes the press";
    }
}

// Compares three sources: the level lists in the content, the buttons and locks of the menu scene,
// and those of the pause panel in the gameplay scene. Two games run side by side, `play` for scene
// 2 and `m` for scene 1.
TEST(MenuScene, EveryListedLevelHasOneButtonAndOneLockInTheMenuAndThePausePanel) {
    test::MenuGame play;
    ASSERT_TRUE(play.run("start 2\nframes 1\n")) << play.out;
    Engine& pe = play.engine();
    // The level lists as the gameplay scene has them.
    std::string error;
    // The expected counts are read from the content and not written here, so a level added to a
    // list demands its button and lock in both scenes. A list that cannot be read gives -1, and
    // the ASSERT on the classic count then prints the reason.
    const int classic = level_count_in_content(TS_CONTENT_DIR, "classicmode", error).value_or(-1);
    const int challenge = level_count_in_content(TS_CONTENT_DIR, "impossible", error).value_or(-1);
    const int steering = level_count_in_content(TS_CONTENT_DIR, "SteeringParking", error).value_or(-1);
    ASSERT_GT(classic, 0) << error;

    // Builds the button order a complete panel must have: 3 gives 1, 2, 3.
    auto numbers = [](int n) {
        std::vector<int> v;
        for (int i = 1; i <= n; ++i) v.push_back(i);
        return v;
    };
    Menu m;
    EXPECT_EQ(level_args(*m.sc().FreeParkingLevelSelectionPanel), numbers(classic));
    EXPECT_EQ(level_args(*m.sc().StuntParkingLevelSelectionPanel), numbers(challenge));
    EXPECT_EQ(level_args(*m.sc().RealParkingLevelSelectionPanel), numbers(steering));
    expect_locks_cover_their_buttons(m.locks().classicmodelevellock, classic);
    expect_locks_cover_their_buttons(m.locks().impossiblelevelock, challenge);
    expect_locks_cover_their_buttons(m.locks().SteeringLevellock, steering);

    PauseLevelPanel* pause = pe.find_object_of_type<PauseLevelPanel>(true);
    ASSERT_TRUE(pause);
    EXPECT_EQ(level_args(*pause->ClassicGrid), numbers(classic));
    EXPECT_EQ(level_args(*pause->ChallengeGrid), numbers(challenge));
    EXPECT_EQ(level_args(*pause->SteeringGrid), numbers(steering));
    // The gameplay scene has a LevelLockCheck of its own with separate lock lists, so it is
    // checked apart from the menu's.
    LevelLockCheck* pause_locks = pe.find_object_of_type<LevelLockCheck>(true);
    ASSERT_TRUE(pause_locks);
    expect_locks_cover_their_buttons(pause_locks->classicmodelevellock, classic);
    expect_locks_cover_their_buttons(pause_locks->impossiblelevelock, challenge);
    expect_locks_cover_their_buttons(pause_locks->SteeringLevellock, steering);
}

// Writes progress into the store, calls UnlockLevels by hand and reads back which locks are
// active. An active lock means a closed level.
TEST(MenuScene, LockDisplayFollowsTheSavedProgress) {
    // Stands for the mode's own level count, which the level lists decide.
    constexpr int last = -1;
    // Each row gives the stored keys first and the expected display after them. Progress 0 still
    // opens level 1. The harder modes open at classic progress 5, which the rows for 4 and 5 pin
    // from both sides, and the flag for all levels opens everything whatever the progress.
    const struct {
        const char* name;
        int classic, impossible, steering, all_flag;
        int open_classic, open_impossible, open_steering;  // highest open level
        bool modes_open, all_written;
    } cases[] = {
        {"fresh install", 0, 0, 0, 0, 1, 1, 1, false, false},
        {"classic level 3 done", 4, 0, 0, 0, 4, 1, 1, false, false},
        {"classic level 4 done", 5, 0, 0, 0, 5, 1, 1, true, false},
        {"harder modes never open classic levels", 1, 3, 2, 0, 1, 3, 2, false, false},
        {"last classic level", last, 0, 0, 0, last, 1, 1, true, false},
        {"every mode at its last level", last, last, last, 0, last, last, last, true, true},
        {"all levels flag with low progress", 2, 1, 1, 1, last, last, last, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new game for each row, because UnlockLevels writes keys as well as switching locks,
        // and a row must not begin with what the row before it wrote.
        Menu m;
        PrefStore& p = m.prefs();
        LevelLockCheck& l = m.locks();
        // One less than the list size, because entry 0 of each list is not a level.
        const int counts[] = {static_cast<int>(l.classicmodelevellock.size()) - 1,
                              static_cast<int>(l.impossiblelevelock.size()) - 1,
                              static_cast<int>(l.SteeringLevellock.size()) - 1};
        // Puts the mode's real count in place of `last`: with 12 levels `last` becomes 12, while 4
        // stays 4.
        auto level = [](int v, int count) { return v == last ? count : v; };
        p.set_int(keys::classicmodelevel, level(c.classic, counts[0]));
        p.set_int(keys::impossiblelevel, level(c.impossible, counts[1]));
        p.set_int(keys::steerringlevel, level(c.steering, counts[2]));
        p.set_int(keys::unlockalllevels, c.all_flag);
        l.UnlockLevels();
        // Starts at 1 to skip the empty entry. With `open` at 4, locks 1 to 4 must be off and
        // those from 5 on must be active.
        auto check = [](const std::vector<Ref<GameObject>>& locks, int open) {
            for (size_t k = 1; k < locks.size(); ++k)
                EXPECT_EQ(locks[k]->active_self(), static_cast<int>(k) > open) << "lock " << k;
        };
        check(l.classicmodelevellock, level(c.open_classic, counts[0]));
        check(l.impossiblelevelock, level(c.open_impossible, counts[1]));
        check(l.SteeringLevellock, level(c.open_steering, counts[2]));
        // These two objects are the covers of the harder modes, so they are active while the modes
        // are closed.
        EXPECT_EQ(l.ImpossibleMode->active_self(), !c.modes_open);
        EXPECT_EQ(l.SteerinMode->active_self(), !c.modes_open);
        // This key follows classic progress alone. In the last row the flag opens the modes, yet
        // with classic progress 2 the key must not be 1.
        EXPECT_EQ(p.get_int(keys::impossiblemodeunlock) == 1, level(c.classic, counts[0]) >= 5);
        // The flag is also written by the game itself: in the row with every mode at its last
        // level it starts at 0 and must end at 1.
        EXPECT_EQ(p.get_int(keys::unlockalllevels) == 1, c.all_written);
    }
}

// The first start turns the device language into the stored number 4 and grants 1000 coins. The
// restart must take both from the store and not set them up anew.
TEST(MenuScene, FirstStartOnAFrenchDeviceThenARestart) {
    AppOptions o;
    o.device.language = "French";
    Menu m(o);
    EXPECT_EQ(m.prefs().get_int(keys::LanguageSet), 4);
    EXPECT_EQ(m.prefs().get_int(keys::HighScoreDB), 1000);
    EXPECT_EQ(Menu::sprite(m.sc().FrenchImg), "ui_select_on");
    EXPECT_EQ(Menu::sprite(m.sc().EnglishImg), "ui_select_off");
    EXPECT_EQ(m.text_at("/Canvas/UI/MenuPanel/ModeRow/ClassicBtn/Title"), "Mode classique");
    EXPECT_EQ(m.sc().ScoreText->text, "1000");
    // Any amount other than 1000 would do: it makes a second grant of the starting coins visible.
    m.prefs().set_int(keys::HighScoreDB, 250);
    m.restart();
    ASSERT_TRUE(m.run("start 1\nframes 2\n")) << m.out;
    EXPECT_EQ(m.prefs().get_int(keys::LanguageSet), 4);
    EXPECT_EQ(m.prefs().get_int(keys::HighScoreDB), 250) << "the starting coins come once";
    EXPECT_EQ(m.sc().ScoreText->text, "250");
}

// Goes from the menu into a level and back, so a new MenuSc has to redraw the choices from the
// store. The two seconds in the gameplay scene leave time for its delayed level load before the
// menu button is pressed.
TEST(MenuScene, ChosenLanguageAndControlStyleAreShownAgainAfterALevel) {
    Menu m;
    m.sc().Language_Hindi();
    m.sc().Controls_Tilt();
    ASSERT_TRUE(m.run("set-string levelmode classicmode\ncall MenuSc.FreeParkingLevels 1\nframes 3\nexpect-scene 2\n"
                      "wait 2\ncall GameManager.MenuButtonClick\nframes 3\nexpect-scene 1\n")) << m.out;
    EXPECT_EQ(Menu::sprite(m.sc().HindiImg), "ui_select_on");
    EXPECT_EQ(Menu::sprite(m.sc().TiltImg), "ui_select_on");
    EXPECT_EQ(Menu::sprite(m.sc().ArrowImg), "ui_select_off");
    EXPECT_EQ(m.text_at("/Canvas/UI/MenuPanel/ModeRow/ClassicBtn/Title"), "क्लासिक मोड");
}

// The stored numbers are 0 for arrows, 2 for tilt and 3 for the joystick.
TEST(MenuScene, ControlStylePictures) {
    Menu m;
    MenuSc& s = m.sc();
    s.Controls_Tilt();
    EXPECT_EQ(m.prefs().get_int(keys::ControlSelect), 2);
    // The three names are joined so that one comparison covers them all: arrows off, wheel off,
    // tilt on.
    EXPECT_EQ(Menu::sprite(s.ArrowImg) + Menu::sprite(s.SteerImg) + Menu::sprite(s.TiltImg),
              "ui_select_offui_select_offui_select_on");
    s.Controls_Joystick();
    EXPECT_EQ(m.prefs().get_int(keys::ControlSelect), 3);
    EXPECT_EQ(Menu::sprite(s.JoystickImg), "ui_select_on");
    EXPECT_EQ(Menu::sprite(s.TiltImg), "ui_select_off");
    s.Controls_Arrows();
    EXPECT_EQ(Menu::sprite(s.ArrowImg), "ui_select_on");
    EXPECT_EQ(Menu::sprite(s.JoystickImg), "ui_select_on") << "only choosing the joystick redraws it";
    // ControlsSelection applies whatever number the counter holds, so an unknown 7 can be fed to
    // it directly; it must be stored as 0.
    s.ControlsCounter = 7;
    s.ControlsSelection();
    EXPECT_EQ(m.prefs().get_int(keys::ControlSelect), 0) << "out of range counts as arrows";
}

// The button names tell the state they show, not what a press does: SoundONClick switches the
// sound off and stores 1, and SoundOffClick switches it on again and stores 0.
TEST(MenuScene, SoundButtonsMusicAndTheSavedSwitch) {
    Menu m;
    MenuSc& s = m.sc();
    EXPECT_TRUE(s.BackgroundMusic->active_self());
    // With the settings panel closed the button cannot be active in the hierarchy, so a closed
    // panel is accepted too.
    EXPECT_TRUE(s.SondONBtn->active_in_hierarchy() || !s.SettingPanel->active_self());
    s.SoundONClick();
    ASSERT_TRUE(m.run("frames 1\n")) << m.out;
    EXPECT_EQ(m.prefs().get_int(keys::SoundStatus), 1);
    EXPECT_FALSE(s.BackgroundMusic->active_self());
    EXPECT_TRUE(s.SondOffBtn->active_self());
    EXPECT_FALSE(s.SondONBtn->active_self());
    s.SoundOffClick();
    ASSERT_TRUE(m.run("frames 1\n")) << m.out;
    EXPECT_EQ(m.prefs().get_int(keys::SoundStatus), 0);
    EXPECT_TRUE(s.BackgroundMusic->active_self());
    EXPECT_TRUE(s.SondONBtn->active_self());
}

// Walks the classic pages from first to last and back. Moving between n pages takes n - 1 presses,
// which is why both loops start at 1; with three pages that is two presses each way.
TEST(MenuScene, LevelPagesAndTheirButtons) {
    Menu m;
    MenuSc& s = m.sc();
    ASSERT_GE(s.freeParkingLevels.size(), 2u);
    EXPECT_TRUE(s.freeParking_RightBtn->active_self());
    EXPECT_FALSE(s.freeParking_LeftBtn->active_self());
    for (size_t i = 1; i < s.freeParkingLevels.size(); ++i) s.freeparkingRightBtnClicked();
    EXPECT_FALSE(s.freeParking_RightBtn->active_self()) << "gone on the last page";
    EXPECT_TRUE(s.freeParking_LeftBtn->active_self());
    EXPECT_TRUE(s.freeParkingLevels.back()->active_self());
    EXPECT_FALSE(s.freeParkingLevels.front()->active_self());
    for (size_t i = 1; i < s.freeParkingLevels.size(); ++i) s.freeparkingLeftBtnClicked();
    EXPECT_FALSE(s.freeParking_LeftBtn->active_self()) << "gone on the first page";
    EXPECT_TRUE(s.freeParking_RightBtn->active_self());
    EXPECT_EQ(s.counter, 0);
    // The other two modes open on their first page: a right button only when
    // there is a second page, and no left one; a single page has neither.
    const struct {
        const std::vector<Ref<GameObject>>& pages;
        const Ref<GameObject>& right;
        const Ref<GameObject>& left;
    } others[] = {{s.hardparkinglevels, s.hardParking_RightBtn, s.hardParking_LeftBtn},
                  {s.realparkinglevels, s.RealParking_RightBtn, s.RealParking_LeftBtn}};
    for (const auto& mode : others) {
        ASSERT_FALSE(mode.pages.empty());
        EXPECT_EQ(mode.right->active_self(), mode.pages.size() > 1) << mode.pages.size() << " pages";
        EXPECT_FALSE(mode.left->active_self());
    }
}

// No levelmode is set here. The loading panel and the currentlevel key are checked before a frame
// has run, so the button press itself must set them; the scene change gets three frames.
TEST(MenuScene, LevelButtonWithoutAModeStillLoadsTheGameplayScene) {
    Menu m;
    ASSERT_TRUE(m.run("call MenuSc.FreeParkingLevels 2\nexpect-active MenuSc.Loading_Panel true\n"
                      "expect-int currentlevel 2\nframes 3\nexpect-scene 2\n")) << m.out;
    EXPECT_TRUE(m.app->device().busy_shown());
    EXPECT_EQ(m.app->device().busy_style(), BusyStyle::small);
}

// The limit lies between 3072 and 3073 MB: 3072 still gives quality level 0 and one megabyte more
// gives level 1.
TEST(MenuScene, QualityLevelFromTheDeviceMemory) {
    for (const auto& [mb, level] : {std::pair{3072, 0}, std::pair{3073, 1}, std::pair{1024, 0}}) {
        AppOptions o;
        o.device.memory_mb = mb;
        Menu m(o);
        EXPECT_EQ(m.engine().service<QualitySettings>()->quality_level(), level) << mb;
    }
}

TEST(MenuScene, LabelsApplyTheStoredLanguageWhenEnabled) {
    Menu m;
    // The panel has to be active first, or switching the title off and on below it would not
    // enable its label.
    m.sc().SettingPanel->set_active(true);
    GameObject* title = m.at("/Canvas/UI/SettingPanel/Card/Title");
    ASSERT_TRUE(title);
    Text* text = title->get_component<Text>();
    LanguageLabel* label = title->get_component<LanguageLabel>();
    ASSERT_TRUE(text && label);
    // A label picks up the stored language when it is enabled, so changing the key is not enough:
    // the object is switched off and on after it.
    auto enable = [&](int language) {
        m.prefs().set_int(keys::LanguageSet, language);
        title->set_active(false);
        title->set_active(true);
    };
    enable(9);
    EXPECT_EQ(text->text, label->EnglishText) << "a number the game never writes reads as English";
    EXPECT_TRUE(text->font.name.empty()) << "English leaves the font alone";
    enable(5);
    EXPECT_EQ(text->text, label->IndianText);
    EXPECT_EQ(text->font.name, "Arial.ttf");
    enable(4);
    enable(0);
    EXPECT_EQ(text->text, "Settings");
    EXPECT_EQ(text->font.name, "Arial.ttf") << "the built-in font stays after going back to English";
    // An empty text stays empty: no fallback to English.
    label->GermanText.clear();
    enable(2);
    EXPECT_EQ(text->text, "");
}

// The process's time zone for one test: a player flying from London to Tokyo.
class TimeZone {
public:
    // Copies the old value before setenv runs, because the text getenv points to may change with
    // the environment.
    explicit TimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        set(tz);
    }
    // Puts the zone back for the tests that follow in the same process. A variable that was not
    // set is removed again, as an empty TZ is not the same as none.
    ~TimeZone() {
        if (old_) {
            set(old_->c_str());
        } else {
            unsetenv("TZ");
            tzset();
        }
    }
    // The variable alone changes nothing for certain: tzset makes the C library read it again.
    void set(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }

private:
    // Empty when TZ was not set before the test.
    std::optional<std::string> old_;
};

// The wall clock jumps nine hours ahead between the two dates. After 16 hours it has moved by 25,
// so comparing local times would pay the reward too early; only 16 + 8 = 24 real hours may open
// the panel. `zone` is declared before the game, so it is restored after the game is gone.
TEST(MenuScene, ADayOfTheDailyRewardIsADayAfterAMoveEast) {
    TimeZone zone("UTC0");
    Menu m;
    ASSERT_EQ(m.prefs().get_int(keys::FTime), 1);
    zone.set("JST-9");  // nine hours ahead
    ASSERT_TRUE(m.run("advance-clock 16\ncall DailyRewardCheck.dayCheck\n"
                      "expect-active DailyRewardCheck.DailyRewradPanel false\n"
                      "advance-clock 8\ncall DailyRewardCheck.dayCheck\n"
                      "expect-active DailyRewardCheck.DailyRewradPanel true\n")) << m.out;
    // The stored date carries its offset from UTC, which lets a later check compare real moments
    // across zones.
    EXPECT_NE(m.prefs().get_string(keys::PlayDate).find("+09:00"), std::string::npos)
        << m.prefs().get_string(keys::PlayDate);
}

// On Android the key becomes 0 when com.android.vending is installed and 1 when it is not, also
// with no packages at all. Other platforms must leave the key alone.
TEST(MenuScene, StoreCheckOnEachPlatform) {
    const struct {
        PlatformKind platform;
        std::vector<std::string> packages;
        int key;  // -1: not written
    } cases[] = {
        {PlatformKind::android, {"com.android.vending"}, 0},
        {PlatformKind::android, {"com.example.other"}, 1},
        {PlatformKind::android, {}, 1},
        {PlatformKind::ios, {"com.android.vending"}, -1},
        {PlatformKind::desktop, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform_name(c.platform));
        AppOptions o;
        o.device.platform = c.platform;
        o.device.installed_packages = c.packages;
        // The key is preset to 7, a value none of the rows expects the check to write, so an
        // untouched key can be told from a written one.
        Menu m(o, "set-int PServicesDB 7\n");
        EXPECT_EQ(m.prefs().get_int(keys::PServicesDB), c.key == -1 ? 7 : c.key);
    }
}

// At 2048 MB the object is removed, and from 2049 MB on it stays. The test starts at scene 0 and
// not through Menu, since starting at the menu would skip the splash that stores the memory class.
TEST(MenuScene, HeavyObjectsGoOnTheSmallestDevices) {
    for (const auto& [mb, kept] : {std::pair{2048, false}, std::pair{2049, true}, std::pair{4096, true}}) {
        AppOptions o;
        o.device.memory_mb = mb;
        test::MenuGame g(o);
        // The splash writes the memory class the menu's objects read.
        ASSERT_TRUE(g.run("start 0\nwait 4.2\nexpect-scene 1\nframes 2\n")) << g.out;
        EXPECT_EQ(g.at("/Canvas/UI/Background") != nullptr, kept) << mb;
        EXPECT_TRUE(g.at("/Canvas/UI/Backdrop")) << "the plain backdrop always stays";
    }
}

// Loading scene 0 again must not leave a second persistent object. Comparing the pointer as well
// as the count shows that the first object survived, and not that a new copy took its place.
TEST(MenuScene, PersistentObjectStaysOneAcrossReloads) {
    test::MenuGame g;
    ASSERT_TRUE(g.run("start 0\nframes 2\n")) << g.out;
    GmeObjNotDesScriptt* first = GmeObjNotDesScriptt::Instance(g.engine());
    ASSERT_TRUE(first);
    for (int i = 0; i < 2; ++i) {
        // The frames after the call let the load take effect and any surplus copy go away before
        // the objects are counted.
        g.engine().load_scene(0);
        ASSERT_TRUE(g.run("frames 2\n")) << g.out;
        std::vector<GmeObjNotDesScriptt*> all = g.engine().find_objects_of_type<GmeObjNotDesScriptt>(true);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0], first) << "the first one lives on";
    }
    ASSERT_TRUE(g.run("wait 4.2\nexpect-scene 1\n")) << g.out;
    EXPECT_EQ(g.engine().find_objects_of_type<GmeObjNotDesScriptt>(true).size(), 1u);
}

}  // namespace
}  // namespace ts
