// The ten cars in play, headless through the scenario runner: each level
// creates the selected car from its own template with the saved set-up on it,
// and every car parks in the spot of every shipped level.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "app/options.hpp"
#include "game/garage/appearance/car_setup.hpp"
#include "game/garage/appearance/color_screens.hpp"
#include "game/play/level_script.hpp"
#include "game/progress/colors.hpp"
#include "game/progress/keys.hpp"
#include "game/progress/modes.hpp"
#include "platform/physics/wheel_collider.hpp"
#include "platform/render/render.hpp"
#include "tests/support/scenario_game.hpp"

namespace ts {
namespace {

// Beside this file; found from the content folder so the target needs no extra setting.
const std::string scenarios = std::string(TS_CONTENT_DIR) + "/../tests/e2e/garage/";

struct Game : test::ScenarioGame {
    LevelScript* level() { return engine().find_object_of_type<LevelScript>(); }
    GameObject* car() { return level() ? level()->wreckClone.get() : nullptr; }
};

using keys::UpgradeKind;

// The set-up each car is given in the garage's keys, different per car.
struct GarageSetUp {
    int engine, brake, exhaust;
    float front, rear, camber;
    std::string paint, rim;
};
GarageSetUp set_up_for(int c) {
    const char* paints[10] = {"FF0000FF", "00FF00FF", "0000FFFF", "FFFF00FF", "FF00FFFF",
                              "00FFFFFF", "804020FF", "208040FF", "402080FF", "FFFFFFFF"};
    return {c + 2 > 11 ? 11 : c + 2, 11 - c, c % 12, 0.05f + 0.01f * static_cast<float>(c),
            0.15f - 0.005f * static_cast<float>(c), 1.0f + 0.5f * static_cast<float>(c), paints[c], paints[9 - c]};
}

// Scenario: car_in_play.scn starts classic level 1 and waits for the controls.
TEST(GarageCarsInPlay, EachLevelCreatesTheSelectedCarWithItsSavedSetUp) {
    for (int c = 0; c < 10; ++c) {
        SCOPED_TRACE("car index " + std::to_string(c));
        Game g;
        PrefStore& p = g.app->prefs();
        const GarageSetUp s = set_up_for(c);
        p.set_int(keys::SelCarDB, c);
        p.set_int(keys::CrntCar(UpgradeKind::Engine, c), s.engine);
        p.set_int(keys::CrntCar(UpgradeKind::Brake, c), s.brake);
        p.set_int(keys::CrntCar(UpgradeKind::Exhaust, c), s.exhaust);
        p.set_float(keys::FSCar(c), s.front);
        p.set_float(keys::RSCar(c), s.rear);
        p.set_float(keys::SCCar(c), s.camber);
        p.set_string(keys::DClrCar(c), s.paint);
        p.set_string(keys::DrimClr(c), s.rim);
        ASSERT_TRUE(g.run_file(scenarios + "car_in_play.scn")) << g.out;

        GameObject* car = g.car();
        ASSERT_TRUE(car);
        EXPECT_EQ(car->name, "Car" + std::to_string(c + 1)) << "its own template";
        auto* vc = car->get_component<VehicleController>();
        ASSERT_TRUE(vc);
        EXPECT_FLOAT_EQ(vc->brake_torque, *setup::brake_torque(s.brake));
        EXPECT_FLOAT_EQ(vc->max_speed, 60);
        EXPECT_FLOAT_EQ(vc->front_camber, s.camber);
        EXPECT_FLOAT_EQ(vc->rear_camber, s.camber);
        EXPECT_NEAR(vc->wheel(VehicleController::front_left)->suspension_distance, s.front, 1e-5);
        EXPECT_NEAR(vc->wheel(VehicleController::front_right)->suspension_distance, s.front, 1e-5);
        EXPECT_NEAR(vc->wheel(VehicleController::rear_left)->suspension_distance, s.rear, 1e-5);
        EXPECT_NEAR(vc->wheel(VehicleController::rear_right)->suspension_distance, s.rear, 1e-5);

        auto* with_rims = car->get_component_in_children<GetSetCarColor>();
        auto* paint_only = car->get_component_in_children<GetSetTireColor>();
        ASSERT_TRUE((with_rims != nullptr) != (paint_only != nullptr)) << "one applier variant per car";
        CarSetupApplier* applier = with_rims ? static_cast<CarSetupApplier*>(with_rims) : paint_only;
        EXPECT_EQ(applier->MatNumber, paint::paint_slot(c));
        MeshRenderer* body = applier->game_object().get_component<MeshRenderer>();
        ASSERT_TRUE(body);
        EXPECT_EQ(write_color_hex(body->shared_material(applier->MatNumber)->color), s.paint);
        if (with_rims) {
            EXPECT_FLOAT_EQ(vc->max_engine_torque, *setup::engine_torque_banded(s.engine));
            EXPECT_EQ(with_rims->tirematnumbr, paint::rim_slot(c));
            ASSERT_GE(with_rims->Rim.size(), 4u);
            for (int w = 0; w < 4; ++w)
                EXPECT_EQ(write_color_hex(with_rims->Rim[static_cast<size_t>(w)]->shared_material(with_rims->tirematnumbr)->color),
                          s.rim);
        } else {
            EXPECT_FLOAT_EQ(vc->max_engine_torque, *setup::engine_torque_fine(s.engine));
        }
    }
}

// Scenario: car_in_play.scn, on a fresh save: no garage screen has run.
TEST(GarageCarsInPlay, AFreshSaveDrivesTheFactoryColours) {
    Game g;
    g.app->prefs().set_int(keys::SelCarDB, 3);
    ASSERT_TRUE(g.run_file(scenarios + "car_in_play.scn")) << g.out;
    auto* applier = g.car()->get_component_in_children<GetSetCarColor>();
    ASSERT_TRUE(applier);
    const Color paint = applier->game_object().get_component<MeshRenderer>()->shared_material(applier->MatNumber)->color;
    EXPECT_EQ(paint.a, 1) << "not invisible black";
    EXPECT_GT(paint.r + paint.g + paint.b, 0.5f);
    auto* vc = g.car()->get_component<VehicleController>();
    EXPECT_FLOAT_EQ(vc->brake_torque, 20000) << "stage index 0";
    EXPECT_FLOAT_EQ(vc->max_engine_torque, 1000);
}

// Every car, put at rest in the middle of the spot facing the way the level
// asks, touches both zones and is paid: no car is too long or too wide for
// any shipped spot.
TEST(GarageCarsInPlay, EveryCarParksInTheSpotOfEveryShippedLevel) {
    for (const LevelMode& mode : level_modes()) {
        std::string error;
        const std::optional<int> count = level_count_in_content(TS_CONTENT_DIR, std::string(mode.saved), error);
        ASSERT_TRUE(count) << error;
        for (int level = 1; level <= *count; ++level) {
            for (int c = 0; c < 10; ++c) {
                SCOPED_TRACE(std::string(mode.saved) + " level " + std::to_string(level) + " car index " +
                             std::to_string(c));
                Game g;
                g.app->prefs().set_int(keys::SelCarDB, c);
                g.app->prefs().set_string(keys::levelmode, mode.saved);
                g.app->prefs().set_int(keys::currentlevel, level);
                ASSERT_TRUE(g.run("start 2\nwait 2.5\n")) << g.out;
                LevelScript* ls = g.level();
                ASSERT_TRUE(ls && ls->parkingArrow);
                const Transform* spot = ls->parkingArrow->transform().parent();
                ASSERT_TRUE(spot);
                const Vec3 at = spot->position();
                // The middle of the window the level asks for: a spot may be turned
                // the way the car drives in or the way the parked car faces.
                const float yaw = ls->forwardparking ? (ls->minianglefrwd + ls->Maxanglefrwd) / 2
                                                     : (ls->miniangleRev + ls->MaxangleRev) / 2;
                std::ostringstream s;
                s << "place VehicleController " << at.x << " 0.05 " << at.z << " " << yaw << "\nwait 4\n";
                ASSERT_TRUE(g.run(s.str())) << g.out;
                EXPECT_GT(g.app->prefs().get_int(keys::HighScoreDB), 0) << "parked and paid";
            }
        }
    }
}

}  // namespace
}  // namespace ts
