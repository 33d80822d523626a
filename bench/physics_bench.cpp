// The physics reference scene: the player car and 10 other four-wheel cars,
// 40 static obstacles, 10 trigger zones and 30 ray casts per step. One fixed
// step through our engine against a bare Bullet world step of the same
// bodies (its own raycast vehicles for the cars). Goals: at most 1.5x the bare
// step, at least 2500 steps per second on one core, no heap allocation per
// step once running.

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/bullet_alloc_counter.hpp"
#include "platform/engine/engine.hpp"
#include "platform/physics/physics_world.hpp"

namespace {

using ts::Vec3;

using bench::all_allocations;

// Both scenes read these counts and the spot functions below, so a change here alters both sides
// of the comparison together. Box sizes are written out separately in each scene and must be
// changed in both.
constexpr int cars = 11;
constexpr int obstacles = 40;
constexpr int zones = 10;
constexpr int rays = 30;
// Wheel offsets from the car's centre. Both scenes number wheels alike: odd w is on +x, and w
// below 2 is at +z. So w = 3 sits at (0.8, -0.2, -1.3).
constexpr float wheel_x = 0.8f, wheel_y = -0.2f, wheel_z = 1.3f;

// Rows of four, using integer division for the row: car 10 is in column 2 of row 2, at (6, 0.64,
// 28).
Vec3 car_spot(int i) { return {static_cast<float>(i % 4) * 12.0f - 18.0f, 0.64f, static_cast<float>(i / 4) * 14.0f}; }
// Rows of eight, starting well beyond the cars: obstacle 39 stands at (21, 0.5, 74).
Vec3 obstacle_spot(int i) { return {static_cast<float>(i % 8) * 6.0f - 21.0f, 0.5f, 50.0f + static_cast<float>(i / 8) * 6.0f}; }
Vec3 zone_spot(int i) { return {static_cast<float>(i) * 5.0f - 22.0f, 1.0f, -12.0f}; }
// Spreads the rays evenly, 12 degrees apart, sloping slightly down so that one meeting nothing
// else still reaches the ground. The result is not a unit vector: its length is sqrt(1 + 0.05 *
// 0.05) = sqrt(1.0025), which BareScene::step divides out.
Vec3 ray_direction(int i) {
    const float a = static_cast<float>(i) * 6.2831853f / rays;
    return {std::cos(a), -0.05f, std::sin(a)};
}

// Casts the scene's rays every step, as parking sensors and AI would.
class RayProbe : public ts::Behaviour {
public:
    int hits = 0;
    void fixed_update() override {
        auto* world = engine().service<ts::PhysicsWorld>();
        ts::RaycastHit hit;
        const Vec3 from = transform().position();
        for (int i = 0; i < rays; ++i)
            if (world->raycast(from, ray_direction(i), hit, 60.0f)) ++hits;
    }
};

struct EngineScene {
    ts::Engine engine;
    // Needs engine to be constructed already, so it must stay declared after it.
    ts::PhysicsWorld* world = &ts::install_physics(engine);

    EngineScene() {
        ts::GameObject* ground = engine.create_object("Ground");
        ground->transform().set_position(Vec3(0, -0.5f, 0));
        // Full edge lengths here, while Bullet's box shapes take half of each. With the centre at
        // -0.5 and a height of 1, the top surface lies at y = 0.
        ground->add_component<ts::BoxCollider>()->size = Vec3(400, 1, 400);
        for (int i = 0; i < cars; ++i) {
            ts::GameObject* car = engine.create_object("Car");
            car->transform().set_position(car_spot(i));
            car->add_component<ts::Rigidbody>()->mass = 1200;
            car->add_component<ts::BoxCollider>()->size = Vec3(1.8f, 0.6f, 4);
            for (int w = 0; w < 4; ++w) {
                ts::GameObject* wheel = engine.create_object("Wheel", &car->transform());
                wheel->transform().set_local_position(
                    Vec3(w % 2 ? wheel_x : -wheel_x, wheel_y, w < 2 ? wheel_z : -wheel_z));
                auto* wc = wheel->add_component<ts::WheelCollider>();
                wc->radius = 0.35f;
                // The player car drives a slow circle; the others stand.
                if (i == 0 && w >= 2) wc->motor_torque = 120;
                if (i == 0 && w < 2) wc->steer_angle = 25;
            }
            // One probe only, on the driving car; one on each car would cast 330 rays a step
            // instead of 30.
            if (i == 0) car->add_component<RayProbe>();
        }
        for (int i = 0; i < obstacles; ++i) {
            ts::GameObject* o = engine.create_object("Cone");
            o->transform().set_position(obstacle_spot(i));
            o->add_component<ts::BoxCollider>();
        }
        // The zones reach z = -10.5 at the nearest, and the first row of cars ends at z = -2, so
        // no car starts inside one.
        for (int i = 0; i < zones; ++i) {
            ts::GameObject* z = engine.create_object("Zone");
            z->transform().set_position(zone_spot(i));
            auto* c = z->add_component<ts::BoxCollider>();
            c->size = Vec3(3, 2, 3);
            c->is_trigger = true;
        }
    }
};

void BM_PhysicsStepEngine(benchmark::State& state) {
    EngineScene scene;
    for (int i = 0; i < 100; ++i) scene.engine.step(ts::Time::fixed_delta_time);  // settle, warm the buffers
    // Counted around the steps alone, not the benchmark's own bookkeeping.
    long long allocs = 0, steps = 0;
    for (auto _ : state) {
        const long long before = all_allocations();
        scene.engine.step(ts::Time::fixed_delta_time);
        allocs += all_allocations() - before;
        ++steps;
    }
    // An average kept as a fraction, so a single allocation in 1000 steps still shows, as 0.001.
    state.counters["allocs_per_step"] = static_cast<double>(allocs) / static_cast<double>(steps);
    state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PhysicsStepEngine)->Unit(benchmark::kMicrosecond);

// The same bodies straight in Bullet.
struct BareScene {
    // Declared in dependency order, since the world is built from the four members above it.
    // Destruction runs in reverse, so the vehicles go before the bodies they point to, and both
    // before the world.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // Half extents: 200 by 0.5 by 200 is the same box as the engine scene's 400 by 1 by 400. Each
    // shape is shared by all objects of its kind and must outlive them.
    btBoxShape ground_shape{btVector3(200, 0.5f, 200)};
    btBoxShape chassis_shape{btVector3(0.9f, 0.3f, 2)};
    btBoxShape cone_shape{btVector3(0.5f, 0.5f, 0.5f)};
    btBoxShape zone_shape{btVector3(1.5f, 1, 1.5f)};
    btDefaultVehicleRaycaster raycaster{&world};
    btRaycastVehicle::btVehicleTuning tuning;
    std::vector<std::unique_ptr<btCollisionObject>> statics;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;

    void add_static(btCollisionShape* shape, const Vec3& p, bool trigger) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape);
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
        // Bullet still finds overlaps with such an object but does not push anything away from it.
        if (trigger) o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        // Clearing the static bit from the mask keeps static objects from pairing with each other,
        // such as every obstacle with the ground it rests on. Cars and rays still meet them.
        world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        // Moving the pointer leaves the object where it is, so the address given to the world
        // stays valid.
        statics.push_back(std::move(o));
    }

    BareScene() {
        world.setGravity(btVector3(0, -9.81f, 0));
        add_static(&ground_shape, Vec3(0, -0.5f, 0), false);
        for (int i = 0; i < obstacles; ++i) add_static(&cone_shape, obstacle_spot(i), false);
        for (int i = 0; i < zones; ++i) add_static(&zone_shape, zone_spot(i), true);
        for (int i = 0; i < cars; ++i) {
            btVector3 inertia;
            chassis_shape.calculateLocalInertia(1200, inertia);
            const Vec3 p = car_spot(i);
            btRigidBody::btRigidBodyConstructionInfo info(1200, nullptr, &chassis_shape, inertia);
            // With no motion state, the body takes its starting place from here, so this has to be
            // set before the body is constructed.
            info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
            auto body = std::make_unique<btRigidBody>(info);
            // Without this the standing cars would fall asleep and drop out of the work being
            // timed.
            body->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(body.get());
            auto v = std::make_unique<btRaycastVehicle>(tuning, body.get(), &raycaster);
            // Axis numbers for right, up and forward: x, y and z, in keeping with gravity along -y
            // and the front wheels at +z.
            v->setCoordinateSystem(0, 1, 2);
            for (int w = 0; w < 4; ++w) {
                // The reference points into the vehicle's own wheel array, which the next addWheel
                // may reallocate, so finish setting up each wheel before adding another.
                btWheelInfo& wheel = v->addWheel(btVector3(w % 2 ? wheel_x : -wheel_x, wheel_y, w < 2 ? wheel_z : -wheel_z),
                                                 btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.3f, 0.35f, tuning, w < 2);
                wheel.m_suspensionStiffness = 30;
                wheel.m_wheelsDampingCompression = 4.4f;
                wheel.m_wheelsDampingRelaxation = 2.3f;
                wheel.m_frictionSlip = 1.2f;
                wheel.m_rollInfluence = 0.1f;
            }
            if (i == 0) {
                // Bullet keeps the force and steering on the wheel until they are changed, so
                // setting them once drives every later step. Wheels 2 and 3 push, 0 and 1 steer.
                v->applyEngineForce(700, 2);
                v->applyEngineForce(700, 3);
                // In radians: 0.43 is about 24.6 degrees.
                v->setSteeringValue(0.43f, 0);
                v->setSteeringValue(0.43f, 1);
            }
            world.addAction(v.get());
            bodies.push_back(std::move(body));
            vehicles.push_back(std::move(v));
        }
    }
    // The world holds plain pointers and owns none of these objects. They are freed before it is,
    // so each must be taken out first.
    ~BareScene() {
        for (auto& v : vehicles) world.removeAction(v.get());
        for (auto& b : bodies) world.removeRigidBody(b.get());
        for (auto& s : statics) world.removeCollisionObject(s.get());
    }

    // Casts the rays from the first car, the driving one, then advances the world, so the rays see
    // the positions left by the previous step.
    int step() {
        int hits = 0;
        const btVector3 from = bodies.front()->getCenterOfMassPosition();
        for (int i = 0; i < rays; ++i) {
            // Bullet wants an end point, not a direction and a length. Dividing by the direction's
            // own length makes each ray exactly 60 long.
            const Vec3 d = ray_direction(i) * (60.0f / std::sqrt(1.0025f));
            const btVector3 to = from + btVector3(d.x, d.y, d.z);
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            world.rayTest(from, to, cb);
            if (cb.hasHit()) ++hits;
        }
        // Zero substeps makes Bullet take one step of exactly the given time, with no leftover
        // carried over or interpolated, so each call is one whole step.
        world.stepSimulation(ts::Time::fixed_delta_time, 0, ts::Time::fixed_delta_time);
        return hits;
    }
};

void BM_PhysicsStepBareBullet(benchmark::State& state) {
    BareScene scene;
    for (int i = 0; i < 100; ++i) scene.step();
    long long allocs = 0, steps = 0;
    for (auto _ : state) {
        const long long before = all_allocations();
        // Using the hit count stops the compiler from discarding the ray casts' results.
        benchmark::DoNotOptimize(scene.step());
        allocs += all_allocations() - before;
        ++steps;
    }
    state.counters["allocs_per_step"] = static_cast<double>(allocs) / static_cast<double>(steps);
    state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PhysicsStepBareBullet)->Unit(benchmark::kMicrosecond);

}  // namespace
