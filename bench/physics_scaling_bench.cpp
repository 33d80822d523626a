// How a physics step grows with the number of cars and of resting props, as
// a curve: four-wheel cars under the vehicle controller, each driving its
// own slow circle, and props (dynamic boxes) at rest on the ground. Also the
// cost of one car per step: goal at most 8 us, so that 32 cars fit a 400 us
// step. Each frame here is one physics step.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "bench/bullet_alloc_counter.hpp"
#include "platform/engine/engine.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/vehicle/vehicle.hpp"

namespace {

using ts::Vec3;

struct Scene {
    ts::Engine engine;
    ts::PhysicsWorld* world = &ts::install_physics(engine);

    Scene(int cars, int props) {
        ts::install_vehicle_kit(engine);
        ts::GameObject* ground = engine.create_object("Ground");
        ground->transform().set_position(Vec3(0, -0.5f, 0));
        ground->add_component<ts::BoxCollider>()->size = Vec3(600, 1, 600);
        // Cars on a grid far enough apart that their circles never meet.
        for (int i = 0; i < cars; ++i) {
            ts::GameObject* car = engine.create_object("Car");
            car->transform().set_position(
                Vec3(static_cast<float>(i % 8) * 20.0f - 70.0f, 0.64f, static_cast<float>(i / 8) * 20.0f + 10.0f));
            car->add_component<ts::Rigidbody>()->mass = 1200;
            car->add_component<ts::BoxCollider>()->size = Vec3(1.8f, 0.6f, 4);
            for (int w = 0; w < 4; ++w) {
                ts::GameObject* wheel = engine.create_object("Wheel", &car->transform());
                wheel->transform().set_local_position(Vec3(w % 2 ? 0.8f : -0.8f, -0.2f, w < 2 ? 1.3f : -1.3f));
                wheel->add_component<ts::WheelCollider>()->radius = 0.35f;
            }
            auto* c = car->add_component<ts::VehicleController>();
            c->max_speed = 12;
            c->can_control = false;
            c->throttle_input = 0.4f;
            c->steer_input = 1;
        }
        // Props in a block of their own, on the other side of the origin.
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(props))));
        for (int i = 0; i < props; ++i) {
            ts::GameObject* o = engine.create_object("Crate");
            o->transform().set_position(
                Vec3(static_cast<float>(i % side) * 1.5f - 60.0f, 0.3f, -static_cast<float>(i / side) * 1.5f - 10.0f));
            o->add_component<ts::BoxCollider>()->size = Vec3(0.6f, 0.6f, 0.6f);
            o->add_component<ts::Rigidbody>()->mass = 20;
        }
        // Up to speed on the circles, props settled and asleep.
        for (int i = 0; i < 150; ++i) step();
    }
    void step() { engine.step(ts::Time::fixed_delta_time); }
};

void BM_PhysicsScaling(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // Counted around the steps alone, not the benchmark's own bookkeeping.
    long long allocs = 0, steps = 0;
    for (auto _ : state) {
        const long long before = bench::all_allocations();
        scene.step();
        allocs += bench::all_allocations() - before;
        ++steps;
    }
    state.counters["cars"] = static_cast<double>(state.range(0));
    state.counters["props"] = static_cast<double>(state.range(1));
    state.counters["allocs_per_step"] = static_cast<double>(allocs) / static_cast<double>(steps);
}
BENCHMARK(BM_PhysicsScaling)
    ->ArgNames({"cars", "props"})
    ->ArgsProduct({{1, 8, 32, 64}, {64}})
    ->ArgsProduct({{1}, {256, 1024}})
    ->ArgsProduct({{32}, {1024}})
    ->Unit(benchmark::kMicrosecond);

// One car's share of a step: 32 cars against none, on the same props, each
// step timed by itself. Goal: at most 8 us.
void BM_OneCarPerStep(benchmark::State& state) {
    constexpr int cars = 32;
    Scene with(cars, 64);
    Scene without(0, 64);
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto a = Clock::now();
        with.step();
        const auto b = Clock::now();
        without.step();
        const auto c = Clock::now();
        const double share = (std::chrono::duration<double>(b - a) - std::chrono::duration<double>(c - b)).count();
        state.SetIterationTime(std::max(share, 0.0) / cars);
    }
}
BENCHMARK(BM_OneCarPerStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
