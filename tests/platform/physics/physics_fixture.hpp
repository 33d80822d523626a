#pragma once
// An engine with the physics world, run one physics step per frame, and the
// few objects the physics tests build: ground, boxes and a test car (a box
// body on four wheel colliders, driven by setting wheel torques directly).

#include <array>
#include <memory>
#include <string>

#include "platform/physics/physics_world.hpp"
#include "tests/support/engine_fixture.hpp"

namespace ts::test {

// Counts the trigger and collision moments an object receives.
class ContactLog : public Behaviour {
public:
    int trigger_enter = 0, trigger_stay = 0, trigger_exit = 0;
    int collision_enter = 0, collision_stay = 0, collision_exit = 0;
    long long enter_step = -1, exit_step = -1;
    Collider* trigger_other = nullptr;
    Collision first_collision;

    void on_trigger_enter(Collider& other) override {
        ++trigger_enter;
        trigger_other = &other;
        enter_step = step();
    }
    void on_trigger_stay(Collider&) override { ++trigger_stay; }
    void on_trigger_exit(Collider&) override {
        ++trigger_exit;
        exit_step = step();
    }
    void on_collision_enter(const Collision& c) override {
        if (collision_enter++ == 0) first_collision = c;
    }
    void on_collision_stay(const Collision&) override { ++collision_stay; }
    void on_collision_exit(const Collision&) override { ++collision_exit; }

private:
    long long step() { return engine().service<PhysicsWorld>()->step_count(); }
};

struct TestCar {
    GameObject* root = nullptr;
    Rigidbody* body = nullptr;
    BoxCollider* shell = nullptr;  // on a child, as car models have it
    std::array<WheelCollider*, 4> wheels{};  // front left, front right, rear left, rear right

    void drive(float torque) { wheels[2]->motor_torque = wheels[3]->motor_torque = torque; }
    void brake(float torque) {
        for (auto* w : wheels) w->brake_torque = torque;
    }
    void steer(float degrees) { wheels[0]->steer_angle = wheels[1]->steer_angle = degrees; }
    Vec3 position() const { return root->transform().position(); }
    Vec3 forward() const { return root->transform().forward(); }
};

struct PhysicsFixture {
    static constexpr float wheel_radius = 0.35f;
    // Where the car's origin rests above flat ground, with its springs settled.
    static constexpr float car_rest_height = 0.64f;

    EngineFixture f;
    PhysicsWorld* world = &install_physics(*f.engine);

    Engine& engine() { return *f.engine; }
    void steps(int n) { f.frames(n, Time::fixed_delta_time); }
    void seconds(float s) { steps(static_cast<int>(s / Time::fixed_delta_time + 0.5f)); }

    GameObject* box(const std::string& name, const Vec3& position, const Vec3& size, float mass = 0,
                    const Quat& rotation = Quat(1, 0, 0, 0)) {
        GameObject* o = f.engine->create_object(name);
        o->transform().set_position_and_rotation(position, rotation);
        o->add_component<BoxCollider>()->size = size;
        if (mass > 0) o->add_component<Rigidbody>()->mass = mass;
        return o;
    }
    // A flat ground whose top is at y = 0.
    GameObject* ground() { return box("Ground", Vec3(0, -0.5f, 0), Vec3(400, 1, 400)); }

    TestCar car(const Vec3& position, const Quat& rotation = Quat(1, 0, 0, 0)) {
        TestCar c;
        c.root = f.engine->create_object("Car");
        c.root->transform().set_position_and_rotation(position, rotation);
        c.body = c.root->add_component<Rigidbody>();
        c.body->mass = 1200;
        GameObject* shell = f.engine->create_object("Shell", &c.root->transform());
        c.shell = shell->add_component<BoxCollider>();
        c.shell->size = Vec3(1.8f, 0.6f, 4);
        const Vec3 mounts[4] = {{-0.8f, -0.2f, 1.3f}, {0.8f, -0.2f, 1.3f}, {-0.8f, -0.2f, -1.3f}, {0.8f, -0.2f, -1.3f}};
        for (int i = 0; i < 4; ++i) {
            GameObject* w = f.engine->create_object("Wheel" + std::to_string(i), &c.root->transform());
            w->transform().set_local_position(mounts[i]);
            auto* wc = w->add_component<WheelCollider>();
            wc->radius = wheel_radius;
            wc->suspension_distance = 0.3f;
            c.wheels[static_cast<size_t>(i)] = wc;
        }
        return c;
    }
};

}  // namespace ts::test
