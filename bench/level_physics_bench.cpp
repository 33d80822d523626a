// Classic level 10 driven headless: the car runs down the first corridor of
// cones from its spawn point, again and again. Measures the engine's glue
// around Bullet (gathering this step's pairs and calling the trigger and
// collision moments) against Bullet's own step, goal at most 0.3x, and the
// heap allocations made inside physics steps once the level has run for a
// second, goal none.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <unistd.h>

#include "app/game_app.hpp"
#include "app/options.hpp"
#include "bench/bullet_alloc_counter.hpp"
#include "game/play/level_script.hpp"
#include "game/progress/keys.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/vehicle/vehicle.hpp"

namespace {

// Stands in for the physics world among the engine's systems and counts
// what is allocated inside its steps.
class CountingPhysics : public ts::System {
public:
    explicit CountingPhysics(ts::PhysicsWorld& w) : world_(w) {}
    void on_physics_step(float dt) override {
        const long long before = bench::all_allocations();
        world_.on_physics_step(dt);
        allocations += bench::all_allocations() - before;
        ++steps;
    }
    void on_objects_changed() override { world_.on_objects_changed(); }
    void on_object_destroyed(ts::GameObject& o) override { world_.on_object_destroyed(o); }
    long long allocations = 0;
    long long steps = 0;

private:
    ts::PhysicsWorld& world_;
};

struct DrivenLevel {
    std::filesystem::path data;
    std::unique_ptr<ts::GameApp> app;
    ts::PhysicsWorld* world = nullptr;
    std::unique_ptr<CountingPhysics> counting;
    ts::Vec3 spawn{0, 0, 0};
    ts::Quat heading{1, 0, 0, 0};
    int frame = 0;

    DrivenLevel() {
        data = std::filesystem::temp_directory_path() / ("tightspot-bench-level10-" + std::to_string(::getpid()));
        std::filesystem::create_directories(data);
        ts::AppOptions o;
        o.headless = true;
        o.data_dir = data;
        app = std::make_unique<ts::GameApp>(o);
        app->prefs().set_string(ts::keys::levelmode, "classicmode");
        app->prefs().set_int(ts::keys::currentlevel, 10);
        app->start(2);
        for (int i = 0; i < 6 * 60; ++i) app->frame();
        ts::Engine& e = app->engine();
        world = e.service<ts::PhysicsWorld>();
        counting = std::make_unique<CountingPhysics>(*world);
        e.remove_system(world);
        e.add_system(counting.get());
        if (const ts::LevelScript* level = e.find_object_of_type<ts::LevelScript>())
            if (const ts::GameObject* p = level->IntanstiatePoint.get()) {
                spawn = p->transform().position();
                heading = p->transform().rotation();
            }
        e.required_service<ts::DrivingInput>().scripted_gas = 0.7f;
        for (int i = 0; i < 50; ++i) step();  // the first second
    }
    ~DrivenLevel() {
        if (counting) app->engine().remove_system(counting.get());
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }
    DrivenLevel(const DrivenLevel&) = delete;
    DrivenLevel& operator=(const DrivenLevel&) = delete;

    ts::Rigidbody* car() {
        const ts::LevelScript* level = app->engine().find_object_of_type<ts::LevelScript>();
        ts::GameObject* c = level ? level->wreckClone.get() : nullptr;
        return c ? c->get_component<ts::Rigidbody>() : nullptr;
    }
    // One frame, one physics step; back to the start every three seconds.
    void step() {
        if (++frame % 150 == 0)
            if (ts::Rigidbody* rb = car()) {
                rb->transform().set_position_and_rotation(spawn, heading);
                rb->set_velocity(ts::Vec3(0, 0, 0));
                rb->set_angular_velocity(ts::Vec3(0, 0, 0));
            }
        app->frame(ts::Time::fixed_delta_time);
    }
};

void BM_Level10DrivingGlue(benchmark::State& state) {
    DrivenLevel l;
    if (!l.world || !l.car()) {
        state.SkipWithError("classic level 10 did not start");
        return;
    }
    l.world->set_profiling(true);
    l.counting->allocations = l.counting->steps = 0;
    for (auto _ : state) l.step();
    const ts::PhysicsProfile& p = l.world->profile();
    const double n = static_cast<double>(std::max<long long>(p.steps, 1));
    state.counters["bullet_us"] = p.bullet / n / 1000;
    state.counters["pairs_us"] = p.pairs / n / 1000;
    state.counters["dispatch_us"] = p.dispatch / n / 1000;
    state.counters["wheels_us"] = p.wheels / n / 1000;
    state.counters["sync_us"] = p.sync / n / 1000;
    state.counters["glue_over_bullet"] = (p.pairs + p.dispatch) / std::max(p.bullet, 1.0);
    state.counters["allocs_per_step"] =
        static_cast<double>(l.counting->allocations) / static_cast<double>(std::max<long long>(l.counting->steps, 1));
    l.world->set_profiling(false);
}
BENCHMARK(BM_Level10DrivingGlue)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
