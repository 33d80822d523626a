// The garage in the real menu scene, headless through the scenario runner.
// Scenario files in tests/e2e/garage/:
//   garage_flow.scn     the prompt, buying car 3, too few coins for car 9,
//                       engine stage 4 then back to 2, brake and exhaust,
//                       paint slot 7, rims, plate style and text, suspension
//                       and camber, then classic level 1 with that car
//   prompt_car_one.scn  the prompt on car 1 moves the garage and gives nothing;
//                       selecting leads to the levels, and back finds the
//                       main panel with its bottom bar and backdrop
//   buy_at_once.scn     up to a car purchase, for the commit check below

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "game/garage/appearance/car_setup.hpp"
#include "game/garage/appearance/number_plate.hpp"
#include "game/play/level_script.hpp"
#include "game/progress/colors.hpp"
#include "platform/prefs/pref_store.hpp"
#include "platform/render/render.hpp"
#include "tests/support/scenario_game.hpp"

namespace ts {
namespace {

// Beside this file; found from the content folder so the target needs no extra setting.
const std::string scenarios = std::string(TS_CONTENT_DIR) + "/../tests/e2e/garage/";

using Game = test::ScenarioGame;

TEST(GarageMenu, WhatIsBoughtAndSetUpInTheGarageIsWhatTheLevelCreates) {
    Game g;
    ASSERT_TRUE(g.run_file(scenarios + "garage_flow.scn")) << g.out;
    const LevelScript* level = g.engine().find_object_of_type<LevelScript>();
    ASSERT_TRUE(level && level->wreckClone);
    GameObject* car = level->wreckClone.get();
    EXPECT_EQ(car->name, "Car4") << "car index 3's own template";
    auto* applier = car->get_component_in_children<GetSetCarColor>();
    ASSERT_TRUE(applier);
    const MeshRenderer* body = applier->game_object().get_component<MeshRenderer>();
    EXPECT_EQ(write_color_hex(body->shared_material(applier->MatNumber)->color), "111111FF") << "paint slot 7";
    for (const auto& wheel : applier->Rim)
        EXPECT_EQ(write_color_hex(wheel->shared_material(applier->tirematnumbr)->color), "D4AF37FF") << "rim slot 3";
    auto* plate = car->get_component_in_children<GetSetPlateNumber>();
    ASSERT_TRUE(plate && plate->CarNumberP && plate->PlateText);
    EXPECT_EQ(plate->CarNumberP->sprite.name, "plate_5");
    EXPECT_EQ(plate->PlateText->text, "TS-987 PLA");
    EXPECT_EQ(write_color_hex(plate->PlateText->color), "00269FFF");
}

TEST(GarageMenu, ThePromptGivesNothingAwayAndSelectingLeavesTheMenuWhole) {
    Game g;
    EXPECT_TRUE(g.run_file(scenarios + "prompt_car_one.scn")) << g.out;
}

// A purchase is paid and recorded in the same frame's commit: a process
// ended before that commit has neither on disk, and after it has both.
TEST(GarageMenu, ACarPurchaseReachesTheDiskWholeOrNotAtAll) {
    Game g;
    ASSERT_TRUE(g.run_file(scenarios + "buy_at_once.scn")) << g.out;
    const auto file = PrefStore::file_in(g.data.path());
    ASSERT_TRUE(g.run("call MenuSc.CarBuyBtn_Click\n")) << g.out;
    EXPECT_EQ(g.app->prefs().get_int("CarFourPurcahsed"), 1) << "in memory at once";
    {
        auto disk = PrefStore::open_read_only(file);
        ASSERT_TRUE(disk);
        EXPECT_EQ(disk->get_int("CarFourPurcahsed"), 0);
        EXPECT_EQ(disk->get_int("HighScoreDB"), 60000);
    }
    ASSERT_TRUE(g.run("frames 1\n")) << g.out;
    auto disk = PrefStore::open_read_only(file);
    ASSERT_TRUE(disk);
    EXPECT_EQ(disk->get_int("CarFourPurcahsed"), 1);
    EXPECT_EQ(disk->get_int("HighScoreDB"), 30000);
}

}  // namespace
}  // namespace ts
