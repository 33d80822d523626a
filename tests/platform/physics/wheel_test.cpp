#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/physics/physics_fixture.hpp"

namespace ts {
namespace {

using test::PhysicsFixture;
using test::TestCar;

constexpr float pi = 3.14159265f;

// A car whose weight sits off the middle leans on its springs; on flat
// ground with free-rolling wheels it must still stay where it is.
TEST(WheelTest, StandingCarStaysStillOnItsSprings) {
    const struct {
        const char* name;
        float com_z;  // centre of mass ahead of the middle, metres
        float com_x;
    } cases[] = {{"balanced", 0, 0}, {"nose heavy", 0.3f, 0}, {"tail heavy", -0.4f, 0}, {"to one side", 0.1f, 0.25f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsFixture p;
        p.ground();
        TestCar car = p.car(Vec3(0, PhysicsFixture::car_rest_height, 0));
        car.body->auto_center_of_mass = false;
        car.body->center_of_mass = Vec3(c.com_x, 0, c.com_z);
        p.seconds(1);
        const Vec3 start = car.position();
        float top_speed = 0, top_spin = 0;
        for (int i = 0; i < 3000; ++i) {  // a minute
            p.steps(1);
            top_speed = std::max(top_speed, glm::length(car.body->velocity()));
            top_spin = std::max(top_spin, glm::length(car.body->angular_velocity()));
        }
        EXPECT_LT(top_speed, 0.05f);
        EXPECT_LT(top_spin, 0.05f);
        EXPECT_LT(glm::length(car.position() - start), 0.01f);
        float load = 0;
        for (WheelCollider* w : car.wheels) {
            WheelHit hit;
            ASSERT_TRUE(w->get_ground_hit(hit));
            // The springs carry the car between their ends.
            EXPECT_GT(w->compression(), 0.05f);
            EXPECT_LT(w->compression(), 0.95f);
            load += hit.force;
            if (c.com_z == 0 && c.com_x == 0) {
                EXPECT_NEAR(hit.force, 1200 * 9.81f / 4, 150) << "a quarter each";
            }
        }
        EXPECT_NEAR(load, 1200 * 9.81f, 300);
    }
}

struct SlopeCase {
    float yaw;    // 0 nose uphill, 180 nose downhill, 90 across
    float brake;  // N·m on each wheel
    bool holds;
};

class BrakedOnSlope : public ::testing::TestWithParam<SlopeCase> {};

TEST_P(BrakedOnSlope, HoldsOrRolls) {
    const SlopeCase c = GetParam();
    PhysicsFixture p;
    // A 10 degree slope whose top surface passes through the origin, rising towards +Z.
    const Quat tilt = glm::angleAxis(-10 * 0.0174533f, Vec3(1, 0, 0));
    const Vec3 normal = tilt * Vec3(0, 1, 0);
    p.box("Slope", -normal * 0.5f, Vec3(200, 1, 400), 0, tilt);
    const Quat heading = glm::angleAxis(c.yaw * 0.0174533f, Vec3(0, 1, 0));
    TestCar car = p.car(normal * PhysicsFixture::car_rest_height, tilt * heading);
    car.brake(c.brake);
    p.seconds(2);
    const Vec3 start = car.position();
    if (c.holds) {
        p.seconds(60);
        EXPECT_LE(glm::length(car.position() - start), 0.01f);
    } else {
        p.seconds(5);
        EXPECT_GT(glm::length(car.position() - start), 1.0f) << "without brakes the slope must win";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BrakedOnSlope,
                         ::testing::Values(SlopeCase{0, 3000, true}, SlopeCase{180, 3000, true},
                                           SlopeCase{90, 3000, true}, SlopeCase{0, 0, false}));

TEST(WheelTest, RpmFollowsGroundSpeedWhileGripping) {
    PhysicsFixture p;
    p.ground();
    TestCar car = p.car(Vec3(0, PhysicsFixture::car_rest_height, 0));
    p.seconds(0.5f);
    car.drive(250);
    p.seconds(4);
    const float speed = glm::dot(car.body->velocity(), car.forward());
    ASSERT_GT(speed, 3.0f);
    const float rolling_rpm = speed / (2 * pi * PhysicsFixture::wheel_radius) * 60;
    for (WheelCollider* w : car.wheels) {
        WheelHit hit;
        ASSERT_TRUE(w->get_ground_hit(hit));
        EXPECT_LT(std::fabs(hit.forward_slip), 0.05f);
        EXPECT_NEAR(w->rpm(), rolling_rpm, rolling_rpm * 0.02f);
    }
    // The model follows the wheel: it spins about the axle and sits on the ground.
    Vec3 pos;
    Quat rot;
    car.wheels[0]->get_world_pose(pos, rot);
    EXPECT_NEAR(pos.y, PhysicsFixture::wheel_radius, 0.02f);
    EXPECT_NEAR(std::fabs(glm::dot(rot * Vec3(1, 0, 0), car.root->transform().right())), 1.0f, 1e-3f);
}

TEST(WheelTest, BrakingStopsTheCarAndLocksTheWheels) {
    PhysicsFixture p;
    p.ground();
    TestCar car = p.car(Vec3(0, PhysicsFixture::car_rest_height, 0));
    p.seconds(0.5f);
    car.body->set_velocity(car.forward() * 10.0f);
    p.steps(1);
    car.brake(4000);
    p.seconds(4);
    EXPECT_LT(glm::length(car.body->velocity()), 0.05f);
    for (WheelCollider* w : car.wheels) EXPECT_NEAR(w->rpm(), 0, 0.5f);
    // Locked tyres slide at the curve's asymptote, half a g: about 10 m from 10 m/s.
    EXPECT_NEAR(car.position().z, 10.4f, 1.5f);
}

TEST(WheelTest, WheelInTheAirHangsAtFullTravel) {
    PhysicsFixture p;
    TestCar car = p.car(Vec3(0, 50, 0));
    p.steps(2);
    for (WheelCollider* w : car.wheels) {
        EXPECT_FALSE(w->is_grounded());
        EXPECT_EQ(w->compression(), 0);
    }
    Vec3 pos;
    Quat rot;
    car.wheels[0]->get_world_pose(pos, rot);
    const Vec3 mount = car.wheels[0]->transform().position();
    EXPECT_NEAR(mount.y - pos.y, 0.3f, 1e-4f);
}

}  // namespace
}  // namespace ts
