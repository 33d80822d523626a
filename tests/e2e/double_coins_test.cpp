// Double coins after a parked level: the rewarded advert from the shipped
// advert manager pays the bonus when one is ready, and the video-not-available
// panel shows when the network has none. Also checks that only one manager
// lives when the splash's copy meets the gameplay scene's own.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "app/driving_commands.hpp"
#include "app/game_app.hpp"
#include "app/options.hpp"
#include "app/scenario.hpp"
#include "game/progress/keys.hpp"
#include "game/services/ads_caller_manager.hpp"
#include "platform/ads/ad_settings.hpp"
#include "tests/support/scenario_game.hpp"

namespace ts {
namespace {

AppOptions with_fill(AdFill fill) {
    AppOptions o;
    o.ads.fill = fill;
    return o;
}

struct Game : test::ScenarioGame {
    explicit Game(AdFill fill) : ScenarioGame(with_fill(fill)) {}
};

// Classic level 1 started straight at the gameplay scene and parked; the
// complete panel with its reward button is up afterwards.
const char* park_level_one = R"(set-string levelmode classicmode
set-int currentlevel 1
start 2
wait 6
expect-active GameManager.ControlsBTnPanel true
place VehicleController -7 0.05 0 90
wait 0.5
gear 0
press gas
wait 1.6
release gas
wait 5.7
expect-active GameManager.LevelCompletePanel true
expect-int HighScoreDB 900
expect-active GameManager.RewardAdButton true
)";

TEST(DoubleCoinsTest, AWatchedAdvertPaysTheBonusOnce) {
    Game g(AdFill::always);
    ASSERT_TRUE(g.run(park_level_one)) << g.out;
    ASSERT_EQ(g.engine().find_objects_of_type<AdsCallerManager>().size(), 1u);
    // The advert runs its length before the reward comes; nothing is paid meanwhile.
    EXPECT_TRUE(g.run("click /Canvas/LevelCompletePanel/Card/RewardAdButton\nwait 5\n"
                      "expect-int HighScoreDB 900\nexpect-active GameManager.VideoNotAvailablePanel false\n"
                      "wait 12\nexpect-int HighScoreDB 2700\n"
                      "expect-active GameManager.RewardAdButton false\n"
                      "expect-active GameManager.VideoNotAvailablePanel false\n"
                      "wait 2\nexpect-int HighScoreDB 2700\n"))
        << g.out;
    EXPECT_EQ(g.app->prefs().get_int(keys::RewardWacthed), 0) << "the reward is spent";
}

TEST(DoubleCoinsTest, WithNoAdvertTheVideoNotAvailablePanelShowsAndNothingIsPaid) {
    Game g(AdFill::never);
    ASSERT_TRUE(g.run(park_level_one)) << g.out;
    EXPECT_TRUE(g.run("expect-active GameManager.VideoNotAvailablePanel false\n"
                      "call GameManager.DoubleCoinsGet\nwait 0.5\n"
                      "expect-active GameManager.VideoNotAvailablePanel true\n"
                      "wait 17\nexpect-int HighScoreDB 900\n"))
        << g.out;
}

TEST(DoubleCoinsTest, TheSplashManagerSurvivesAndTheGameplayCopyRemovesItself) {
    Game g(AdFill::always);
    ASSERT_TRUE(g.run("start 0\nwait 1\n")) << g.out;
    AdsCallerManager* splash = AdsCallerManager::Instance(g.engine());
    ASSERT_TRUE(splash);
    ASSERT_TRUE(g.run("set-string levelmode classicmode\nset-int currentlevel 1\n")) << g.out;
    g.engine().load_scene(2);
    ASSERT_TRUE(g.run("wait 6\nexpect-active GameManager.ControlsBTnPanel true\n")) << g.out;
    const auto managers = g.engine().find_objects_of_type<AdsCallerManager>(true);
    ASSERT_EQ(managers.size(), 1u);
    EXPECT_EQ(managers[0], splash);
    EXPECT_EQ(AdsCallerManager::Instance(g.engine()), splash);
}

}  // namespace
}  // namespace ts
