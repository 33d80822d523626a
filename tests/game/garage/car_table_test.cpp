// The ten garage cars as shipped, driven one by one on a flat test ground
// with the set-up a save gives them: the price list reads as a player would
// expect it to (a dearer car pulls away at least as quickly), each car is the
// best of the ten at something, every brake stage shortens every car's stop,
// and every car shows the rims bought for it.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/garage/appearance/car_setup.hpp"
#include "game/garage/appearance/color_screens.hpp"
#include "game/garage/upgrades/purchase.hpp"
#include "game/progress/colors.hpp"
#include "tests/game/garage/car_drive.hpp"

namespace ts {
namespace {

struct Measured {
    double to_30 = 0;        // s, 0 to 30 km/h at full throttle
    double top = 0;          // km/h after half a minute at full throttle
    double reverse = 0;      // km/h after 15 s at full throttle in reverse
    double stop = 0;         // m, from 30 km/h on the stock brakes
    double circle = 0;       // m, the turning circle at full lock
    double grip = 0;         // g, held on a circle
    double clearance = 0;    // m under the body, standing
    double eye = 0;          // m, the driver's eyes above the road
    double length = 0, width = 0;
};

Measured measure(int c) {
    Measured m;
    {
        test::CarDrive d(c);
        EXPECT_TRUE(d.ok());
        if (!d.ok()) return m;
        m.clearance = d.ground_clearance();
        m.eye = d.eye_height();
        m.length = d.length();
        m.width = d.width();
        m.to_30 = d.time_to(30);
    }
    m.top = test::CarDrive(c).speed_after(30);
    m.reverse = test::CarDrive(c).speed_after(15, VehicleController::reverse_gear);
    m.stop = test::CarDrive(c).stopping_distance(30);
    m.circle = test::CarDrive(c).turning_circle();
    m.grip = test::CarDrive(c).cornering_grip();
    return m;
}

const std::vector<Measured>& cars() {
    static const std::vector<Measured> all = [] {
        std::vector<Measured> v;
        for (int c = 0; c < 10; ++c) v.push_back(measure(c));
        return v;
    }();
    return all;
}

TEST(CarTable, ADearerCarIsNotSlowerOffTheLineThanACheaperOne) {
    const auto& m = cars();
    for (int cheap = 0; cheap < 10; ++cheap)
        for (int dear = cheap + 1; dear < 10; ++dear) {
            ASSERT_LT(garage::car_price(cheap), garage::car_price(dear));
            EXPECT_GT(m[dear].to_30, 0);
            EXPECT_LE(m[dear].to_30, m[cheap].to_30 * 1.03)
                << "0-30 km/h: car index " << dear << " against car index " << cheap;
        }
    // The free car against the dearest: a clear step, not a tie.
    EXPECT_LT(m[9].to_30, 0.8 * m[0].to_30);
}

TEST(CarTable, EachCarIsTheBestOfTheTenAtSomething) {
    const struct {
        int car;
        const char* what;
        double Measured::*value;
        bool more_is_better;
    } bests[] = {
        {0, "the shortest, for short bays", &Measured::length, false},
        {1, "the narrowest, for tight gaps", &Measured::width, false},
        {2, "the quickest backwards", &Measured::reverse, true},
        {3, "the highest off the ground", &Measured::clearance, true},
        {4, "the shortest stop from 30 km/h", &Measured::stop, false},
        {5, "the highest seat, to see over the cars", &Measured::eye, true},
        {6, "the most grip in a bend", &Measured::grip, true},
        {7, "the fastest", &Measured::top, true},
        {8, "the tightest turning circle", &Measured::circle, false},
        {9, "the quickest from 0 to 30 km/h", &Measured::to_30, false},
    };
    const auto& m = cars();
    bool seen[10] = {};
    for (const auto& b : bests) {
        SCOPED_TRACE(std::string("car index ") + std::to_string(b.car) + ": " + b.what);
        seen[b.car] = true;
        const double mine = m[static_cast<size_t>(b.car)].*b.value;
        for (int other = 0; other < 10; ++other) {
            if (other == b.car) continue;
            const double theirs = m[static_cast<size_t>(other)].*b.value;
            // Ahead by a margin a player notices, not by rounding.
            if (b.more_is_better) EXPECT_GT(mine, theirs * 1.01) << "car index " << other << " has " << theirs;
            else EXPECT_LT(mine, theirs * 0.99) << "car index " << other << " has " << theirs;
        }
    }
    for (int c = 0; c < 10; ++c) EXPECT_TRUE(seen[c]) << c;
}

// Each of the twelve brake stages, as the applier sets it from the save.
TEST(CarTable, EveryBrakeStageStopsEveryCarShorterAndTheTopOneByAQuarter) {
    for (int c = 0; c < 10; ++c) {
        SCOPED_TRACE("car index " + std::to_string(c));
        double previous = 0, stock = 0;
        for (int stage = 0; stage < 12; ++stage) {
            test::CarDrive d(c, stage);
            ASSERT_TRUE(d.ok());
            EXPECT_FLOAT_EQ(d.vc->brake_torque, *setup::brake_torque(stage));
            const double stop = d.stopping_distance(30);
            EXPECT_GT(stop, 0);
            if (stage == 0) stock = stop;
            else EXPECT_LT(stop, previous - 0.01) << "stage " << stage + 1;
            previous = stop;
        }
        EXPECT_LT(previous, 0.75 * stock) << "the top stage against the stock one";
    }
}

// A rim colour can be bought for every car on the rim screen, so every car
// in play wears it: whichever applier variant its template carries.
TEST(CarTable, EveryCarWearsTheRimColourBoughtForIt) {
    for (int c = 0; c < 10; ++c) {
        SCOPED_TRACE("car index " + std::to_string(c));
        test::CarDrive d(c);  // a first set-up, then the colour bought and the car set up again
        ASSERT_TRUE(d.ok());
        d.g.app->prefs().set_string(keys::DrimClr(c), "12AB34FF");
        auto* applier = d.car->get_component_in_children<CarSetupApplier>();
        ASSERT_TRUE(applier);
        applier->game_object().set_active(false);
        applier->game_object().set_active(true);
        ASSERT_GE(applier->Rim.size(), 4u);
        EXPECT_EQ(applier->tirematnumbr, paint::rim_slot(c));
        for (int w = 0; w < 4; ++w) {
            MeshRenderer* r = applier->Rim[static_cast<size_t>(w)].get();
            ASSERT_TRUE(r);
            EXPECT_EQ(write_color_hex(r->shared_material(paint::rim_slot(c))->color), "12AB34FF") << "wheel " << w;
        }
    }
}

}  // namespace
}  // namespace ts
