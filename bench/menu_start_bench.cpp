// From process start to the menu taking input: the game put together, the
// splash scene loaded and drawn once, then the menu scene loaded and run
// through its first frame. The splash's fixed 4-second timeline is left out
// (the menu load is asked for at once). Goals: at most 150 ms headless and
// 400 ms in a window with the software renderer (under xvfb-run).

#include "bench/process_stats.hpp"
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "app/desktop/desktop.hpp"
#include "app/game_app.hpp"
#include "app/options.hpp"
#include "game/menu/menu_sc.hpp"

namespace {

namespace fs = std::filesystem;

fs::path scratch(const char* what, long long n) {
    fs::path p = fs::temp_directory_path() /
                 ("tightspot-bench-" + std::string(what) + "-" + std::to_string(::getpid()) + "-" + std::to_string(n));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

bool menu_running(ts::GameApp& app) {
    ts::MenuSc* m = app.engine().find_object_of_type<ts::MenuSc>();
    return app.engine().active_build_index() == 1 && m && m->started();
}

void BM_MenuStartHeadless(benchmark::State& state) {
    long long n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path data = scratch("menu-headless", ++n);
        state.ResumeTiming();
        {
            ts::AppOptions o;
            o.headless = true;
            o.data_dir = data;
            ts::GameApp app(o);
            if (!app.start(0)) {
                state.SkipWithError("the splash did not load");
                return;
            }
            app.frame();
            app.engine().load_scene(1);
            for (int i = 0; i < 5 && !menu_running(app); ++i) app.frame();
            if (!menu_running(app)) {
                state.SkipWithError("the menu did not start");
                return;
            }
            state.PauseTiming();
        }
        fs::remove_all(data);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MenuStartHeadless)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MenuStartWindow1280x720(benchmark::State& state) {
    if (!ts::bench::have_display(state)) return;
    long long n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path data = scratch("menu-window", ++n);
        state.ResumeTiming();
        {
            ts::AppOptions o;
            o.data_dir = data;
            o.vsync = false;
            const auto t0 = std::chrono::steady_clock::now();
            ts::GameApp app(o);
            ts::Desktop desktop(app, o);
            const auto t1 = std::chrono::steady_clock::now();
            if (!app.start(0)) {
                state.SkipWithError("the splash did not load");
                return;
            }
            desktop.frame();
            const auto t2 = std::chrono::steady_clock::now();
            app.engine().load_scene(1);
            for (int i = 0; i < 5 && !menu_running(app); ++i) desktop.frame();
            if (!menu_running(app)) {
                state.SkipWithError("the menu did not start");
                return;
            }
            // The frame that ran the menu's first moments has drawn it too.
            const auto t3 = std::chrono::steady_clock::now();
            state.PauseTiming();
            auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
            state.counters["window_ms"] = ms(t0, t1);
            state.counters["splash_ms"] = ms(t1, t2);
            state.counters["menu_ms"] = ms(t2, t3);
            app.shutdown();
        }
        fs::remove_all(data);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MenuStartWindow1280x720)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
