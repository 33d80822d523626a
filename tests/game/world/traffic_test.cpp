#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/game/world/world_fixture.hpp"

namespace ts {
namespace {

using test::TrafficCar;
using test::WorldFixture;

// The exact brake torque the driver's first frame stores in decellerationSpeed. The brake checks
// compare with ==, so the two values must stay identical.
constexpr float full_brake = 10000000;

// The raw values in the row comments equal radius * rpm * 0.18: 0.25 * 700 * 0.18 = 31.5. Halves
// go to the even neighbour, so 4.5 gives 4 and 22.5 gives 22, where rounding half up would give 5
// and 23.
TEST(TrafficSpeedTest, SpeedFigureRoundsHalvesToEven) {
    const struct {
        float radius, rpm, figure;
    } cases[] = {
        {0.25f, 700, 32},   // 31.5
        {0.25f, 100, 4},    // 4.5
        {0.25f, 300, 14},   // 13.5
        {0.25f, 500, 22},   // 22.5
        {0.35f, 200, 13},   // 12.6
        {0.35f, -200, -13}, // rolling backwards
        {0.3f, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.radius) + " m at " + std::to_string(c.rpm) + " rpm");
        EXPECT_EQ(traffic_speed_figure(c.radius, c.rpm), c.figure);
    }
}

// The fixture car's front, 2.1 m ahead of its origin: the rays start just
// behind it, short of the 4.19 m the driver would otherwise ask for.
constexpr float bumper = 2.1f;

// Obstacles 4 m past the ray origins (the rays reach 5 m), in line with the
// centre ray or one side ray.
TEST(TrafficBrakingTest, BrakesForWhatItsRaysSee) {
    struct Case {
        const char* name;
        const char* tag;
        float x;         // 0 the centre ray, +-1.28 a side ray
        float gap;       // from the ray origins to the obstacle's near face
        bool body;       // a moving thing, or static like most of the world
        bool brakes;
    };
    const Case cases[] = {
        {"player ahead", "Player", 0, 4, true, true},
        {"parked player, no body", "Player", 0, 4, false, true},
        {"traffic ahead", "Traffic", 0, 4, true, true},
        {"stop marker", "StopTraffic", 0, 4, false, true},
        {"stop marker on the right", "StopTraffic", 1.28f, 4, false, true},
        {"trailer across the centre ray only", "Trailer", 0, 4, false, false},
        {"trailer before the right ray", "Trailer", 1.28f, 4, false, true},
        {"trailer before the left ray", "Trailer", -1.28f, 4, true, true},
        {"player before the left ray", "Player", -1.28f, 4, true, true},
        {"traffic before the right ray", "Traffic", 1.28f, 4, true, true},
        {"plain wall", "Untagged", 0, 4, false, false},
        {"ground-tagged box", "Road", 0, 4, false, false},
        {"player beyond the rays", "Player", 0, 5.5f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldFixture w;
        w.ground();
        TrafficCar car = w.settled_traffic(Vec3(0, 0, 0));
        // Narrow enough that it stands in front of one ray only.
        GameObject* thing = w.box("Thing", c.tag, Vec3(c.x, 0.8f, bumper + c.gap + 0.5f), Vec3(0.6f, 1.6f, 1.0f),
                                  c.body ? 500.0f : 0.0f);
        w.frames(3);
        EXPECT_EQ(car.all_brakes(full_brake), c.brakes);
        if (!c.brakes) {
            EXPECT_TRUE(car.all_brakes(0)) << "a clear road releases the brakes";
        }

        // Once the road is clear the car drives on.
        w.engine().destroy(thing);
        w.frames(3);
        EXPECT_TRUE(car.all_brakes(0));
        EXPECT_FLOAT_EQ(car.wheels[2]->motor_torque, 1500);
        EXPECT_FLOAT_EQ(car.wheels[3]->motor_torque, 1500);
    }
}

// Right in front of the bumper, where rays that started further ahead would
// be blind: the car stops short instead of shoving it along.
TEST(TrafficBrakingTest, SeesWhatStandsJustAheadOfItsBumper) {
    for (const float gap : {0.0f, 0.6f, 1.2f, 1.9f}) {
        SCOPED_TRACE("a gap of " + std::to_string(gap) + " m");
        WorldFixture w;
        w.ground();
        TrafficCar car = w.settled_traffic(Vec3(0, 0, 0));
        GameObject* player = w.box("Player", "Player", Vec3(0, 0.8f, bumper + gap + 0.5f), Vec3(1.8f, 1.4f, 1.0f), 1500);
        const Vec3 at = player->transform().position();
        w.frames(2);
        EXPECT_TRUE(car.all_brakes(full_brake));
        w.run(5);
        EXPECT_LT(glm::length(player->transform().position() - at), 0.05f) << "not pushed";
        EXPECT_LT(car.root->transform().position().z, 0.3f) << "the car stayed put";
    }
}

// Two cars on one lane, nose to nose, each driving for a waypoint past the
// other: each one's rays see the other, so both stop short and stay there,
// whether they start close (where rays from further ahead would start inside
// the other car) or meet at speed.
TEST(TrafficBrakingTest, CarsMeetingHeadOnBothStop) {
    for (const float gap : {1.0f, 26.0f}) {
        SCOPED_TRACE("starting " + std::to_string(gap) + " m apart");
        WorldFixture w;
        w.ground();
        GameObject* north = w.object("North");
        w.object("N", Vec3(0, 0, 80), &north->transform());
        GameObject* south = w.object("South");
        w.object("S", Vec3(0, 0, -80), &south->transform());
        const float z = bumper + gap / 2;
        TrafficCar a = w.traffic(Vec3(0, 0.1f, -z), false, 0);
        TrafficCar b = w.traffic(Vec3(0, 0.1f, z), false, 180);
        a.driver->PathGroup = &north->transform();
        b.driver->PathGroup = &south->transform();
        // As fast, as far-sighted and with tyres as grippy as the shipped
        // cars: each needs less than half of its 9 m of rays to stop.
        for (TrafficCar* c : {&a, &b}) {
            c->driver->topSpeed = 13;
            c->driver->sensorLength = 9;
            for (WheelCollider* wheel : c->wheels) wheel->forward_friction.asymptote_value = 0.9f;
        }
        w.run(1);
        a.driver->set_enabled(true);
        b.driver->set_enabled(true);
        float closest = 1e9f;
        for (int i = 0; i < 60 * 10; ++i) {
            w.frames(1);
            closest = std::min(closest, b.root->transform().position().z - a.root->transform().position().z);
        }
        EXPECT_GT(closest, 2 * bumper + 0.1f) << "their bumpers never met";
        const Vec3 at_a = a.root->transform().position(), at_b = b.root->transform().position();
        w.run(3);
        EXPECT_LT(glm::length(a.root->transform().position() - at_a), 0.01f) << "nobody pushes";
        EXPECT_LT(glm::length(b.root->transform().position() - at_b), 0.01f);
        EXPECT_TRUE(a.all_brakes(full_brake));
        EXPECT_TRUE(b.all_brakes(full_brake));
    }
}

TEST(TrafficBrakingTest, WhatStandsInFrontHidesWhatIsBehind) {
    WorldFixture w;
    w.ground();
    TrafficCar car = w.settled_traffic(Vec3(0, 0, 0));
    w.box("Player", "Player", Vec3(0, 0.8f, 8.5f), Vec3(0.6f, 1.6f, 1.0f), 500);
    // The wall's near face is at z = 5.9 and the player's at 8.0, both within reach of the centre
    // ray. The ray answers with the untagged wall, so the brakes stay off.
    w.box("Wall", "Untagged", Vec3(0, 0.8f, 6.0f), Vec3(0.6f, 1.6f, 0.2f));
    w.frames(3);
    EXPECT_TRUE(car.all_brakes(0));

    // The car's own shape reaching past the ray origins does not stop it either.
    car.root->get_component<BoxCollider>()->size = Vec3(1.8f, 1.0f, 9.0f);
    w.engine().destroy(w.engine().find("Wall"));
    w.frames(3);
    EXPECT_TRUE(car.all_brakes(full_brake)) << "the player behind it is seen";
}

TEST(TrafficDriverTest, FirstFrameSetsTheDefaultsAndBuildsThePathDepthFirst) {
    WorldFixture w;
    GameObject* group = w.object("Path");
    GameObject* a = w.object("A", Vec3(0, 0, 10), &group->transform());
    w.object("A1", Vec3(0, 0, 20), &a->transform());
    w.object("A2", Vec3(0, 0, 30), &a->transform());
    w.object("B", Vec3(0, 0, 40), &group->transform());
    // The driver starts switched off, so the path can be seen empty before its first frame. The
    // centre of mass is already set by then, because the fixture fills in centerOfmass before it
    // activates the car.
    TrafficCar car = w.traffic(Vec3(0, 0, 0), false);
    car.driver->PathGroup = &group->transform();
    EXPECT_TRUE(car.driver->path.empty());
    EXPECT_EQ(car.body->center_of_mass, Vec3(0, 0.4f, 0)) << "given when the car is created";
    EXPECT_FALSE(car.body->auto_center_of_mass);

    car.driver->set_enabled(true);
    w.frames(1);
    std::vector<std::string> names;
    for (const Ref<Transform>& t : car.driver->path) names.push_back(t->game_object().name);
    // Each waypoint comes before its children, and the group object itself is not part of the
    // path.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "A1", "A2", "B"}));
    EXPECT_EQ(car.driver->requiredmaxtorque, 1500);
    EXPECT_EQ(car.driver->decellerationSpeed, full_brake);
    EXPECT_FALSE(car.driver->Increase);
}

TEST(TrafficDriverTest, SwitchedOffItDoesNothing) {
    WorldFixture w;
    w.ground();
    GameObject* group = w.object("Path");
    w.object("Side", Vec3(10, 0, 0), &group->transform());
    TrafficCar car = w.traffic(Vec3(0, 0, 0), false);
    car.driver->PathGroup = &group->transform();
    // The waypoint to the side would turn the wheels and this player, 5.5 m ahead, would brake
    // them, so zeros everywhere show that neither half of the driver ran.
    w.box("Player", "Player", Vec3(0, 0.8f, 6), Vec3(1, 1, 1), 500);
    w.frames(10);
    for (WheelCollider* wheel : car.wheels) {
        EXPECT_EQ(wheel->motor_torque, 0);
        EXPECT_EQ(wheel->brake_torque, 0);
        EXPECT_EQ(wheel->steer_angle, 0);
    }
}

TEST(TrafficDriverTest, SteersTowardsTheWaypointInItsOwnFrame) {
    // The expected angle is 20 degrees times the sideways share of the direction to the waypoint,
    // seen from the car. A waypoint at (30, 0, 30) lies 45 degrees to the right and gives 20 *
    // 0.7071, about 14.1.
    const struct {
        Vec3 waypoint;
        float yaw;  // of the car
        float steer;
    } cases[] = {
        {{0, 0, 30}, 0, 0},
        {{30, 0, 0}, 0, 20},
        {{-30, 0, 0}, 0, -20},
        {{30, 0, 30}, 0, 20 * 0.70710678f},
        {{0, 25, 30}, 0, 0},        // the waypoint's height does not count
        {{30, 0, 0}, 90, 0},        // the car already faces it
        {{0, 0, -30}, 90, 20},      // its right is -Z then
    };
    for (const auto& c : cases) {
        WorldFixture w;
        GameObject* group = w.object("Path");
        w.object("P", c.waypoint, &group->transform());
        TrafficCar car = w.traffic(Vec3(0, 0, 0), false, c.yaw);
        // There is no ground in this scene, so without this the car would fall.
        car.body->use_gravity = false;
        car.driver->PathGroup = &group->transform();
        car.driver->set_enabled(true);
        w.frames(2);
        EXPECT_NEAR(car.wheels[0]->steer_angle, c.steer, 0.05f) << c.waypoint.x << " " << c.waypoint.z;
        EXPECT_NEAR(car.wheels[1]->steer_angle, c.steer, 0.05f);
    }
}

TEST(TrafficDriverTest, IncreaseZonesToggleTheDriveTorque) {
    WorldFixture w;
    TrafficCar car = w.traffic(Vec3(0, 0, 0));
    car.body->use_gravity = false;
    // The first frame writes the default torque and clears Increase, so it has to pass before the
    // zones are entered or it would undo them.
    w.frames(1);
    GameObject* zone = w.box("Zone", "Increase", Vec3(50, 0, 0), Vec3(1, 1, 1));
    GameObject* other = w.box("Other", "StartAi", Vec3(60, 0, 0), Vec3(1, 1, 1));
    Collider& z = *zone->get_component<Collider>();
    // Entering an Increase zone flips between 2000 and 500, and the starting 1500 does not come
    // back. The StartAi box entered straight after each zone must change nothing.
    const float expected[] = {2000, 500, 2000};
    for (float torque : expected) {
        car.driver->on_trigger_enter(z);
        car.driver->on_trigger_enter(*other->get_component<Collider>());
        EXPECT_EQ(car.driver->requiredmaxtorque, torque);
        w.frames(1);
        EXPECT_EQ(car.driver->maxTorque, torque) << "the next physics step drives with it";
    }
}

TEST(TrafficDriverTest, AboveTopSpeedBothStepsBrake) {
    WorldFixture w;
    w.ground();
    TrafficCar car = w.traffic(Vec3(0, 0, 0));
    w.frames(2);
    car.driver->topSpeed = -1;  // standing still is already too fast
    w.frames(1);
    EXPECT_EQ(car.driver->maxTorque, 0);
    EXPECT_EQ(car.brake(0), 200);
    EXPECT_EQ(car.brake(1), 200);
    // The front wheels keep the 200 of the physics step, while the rear ones end on the fixture's
    // decellerationSpeed2 of 300.
    EXPECT_EQ(car.brake(2), 300) << "the frame step brakes the rear wheels harder";
    EXPECT_EQ(car.brake(3), 300);
    EXPECT_EQ(car.wheels[2]->motor_torque, 0);

    // In a sector at or below top speed nothing is released.
    car.driver->topSpeed = 20;
    car.driver->inSector = true;
    w.frames(1);
    EXPECT_EQ(car.brake(2), 300);
    EXPECT_EQ(car.wheels[2]->motor_torque, 0);
}

TEST(TrafficDriverTest, TheEndOfThePathFreezesOrLoops) {
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looping" : "one way");
        WorldFixture w;
        w.ground();
        GameObject* group = w.object("Path");
        // One metre ahead is within the fixture's distFrompath of 2, so the only waypoint counts
        // as reached at once and the index wraps back to 0.
        w.object("P0", Vec3(0, 0, 1), &group->transform());
        GameObject* reset = w.object("Reset", Vec3(40, 0, -5));
        reset->transform().set_euler_angles(Vec3(0, 90, 0));
        TrafficCar car = w.traffic(Vec3(0, 0, 0), false);
        car.driver->PathGroup = &group->transform();
        car.driver->ResetPoint = reset;
        car.driver->CarInLoopBool = loop;
        car.driver->set_enabled(true);
        w.frames(2);
        EXPECT_EQ(car.driver->currentPathobj, 0);
        if (loop) {
            const Vec3 at = car.root->transform().position();
            EXPECT_NEAR(at.x, 40, 0.3f);
            EXPECT_NEAR(at.z, -5, 0.3f);
            EXPECT_NEAR(car.root->transform().euler_angles().y, 90, 1);
            // FreezeBool reads the other way round from its name: it stays true while the car may
            // drive and turns false when the end of the path has frozen it.
            EXPECT_TRUE(car.driver->FreezeBool);
            EXPECT_EQ(car.body->constraints, 0);
        } else {
            EXPECT_EQ(car.driver->topSpeed, 0);
            EXPECT_EQ(car.body->constraints, freeze::all);
            EXPECT_FALSE(car.driver->FreezeBool);
            const Vec3 at = car.root->transform().position();
            w.run(2);
            EXPECT_LT(glm::length(car.root->transform().position() - at), 0.01f) << "stopped for good";
        }
    }
}

// The real thing: a car on its wheels drives a bent path on the ground and
// stops where the last waypoint was reached.
TEST(TrafficDriverTest, DrivesItsPathAndStopsAtTheEnd) {
    WorldFixture w;
    w.ground();
    GameObject* group = w.object("Path");
    w.object("P0", Vec3(0, 0, 15), &group->transform());
    w.object("P1", Vec3(8, 0, 28), &group->transform());
    w.object("P2", Vec3(20, 0, 32), &group->transform());
    TrafficCar car = w.traffic(Vec3(0, 0.1f, 0), false);
    car.driver->PathGroup = &group->transform();
    car.driver->distFrompath = 3;
    car.driver->set_enabled(true);
    float fastest = 0;
    // At most 20 simulated seconds; the loop ends early once the car has frozen at its last
    // waypoint.
    for (int i = 0; i < 60 * 20 && car.driver->FreezeBool; ++i) {
        w.frames(1);
        fastest = std::max(fastest, glm::length(car.body->velocity()));
    }
    EXPECT_FALSE(car.driver->FreezeBool) << "never reached the end";
    const Vec3 at = car.root->transform().position();
    // A waypoint is reached from 3 m away, so the car stops short of (20, 32); the extra half
    // metre is tolerance.
    EXPECT_LT(std::hypot(at.x - 20, at.z - 32), 3.5f);
    EXPECT_GT(fastest, 3) << "it did drive";
    EXPECT_LT(fastest, 16) << "it held its top speed";
}

}  // namespace
}  // namespace ts
