// The shipped game in its window: the busiest levels and classic level 10
// at 1280 x 720, the first window frame of a level, and the peak memory of
// the busiest windowed levels. Needs a display, for example
//   LP_NUM_THREADS=2 xvfb-run -a -s '-screen 0 1920x1080x24' build/release/bin/tightspot-bench --benchmark_filter='LevelWindow|FirstWindow|PeakMemory'
// (bench/tools/level_fps.py times every level, another build beside it.)
// Goals with Mesa's software renderer at two threads and no vsync:
//   car standing and car driving              median at least 60 fps, 5th percentile 50
//   draw calls per frame on level 10          at most 80, shadow pass included
//   the frame against its floor               at most 2.5 times a frame of the same
//                                             triangles drawn flat
//   shadow-map redraws with nothing moving    0 per frame (time stopped)
//   first window frame of classic level 1     at most 400 ms from process start (median)
//   peak resident memory, busiest levels      at most 150 MB (the worst of them)
// Every figure is a counter next to its goal ("..._goal").

#include "bench/process_stats.hpp"
#include <benchmark/benchmark.h>

#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/desktop/desktop.hpp"
#include "app/game_app.hpp"
#include "app/options.hpp"
#include "bench/window_bench.hpp"
#include "platform/engine/engine.hpp"
#include "platform/render/gl_backend.hpp"
#include "platform/render/render_system.hpp"
#include "platform/vehicle/vehicle.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path scratch_dir(const std::string& what) {
    char tmpl[] = "/tmp/tightspot-bench-XXXXXX";
    const char* made = mkdtemp(tmpl);
    return made ? fs::path(made) / what : fs::path();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The game as `tightspot --mode MODE --level N --no-vsync` builds it, with
// its saved game in a scratch folder.
struct WindowedLevel {
    fs::path data;
    std::unique_ptr<ts::GameApp> app;
    std::unique_ptr<ts::Desktop> desktop;

    WindowedLevel(const std::string& mode, int level) {
        data = scratch_dir("data");
        std::string error;
        auto options = ts::parse_options({"--mode", mode, "--level", std::to_string(level), "--no-vsync", "--data-dir",
                                          data.string()},
                                         error);
        if (!options || !ts::check_level_start(*options, error)) throw std::runtime_error(error);
        app = std::make_unique<ts::GameApp>(*options);
        ts::apply_level_start(*options, app->prefs());
        desktop = std::make_unique<ts::Desktop>(*app, *options);
        if (!app->start(options->scene)) throw std::runtime_error("the gameplay scene did not load");
    }
    ~WindowedLevel() {
        if (app) app->shutdown();
        desktop.reset();
        app.reset();
        std::error_code ec;
        fs::remove_all(data.parent_path(), ec);
    }
    WindowedLevel(const WindowedLevel&) = delete;
    WindowedLevel& operator=(const WindowedLevel&) = delete;

    double game_time() { return app->engine().time().unscaled_time; }
    // Frames until SECONDS of game time have passed.
    void play(double seconds) {
        const double until = game_time() + seconds;
        while (game_time() < until) desktop->frame();
    }
    ts::RenderStats stats() const { return desktop->render().backend().stats(); }
};

// The busiest levels to draw, and classic level 10 as the project has
// always measured it.
struct DrawnLevel {
    const char* mode;
    int level;
};
constexpr DrawnLevel drawn_levels[] = {
    {"classicmode", 10}, {"impossible", 7}, {"impossible", 12}, {"SteeringParking", 15}};

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(static_cast<double>(v.size()) * q))];
}

// Arguments: the level (drawn_levels), then 0 the car stands at its spawn
// point (its body still bobs a little on its springs), 1 it drives to and
// fro, 2 time stands still (time scale 0, as under the pause panel):
// nothing moves at all; 3 it stands and the same frames are drawn a second
// time flat (the views cleared and their triangles drawn in one colour,
// nothing else): the game's frame against that floor, goal at most 2.5.
void BM_LevelWindow(benchmark::State& state) {
    if (!ts::bench::have_display(state)) return;
    const DrawnLevel& which = drawn_levels[static_cast<size_t>(state.range(0))];
    const bool driving = state.range(1) == 1, still = state.range(1) == 2, floor = state.range(1) == 3;
    try {
        WindowedLevel l(which.mode, which.level);
        // The level loads, then the start camera flies to the car.
        l.play(8);
        if (still) l.app->engine().time().time_scale = 0;
        ts::DrivingInput& in = l.app->engine().required_service<ts::DrivingInput>();
        auto drive = [&] {
            if (!driving) return;
            // Gas and brake by turns, so the car moves but stays on its road.
            const bool gas = std::fmod(l.game_time(), 1.6) < 0.8;
            in.scripted_gas = gas ? 1.0f : 0.0f;
            in.scripted_brake = gas ? 0.0f : 1.0f;
        };
        std::vector<double> times;
        long long frames = 0, draws = 0, shadow_draws = 0, triangles = 0, shadow_triangles = 0;
        const long long redraws_before = l.stats().shadow_redraws;
        const long long parts_before = l.stats().shadow_part_redraws;
        const double cpu_before = ts::bench::process_cpu_seconds();
        for (auto _ : state) {
            drive();
            const auto t0 = std::chrono::steady_clock::now();
            l.desktop->frame();
            times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            const ts::RenderStats s = l.stats();
            ++frames;
            draws += s.draw_calls;
            shadow_draws += s.shadow_draw_calls;
            triangles += s.triangles;
            shadow_triangles += s.shadow_triangles;
        }
        const double m = median(times);
        const double n = static_cast<double>(std::max(frames, 1LL));
        state.counters["fps_median"] = m > 0 ? 1 / m : 0;
        state.counters["fps_5th_percentile"] = quantile(times, 0.95) > 0 ? 1 / quantile(times, 0.95) : 0;
        state.counters["fps_goal"] = 60;
        state.counters["cpu_ms_per_frame"] = (ts::bench::process_cpu_seconds() - cpu_before) * 1000 / n;
        state.counters["draws"] = static_cast<double>(draws) / n;
        if (state.range(0) == 0) state.counters["draws_goal"] = 80;
        state.counters["triangles"] = static_cast<double>(triangles) / n;
        state.counters["shadow_draws"] = static_cast<double>(shadow_draws) / n;
        state.counters["shadow_triangles"] = static_cast<double>(shadow_triangles) / n;
        state.counters["shadow_redraws_per_frame"] = static_cast<double>(l.stats().shadow_redraws - redraws_before) / n;
        if (still) state.counters["shadow_redraws_goal"] = 0;
        state.counters["shadow_part_redraws_per_frame"] = static_cast<double>(l.stats().shadow_part_redraws - parts_before) / n;
        state.counters["peak_rss_MB"] = static_cast<double>(ts::bench::peak_rss_kb()) / 1024.0;
        if (floor) {
            // The same standing car, drawn flat and without the interface.
            l.desktop->backend().set_flat(true);
            l.desktop->render().set_ui_painter({});
            std::vector<double> flat;
            for (size_t i = 0; i < times.size(); ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                l.desktop->frame();
                flat.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            }
            state.counters["floor_ms"] = median(flat) * 1000;
            state.counters["frame_ms"] = m * 1000;
            state.counters["over_floor"] = median(flat) > 0 ? m / median(flat) : 0;
            state.counters["over_floor_goal"] = 2.5;
        }
        state.SetLabel(std::string(which.mode) + " " + std::to_string(which.level) +
                       (driving ? " driving" : still ? " time stopped" : floor ? " standing, against its floor" : " standing"));
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_LevelWindow)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2, 3}})
    ->ArgNames({"level", "state"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(4.0);

std::string self_exe() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).string();
}

// The high-water mark of a running process's resident memory, or -1.
long vm_hwm_kb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Runs `args` and waits; its peak resident memory in `rss_kb`, what it
// printed in `out`. False when it cannot start or fails. The peak is read
// from the child's own memory map while it runs: the rusage of a spawned
// child also counts what it shared with this process before its exec.
bool run_child(const std::vector<std::string>& args, long& rss_kb, std::string& out) {
    int pipe_fd[2];
    if (pipe(pipe_fd) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fd[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fd[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fd[1]);
    if (rc != 0) {
        close(pipe_fd[0]);
        return false;
    }
    char buf[4096];
    out.clear();
    rss_kb = 0;
    for (;;) {
        pollfd p{pipe_fd[0], POLLIN, 0};
        const int ready = poll(&p, 1, 20);
        if (const long hwm = vm_hwm_kb(pid); hwm > 0) rss_kb = std::max(rss_kb, hwm);
        if (ready <= 0) continue;
        const ssize_t got = read(pipe_fd[0], buf, sizeof buf);
        if (got <= 0) break;
        out.append(buf, static_cast<size_t>(got));
    }
    close(pipe_fd[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

long long now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A fresh process per run, timed from the spawn to the end of its first
// frame (swap included), as a player starting a level waits for it. Mesa's
// own shader cache stays as the machine has it.
void BM_FirstWindowFrame(benchmark::State& state) {
    if (!ts::bench::have_display(state)) return;
    std::vector<double> ms;
    for (auto _ : state) {
        long rss = 0;
        std::string out;
        const long long t0 = now_ns();
        if (!run_child({self_exe(), "--child-first-frame", "classicmode", "1"}, rss, out)) {
            state.SkipWithError("the child run failed");
            return;
        }
        long long done = 0;
        if (std::sscanf(out.c_str(), "first-frame-done %lld", &done) != 1) {
            state.SkipWithError(("unexpected child output: " + out).c_str());
            return;
        }
        ms.push_back(static_cast<double>(done - t0) / 1e6);
        state.SetIterationTime(static_cast<double>(done - t0) / 1e9);
    }
    state.counters["first_frame_ms_median"] = median(ms);
    state.counters["first_frame_ms_best"] = ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end());
    state.counters["first_frame_ms_goal"] = 400;
    state.SetLabel("classic level 1");
}
BENCHMARK(BM_FirstWindowFrame)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

// The real executable on the busiest levels (the most barriers, parked cars
// and moving obstacles; bench/tools/level_peak_rss.sh ranks all of them):
// the fly-in, then the car standing, then a screenshot; the peak resident
// memory of each, and the worst of them against the goal.
struct BusyLevel {
    const char* mode;
    int level;
};
constexpr BusyLevel busiest_levels[] = {{"challenge", 7}, {"challenge", 8}, {"challenge", 10}, {"challenge", 5}};

void BM_PeakMemoryBusiestLevels(benchmark::State& state) {
    if (!ts::bench::have_display(state)) return;
    const fs::path game = fs::path(self_exe()).parent_path() / "tightspot";
    if (!fs::exists(game)) {
        state.SkipWithError("tightspot is not built next to the benchmarks");
        return;
    }
    std::vector<std::vector<double>> mb(std::size(busiest_levels));
    for (auto _ : state) {
        for (size_t i = 0; i < std::size(busiest_levels); ++i) {
            const BusyLevel& l = busiest_levels[i];
            const fs::path data = scratch_dir("data");
            long rss = 0;
            std::string out;
            const bool ok = run_child({game.string(), "--mode", l.mode, "--level", std::to_string(l.level), "--no-vsync",
                                       "--data-dir", data.string(), "--screenshot-after", "10",
                                       (data.parent_path() / "shot.png").string()},
                                      rss, out);
            std::error_code ec;
            fs::remove_all(data.parent_path(), ec);
            if (!ok) {
                state.SkipWithError((std::string("tightspot failed on ") + l.mode + " level " + std::to_string(l.level)).c_str());
                return;
            }
            mb[i].push_back(static_cast<double>(rss) / 1024.0);
        }
    }
    double worst = 0;
    std::string worst_name;
    for (size_t i = 0; i < std::size(busiest_levels); ++i) {
        const std::string name = std::string(busiest_levels[i].mode) + std::to_string(busiest_levels[i].level);
        const double m = median(mb[i]);
        state.counters[name + "_MB"] = m;
        if (m > worst) {
            worst = m;
            worst_name = name;
        }
    }
    state.counters["peak_rss_MB_median"] = worst;
    state.counters["peak_rss_MB_goal"] = 150;
    state.SetLabel("worst: " + worst_name);
}
BENCHMARK(BM_PeakMemoryBusiestLevels)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

namespace bench {

bool run_window_child(int argc, char** argv, int& exit_code) {
    if (argc < 2 || std::strcmp(argv[1], "--child-first-frame") != 0) return false;
    exit_code = 1;
    if (argc != 4) return true;
    try {
        WindowedLevel l(argv[2], std::atoi(argv[3]));
        l.desktop->frame();
        std::printf("first-frame-done %lld\n", now_ns());
        std::fflush(stdout);
        exit_code = 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "first frame: %s\n", e.what());
    }
    return true;
}

}  // namespace bench
