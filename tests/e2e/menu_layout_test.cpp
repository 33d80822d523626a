// The shipped menu scene at the four phone shapes, each screen opened the way
// a player opens it (menu, settings, social, daily reward, quit, level select
// on both pages, garage and every garage screen, the messages with buttons):
// no two widgets a player can press overlap and none is off the screen.
// Rectangles come from the real rect transforms, portrait placements and
// canvas scaling.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scenario_game.hpp"
#include "tests/support/widget_layout.hpp"

namespace ts {
namespace {

// 16:9, 20:9 small and large, portrait.
const Vec2 screens[] = {{1280, 720}, {800, 360}, {2400, 1080}, {720, 1280}};

std::string name_of(Vec2 s) { return std::to_string(int(s.x)) + "x" + std::to_string(int(s.y)); }

// Privacy accepted, coins for upgrades but not for a car, two cars owned,
// classic level 6 open and the harder modes with it.
const char* const progress =
    "set-int PolicyCheckDB 1\nset-int GraphicDB 1\nset-int HighScoreDB 2500\nset-int CarTwoPurcahsed 1\n"
    "set-int classicmodelevel 6\nset-int impossiblemodeunlock 1\nset-int steeringmodelock 1\nstart 1\nframes 2\n";
const char* const garage = "click /Canvas/UI/MenuPanel/ModeRow/ClassicBtn\nframes 2\n";

struct Screen {
    const char* what;
    std::string steps;  // after the start
    const char* root;   // the panel on top
    size_t at_least;    // its pressable widgets
    const char* start = progress;
};

TEST(MenuLayoutTest, NoScreenOfTheMenuOrTheGarageHasOverlappingOrOffScreenButtons) {
    const std::string g = garage;
    const Screen cases[] = {
        {"main menu", "", "/Canvas/UI/MenuPanel", 9},
        {"settings", "call MenuSc.SettingBtn_Click\n", "/Canvas/UI/SettingPanel", 13},
        {"social", "call RewardVideoCheck.SocialBtn_Click\n", "/Canvas/UI/SocialPanel", 10},
        {"quit", "back-key\nframes 1\nexpect-active MenuSc.QuitPanel true\n", "/Canvas/UI/QuitPanel", 2},
        {"privacy", "expect-active PrivacyPolicy.privacyPolicyDialogue true\n", "/Canvas/UI/PrivacyDialog", 2,
         "set-int PolicyCheckDB 0\nstart 1\nframes 2\n"},
        {"daily reward",
         "click /Canvas/UI/PrivacyDialog/Card/AcceptBtn\nadvance-clock 24.1\ncall DailyRewardCheck.dayCheck\n"
         "expect-active DailyRewardCheck.DailyRewradPanel true\n",
         "/Canvas/UI/DailyRewradPanel", 2, "set-int PolicyCheckDB 0\nstart 1\nframes 2\n"},
        {"locked mode message",
         "set-int impossiblemodeunlock 0\nset-int classicmodelevel 1\ncall LevelLockCheck.UnlockLevels\n"
         "click /Canvas/UI/MenuPanel/ModeRow/ChallengeBtn\nexpect-active MenuSc.StuntParkingMSG true\n",
         "/Canvas/UI/StuntParkingMSG", 1},
        {"classic levels", "call MenuSc.ModeSelection classicmode\ncall MenuSc.ModeSelected\n",
         "/Canvas/UI/FreeParkingLevelSelectionPanel", 10},
        {"classic levels, page 2",
         "call MenuSc.ModeSelection classicmode\ncall MenuSc.ModeSelected\ncall MenuSc.freeparkingRightBtnClicked\n"
         "expect-active MenuSc.freeParking_LeftBtn true\n",
         "/Canvas/UI/FreeParkingLevelSelectionPanel", 11},
        {"challenge levels", "call MenuSc.ModeSelection impossible\ncall MenuSc.ModeSelected\n",
         "/Canvas/UI/StuntParkingLevelSelectionPanel", 10},
        {"touch steering levels", "call MenuSc.ModeSelection SteeringParking\ncall MenuSc.ModeSelected\n",
         "/Canvas/UI/RealParkingLevelSelectionPanel", 10},
        {"garage", g, "/Canvas/UI/GaragePanel", 9},
        {"garage, a car to buy", g + "call MenuSc.RightClick_Btn\ncall MenuSc.RightClick_Btn\nframes 1\n",
         "/Canvas/UI/GaragePanel", 9},
        {"new-car prompt", "set-int HighScoreDB 60000\n" + g + "expect-active RewardVideoCheck.NewCarUnlockMSG true\n",
         "/Canvas/UI/NewCarUnlockMSG", 2},
        {"engine upgrade", g + "click /Canvas/UI/GaragePanel/CarUpgradesBtn\nclick /Canvas/UI/UpgradePanel/EnginePage/Stages/Stage4\n",
         "/Canvas/UI/UpgradePanel", 18},
        {"brake upgrade",
         g + "click /Canvas/UI/GaragePanel/CarUpgradesBtn\nclick /Canvas/UI/UpgradePanel/BrakeTab\nframes 1\n"
             "click /Canvas/UI/UpgradePanel/BrakePage/Stages/Stage2\n",
         "/Canvas/UI/UpgradePanel", 18},
        {"paint", g + "click /Canvas/UI/GaragePanel/CustomBtnsPanel/PaintBtn\nclick /Canvas/UI/PaintPanel/Color3\n",
         "/Canvas/UI/PaintPanel", 14},
        {"rims", g + "click /Canvas/UI/GaragePanel/CustomBtnsPanel/RimsBtn\nclick /Canvas/UI/RimPanel/Color3\n",
         "/Canvas/UI/RimPanel", 14},
        {"plate", g + "click /Canvas/UI/GaragePanel/CustomBtnsPanel/PlateBtn\nclick /Canvas/UI/PlatePanel/Style3\n",
         "/Canvas/UI/PlatePanel", 15},
        {"suspension, front", g + "click /Canvas/UI/GaragePanel/CustomBtnsPanel/SuspensionBtn\nwait 0.6\n",
         "/Canvas/UI/SuspensionPanel", 5},
        {"suspension, rear",
         g + "click /Canvas/UI/GaragePanel/CustomBtnsPanel/SuspensionBtn\nwait 0.6\nclick /Canvas/UI/SuspensionPanel/RearTab\n"
             "click /Canvas/UI/SuspensionPanel/RearSusUI/RearSlider\n",
         "/Canvas/UI/SuspensionPanel", 5},
        {"camber", g + "click /Canvas/UI/GaragePanel/CustomBtnsPanel/CamberBtn\nframes 1\n", "/Canvas/UI/CamberPanel", 3},
    };
    for (const Screen& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScenarioGame game;
        ASSERT_TRUE(game.run(std::string(c.start) + c.steps + "frames 1\n")) << game.out;
        const GameObject* root = game.at(c.root);
        ASSERT_TRUE(root && root->active_in_hierarchy()) << c.root << " shows";
        for (Vec2 screen : screens) {
            SCOPED_TRACE(name_of(screen));
            std::vector<test::PressableWidget> widgets;
            for (const test::PressableWidget& w : test::pressable_widgets(*root, screen)) {
                // The garage's drag area lies under its buttons and takes what they do not.
                if (w.rect.size.x >= screen.x && w.rect.size.y >= screen.y) continue;
                widgets.push_back(w);
            }
            EXPECT_GE(widgets.size(), c.at_least) << "the screen's buttons are there";
            for (const std::string& fault : test::layout_faults(widgets, screen)) ADD_FAILURE() << fault;
        }
    }
}

}  // namespace
}  // namespace ts
