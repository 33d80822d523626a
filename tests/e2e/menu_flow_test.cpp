// The menu end to end, through the real splash, menu and gameplay scenes:
// each case is a scenario file under tests/e2e/menu/ (also runnable by hand
// with `tightspot --headless --scenario FILE`), plus the checks a script cannot make.

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>

#include "game/progress/keys.hpp"
#include "platform/ads/ad_network.hpp"
#include "platform/ui/ui.hpp"
#include "tests/e2e/menu_game.hpp"

namespace ts {
namespace {

// Runs text commands against a real game and then reads what they left behind: stored preferences,
// scene objects, opened addresses, the advert service. A run gives false when a command fails, and
// its output says why, so a refused press is tested by expecting false and looking for the
// blocking object in that output. State builds up inside one game, so later commands go on from
// where the last script stopped. Preferences outlive a restart, while scenes and services are
// fetched anew after it. Scene 0 is the splash, 1 the menu and 2 gameplay; cases that skip the
// splash start directly at 1 or 2.
const std::filesystem::path scripts = std::filesystem::path(TS_SOURCE_DIR) / "tests" / "e2e" / "menu";
// Covers page 1 only, which holds levels 1 to 8; paths for levels 9 to 12 have to be built with
// Page2 instead. The trailing slash lets callers append "Level4/Btn" directly.
const std::string levels = "/Canvas/UI/FreeParkingLevelSelectionPanel/Page1/";

TEST(MenuFlowTest, LaunchShowsBothSplashesAndTheMenuWithinFourSeconds) {
    test::MenuGame g;
    ASSERT_TRUE(g.run_file(scripts / "launch.scn")) << g.out;
    // Reads the engine's time once the script has ended, so the limit covers everything the script
    // waited for, with 0.1 s to spare over the four seconds.
    EXPECT_LT(g.engine().time().time, 4.1) << "the menu replaced the splash just after 4 s";
}

TEST(MenuFlowTest, HarderModesStayLockedUntilClassicLevelFourIsDone) {
    test::MenuGame g;
    ASSERT_TRUE(g.run_file(scripts / "mode_unlock.scn")) << g.out;
}

TEST(MenuFlowTest, ClassicLevelThreeParkedThenNextThenMenuShowsTheBalanceAndLevelFourOpen) {
    test::MenuGame g;
    ASSERT_TRUE(g.run_file(scripts / "classic_level3.scn")) << g.out;
    // With level 3 parked, levels 1 to 4 must have their lock off and 5 to 12 must have it on. The
    // object's own flag is read, not its state in the hierarchy, so the locks of a page that is
    // not showing can be checked too.
    for (int level = 1; level <= 12; ++level) {
        SCOPED_TRACE(level);
        const std::string page = level <= 8 ? "Page1/" : "Page2/";
        GameObject* lock = g.at("/Canvas/UI/FreeParkingLevelSelectionPanel/" + page + "Level" + std::to_string(level) + "/Lock");
        ASSERT_TRUE(lock);
        EXPECT_EQ(lock->active_self(), level > 4);
    }
    // The level panel shows level 4 pressable and level 5 covered.
    EXPECT_TRUE(g.run("click " + levels + "Level4/Btn\n")) << g.out;
    // A second game has a save of its own with no level done, so here level 2 is the first locked
    // one. The privacy dialog must be accepted first, because it blocks presses on the menu below
    // it.
    test::MenuGame locked;
    ASSERT_TRUE(locked.run("start 1\nframes 2\nclick /Canvas/UI/PrivacyDialog/Card/AcceptBtn\n"
                           "click /Canvas/UI/MenuPanel/ModeRow/ClassicBtn\nframes 2\n"
                           "click /Canvas/UI/GaragePanel/CarSelectBtn\nframes 2\n")) << locked.out;
    EXPECT_FALSE(locked.run("click " + levels + "Level2/Btn\n"));
    // The refused press alone would also pass for a mistyped path. Finding the lock's name in the
    // output shows that the lock was what stopped it.
    EXPECT_NE(locked.out.find("Level2/Lock"), std::string::npos) << locked.out;
}

TEST(MenuFlowTest, BackKeyAndQuitDialog) {
    test::MenuGame g;
    ASSERT_TRUE(g.run_file(scripts / "quit.scn")) << g.out;
    EXPECT_TRUE(g.app->device().quit_requested()) << "Yes on a desktop asks the engine to quit";

    // The same script runs a second time with only the platform changed, since confirming the
    // dialog ends the game by a different route on each.
    AppOptions android;
    android.device.platform = PlatformKind::android;
    test::MenuGame phone(android);
    ASSERT_TRUE(phone.run_file(scripts / "quit.scn")) << phone.out;
    EXPECT_EQ(phone.app->device().java_bridge().exit_code(), 0) << "Android ends the process through System.exit(0)";
}

TEST(MenuFlowTest, DailyRewardLadderFollowsTheDeviceClock) {
    test::MenuGame g;
    ASSERT_TRUE(g.run_file(scripts / "daily_reward.scn")) << g.out;
    // From day 3 on: eight more offers and claims finish the ladder and wrap.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(g.run("advance-clock 24\ncall DailyRewardCheck.dayCheck\n"
                          "click /Canvas/UI/DailyRewradPanel/Card/ClaimBtn\n")) << g.out;
    // The 1000 is the balance before any claim. Claim n pays 200 * n - 100, so ten claims add (100
    // + 1900) / 2 * 10 = 10000; two of them come from the script and eight from the loop.
    EXPECT_EQ(g.app->prefs().get_int(keys::HighScoreDB), 1000 + 10000) << "ten claims pay 100 + 300 + ... + 1900";
    EXPECT_EQ(g.app->prefs().get_int(keys::ClaimRewardDB), 0) << "after day 10 the ladder starts again";
    // The lit image is the stored claim count plus one: a count back at 0 lights image 1, as a
    // count of 3 lights image 4 in the next test.
    ASSERT_TRUE(g.run("advance-clock 24\ncall DailyRewardCheck.dayCheck\nexpect-active DailyRewardCheck.Blink_img1 true\n"))
        << g.out;
}

TEST(MenuFlowTest, AnOfferIsWaitingWhenTheMenuOpensADayLater) {
    test::MenuGame g;
    ASSERT_TRUE(g.run("start 1\nframes 2\nclick /Canvas/UI/PrivacyDialog/Card/AcceptBtn\nset-int ClaimRewardDB 3\n")) << g.out;
    // Copied before the restart, because opening the menu a day later overwrites the stored value.
    const std::string stamp = g.app->prefs().get_string(keys::PlayDate);
    g.restart();
    // The clock moves before the menu starts and dayCheck is not called here, so the offer has to
    // come from the menu's own opening.
    ASSERT_TRUE(g.run("advance-clock 30\nstart 1\nframes 2\nexpect-active DailyRewardCheck.DailyRewradPanel true\n"
                      "expect-active DailyRewardCheck.Blink_img4 true\n")) << g.out;
    EXPECT_NE(g.app->prefs().get_string(keys::PlayDate), stamp) << "the stamp moves to the offer";
    // Three claims are already counted, so this is the fourth and pays 700: 1000 + 700 = 1700, in
    // the save and on the label alike.
    ASSERT_TRUE(g.run("click /Canvas/UI/DailyRewradPanel/Card/ClaimBtn\nexpect-int HighScoreDB 1700\n"
                      "expect-text MenuSc.ScoreText 1700\n")) << g.out;
}

TEST(MenuFlowTest, AStampInAnotherFormGivesNoOfferAndLosesNothing) {
    test::MenuGame g;
    // The values are stored before the start so that the menu finds them when it opens. Two days
    // pass, more than enough for an offer in the other tests, so the hidden panel is down to the
    // stamp's form.
    ASSERT_TRUE(g.run("set-int FTime 1\nset-string PlayDate 12/24/2025 03:05:09\nset-int ClaimRewardDB 4\nstart 1\n"
                      "frames 2\nadvance-clock 48\ncall DailyRewardCheck.dayCheck\n"
                      "expect-active DailyRewardCheck.DailyRewradPanel false\n"
                      "expect-string PlayDate 12/24/2025 03:05:09\nexpect-int ClaimRewardDB 4\n")) << g.out;
}

TEST(MenuFlowTest, LanguageSwitchRelabelsTheShownPanelAndSurvivesARestart) {
    test::MenuGame g;
    const std::string title = "/Canvas/UI/SettingPanel/Card/Title";
    const std::string classic = "/Canvas/UI/MenuPanel/ModeRow/ClassicBtn/Title";
    {
        // A separate game gives the English baseline without touching the save that the language
        // script is about to use.
        test::MenuGame english;
        ASSERT_TRUE(english.run("start 1\nframes 2\n")) << english.out;
        EXPECT_EQ(english.text_at(title), "Settings");
    }
    ASSERT_TRUE(g.run_file(scripts / "language.scn")) << g.out;
    EXPECT_EQ(g.text_at(title), "設定");
    EXPECT_EQ(g.text_at(classic), "クラシック");
    Text* t = g.at(title)->get_component<Text>();
    // Checked apart from the text, since a comparison of strings would not notice a label that had
    // changed font.
    EXPECT_EQ(t->font_name(), Font::default_name);

    g.restart();
    ASSERT_TRUE(g.run("start 1\nframes 2\nexpect-int LanguageSet 6\n")) << g.out;
    EXPECT_EQ(g.text_at(classic), "クラシック");
    const std::string day3 = "/Canvas/UI/DailyRewradPanel/Card/Day3/DayLabel";
    EXPECT_EQ(g.text_at(day3), "Day 3") << "a label on a panel never shown keeps its scene text";
    // Labels are translated when their panel becomes active, so the panel must be opened before
    // the Japanese text can be expected.
    ASSERT_TRUE(g.run("call DailyRewardCheck.BtnCheckkCall\n")) << g.out;
    EXPECT_EQ(g.text_at(day3), "3日目") << "and takes the language when the panel opens";
}

TEST(MenuFlowTest, PrivacyDialogShowsOnceAcrossRestarts) {
    test::MenuGame g;
    ASSERT_TRUE(g.run("start 1\nframes 2\nexpect-active PrivacyPolicy.privacyPolicyDialogue true\n")) << g.out;
    // While it shows, the menu beneath cannot be used; the back key still reaches the quit dialog.
    EXPECT_FALSE(g.run("click /Canvas/UI/MenuPanel/ModeRow/ClassicBtn\n"));
    ASSERT_TRUE(g.run("back-key\nclick /Canvas/UI/QuitPanel/Card/NoBtn\nexpect-active MenuSc.QuitPanel false\n")) << g.out;
    // Reading the policy opens the address but leaves the dialog up; accepting is what hides it
    // and stores the 1 that the restart below relies on.
    ASSERT_TRUE(g.run("click /Canvas/UI/PrivacyDialog/Card/ReadBtn\n"
                      "expect-url https://kerbside-games.example/tight-spot/privacy\n"
                      "expect-active PrivacyPolicy.privacyPolicyDialogue true\n"
                      "click /Canvas/UI/PrivacyDialog/Card/AcceptBtn\n"
                      "expect-active PrivacyPolicy.privacyPolicyDialogue false\nexpect-int PolicyCheckDB 1\n")) << g.out;
    g.restart();
    ASSERT_TRUE(g.run("start 1\nframes 2\nexpect-active PrivacyPolicy.privacyPolicyDialogue false\n")) << g.out;
}

TEST(MenuFlowTest, EveryLinkButtonOpensItsAddress) {
    const std::string social = "/Canvas/UI/SocialPanel/Card/";
    const std::string bar = "/Canvas/UI/MenuPanel/MainmenuBottomPanel/";
    const std::string store = "https://store.kerbside-games.example/android/";
    const std::string privacy = "https://kerbside-games.example/tight-spot/privacy";
    // The address each button opens per platform; "-" opens nothing at all.
    const struct {
        std::string button;
        std::string android, ios, desktop;
    } cases[] = {
        {social + "FollowBtn", "https://social.kerbside-games.example/kerbside", "https://social.kerbside-games.example/kerbside",
         "https://social.kerbside-games.example/kerbside"},
        {social + "WebsiteBtn", "https://kerbside-games.example", "https://kerbside-games.example", "https://kerbside-games.example"},
        {social + "PrivacyBtn", privacy, privacy, privacy},
        {social + "InstagramBtn", "", "", ""},
        {social + "TwitterBtn", "", "", ""},
        {social + "LinkedInBtn", "", "", ""},
        {social + "Game1Btn", store + "apps/com.kerbside.dunedrift", "", "-"},
        {social + "Game2Btn", store + "apps/com.kerbside.harbourhaul", "", "-"},
        {social + "Game3Btn", "", "", "-"},
        {bar + "RateBtn", store + "apps/com.kerbside.tightspot", "", "-"},
        {bar + "MoreGamesBtn", store + "developer/kerbside-games", "", "-"},
    };
    // The platform is fixed when a game is built, so each gets a new one, and all eleven buttons
    // are pressed in it one after another.
    for (PlatformKind platform : {PlatformKind::android, PlatformKind::ios, PlatformKind::desktop}) {
        SCOPED_TRACE(platform_name(platform));
        AppOptions o;
        o.device.platform = platform;
        test::MenuGame g(o);
        ASSERT_TRUE(g.run("start 1\nframes 2\nclick /Canvas/UI/PrivacyDialog/Card/AcceptBtn\n")) << g.out;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.button);
            // The branches are all const strings inside the table, so the reference binds to the
            // chosen entry and no temporary is made.
            const std::string& want = platform == PlatformKind::android ? c.android
                                      : platform == PlatformKind::ios   ? c.ios
                                                                        : c.desktop;
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test: true for buttons on the social panel, false for those on the menu's
            // bottom bar.
            const bool in_social = c.button.rfind(social, 0) == 0;
            ASSERT_TRUE(g.run(in_social ? "click " + bar + "SocialBtn\n" : "")) << g.out;
            // Opened addresses pile up over the presses in one game. Clearing them just before the
            // press makes the counts below belong to this button alone.
            g.app->device().clear_opened_urls();
            ASSERT_TRUE(g.run("click " + c.button + "\n")) << g.out;
            if (want == "-") {
                EXPECT_TRUE(g.app->device().opened_urls().empty());
            } else {
                ASSERT_EQ(g.app->device().opened_urls().size(), 1u);
                EXPECT_EQ(g.app->device().opened_urls()[0], want);
            }
            if (in_social) {
                // Closed again so that the next case finds the menu as this one did, whether it
                // reopens the panel or presses the bottom bar.
                ASSERT_TRUE(g.run("click " + social + "CloseBtn\n")) << g.out;
            }
        }
    }
}

TEST(MenuFlowTest, LevelSelectShowsDoneLevelsTheNextOneAndTheCount) {
    test::MenuGame g;
    ASSERT_TRUE(g.run_file(scripts / "level_progress.scn")) << g.out;
}

TEST(MenuFlowTest, PausePanelLevelChoiceRestartsOnTheChosenLevel) {
    test::MenuGame g;
    ASSERT_TRUE(g.run_file(scripts / "pause_levels.scn")) << g.out;
    // Level 4 is not open yet: its lock takes the press.
    ASSERT_TRUE(g.run("click /Canvas/HUD/PauseBtn\nclick /Canvas/PausePanel/Card/LevelsBtn\n")) << g.out;
    // The script leaves the game in a level, and the line above reopens the pause panel's level
    // list, which has its own grid and locks apart from the menu's.
    EXPECT_FALSE(g.run("click /Canvas/PausePanel/PauseLevelSelection/Card/ClassicGrid/Level4/Btn\n"));
    EXPECT_NE(g.out.find("Level4/Lock"), std::string::npos) << g.out;
}

TEST(MenuFlowTest, BackKeyWhileDrivingPausesAndASecondPressResumes) {
    test::MenuGame g;
    ASSERT_TRUE(g.run_file(scripts / "back_key_pause.scn")) << g.out;
}

TEST(MenuFlowTest, GameplayTextsFollowTheStoredLanguage) {
    test::MenuGame g;
    // Mode, level and language are stored first because gameplay is started directly, without the
    // menu that would choose them. The six seconds let the fly-in end, and pausing shows the panel
    // whose labels are read below.
    ASSERT_TRUE(g.run("set-int LanguageSet 2\nset-string levelmode classicmode\nset-int currentlevel 1\nstart 2\nwait 6\n"
                      "click /Canvas/HUD/PauseBtn\n")) << g.out;
    EXPECT_EQ(g.text_at("/Canvas/HUD/ModeText"), "Klassisch") << "written by the level controller, then translated";
    EXPECT_EQ(g.text_at("/Canvas/PausePanel/Card/ResumeBtn/Label"), "Weiter");
    EXPECT_EQ(g.text_at("/Canvas/PausePanel/Card/LevelsBtn/Label"), "Level");
}

TEST(MenuFlowTest, APhoneWithoutTheAppStoreGetsNoAdvertFromItsFirstLaunch) {
    AppOptions phone;
    phone.device.platform = PlatformKind::android;
    test::MenuGame g(phone);
    ASSERT_TRUE(g.run_file(scripts / "no_app_store.scn")) << g.out;
    const AdNetwork* ads = g.engine().service<AdNetwork>();
    ASSERT_TRUE(ads);
    EXPECT_TRUE(ads->initializations().empty());
    EXPECT_TRUE(ads->loads().empty());
    EXPECT_TRUE(ads->shows().empty());

    // The store installed: the very next launch loads adverts at once.
    g.options.device.installed_packages = {"com.android.vending"};
    g.restart();
    ASSERT_TRUE(g.run("start 0\nframes 2\nexpect-int PServicesDB 0\nwait 1\n")) << g.out;
    // Fetched again because the earlier pointer came from the engine that ran before the restart.
    ads = g.engine().service<AdNetwork>();
    EXPECT_EQ(ads->load_count(AdFormat::banner), 1);
    EXPECT_EQ(ads->load_count(AdFormat::interstitial), 1);
    EXPECT_EQ(ads->load_count(AdFormat::rewarded_interstitial), 1);
}

TEST(MenuFlowTest, EveryFreeCoinsPressPaysOrSaysWhyWhenAdvertsOftenFail) {
    AppOptions o;
    o.ads.fill = AdFill::fraction;
    o.ads.fill_fraction = 0.4;
    // The fixed seed makes the same loads fail on every run. The two final checks depend on it: a
    // seed without a failure, or without a payment after one, would break them.
    o.ads.seed = 12;
    test::MenuGame g(o);
    // From the splash, which holds the advert manager.
    ASSERT_TRUE(g.run("start 0\nwait 5\nexpect-scene 1\nclick /Canvas/UI/PrivacyDialog/Card/AcceptBtn\n")) << g.out;
    const std::string press = "click /Canvas/UI/MenuPanel/MainmenuBottomPanel/FreeCoinsBtn\n";
    const char* messages[] = {"/Canvas/UI/VideoNotAvailbleMSG", "/Canvas/UI/VideoLoadingMSG"};
    // Checked once here because the loop uses both objects without a null test.
    for (const char* m : messages) ASSERT_TRUE(g.at(m)) << m;
    int paid = 0, told = 0, paid_after_a_miss = 0;
    bool missed = false;
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE("press " + std::to_string(i + 1));
        // A message left over from the previous press would be counted as this one's, so both are
        // hidden first.
        for (const char* m : messages) g.at(m)->set_active(false);
        const int coins = g.app->prefs().get_int(keys::HighScoreDB);
        const size_t shows = g.engine().service<AdNetwork>()->shows().size();
        ASSERT_TRUE(g.run(press + "frames 3\n")) << g.out;
        // Sampled three frames after the press, before the long wait, in which a message could
        // disappear again. The list of shows only has to grow, so earlier videos do not matter.
        const bool showing = g.engine().service<AdNetwork>()->shows().size() > shows;
        const bool message = g.at(messages[0])->active_self() || g.at(messages[1])->active_self();
        ASSERT_TRUE(g.run("wait 16\n")) << g.out;
        // The 16 seconds give a video time to finish and pay. Only exactly 500 more counts, so a
        // double payment fails as surely as none.
        const bool pays = g.app->prefs().get_int(keys::HighScoreDB) == coins + 500;
        EXPECT_TRUE(showing != message) << "a press shows a video or says why not, never nothing";
        EXPECT_EQ(pays, showing);
        paid += pays;
        told += message;
        // Tested before the flag is updated, so a payment counts only if an earlier press was
        // refused. Refused, paid, paid gives 2; paid, refused gives 0.
        if (pays && missed) ++paid_after_a_miss;
        missed = missed || message;
    }
    EXPECT_GT(told, 0) << "with this seed some loads fail";
    EXPECT_GT(paid_after_a_miss, 0) << "a failure does not end the videos for the run";
}

TEST(MenuFlowTest, TheDailyClaimStopsAtTheLargestBalance) {
    test::MenuGame g;
    ASSERT_TRUE(g.run_file(scripts / "daily_reward_full_balance.scn")) << g.out;
    // A claim added without a cap would overflow the int here, which is undefined for signed
    // values in C++, so the balance has to stay at exactly the maximum.
    EXPECT_EQ(g.app->prefs().get_int(keys::HighScoreDB), std::numeric_limits<int>::max());
}

TEST(MenuFlowTest, ChoosingALanguageRelabelsAndDoesNothingElse) {
    test::MenuGame g;
    ASSERT_TRUE(g.run_file(scripts / "language_relabels_only.scn")) << g.out;
}

TEST(MenuFlowTest, ALockedModeShowsItsMessageWithoutTheNewCarPrompt) {
    test::MenuGame g;
    ASSERT_TRUE(g.run_file(scripts / "locked_mode_no_prompt.scn")) << g.out;
}

TEST(MenuFlowTest, TheGaragesCarNamesAndOwnedCounterFollowTheLanguage) {
    test::MenuGame g;
    ASSERT_TRUE(g.run_file(scripts / "garage_in_french.scn")) << g.out;
}

TEST(MenuFlowTest, TheFirstSplashSpeaksTheDeviceLanguage) {
    AppOptions french;
    french.device.language = "French";
    test::MenuGame g(french);
    ASSERT_TRUE(g.run_file(scripts / "first_launch_french.scn")) << g.out;
    // Once a language is stored, it wins over the device's.
    g.app->prefs().set_int(keys::LanguageSet, 0);
    g.restart();
    ASSERT_TRUE(g.run("start 0\nframes 2\nexpect-text /Canvas/Studio/Presents->Text presents\n")) << g.out;
}

}  // namespace
}  // namespace ts
