// A new player's car in play, headless through the scenario runner: whichever
// garage screens have run before the first level (none, or only some), the
// car rides on the garage's first-run suspension and camber and its plate
// reads in the first style's colour.

#include <gtest/gtest.h>

#include <functional>

#include "game/garage/appearance/number_plate.hpp"
#include "game/garage/appearance/suspension.hpp"
#include "game/play/level_script.hpp"
#include "game/progress/colors.hpp"
#include "game/progress/keys.hpp"
#include "platform/physics/wheel_collider.hpp"
#include "tests/support/scenario_game.hpp"

namespace ts {
namespace {

const std::string scenarios = std::string(TS_CONTENT_DIR) + "/../tests/e2e/garage/";

TEST(FirstRunInPlay, TheCarInPlayHasTheGaragesFirstRunSetUpWhicheverScreenRanFirst) {
    const struct {
        const char* name;
        std::function<void(PrefStore&)> before;  // what the menu left in the save
    } saves[] = {
        {"no garage screen has run", [](PrefStore&) {}},
        {"only the paint screen ran", [](PrefStore& p) { p.set_int(keys::FirstColorDB, 1); }},
        {"only the suspension screen ran",
         [](PrefStore& p) {
             for (int c = 0; c < 10; ++c) {
                 p.set_float(keys::FSCar(c), suspension::first_run_distance);
                 p.set_float(keys::RSCar(c), suspension::first_run_distance);
                 p.set_float(keys::SCCar(c), suspension::first_run_camber);
             }
             p.set_int(keys::FirstSusDB, 1);
         }},
        {"only the plate screen ran",
         [](PrefStore& p) {
             for (int c = 0; c < 10; ++c) p.set_int(keys::NmPCar(c), 0);
             for (int d = 0; d < 12; ++d) p.set_string(keys::NpFontC(d), keys::NpFontCFirstRun[d]);
             p.set_string(keys::NPTextDB, plate::default_text);
             p.set_int(keys::FirstNmPDB, 1);
         }},
    };
    for (const auto& s : saves) {
        for (int car : {0, 6}) {
            SCOPED_TRACE(std::string(s.name) + ", car index " + std::to_string(car));
            test::ScenarioGame g;
            PrefStore& p = g.app->prefs();
            s.before(p);
            p.set_int(keys::SelCarDB, car);
            ASSERT_TRUE(g.run_file(scenarios + "car_in_play.scn")) << g.out;
            auto* level = g.engine().find_object_of_type<LevelScript>();
            GameObject* driven = level ? level->wreckClone.get() : nullptr;
            ASSERT_TRUE(driven);

            auto* vc = driven->get_component<VehicleController>();
            ASSERT_TRUE(vc);
            for (int w = 0; w < 4; ++w)
                EXPECT_NEAR(vc->wheel(w)->suspension_distance, suspension::first_run_distance, 1e-5) << "wheel " << w;
            EXPECT_FLOAT_EQ(vc->front_camber, suspension::first_run_camber);
            EXPECT_FLOAT_EQ(vc->rear_camber, suspension::first_run_camber);

            auto* plate = driven->get_component_in_children<GetSetPlateNumber>();
            ASSERT_TRUE(plate && plate->PlateText.get());
            EXPECT_EQ(plate->PlateText->text, plate::default_text);
            EXPECT_EQ(write_color_hex(plate->PlateText->color).substr(0, 6), keys::NpFontCFirstRun[0]);
            EXPECT_EQ(plate->PlateText->color.a, 1) << "the plate text can be read";

            // The screens that had not run find their defaults in place and
            // keep them: the garage shows what was driven.
            EXPECT_EQ(p.get_int(keys::FirstSusDB), 1);
            EXPECT_EQ(p.get_int(keys::FirstNmPDB), 1);
            for (int c = 0; c < 10; ++c) EXPECT_FLOAT_EQ(p.get_float(keys::SCCar(c)), suspension::first_run_camber);
        }
    }
}

}  // namespace
}  // namespace ts
