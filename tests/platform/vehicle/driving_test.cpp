// The vehicle controller on flat ground: top speed, braking, reverse, the
// turning circle, trigger zones and repeatability.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "tests/platform/vehicle/vehicle_fixture.hpp"

namespace ts {
namespace {

using test::TestVehicle;
using test::VehicleFixture;

struct TopSpeedCase {
    const char* name;
    DriveWheels drive;
    int gear;
    float limit_kmh;
};

class TopSpeed : public testing::TestWithParam<TopSpeedCase> {};

TEST_P(TopSpeed, FullGasReachesTheLimitAndNoMore) {
    const TopSpeedCase& c = GetParam();
    VehicleFixture v;
    v.ground();
    TestVehicle car = v.car();
    car.controller->drive_wheels = c.drive;
    car.controller->max_speed = c.gear == 0 ? c.limit_kmh : 60;
    car.controller->max_reverse_speed = c.gear == 1 ? c.limit_kmh : 20;
    car.controller->gear = c.gear;
    v.seconds(0.5f);
    v.input().scripted_gas = 1;
    float peak = 0;
    for (int i = 0; i < 1000; ++i) {  // 20 s
        v.steps(1);
        peak = std::max(peak, car.speed_kmh());
    }
    EXPECT_GE(car.speed_kmh(), 0.95f * c.limit_kmh);
    EXPECT_LE(peak, c.limit_kmh * 1.005f);
    const float along = car.position().z;
    if (c.gear == 1) EXPECT_LT(along, -20) << "reverse drives backwards";
    else EXPECT_GT(along, 20);
    EXPECT_NEAR(car.position().x, 0, 0.5f) << "straight on";
}

INSTANTIATE_TEST_SUITE_P(Cases, TopSpeed,
                         testing::Values(TopSpeedCase{"RearDrive60", DriveWheels::rear, 0, 60},
                                         TopSpeedCase{"FrontDrive40", DriveWheels::front, 0, 40},
                                         TopSpeedCase{"AllWheels70", DriveWheels::all, 0, 70},
                                         TopSpeedCase{"Reverse20", DriveWheels::rear, 1, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

class Braking : public testing::TestWithParam<HandlingPreset> {};

TEST_P(Braking, BrakeStopsTheCarAndHoldsIt) {
    VehicleFixture v;
    v.ground();
    v.settings().handling_preset = GetParam();
    TestVehicle car = v.car();
    v.input().scripted_gas = 1;
    while (car.speed_kmh() < 45 && v.engine().time().time < 30) v.steps(1);
    ASSERT_GE(car.speed_kmh(), 45);
    v.input().scripted_gas = 0;
    v.input().scripted_brake = 1;
    const float from = car.position().z;
    v.seconds(5);
    EXPECT_LT(glm::length(car.body->velocity()), 0.05f);
    // 45 km/h stops within 30 m even on locked wheels (about 0.5 g).
    EXPECT_LT(car.position().z - from, 30);
    const Vec3 stopped = car.position();
    v.seconds(3);
    EXPECT_LT(glm::length(car.position() - stopped), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Presets, Braking,
                         testing::Values(HandlingPreset::simulation, HandlingPreset::semi_arcade, HandlingPreset::arcade));

// Metres from pressing the brake at 30 km/h to standing still.
float stop_from_30(float brake_rating, HandlingPreset preset) {
    VehicleFixture v;
    v.ground();
    v.settings().handling_preset = preset;
    TestVehicle car = v.car();
    car.controller->brake_torque = brake_rating;
    v.input().scripted_gas = 1;
    while (car.controller->forward_speed() * 3.6f < 30 && v.engine().time().time < 30) v.steps(1);
    v.input().scripted_gas = 0;
    v.input().scripted_brake = 1;
    const Vec3 from = car.position();
    for (int i = 0; i < 1000 && glm::length(car.body->velocity()) > 0.02f; ++i) v.steps(1);
    return glm::length(car.position() - from);
}

// The garage's twelve brake stages, 20000 to 75000 N·m of rating: with ABS
// (the presets that have it; the game drives with one) each stage stops the
// car shorter than the one below it, and the top stage stops it at least a
// quarter shorter than the stock one.
TEST(BrakeRating, EveryStageStopsShorterAndTheTopOneByAQuarter) {
    for (HandlingPreset preset : {HandlingPreset::semi_arcade, HandlingPreset::arcade}) {
        SCOPED_TRACE(static_cast<int>(preset));
        float previous = 0, stock = 0;
        for (int stage = 0; stage < 12; ++stage) {
            SCOPED_TRACE(stage);
            const float d = stop_from_30(20000.0f + 5000.0f * static_cast<float>(stage), preset);
            if (stage == 0) stock = d;
            else EXPECT_LT(d, previous - 0.01f);
            previous = d;
        }
        EXPECT_LT(previous, 0.75f * stock);
    }
}

// What sets one car apart from another on the same engine and brakes.
TEST(CarCharacter, GearingPullsHarderAndAirDragHoldsTheTopSpeedDown) {
    auto drive = [](float ratio, float air_drag, float& to_30, float& after_30s) {
        VehicleFixture v;
        v.ground();
        TestVehicle car = v.car();
        car.controller->drive_ratio = ratio;
        car.controller->air_drag = air_drag;
        v.input().scripted_gas = 1;
        to_30 = 0;
        for (int i = 0; i < 1500; ++i) {
            v.steps(1);
            if (to_30 == 0 && car.controller->forward_speed() * 3.6f >= 30) to_30 = 0.02f * static_cast<float>(i + 1);
        }
        after_30s = car.speed_kmh();
    };
    float plain_30, plain_top, geared_30, geared_top, draggy_30, draggy_top, strong_30, strong_top;
    drive(1, 0, plain_30, plain_top);
    drive(2, 0, geared_30, geared_top);
    drive(1, 15, draggy_30, draggy_top);
    drive(4, 0, strong_30, strong_top);
    ASSERT_GT(plain_30, 0);
    EXPECT_LT(geared_30, 0.7f * plain_30) << "twice the wheel torque";
    // More torque than the tyres carry: traction control keeps it to what
    // they do, so it pulls away at least as quickly, never in fits and starts.
    EXPECT_GT(strong_30, 0);
    EXPECT_LE(strong_30, geared_30);
    EXPECT_GT(plain_top, 55) << "up to the 60 km/h limit";
    EXPECT_LT(draggy_top, plain_top - 5) << "held below the limit";
    EXPECT_GT(draggy_30, plain_30);
}

// Let go of the pedals and the car rolls to a stop, then stands: no creep at
// walking pace, and none from a car that leans on its springs.
TEST(Coasting, NoInputRollsToAStopAndStands) {
    const struct {
        const char* name;
        float speed;  // m/s along the car, when the pedals are let go
        int gear;
        float com_z;  // the centre of mass ahead of the middle
    } cases[] = {
        {"crawl", 0.08f, 0, 0},           {"below engine braking", 0.25f, 0, 0.2f},
        {"town speed", 8, 0, 0.2f},       {"backwards in reverse", -2, 1, -0.3f},
        {"backwards in drive", -0.2f, 0, 0.2f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VehicleFixture v;
        v.ground();
        TestVehicle car = v.car();
        car.body->auto_center_of_mass = false;
        car.body->center_of_mass = Vec3(0, 0, c.com_z);
        car.controller->gear = c.gear;
        v.seconds(1);
        car.body->set_velocity(Vec3(0, 0, c.speed));
        v.seconds(15);
        EXPECT_LT(glm::length(car.body->velocity()), 0.01f);
        const Vec3 stopped = car.position();
        v.seconds(60);
        EXPECT_LT(glm::length(car.position() - stopped), 0.01f) << "it stands where it stopped";
    }
}

// At walking pace the car follows the steering geometry: the rear axle's
// middle turns about a point L / tan(lock) to the side, so the middle of the
// car (b ahead of it) runs on a circle of sqrt((L / tan lock)^2 + b^2).
TEST(TurningCircle, FullLockDrivesACircleSetByTheWheelbase) {
    for (float side : {1.0f, -1.0f}) {
        SCOPED_TRACE(side > 0 ? "right" : "left");
        VehicleFixture v;
        v.ground();
        v.settings().handling_preset = HandlingPreset::simulation;
        TestVehicle car = v.car();
        car.controller->max_speed = 8;  // a parking crawl
        v.input().scripted_gas = 1;
        v.input().scripted_steer_held = true;
        v.input().scripted_steer = side;
        v.seconds(8);  // up to speed and settled on the circle
        Vec3 sum(0, 0, 0);
        std::vector<Vec3> path;
        const Vec3 heading = car.root->transform().forward();
        for (int i = 0; i < 1000; ++i) {
            path.push_back(car.position());
            sum += car.position();
            v.steps(1);
        }
        // Several laps, so the mean is the centre.
        const Vec3 centre = sum / static_cast<float>(path.size());
        float r = 0;
        for (const Vec3& p : path) r += std::hypot(p.x - centre.x, p.z - centre.z);
        r /= static_cast<float>(path.size());

        const float base = 2 * VehicleFixture::wheel_z;
        const float rear = base / std::tan(car.controller->max_steer_angle * deg_to_rad);
        const float expected = std::hypot(rear, VehicleFixture::wheel_z);
        EXPECT_GT(r, 0.9f * expected);
        EXPECT_LT(r, 1.2f * expected);
        // Steering right turns about a point on the right.
        const Vec3 to_centre = centre - path.front();
        const float turn = glm::cross(heading, to_centre).y;  // > 0: the centre is on the right
        EXPECT_GT(turn * side, 0) << "the centre lies on the side steered to";
    }
}

class ZoneLog : public Behaviour {
public:
    int enter = 0, stay = 0, leave = 0;
    void on_trigger_enter(Collider&) override { ++enter; }
    void on_trigger_stay(Collider&) override { ++stay; }
    void on_trigger_exit(Collider&) override { ++leave; }
};

TEST(DrivingThroughZones, OneEnterStaysAndOneLeave) {
    VehicleFixture v;
    v.ground();
    TestVehicle car = v.car();
    auto* car_log = car.root->add_component<ZoneLog>();
    GameObject* zone = v.box("Zone", Vec3(0, 1, 15), Vec3(5, 2, 3));
    zone->get_component<BoxCollider>()->is_trigger = true;
    auto* zone_log = zone->add_component<ZoneLog>();
    v.input().scripted_gas = 1;
    car.controller->max_speed = 30;
    v.seconds(8);
    ASSERT_GT(car.position().z, 25);
    for (ZoneLog* log : {car_log, zone_log}) {
        EXPECT_EQ(log->enter, 1);
        EXPECT_GT(log->stay, 5);
        EXPECT_EQ(log->leave, 1);
    }
}

// Drives a fixed script: gas, a turn, reverse, braking.
std::uint64_t drive_script_hash() {
    VehicleFixture v;
    v.ground();
    v.box("Cone", Vec3(3, 0.5f, 18), Vec3(0.5f, 1, 0.5f));
    TestVehicle car = v.car();
    auto& in = v.input();
    in.scripted_gas = 1;
    v.seconds(3);
    in.scripted_steer_held = true;
    in.scripted_steer = 0.6f;
    v.seconds(2);
    in.scripted_gas = 0;
    in.scripted_brake = 1;
    v.seconds(2);
    car.controller->gear = VehicleController::reverse_gear;
    in.scripted_brake = 0;
    in.scripted_gas = 0.7f;
    in.scripted_steer = -1;
    v.seconds(3);
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](float f) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
    };
    const Vec3 p = car.position();
    const Quat q = car.root->transform().rotation();
    for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) mix(f);
    return h;
}

TEST(Repeatability, SameInputScriptGivesTheSameFinalTransform) { EXPECT_EQ(drive_script_hash(), drive_script_hash()); }

}  // namespace
}  // namespace ts
