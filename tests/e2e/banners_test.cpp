// The banners of the gameplay scene: the level controller finds the advert
// manager and the rectangle banner although they come after it in the scene
// file, so pausing shows both and resuming hides both, in the first level of
// a straight start and after a restart. The steps are the scenario files in
// banners/, which `tightspot --scenario` runs by hand too.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "platform/ads/ad_network.hpp"
#include "platform/ads/ad_settings.hpp"
#include "tests/support/scenario_game.hpp"

namespace ts {
namespace {

// The scenario files sit next to this test.
std::string scenario(const std::string& name) {
    const auto file = std::filesystem::path(__FILE__).parent_path() / "banners" / name;
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << file;
    return text.str();
}

AppOptions filled() {
    AppOptions o;
    o.ads.fill = AdFill::always;
    return o;
}

struct Game : test::ScenarioGame {
    Game() : ScenarioGame(filled()) {}

    // The sizes of the banners on screen, smallest first.
    std::vector<AdSize> banners() {
        std::vector<AdSize> out;
        for (const auto& b : engine().service<AdNetwork>()->banners_on_screen()) out.push_back(b->size());
        std::sort(out.begin(), out.end(), [](AdSize a, AdSize b) { return a.width * a.height < b.width * b.height; });
        return out;
    }
};

const std::vector<AdSize> both = {AdSize::banner(), AdSize::medium_rectangle()};

TEST(BannersTest, PauseShowsBothBannersAndResumeHidesThem) {
    Game g;
    ASSERT_TRUE(g.run(scenario("pause_shows_both.scn"))) << g.out;
    EXPECT_EQ(g.banners(), both);
    ASSERT_TRUE(g.run(scenario("resume_hides_both.scn"))) << g.out;
    EXPECT_TRUE(g.banners().empty());
}

TEST(BannersTest, ARestartedLevelPausesWithBothBannersToo) {
    Game g;
    ASSERT_TRUE(g.run(scenario("pause_shows_both.scn"))) << g.out;
    ASSERT_TRUE(g.run(scenario("restart_then_pause.scn"))) << g.out;
    EXPECT_EQ(g.banners(), both);
}

}  // namespace
}  // namespace ts
