/*
 * Brings up an engine for one test and hands out the pieces the test drives and inspects.
 * Construction installs physics, the UI service and the kit; the test then builds ground, boxes
 * and a car, writes to settings() and input(), and moves time on with steps() or seconds(). The
 * engine held by the fixture owns what is built, so the pointers in a TestVehicle must not be used
 * after the fixture is gone.
 */
#pragma once
// An engine with physics, the UI system and the vehicle kit, run one
// physics step per frame, with flat ground and a test car built in code:
// a 1200 kg box on four wheel colliders under a VehicleController.

#include <array>
#include <memory>
#include <string>

#include "platform/audio/audio.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/ui/ui_system.hpp"
#include "platform/vehicle/vehicle.hpp"
#include "tests/support/engine_fixture.hpp"

namespace ts::test {

struct TestVehicle {
    GameObject* root = nullptr;
    Rigidbody* body = nullptr;
    VehicleController* controller = nullptr;
    std::array<Transform*, 4> models{};

    Vec3 position() const { return root->transform().position(); }
    float speed_kmh() const { return controller->speed(); }
};

struct VehicleFixture {
    static constexpr float wheel_radius = 0.35f;
    // The wheel mounts are 0.2 below the origin, so at rest they sit at 0.44, which is 0.09 above
    // the centre of a 0.35 wheel touching the road.
    static constexpr float rest_height = 0.64f;  // the car's origin above flat ground once settled
    static constexpr float wheel_x = 0.8f, wheel_z = 1.3f;

    // Must stay the first member: world and ui are initialised from f.engine, in declaration
    // order.
    EngineFixture f;
    PhysicsWorld* world = &install_physics(*f.engine);
    UiSystem& ui = f.engine->emplace_service<UiSystem>(*f.engine);

    VehicleFixture() {
        install_vehicle_kit(*f.engine);
        register_ui_types(f.engine->registry());
        f.engine->add_system(&ui);
    }

    Engine& engine() { return *f.engine; }
    void with_audio() { f.engine->add_system(&f.engine->emplace_service<Audio>(*f.engine, make_null_audio())); }
    VehicleSettings& settings() { return f.engine->required_service<VehicleSettings>(); }
    DrivingInput& input() { return f.engine->required_service<DrivingInput>(); }
    void steps(int n) { f.frames(n, Time::fixed_delta_time); }
    // Rounds to the nearest whole step, so a quotient of 49.9999 runs 50 steps and not 49.
    void seconds(float s) { steps(static_cast<int>(s / Time::fixed_delta_time + 0.5f)); }

    GameObject* box(const std::string& name, const Vec3& position, const Vec3& size,
                    const Quat& rotation = Quat(1, 0, 0, 0)) {
        GameObject* o = f.engine->create_object(name);
        o->transform().set_position_and_rotation(position, rotation);
        o->add_component<BoxCollider>()->size = size;
        return o;
    }
    GameObject* ground() {
        // One unit thick and centred at -0.5, so the top face is at y = 0, the level rest_height
        // counts from.
        GameObject* g = box("Ground", Vec3(0, -0.5f, 0), Vec3(1200, 1, 1200));
        g->tag = "Road";
        return g;
    }

    // The controller wakes inside this call, so anything it takes on waking, such as its engine
    // clips, cannot be set on the returned car; build that car by hand while inactive.
    TestVehicle car(const Vec3& position = Vec3(0, rest_height, 0), float yaw = 0) {
        TestVehicle c;
        c.root = f.engine->create_object("Car");
        c.root->tag = "Player";
        c.root->transform().set_position_and_rotation(position, quat_from_euler(Vec3(0, yaw, 0)));
        c.body = c.root->add_component<Rigidbody>();
        c.body->mass = 1200;
        c.body->collision_detection = CollisionDetection::continuous;
        GameObject* shell = f.engine->create_object("Shell", &c.root->transform());
        shell->add_component<BoxCollider>()->size = Vec3(1.8f, 0.6f, 4);
        // Front left, front right, rear left, rear right: even indices are left and those below 2
        // are front. The models follow the same order, and tests index wheels by it.
        const Vec3 mounts[4] = {{-wheel_x, -0.2f, wheel_z}, {wheel_x, -0.2f, wheel_z}, {-wheel_x, -0.2f, -wheel_z},
                                {wheel_x, -0.2f, -wheel_z}};
        for (int i = 0; i < 4; ++i) {
            GameObject* w = f.engine->create_object("Wheel" + std::to_string(i), &c.root->transform());
            w->transform().set_local_position(mounts[i]);
            auto* wc = w->add_component<WheelCollider>();
            wc->radius = wheel_radius;
            wc->suspension_distance = 0.3f;
            GameObject* m = f.engine->create_object("Model" + std::to_string(i), &c.root->transform());
            c.models[static_cast<size_t>(i)] = &m->transform();
        }
        // The controller finds its wheels by where they sit.
        c.controller = c.root->add_component<VehicleController>();
        c.controller->front_left_model = c.models[0];
        c.controller->front_right_model = c.models[1];
        c.controller->rear_left_model = c.models[2];
        c.controller->rear_right_model = c.models[3];
        c.root->add_component<SkidMarks>();
        c.root->add_component<VehicleParticles>();
        return c;
    }

    // A root canvas at the reference size, and a widget of type T on it.
    Canvas* canvas() {
        // Only the first call sets the screen size, so a test that wants another size sets it
        // after that call.
        if (!canvas_) {
            GameObject* o = f.engine->create_object("Canvas");
            canvas_ = o->add_component<Canvas>();
            ui.set_screen_size(1280, 720);
        }
        return canvas_;
    }
    template <class T>
    T* widget(const std::string& name, Vec2 centre, Vec2 size) {
        GameObject* o = f.engine->create_object(name, &canvas()->transform());
        auto* r = o->add_component<RectTransform>();
        // With both anchors on one point, size_delta is the widget's full size and does not
        // stretch with the canvas.
        r->anchor_min = r->anchor_max = Vec2(0, 0);
        r->anchored_position = centre;
        r->size_delta = size;
        o->add_component<Image>();
        return o->add_component<T>();
    }

private:
    Canvas* canvas_ = nullptr;
};

}  // namespace ts::test
