/*
 * Checks what the physics world tells game code about touching and overlapping objects, and what a
 * ray query returns. The contact tests put ContactLog components on objects, step the world and
 * then read the counts, step numbers and partners that were recorded. Their shared rule is one
 * enter per new pair, stays while it lasts and one exit when it ends, told to both sides. The ray
 * test runs one fixed row of boxes against a table of distances, layer masks and trigger settings.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/platform/physics/physics_fixture.hpp"

namespace ts {
namespace {

using test::ContactLog;
using test::PhysicsFixture;
using test::TestCar;

TEST(ContactsTest, CarThroughTriggerZoneGetsOneEnterStaysAndOneLeave) {
    PhysicsFixture p;
    p.ground();
    TestCar car = p.car(Vec3(0, PhysicsFixture::car_rest_height, 0));
    auto* car_log = car.root->add_component<ContactLog>();
    // The zone covers z 10 to 14 and reaches down to the ground, so the car cannot pass beneath
    // it.
    GameObject* zone = p.box("Zone", Vec3(0, 1, 12), Vec3(4, 2, 4));
    auto* zone_collider = zone->get_component<BoxCollider>();
    zone_collider->is_trigger = true;
    auto* zone_log = zone->add_component<ContactLog>();

    car.body->set_velocity(Vec3(0, 0, 6));
    car.drive(150);
    p.seconds(6);

    // Four units past the zone's far side leave room for the car's own length, so the exit has
    // been reported by now.
    ASSERT_GT(car.position().z, 18) << "a trigger must not stop the car";
    for (ContactLog* log : {car_log, zone_log}) {
        EXPECT_EQ(log->trigger_enter, 1);
        EXPECT_EQ(log->trigger_exit, 1);
        // Keeps the equality below from passing with no stays at all. The enter and exit steps do
        // not count as stays: in at step 100 and out at step 131 makes 30.
        EXPECT_GT(log->trigger_stay, 10);
        // A stay on every step in between.
        EXPECT_EQ(log->trigger_stay, log->exit_step - log->enter_step - 1);
        // An overlap with a trigger is reported through the trigger callbacks alone, never as a
        // collision as well.
        EXPECT_EQ(log->collision_enter, 0);
    }
    // The body's object hears it for its child's collider, and each side is told of the other.
    EXPECT_EQ(car_log->trigger_other, zone_collider);
    EXPECT_EQ(zone_log->trigger_other, car.shell);
}

TEST(ContactsTest, FrontCollisionNormalPointsBackAtTheCar) {
    // A centre of mass set by hand away from the shell makes the body's shape
    // a compound of one child, as the shipped cars have it.
    for (bool own_centre : {false, true}) {
        SCOPED_TRACE(own_centre ? "centre of mass set by hand" : "centre of mass from the shell");
        PhysicsFixture p;
        p.ground();
        TestCar car = p.car(Vec3(0, PhysicsFixture::car_rest_height, 0));
        if (own_centre) {
            // Turned off along with setting the centre, so that the value given by hand is the one
            // in force.
            car.body->auto_center_of_mass = false;
            car.body->center_of_mass = Vec3(0, -0.1f, 0.2f);
        }
        auto* car_log = car.root->add_component<ContactLog>();
        // Centred at z 5 and 0.5 thick, so its near face is at 4.75, where the contact points are
        // expected.
        GameObject* wall = p.box("Wall", Vec3(0, 1, 5), Vec3(6, 2, 0.5f));
        wall->tag = "Wall";
        auto* wall_log = wall->add_component<ContactLog>();

        // Slow enough not to bounce off, which would rightly be a second contact.
        car.body->set_velocity(Vec3(0, 0, 3));
        car.drive(300);  // keeps pushing against the wall
        p.seconds(3);

        ASSERT_EQ(car_log->collision_enter, 1) << "once per new pair, however long it pushes";
        EXPECT_GT(car_log->collision_stay, 20);
        const Collision& c = car_log->first_collision;
        EXPECT_EQ(c.game_object, wall);
        EXPECT_EQ(c.tag(), "Wall");
        // The wall was made without a mass and has no body; a collision reports that as null.
        EXPECT_EQ(c.rigidbody, nullptr);
        // This is the other side's velocity minus the car's own: roughly 0 - 3 = -3 at the moment
        // of impact.
        EXPECT_LT(c.relative_velocity.z, -2) << "the wall comes at the car";
        ASSERT_GT(c.contact_count, 0);
        for (int i = 0; i < c.contact_count; ++i) {
            // The normal points from the other object towards the one being told. A dot product
            // below -0.9 allows about 25 degrees of tilt.
            EXPECT_LT(glm::dot(c.contact(i).normal, car.forward()), -0.9f);
            // In the pass with its own centre of mass the shell is a child of a compound, and the
            // contact must still name the shell itself.
            EXPECT_EQ(c.contact(i).this_collider, car.shell);
            EXPECT_NEAR(c.contact(i).point.z, 4.75f, 0.1f);
        }
        // The wall sees the same contact from its side.
        ASSERT_EQ(wall_log->collision_enter, 1);
        EXPECT_EQ(wall_log->first_collision.rigidbody, car.body);
        // The same contact with the roles swapped, so the normal now runs along the car's forward
        // direction.
        EXPECT_GT(glm::dot(wall_log->first_collision.contact(0).normal, car.forward()), 0.9f);
        EXPECT_EQ(wall_log->first_collision.contact(0).other_collider, car.shell);
    }
}

TEST(ContactsTest, RestingContactEntersOnceAndLeavesWhenLifted) {
    PhysicsFixture p;
    p.ground();
    GameObject* crate = p.box("Crate", Vec3(0, 0.6f, 0), Vec3(1, 1, 1), 10);
    auto* log = crate->add_component<ContactLog>();
    p.seconds(3);
    EXPECT_EQ(log->collision_enter, 1);
    EXPECT_EQ(log->collision_exit, 0);
    // The stays have to go on while the crate lies still, not just while it settles.
    EXPECT_GT(log->collision_stay, 130);
    crate->get_component<Rigidbody>()->set_velocity(Vec3(0, 5, 0));
    // Thrown up at 5, the crate is still in the air after 0.3 s, so no landing can start a second
    // contact.
    p.seconds(0.3f);
    EXPECT_EQ(log->collision_exit, 1);
}

TEST(ContactsTest, KinematicBodyIsNotMovedWhenHit) {
    PhysicsFixture p;
    p.ground();
    TestCar car = p.car(Vec3(0, PhysicsFixture::car_rest_height, 0));
    car.body->is_kinematic = true;
    // One step lets the switch to kinematic take effect before the reference pose is read.
    p.steps(1);
    const Vec3 start = car.position();
    const Quat start_rotation = car.root->transform().rotation();

    GameObject* ram = p.box("Ram", Vec3(-6, 0.7f, 0), Vec3(1, 0.4f, 1), 2000);
    auto* ram_body = ram->get_component<Rigidbody>();
    // Without gravity the ram flies level at 0.7 and crosses the gap of about 5 in well under half
    // a second, without touching the ground first.
    ram_body->use_gravity = false;
    ram_body->set_velocity(Vec3(15, 0, 0));
    auto* ram_log = ram->add_component<ContactLog>();
    p.seconds(1.5f);

    ASSERT_EQ(ram_log->collision_enter, 1);
    EXPECT_EQ(ram_log->first_collision.rigidbody, car.body);
    EXPECT_LE(ram_body->velocity().x, 0.1f) << "the ram is stopped or thrown back";
    // Exact equality, since a kinematic body's pose comes from its transform and the impact may
    // not alter it at all.
    EXPECT_EQ(car.position(), start);
    EXPECT_EQ(car.root->transform().rotation(), start_rotation);
}

// A trigger without a body, carried about by game code (the bumper sensor's
// kind), notices every kind of obstacle, static ones included, whichever of
// the two is moved, in small steps or in one jump.
TEST(ContactsTest, TriggerWithoutABodySeesStaticAndMovingObstacles) {
    enum class Kind { static_box, static_mesh, kinematic, dynamic };
    enum class Way { trigger_moves, obstacle_moves, trigger_jumps };
    const Kind kinds[] = {Kind::static_box, Kind::static_mesh, Kind::kinematic, Kind::dynamic};
    // Indexed by the enum values, so both name tables must keep the order of their enumerators.
    const char* kind_names[] = {"static box", "static mesh", "kinematic", "dynamic"};
    const char* way_names[] = {"trigger moves", "obstacle moves", "trigger jumps"};
    for (Kind kind : kinds) {
        for (Way way : {Way::trigger_moves, Way::obstacle_moves, Way::trigger_jumps}) {
            SCOPED_TRACE(std::string(kind_names[static_cast<int>(kind)]) + ", " + way_names[static_cast<int>(way)]);
            PhysicsFixture p;
            p.ground();
            GameObject* obstacle = p.f.engine->create_object("Obstacle");
            // Whichever of the two is to move starts at z 10 and the other waits at 0; the sensor
            // below is placed by the same rule.
            obstacle->transform().set_position(Vec3(0, 1, way == Way::obstacle_moves ? 10.0f : 0.0f));
            Collider* obstacle_collider = nullptr;
            if (kind == Kind::static_mesh) {
                // A wall of two triangles across the way.
                auto mesh = std::make_shared<TriangleMesh>();
                mesh->vertices = {{-1, -0.5f, 0}, {1, -0.5f, 0}, {1, 0.5f, 0}, {-1, 0.5f, 0}};
                mesh->indices = {0, 1, 2, 0, 2, 3};
                auto* m = obstacle->add_component<MeshCollider>();
                m->set_mesh(mesh);
                obstacle_collider = m;
            } else {
                obstacle_collider = obstacle->add_component<BoxCollider>();
                if (kind != Kind::static_box) {
                    auto* body = obstacle->add_component<Rigidbody>();
                    body->is_kinematic = kind == Kind::kinematic;
                    // Nothing supports the obstacle at this height, so a dynamic one would fall
                    // away from the sensor's path.
                    body->use_gravity = false;
                }
            }
            auto* obstacle_log = obstacle->add_component<ContactLog>();
            // The obstacle is stepped alone first, so the sensor arrives in a world that already
            // holds it.
            p.steps(3);

            GameObject* sensor = p.f.engine->create_object("Sensor");
            sensor->transform().set_position(Vec3(0, 1, way == Way::obstacle_moves ? 0.0f : 10.0f));
            auto* volume = sensor->add_component<BoxCollider>();
            volume->is_trigger = true;
            volume->size = Vec3(2, 1, 2);
            auto* log = sensor->add_component<ContactLog>();
            p.steps(3);
            Transform& mover = (way == Way::obstacle_moves ? obstacle : sensor)->transform();
            // A jump starts at 0 and makes a single pass. Otherwise there are 21 positions from 10
            // down to 0 with one step at each; 0.5 is exact in binary, so the last is exactly 0.
            for (float z = way == Way::trigger_jumps ? 0.0f : 10.0f; z >= 0; z -= 0.5f) {
                mover.set_position(Vec3(0, 1, z));
                p.steps(1);
            }
            p.steps(50);  // both at rest, overlapping
            EXPECT_EQ(log->trigger_enter, 1);
            EXPECT_EQ(log->trigger_exit, 0);
            EXPECT_EQ(log->trigger_other, obstacle_collider);
            const int stays = log->trigger_stay;
            EXPECT_GE(stays, 50) << "a stay on every step while they rest";
            // Leaves in a single jump, so the exit has to come from the lost overlap, not from a
            // gradual separation.
            mover.set_position(Vec3(0, 1, way == Way::obstacle_moves ? 10.0f : -10.0f));
            p.steps(3);
            EXPECT_EQ(log->trigger_exit, 1);
            EXPECT_EQ(log->trigger_stay, log->exit_step - log->enter_step - 1);
            EXPECT_EQ(log->collision_enter, 0);
            // The obstacle is told as well.
            EXPECT_EQ(obstacle_log->trigger_enter, 1);
            EXPECT_EQ(obstacle_log->trigger_exit, 1);
            EXPECT_EQ(obstacle_log->trigger_other, volume);
        }
    }
}

// The distance is to the near face, not the centre: a unit box at 5 is hit at 4.5. It is not read
// when no hit is expected.
struct RayCase {
    const char* name;
    float max_distance;
    std::uint32_t mask;
    QueryTriggers triggers;
    const char* expect;  // object name, or "" for no hit
    float distance;
};

class RaycastTest : public ::testing::TestWithParam<RayCase> {};

TEST_P(RaycastTest, ReturnsTheNearestObject) {
    const RayCase c = GetParam();
    PhysicsFixture p;
    // Along +Z from the origin: a trigger, then boxes at 5, 10 and 20.
    p.box("Far", Vec3(0, 0, 20), Vec3(1, 1, 1));
    p.box("Near", Vec3(0, 0, 5), Vec3(1, 1, 1));
    GameObject* zone = p.box("Zone", Vec3(0, 0, 2), Vec3(1, 1, 1));
    zone->get_component<BoxCollider>()->is_trigger = true;
    // A kinematic body whose collider sits on a child, on its own layer.
    GameObject* mid = p.engine().create_object("Mid");
    mid->transform().set_position(Vec3(0, 0, 10));
    auto* mid_body = mid->add_component<Rigidbody>();
    mid_body->is_kinematic = true;
    GameObject* mid_shape = p.engine().create_object("MidShape", &mid->transform());
    // The layer is set on the child that carries the collider, not on the body's object, so the
    // mask has to be tested against the collider's own object.
    mid_shape->layer = 3;
    mid_shape->add_component<BoxCollider>();
    p.steps(1);

    RaycastHit hit;
    // The direction has length 2 on purpose: distances are in world units, so Near must come back
    // as 4.5 and not as 2.25.
    const bool got = p.world->raycast(Vec3(0, 0, 0), Vec3(0, 0, 2), hit, c.max_distance, c.mask, c.triggers);
    if (c.expect[0] == '\0') {
        EXPECT_FALSE(got);
        return;
    }
    ASSERT_TRUE(got);
    GameObject* o = hit.game_object();
    // The hit names the object holding the collider, which for Mid is the child, so the parent's
    // name is used where there is one.
    const std::string name = o->transform().parent() ? o->transform().parent()->game_object().name : o->name;
    EXPECT_EQ(name, c.expect);
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1, 1e-4f);
    // Mid is the only one with a body, and it must be found from the child's collider; the static
    // boxes report null.
    EXPECT_EQ(hit.rigidbody, name == "Mid" ? mid_body : nullptr);
}

// Masking out layers 0 and 3 leaves nothing to hit, and a reach of 4 ends before Near's face at
// 4.5. Only the case that collides with triggers stops at the zone, which the others pass through.
INSTANTIATE_TEST_SUITE_P(
    Cases, RaycastTest,
    ::testing::Values(RayCase{"nearest", 1000, all_layers, QueryTriggers::ignore, "Near", 4.5f},
                      RayCase{"layer_mask", 1000, 1u << 3, QueryTriggers::ignore, "Mid", 9.5f},
                      RayCase{"mask_skips", 1000, ~(1u << 0) & ~(1u << 3), QueryTriggers::ignore, "", 0},
                      RayCase{"triggers", 1000, all_layers, QueryTriggers::collide, "Zone", 1.5f},
                      RayCase{"too_short", 4, all_layers, QueryTriggers::ignore, "", 0}),
    [](const ::testing::TestParamInfo<RayCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace ts
