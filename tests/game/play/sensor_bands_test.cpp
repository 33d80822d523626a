#include "game/play/sensor_bands.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace ts {
namespace {

TEST(SensorBandsTest, DistancesFallIntoTheBandsNearestFirst) {
    const SensorBands b;  // red under 0.5 m, amber under 1, green within the 1.6 m reach
    const struct {
        float distance;
        SensorBand band;
    } cases[] = {
        {-1, SensorBand::clear}, {0, SensorBand::red},      {0.3f, SensorBand::red},    {0.5f, SensorBand::amber},
        {0.8f, SensorBand::amber}, {1.0f, SensorBand::green}, {1.5f, SensorBand::green}, {1.6f, SensorBand::clear},
        {3, SensorBand::clear},
    };
    for (const auto& c : cases) EXPECT_EQ(b.band(c.distance), c.band) << c.distance << " m";
}

TEST(SensorBandsTest, TheBeepQuickensAsTheObstacleClosesInAndStopsOutOfReach) {
    const SensorBands b;
    EXPECT_EQ(b.beep_interval(-1), 0);
    EXPECT_EQ(b.beep_interval(1.6f), 0);
    EXPECT_EQ(b.beep_interval(3), 0);
    float last = 0;
    for (float d = 1.55f; d > 0; d -= 0.05f) {
        const float interval = b.beep_interval(d);
        EXPECT_GT(interval, 0) << d;
        if (d > SensorBands::solid_tone) EXPECT_LT(interval, last == 0 ? 10 : last) << d << " m beeps faster than farther";
        else EXPECT_FLOAT_EQ(interval, SensorBands::fastest_beep) << d;
        last = interval;
    }
    EXPECT_NEAR(b.beep_interval(1.59f), SensorBands::slowest_beep, 0.01f);
}

// A car of 2.6 m wheelbase whose rear axle sits at z = -1.3.
CarShape car() { return CarShape{}; }

TEST(SensorBandsTest, StraightWheelsRollStraightAheadOrBack) {
    const Vec2 wheel(0.75f, -1.3f);
    for (bool reversing : {false, true}) {
        const Vec2 p = rolled_point(car(), wheel, 0, reversing, 2);
        EXPECT_NEAR(p.x, 0.75f, 1e-5f);
        EXPECT_NEAR(p.y, reversing ? -3.3f : 0.7f, 1e-5f);
    }
}

// Steered, every point of the car turns about one centre on the line of the
// rear axle, at wheelbase / tan(steer) from its middle: the rear wheels stay
// on their circles, and the heading turns by the distance over that radius.
TEST(SensorBandsTest, SteeredTheRearWheelsFollowCirclesAboutOnePointOnTheirAxle) {
    const CarShape c = car();
    for (float steer : {-30.0f, 12.0f, 35.0f}) {
        for (bool reversing : {false, true}) {
            SCOPED_TRACE(std::to_string(steer) + (reversing ? " reversing" : " forwards"));
            const float radius = c.wheelbase / std::tan(steer * deg_to_rad);
            const Vec2 centre(radius, c.rear_axle);
            for (float side : {-1.0f, 1.0f}) {
                const Vec2 wheel(side * c.rear_track / 2, c.rear_axle);
                for (float s : {0.5f, 1.5f, 3.0f}) {
                    const Vec2 p = rolled_point(c, wheel, steer, reversing, s);
                    EXPECT_NEAR(glm::length(p - centre), std::fabs(radius - wheel.x), 1e-3f);
                }
            }
            // The middle of the axle has gone s along its arc: the chord of angle s / radius.
            const float s = 2;
            const Vec2 middle = rolled_point(c, Vec2(0, c.rear_axle), steer, reversing, s);
            const float chord = 2 * std::fabs(radius) * std::sin(s / std::fabs(radius) / 2);
            EXPECT_NEAR(glm::length(middle - Vec2(0, c.rear_axle)), chord, 1e-3f);
            // It went the way the wheels point, forwards or back, and to the side of the centre.
            EXPECT_EQ(middle.y > c.rear_axle, !reversing);
            EXPECT_EQ(middle.x > 0, steer > 0);
        }
    }
}

// The front wheels as an Ackermann linkage sets them, the inner one steeper:
// the lines bend by the axle's middle, not by either wheel nor their average.
TEST(SensorBandsTest, TheSteeringOfTheAxlesMiddleComesFromBothFrontWheels) {
    const CarShape c = car();
    for (float middle : {-35.0f, -8.0f, 0.0f, 20.0f, 35.0f}) {
        SCOPED_TRACE(middle);
        float left = 0, right = 0;
        if (middle != 0) {
            const float r = std::fabs(c.wheelbase / std::tan(middle * deg_to_rad));
            const float inner = std::copysign(std::atan(c.wheelbase / (r - c.front_track / 2)) * rad_to_deg, middle);
            const float outer = std::copysign(std::atan(c.wheelbase / (r + c.front_track / 2)) * rad_to_deg, middle);
            left = middle > 0 ? outer : inner;
            right = middle > 0 ? inner : outer;
        }
        EXPECT_NEAR(axle_steer(c, left, right), middle, 0.01f);
    }
}

}  // namespace
}  // namespace ts
