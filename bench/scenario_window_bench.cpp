// A scenario played in the window: the frames a person watching sees, each
// one run, drawn and shown through the runner's frame driver. Classic level 1
// at 1280 x 720, the car driving forward. Run by hand under a display:
//   xvfb-run -a -s '-screen 0 1280x720x24' build/release/bin/tightspot-bench --benchmark_filter=Scenario
// Goal: a median of at least 60 frames a second with Mesa's software
// renderer, the slowest twentieth no slower than 30.

#include "bench/process_stats.hpp"
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include <unistd.h>

#include "app/desktop/desktop.hpp"
#include "app/driving_commands.hpp"
#include "app/game_app.hpp"
#include "app/options.hpp"
#include "app/scenario.hpp"

namespace {

namespace fs = std::filesystem;

bool run(ts::ScenarioRunner& runner, const std::string& script, std::string& out) {
    std::istringstream in(script);
    std::ostringstream err;
    const bool ok = runner.run(in, "bench", err);
    out = err.str();
    return ok;
}

void BM_ScenarioWindowFrame(benchmark::State& state) {
    if (!ts::bench::have_display(state)) return;
    char tmpl[] = "/tmp/tightspot-bench-XXXXXX";
    if (!mkdtemp(tmpl)) {
        state.SkipWithError("no temp folder");
        return;
    }
    const fs::path dir(tmpl);
    {
        ts::AppOptions o;
        o.data_dir = dir;
        o.vsync = false;
        o.mode = "classicmode";
        o.level = 1;
        o.scene = 2;
        ts::GameApp app(o);
        ts::apply_level_start(o, app.prefs());
        ts::Desktop desktop(app, o);
        ts::ScenarioRunner runner(app);
        runner.set_start_scene(o.scene);
        ts::add_driving_commands(runner);
        desktop.add_scenario_commands(runner);
        std::string out;
        // The fly-in, then gas: the car moves, so nothing is still from frame to frame.
        if (!run(runner, "wait 6\nexpect-active GameManager.ControlsBTnPanel true\npress gas\n", out)) {
            state.SkipWithError(("the level did not start: " + out).c_str());
            return;
        }
        const long long before = desktop.frame_times().count();
        ts::FrameTimes t;  // the timed frames only, without the fly-in
        long long frames = 0;
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            if (!run(runner, "frames 1\n", out)) {
                state.SkipWithError(out.c_str());
                break;
            }
            t.add(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            // Back to the start every ten seconds of driving, before the car runs out of course.
            if (++frames % 600 == 0) run(runner, "place VehicleController -7 0.05 0 90\n", out);
        }
        state.counters["frames_shown"] = static_cast<double>(desktop.frame_times().count() - before);
        state.counters["fps_median"] = t.median() > 0 ? 1 / t.median() : 0;
        state.counters["fps_5th_percentile"] = t.low_fps();
        app.shutdown();
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_ScenarioWindowFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
