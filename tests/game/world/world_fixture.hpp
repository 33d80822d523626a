#pragma once
// An engine with the physics world and the world's behaviour types, and the
// few things the traffic and prop tests build: ground, boxes, a traffic car.

#include <memory>
#include <string>

#include "game/world/props.hpp"
#include "game/world/traffic.hpp"
#include "game/world/world_registration.hpp"
#include "platform/physics/physics_world.hpp"
#include "tests/support/engine_fixture.hpp"

namespace ts::test {

struct TrafficCar {
    GameObject* root = nullptr;
    Rigidbody* body = nullptr;
    AICarScript* driver = nullptr;
    WheelCollider* wheels[4] = {};  // front left, front right, rear left, rear right

    float brake(int i) const { return wheels[i]->brake_torque; }
    bool all_brakes(float torque) const {
        for (WheelCollider* w : wheels)
            if (w->brake_torque != torque) return false;
        return true;
    }
};

struct WorldFixture {
    EngineFixture f;
    PhysicsWorld* world = &install_physics(*f.engine);

    WorldFixture() { register_world_types(f.engine->registry()); }

    Engine& engine() { return *f.engine; }
    void frames(int n, double dt = 1.0 / 60.0) { f.frames(n, dt); }
    void run(double seconds, double dt = 1.0 / 60.0) { f.run_for(seconds, dt); }

    GameObject* object(const std::string& name, const Vec3& position = Vec3(0), Transform* parent = nullptr) {
        GameObject* o = f.engine->create_object(name, parent);
        o->transform().set_position(position);
        return o;
    }
    // A box; with a mass it gets a body that does not fall.
    GameObject* box(const std::string& name, const char* tag, const Vec3& position, const Vec3& size, float mass = 0) {
        GameObject* o = object(name, position);
        o->tag = tag;
        o->add_component<BoxCollider>()->size = size;
        if (mass > 0) {
            auto* b = o->add_component<Rigidbody>();
            b->mass = mass;
            b->use_gravity = false;
        }
        return o;
    }
    GameObject* ground() { return box("Ground", "Road", Vec3(0, -0.5f, 0), Vec3(400, 1, 400)); }

    // A car 4.2 m long facing +Z with its origin on the ground, heavy enough
    // for its tyres to hold the drive torque; its driver is on when `on` says so.
    TrafficCar traffic(const Vec3& position, bool on = true, float yaw = 0) {
        TrafficCar c;
        c.root = object("Traffic", position);
        c.root->tag = "Traffic";
        c.root->transform().set_euler_angles(Vec3(0, yaw, 0));
        c.root->set_active(false);
        c.body = c.root->add_component<Rigidbody>();
        c.body->mass = 2000;
        auto* shell = c.root->add_component<BoxCollider>();
        shell->size = Vec3(1.8f, 1.0f, 4.2f);
        shell->center = Vec3(0, 0.9f, 0);
        const Vec3 mounts[4] = {{-0.8f, 0.6f, 1.3f}, {0.8f, 0.6f, 1.3f}, {-0.8f, 0.6f, -1.3f}, {0.8f, 0.6f, -1.3f}};
        for (int i = 0; i < 4; ++i) {
            GameObject* w = object("Wheel" + std::to_string(i), Vec3(0), &c.root->transform());
            w->transform().set_local_position(mounts[i]);
            c.wheels[i] = w->add_component<WheelCollider>();
            c.wheels[i]->radius = 0.4f;
            c.wheels[i]->suspension_distance = 0.3f;
            c.wheels[i]->spring = 35000;
            c.wheels[i]->damper = 4500;
        }
        c.driver = c.root->add_component<AICarScript>();
        c.driver->wheelFL = c.wheels[0];
        c.driver->wheelFR = c.wheels[1];
        c.driver->wheelRL = c.wheels[2];
        c.driver->wheelRR = c.wheels[3];
        c.driver->topSpeed = 20;
        c.driver->distFrompath = 2;
        c.driver->sensorPlace = 0.8f;
        c.driver->decellerationSpeed2 = 300;
        c.driver->centerOfmass = Vec3(0, 0.4f, 0);
        c.driver->set_enabled(on);
        c.root->set_active(true);
        return c;
    }
    // The car standing settled on its springs before its driver starts.
    TrafficCar settled_traffic(const Vec3& position) {
        TrafficCar c = traffic(position, false);
        run(1);
        c.driver->set_enabled(true);
        return c;
    }
};

}  // namespace ts::test
