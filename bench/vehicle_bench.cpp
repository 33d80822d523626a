// The physics reference scene with the whole vehicle kit on its cars: each of
// the 11 cars under a VehicleController with skid marks and particles, the
// player's car driving a full-lock circle from the driving input, the others
// standing braked; 40 obstacles, 10 trigger zones, 30 ray casts per step.
// Compare with BM_PhysicsStepEngine: the kit's share of a step, and no heap
// allocation per step once running.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "bench/bullet_alloc_counter.hpp"
#include "platform/engine/engine.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/vehicle/vehicle.hpp"

namespace {

using ts::Vec3;

constexpr int cars = 11;
constexpr int obstacles = 40;
constexpr int zones = 10;
constexpr int rays = 30;

class KitRayProbe : public ts::Behaviour {
public:
    int hits = 0;
    void fixed_update() override {
        auto* world = engine().service<ts::PhysicsWorld>();
        ts::RaycastHit hit;
        const Vec3 from = transform().position();
        for (int i = 0; i < rays; ++i) {
            const float a = static_cast<float>(i) * 6.2831853f / rays;
            if (world->raycast(from, Vec3(std::cos(a), -0.05f, std::sin(a)), hit, 60.0f)) ++hits;
        }
    }
};

struct KitScene {
    ts::Engine engine;
    ts::PhysicsWorld* world = &ts::install_physics(engine);

    KitScene() {
        ts::install_vehicle_kit(engine);
        ts::GameObject* ground = engine.create_object("Ground");
        ground->transform().set_position(Vec3(0, -0.5f, 0));
        ground->add_component<ts::BoxCollider>()->size = Vec3(400, 1, 400);
        for (int i = 0; i < cars; ++i) {
            ts::GameObject* car = engine.create_object("Car");
            car->transform().set_position(
                Vec3(static_cast<float>(i % 4) * 12.0f - 18.0f, 0.64f, static_cast<float>(i / 4) * 14.0f));
            car->add_component<ts::Rigidbody>()->mass = 1200;
            car->add_component<ts::BoxCollider>()->size = Vec3(1.8f, 0.6f, 4);
            for (int w = 0; w < 4; ++w) {
                ts::GameObject* wheel = engine.create_object("Wheel", &car->transform());
                wheel->transform().set_local_position(Vec3(w % 2 ? 0.8f : -0.8f, -0.2f, w < 2 ? 1.3f : -1.3f));
                wheel->add_component<ts::WheelCollider>()->radius = 0.35f;
            }
            auto* c = car->add_component<ts::VehicleController>();
            c->max_speed = 15;
            if (i != 0) {
                c->can_control = false;
                c->brake_input = 1;
            } else {
                car->add_component<KitRayProbe>();
            }
            car->add_component<ts::SkidMarks>();
            car->add_component<ts::VehicleParticles>();
        }
        for (int i = 0; i < obstacles; ++i) {
            ts::GameObject* o = engine.create_object("Cone");
            o->transform().set_position(
                Vec3(static_cast<float>(i % 8) * 6.0f - 21.0f, 0.5f, 50.0f + static_cast<float>(i / 8) * 6.0f));
            o->add_component<ts::BoxCollider>();
        }
        for (int i = 0; i < zones; ++i) {
            ts::GameObject* z = engine.create_object("Zone");
            z->transform().set_position(Vec3(static_cast<float>(i) * 5.0f - 22.0f, 1.0f, -12.0f));
            auto* c = z->add_component<ts::BoxCollider>();
            c->size = Vec3(3, 2, 3);
            c->is_trigger = true;
        }
        ts::DrivingInput& in = engine.required_service<ts::DrivingInput>();
        in.scripted_gas = 0.6f;
        in.scripted_steer_held = true;
        in.scripted_steer = 1;
    }
};

void BM_VehicleKitStep(benchmark::State& state) {
    KitScene scene;
    // Settle and fill the skid-mark and particle buffers before counting.
    for (int i = 0; i < 300; ++i) scene.engine.step(ts::Time::fixed_delta_time);
    // Counted around the steps alone, not the benchmark's own bookkeeping.
    long long allocs = 0, steps = 0;
    for (auto _ : state) {
        const long long before = bench::all_allocations();
        scene.engine.step(ts::Time::fixed_delta_time);
        allocs += bench::all_allocations() - before;
        ++steps;
    }
    state.counters["allocs_per_step"] = static_cast<double>(allocs) / static_cast<double>(steps);
    state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VehicleKitStep)->Unit(benchmark::kMicrosecond);

}  // namespace
