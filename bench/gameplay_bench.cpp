// A full headless gameplay frame (every behaviour, physics, UI, no rendering)
// of the busiest shipped level against the bare physics step of the same
// level. Goal: the game's own frame work adds at most 50 % to the physics
// step. Frames here are one fixed step long so each runs exactly one step.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <unistd.h>

#include "app/game_app.hpp"
#include "app/options.hpp"
#include "game/progress/keys.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/physics/rigidbody.hpp"

namespace {

struct Counts {
    int bodies = 0;
    int colliders = 0;
    int behaviours = 0;  // active and enabled, physics components included
};

Counts count(ts::Engine& e) {
    Counts c;
    for (const auto& o : e.objects()) {
        if (!o->active_in_hierarchy()) continue;
        for (ts::Behaviour* b : o->get_components<ts::Behaviour>()) {
            if (!b->enabled()) continue;
            ++c.behaviours;
            if (dynamic_cast<ts::Rigidbody*>(b)) ++c.bodies;
            if (dynamic_cast<ts::Collider*>(b)) ++c.colliders;
        }
    }
    return c;
}

// A level started straight at the gameplay scene, its fly-in over and the car
// at rest at its spawn point; the saved game goes to a scratch folder.
struct Level {
    std::filesystem::path data;
    std::unique_ptr<ts::GameApp> app;

    Level(const std::string& mode, int level) {
        data = std::filesystem::temp_directory_path() /
               ("tightspot-bench-" + mode + "-" + std::to_string(level) + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(data);
        ts::AppOptions o;
        o.headless = true;
        o.data_dir = data;
        app = std::make_unique<ts::GameApp>(o);
        app->prefs().set_string(ts::keys::levelmode, mode);
        app->prefs().set_int(ts::keys::currentlevel, level);
        app->start(2);
        for (int i = 0; i < 6 * 60; ++i) app->frame();
    }
    ~Level() {
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
};

struct Busiest {
    std::string mode;
    int level = 0;
    Counts counts;
};

const Busiest& busiest() {
    static const Busiest b = [] {
        Busiest best;
        for (const char* mode : {"classicmode", "impossible", "SteeringParking"}) {
            std::string error;
            const int n = ts::level_count_in_content(TS_CONTENT_DIR, mode, error).value_or(0);
            for (int level = 1; level <= n; ++level) {
                Level l(mode, level);
                const Counts c = count(l.app->engine());
                if (c.bodies + c.behaviours > best.counts.bodies + best.counts.behaviours)
                    best = {mode, level, c};
            }
        }
        return best;
    }();
    return b;
}

void label(benchmark::State& state, const Busiest& b) {
    state.SetLabel(b.mode + " " + std::to_string(b.level));
    state.counters["bodies"] = b.counts.bodies;
    state.counters["colliders"] = b.counts.colliders;
    state.counters["behaviours"] = b.counts.behaviours;
}

void BM_GameplayFrame(benchmark::State& state) {
    const Busiest& b = busiest();
    Level l(b.mode, b.level);
    for (auto _ : state) l.app->frame(ts::Time::fixed_delta_time);
    label(state, b);
}
BENCHMARK(BM_GameplayFrame);

void BM_GameplayPhysicsStep(benchmark::State& state) {
    const Busiest& b = busiest();
    Level l(b.mode, b.level);
    ts::PhysicsWorld* world = l.app->engine().service<ts::PhysicsWorld>();
    if (!world) {
        state.SkipWithError("no physics world");
        return;
    }
    for (auto _ : state) world->on_physics_step(ts::Time::fixed_delta_time);
    label(state, b);
}
BENCHMARK(BM_GameplayPhysicsStep);

}  // namespace
