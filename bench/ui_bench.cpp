// The UI's per-frame work on the shipped gameplay scene in Touch Steering
// level 2 (the turned wheel, the pedals and the HUD showing): building the
// draw list with its turned boxes, cutting every image into its drawn pieces
// (nine for the sliced sprites), and hit-testing a press. Goal: the pieces of
// a whole frame take a small share of the draw list itself and allocate
// nothing once warm.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <unistd.h>

#include "app/game_app.hpp"
#include "app/options.hpp"
#include "bench/alloc_counter.hpp"
#include "game/progress/keys.hpp"
#include "platform/ui/ui_system.hpp"
#include "platform/vehicle/driving_input.hpp"

namespace {

struct SteeringLevel {
    std::filesystem::path data;
    std::unique_ptr<ts::GameApp> app;

    SteeringLevel() {
        data = std::filesystem::temp_directory_path() / ("tightspot-ui-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(data);
        ts::AppOptions o;
        o.headless = true;
        o.data_dir = data;
        app = std::make_unique<ts::GameApp>(o);
        app->prefs().set_string(ts::keys::levelmode, "SteeringParking");
        app->prefs().set_int(ts::keys::currentlevel, 2);
        app->start(2);
        // Past the fly-in, the wheel held a quarter turn to the left.
        ts::DrivingInput& in = app->engine().required_service<ts::DrivingInput>();
        in.scripted_steer_held = true;
        in.scripted_steer = -0.25f;
        for (int i = 0; i < 7 * 60; ++i) app->frame();
    }
    ~SteeringLevel() {
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }
    SteeringLevel(const SteeringLevel&) = delete;
    SteeringLevel& operator=(const SteeringLevel&) = delete;
};

void BM_UiDrawList(benchmark::State& state) {
    SteeringLevel l;
    size_t items = 0, turned = 0;
    for (auto _ : state) {
        const auto draws = l.app->ui().draw_list();
        items = draws.size();
        turned = 0;
        for (const auto& d : draws) turned += d.rotation != 0;
        benchmark::DoNotOptimize(draws.data());
    }
    state.counters["items"] = static_cast<double>(items);
    state.counters["turned"] = static_cast<double>(turned);
}
BENCHMARK(BM_UiDrawList);

void BM_UiImagePieces(benchmark::State& state) {
    SteeringLevel l;
    std::vector<std::pair<const ts::Image*, ts::UiDrawItem>> images;
    for (const auto& d : l.app->ui().draw_list())
        if (const auto* img = dynamic_cast<const ts::Image*>(d.graphic)) images.emplace_back(img, d);
    std::vector<ts::UiSlice> pieces;
    size_t total = 0;
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = bench::allocations();
        total = 0;
        for (const auto& [img, d] : images) {
            img->slices(d.rect, d.unit, pieces);
            total += pieces.size();
        }
        allocations = bench::allocations() - before;
        benchmark::DoNotOptimize(pieces.data());
    }
    state.counters["images"] = static_cast<double>(images.size());
    state.counters["pieces"] = static_cast<double>(total);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations);
}
BENCHMARK(BM_UiImagePieces);

void BM_UiHitTest(benchmark::State& state) {
    SteeringLevel l;
    const ts::Vec2 screen = l.app->ui().screen_size();
    const ts::Vec2 points[] = {screen * 0.5f, {screen.x - 100, 100}, {100, 100}, {screen.x - 60, screen.y - 60}};
    for (auto _ : state)
        for (const ts::Vec2& p : points) benchmark::DoNotOptimize(l.app->ui().selectable_at(p));
}
BENCHMARK(BM_UiHitTest);

}  // namespace
