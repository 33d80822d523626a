/*
 * Builds a fresh physics world for each scene, simulates a fixed time and compares the resulting
 * transforms with values worked out from sizes, speeds or constraints. Two tables drive the
 * parameterised tests: one attaches colliders through a function and states the resting height,
 * the other pairs a constraint mask with the motions it should leave. Small behaviours supply the
 * force or movement on every fixed step. The last test compares two identical drives bit for bit
 * through a hash.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/platform/physics/physics_fixture.hpp"

namespace ts {
namespace {

using test::PhysicsFixture;
using test::TestCar;

// The rest height is half the shape's height less the upward offset of its centre from the origin.
// A box 1 high centred 0.5 up gives 0.5 - 0.5 = 0.
struct ShapeCase {
    const char* name;
    std::function<void(GameObject&)> add;
    float rest_height;  // of the object's origin
};

class RestingShape : public ::testing::TestWithParam<ShapeCase> {};

// Each shape, dropped on the ground, comes to rest where its size says.
TEST_P(RestingShape, SettlesAtItsSize) {
    const ShapeCase& c = GetParam();
    for (bool mesh_ground : {false, true}) {
        PhysicsFixture p;
        if (mesh_ground) {
            auto mesh = std::make_shared<TriangleMesh>();
            mesh->vertices = {{-50, 0, -50}, {50, 0, -50}, {50, 0, 50}, {-50, 0, 50}};
            // Both triangles are wound so that the cross product of their edges points up, towards
            // the falling shape.
            mesh->indices = {0, 2, 1, 0, 3, 2};
            p.engine().create_object("Ground")->add_component<MeshCollider>()->set_mesh(mesh);
        } else {
            p.ground();
        }
        GameObject* o = p.engine().create_object(c.name);
        o->transform().set_position(Vec3(0, c.rest_height + 0.2f, 0));
        c.add(*o);
        Rigidbody* body = o->get_component<Rigidbody>();
        // A case that needs its own body settings has already added a Rigidbody; the others get
        // one here, after their colliders.
        if (!body) body = o->add_component<Rigidbody>();
        body->mass = 5;
        p.seconds(3);
        EXPECT_NEAR(o->transform().position().y, c.rest_height, 0.03f) << (mesh_ground ? "on a mesh" : "on a box");
        EXPECT_NEAR(o->transform().position().x, 0, 0.05f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestingShape,
    ::testing::Values(
        ShapeCase{"box", [](GameObject& o) { o.add_component<BoxCollider>()->size = Vec3(1, 0.4f, 2); }, 0.2f},
        ShapeCase{"box_offset",
                  [](GameObject& o) {
                      auto* b = o.add_component<BoxCollider>();
                      b->center = Vec3(0, 0.5f, 0);
                  },
                  0.0f},
        // One collider away from a centre of mass set by hand, and two
        // colliders: the body's shape is then a compound of one or two.
        ShapeCase{"box_off_its_centre_of_mass",
                  [](GameObject& o) {
                      o.add_component<BoxCollider>()->center = Vec3(0, 0.5f, 0);
                      auto* rb = o.add_component<Rigidbody>();
                      rb->auto_center_of_mass = false;
                      // Differs from the collider's centre at (0, 0.5, 0) but lies above the box's
                      // base, so the box still rests upright with its origin at 0.
                      rb->center_of_mass = Vec3(0, 0.3f, 0.1f);
                  },
                  0.0f},
        ShapeCase{"two_boxes",
                  [](GameObject& o) {
                      o.add_component<BoxCollider>()->size = Vec3(1, 0.4f, 2);
                      GameObject* top = o.engine().create_object("Top", &o.transform());
                      // The lower box reaches 0.2 above the origin and the upper one spans 0.5 ±
                      // 0.3, so they just touch and the lower one alone sets the rest height.
                      top->transform().set_local_position(Vec3(0, 0.5f, 0));
                      top->add_component<BoxCollider>()->size = Vec3(0.6f, 0.6f, 0.6f);
                  },
                  0.2f},
        ShapeCase{"sphere", [](GameObject& o) { o.add_component<SphereCollider>()->radius = 0.3f; }, 0.3f},
        ShapeCase{"sphere_scaled",
                  [](GameObject& o) {
                      // The scale applies to the radius as well: 2 * 0.3 = 0.6.
                      o.transform().set_local_scale(Vec3(2, 2, 2));
                      o.add_component<SphereCollider>()->radius = 0.3f;
                  },
                  0.6f},
        ShapeCase{"capsule_upright",
                  [](GameObject& o) {
                      auto* c = o.add_component<CapsuleCollider>();
                      c->radius = 0.3f;
                      // Height includes the round caps, so the upright capsule rests at 2 / 2 = 1,
                      // not at 1.3.
                      c->height = 2;
                  },
                  1.0f},
        ShapeCase{"capsule_lying",
                  [](GameObject& o) {
                      auto* c = o.add_component<CapsuleCollider>();
                      c->radius = 0.3f;
                      c->height = 2;
                      // Lying down, only the radius sets the height, and a capsule along X cannot
                      // roll along X, which the sideways check relies on.
                      c->direction = Axis::x;
                  },
                  0.3f},
        ShapeCase{"cylinder",
                  [](GameObject& o) {
                      auto* c = o.add_component<CylinderCollider>();
                      c->radius = 0.4f;
                      c->height = 1;
                  },
                  0.5f},
        ShapeCase{"on_a_child",
                  [](GameObject& o) {
                      GameObject* child = o.engine().create_object("Child", &o.transform());
                      // The child's unit box spans 0.5 to 1.5 above the parent's origin, so at
                      // rest that origin is 0.5 below the ground.
                      child->transform().set_local_position(Vec3(0, 1, 0));
                      child->add_component<BoxCollider>();
                  },
                  -0.5f}),
    [](const ::testing::TestParamInfo<ShapeCase>& i) { return std::string(i.param.name); });

// Pushes sideways above the centre of mass every step.
class SidePush : public Behaviour {
public:
    void fixed_update() override {
        auto* rb = game_object().get_component<Rigidbody>();
        // The offset is in world axes, so the push stays above the block however it turns. The
        // torque is 0.5 * 20 = 10 about negative Z, which is why the test takes the absolute value
        // of the spin.
        rb->add_force_at_position(Vec3(20, 0, 0), transform().position() + Vec3(0, 0.5f, 0));
    }
};

struct FreezeCase {
    const char* name;
    int constraints;
    bool falls, slides, spins;
};

class Constraints : public ::testing::TestWithParam<FreezeCase> {};

TEST_P(Constraints, FrozenAxesDoNotMove) {
    const FreezeCase c = GetParam();
    PhysicsFixture p;
    GameObject* o = p.box("Block", Vec3(0, 10, 0), Vec3(1, 1, 1), 1);
    o->get_component<Rigidbody>()->constraints = c.constraints;
    o->add_component<SidePush>();
    p.seconds(1);
    const Vec3 pos = o->transform().position();
    const Vec3 spin = o->get_component<Rigidbody>()->angular_velocity();
    EXPECT_EQ(pos.y < 9, c.falls);
    // A push of 20 on a mass of 1 moves it about 10 in one second, so 1 clearly separates sliding
    // from held.
    EXPECT_EQ(pos.x > 1, c.slides);
    EXPECT_EQ(std::fabs(spin.z) > 0.5f, c.spins);
    if (!c.falls) {
        // Compared exactly: a frozen axis may not drift even by rounding.
        EXPECT_EQ(pos.y, 10);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Constraints,
                         ::testing::Values(FreezeCase{"free", 0, true, true, true},
                                           FreezeCase{"position_y", freeze::position_y, false, true, true},
                                           FreezeCase{"rotation", freeze::rotation, true, true, false},
                                           FreezeCase{"all", freeze::all, false, false, false}),
                         [](const ::testing::TestParamInfo<FreezeCase>& i) { return std::string(i.param.name); });

class Mover : public Behaviour {
public:
    Vec3 velocity{2, 0, 0};
    void fixed_update() override { transform().translate(velocity * Time::fixed_delta_time, true); }
};

TEST(BodiesTest, FrozenBodyRidesItsMovingParentAndIsReleased) {
    PhysicsFixture p;
    p.ground();
    GameObject* platform = p.engine().create_object("Platform");
    platform->transform().set_position(Vec3(0, 5, 0));
    platform->add_component<Mover>();
    TestCar car = p.car(Vec3(0, 5, 0));
    car.body->constraints = freeze::all;
    // Parenting keeps the world position. Had the local position been kept, the car would jump to
    // y 10, and the height check below would fail.
    car.root->transform().set_parent(&platform->transform());
    p.seconds(2);
    EXPECT_NEAR(car.position().x, platform->transform().position().x, 1e-3f);
    // The platform covers 2 * 2 = 4 in this time; without this check, a car and platform that both
    // stood still would pass.
    EXPECT_GT(car.position().x, 3.9f);
    EXPECT_NEAR(car.position().y, 5, 1e-4f);

    car.root->transform().set_parent(nullptr);
    car.body->constraints = 0;
    // Taken before the next step. The platform travels another 4 during the two seconds that
    // follow, so a car still attached would be far outside the 0.1 tolerance.
    const float released_at = car.position().x;
    p.seconds(2);
    EXPECT_LT(car.position().y, 1.0f) << "free again, it falls to the ground";
    EXPECT_NEAR(car.position().x, released_at, 0.1f) << "and no longer follows the platform";
}

TEST(BodiesTest, KinematicBodyFollowsItsTransformAndPushes) {
    PhysicsFixture p;
    p.ground();
    GameObject* pusher = p.box("Pusher", Vec3(-3, 0.5f, 0), Vec3(1, 1, 1), 1);
    pusher->get_component<Rigidbody>()->is_kinematic = true;
    pusher->add_component<Mover>();
    GameObject* crate = p.box("Crate", Vec3(0, 0.5f, 0), Vec3(1, 1, 1), 1);
    p.seconds(3);
    // From -3 at speed 2 for three seconds gives 3; the crate's resistance must not hold the
    // pusher back.
    EXPECT_NEAR(pusher->transform().position().x, 3, 1e-3f);
    // The pusher's front face ends at 3.5, so a crate touching it is centred near 4; the limit
    // leaves some slack.
    EXPECT_GT(crate->transform().position().x, 3.4f) << "pushed ahead of the kinematic body";
}

// A short drive with steering, braking and a crate in the way.
std::uint64_t drive_and_hash() {
    // The whole world is created inside the call, so the second run inherits nothing from the
    // first.
    PhysicsFixture p;
    p.ground();
    TestCar car = p.car(Vec3(0, PhysicsFixture::car_rest_height, 0));
    GameObject* crate = p.box("Crate", Vec3(1, 0.5f, 12), Vec3(1, 1, 1), 30);
    car.drive(400);
    p.seconds(2);
    car.steer(15);
    p.seconds(1.5f);
    car.steer(-10);
    car.drive(0);
    car.brake(1500);
    p.seconds(2);
    // Guards the comparison: two cars that never moved would also give equal hashes.
    EXPECT_GT(glm::length(car.position()), 5) << "the car went somewhere";
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const float* v, int n) {
        for (int i = 0; i < n; ++i) {
            std::uint32_t bits;
            // Copies the raw bits, so the smallest rounding difference changes the hash, and even
            // 0 and -0 count as different.
            std::memcpy(&bits, &v[i], 4);
            h = (h ^ bits) * 1099511628211ull;
        }
    };
    for (GameObject* o : {car.root, crate}) {
        const Vec3 pos = o->transform().position();
        const Quat rot = o->transform().rotation();
        // Reads three consecutive floats starting at x, and the next line four, so both types must
        // store x first with the rest directly behind it.
        mix(&pos.x, 3);
        mix(&rot.x, 4);
    }
    return h;
}

TEST(BodiesTest, SameInputGivesTheSameFinalTransforms) { EXPECT_EQ(drive_and_hash(), drive_and_hash()); }

}  // namespace
}  // namespace ts
