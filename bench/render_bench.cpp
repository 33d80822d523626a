// The windowed game drawing a parking lot of about 300 draws with a full
// HUD at 1280 x 720. Run by hand under a display, for example
//   xvfb-run -a -s '-screen 0 1280x720x24' build/release/bin/tightspot-bench --benchmark_filter=Window
// Goals: a median of at least 60 frames a second with Mesa's software
// renderer in all three cases; at most 150 MB peak resident memory; no
// shadow-map redraw while nothing moves. Arguments: the quality level (1
// draws shadows, 0 does not), and whether a car drives about, so the shadow
// map cannot be kept from frame to frame as in a still scene.

#include "bench/process_stats.hpp"
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/desktop/desktop.hpp"
#include "app/game_app.hpp"
#include "app/options.hpp"
#include "platform/render/render.hpp"
#include "platform/render/render_system.hpp"

namespace {

namespace fs = std::filesystem;

// Builds the scene as JSON text in pieces. The first piece leaves the objects array open, each
// later object brings its own leading comma, and the last piece closes everything, so pieces can
// be added only in between. The cones give 100 * 2 draws and the cars 8 * 11, which is 288 of the
// roughly 300.
std::string lot_scene() {
    std::ostringstream s;
    s << R"({ "objects": [
  { "name": "Sun", "rotation": [50, -35, 0], "components": [ { "type": "Light" } ] },
  { "name": "Cam", "position": [0, 14, -26], "rotation": [28, 0, 0], "components": [ { "type": "Camera", "far_clip_plane": 200 } ] },
  { "name": "Sensor", "position": [0, 5, -8], "rotation": [20, 0, 0], "components": [
      { "type": "Camera", "depth": 1, "rect": [0.72, 0.70, 0.26, 0.26], "clear_flags": 2 } ] },
  { "name": "Ground", "scale": [120, 1, 120], "components": [
      { "type": "MeshFilter", "mesh": "plane" }, { "type": "MeshRenderer", "materials": ["asphalt"] } ] })";
    // Rows of cones (two draws each) and parked cars (eleven each).
    for (int i = 0; i < 100; ++i)
        s << R"(,
  { "name": "Cone", "prefab": "prefabs/samples/cone.json", "position": [)" << (i % 20) * 2.0 - 19 << ", 0, "
          << (i / 20) * 3.0 + 4 << "] }";
    // Eight cars in a row, 3.2 apart and centred on the origin: x runs from -11.2 to 11.2. The
    // benchmark looks its moving car up by the name given here.
    for (int i = 0; i < 8; ++i)
        s << R"(,
  { "name": "Car", "prefab": "prefabs/samples/car.json", "position": [)" << i * 3.2 - 11.2 << ", 0, -2] }";
    // Leaves the canvas's children array open for the buttons and meters that follow.
    s << R"(,
  { "name": "Canvas", "components": [ { "type": "Canvas" }, { "type": "RectTransform" } ], "children": [)";
    // A full driving HUD: buttons with labels, meters, counters.
    for (int i = 0; i < 14; ++i) {
        // The first child has no comma before it. Buttons stand in two rows of seven, measured
        // from the top left corner: i = 8 gives x = 20 + 130 = 150 and y = -20 - 90 = -110,
        // labelled Level 9.
        s << (i ? "," : "") << R"(
    { "name": "Button", "components": [
        { "type": "RectTransform", "anchor_min": [0, 1], "anchor_max": [0, 1], "pivot": [0, 1],
          "anchored_position": [)" << 20 + (i % 7) * 130 << ", " << -20 - (i / 7) * 90 << R"(], "size_delta": [120, 76] },
        { "type": "Image", "sprite": "ui_round", "color": "#14213DE6" }, { "type": "Button" } ],
      "children": [ { "name": "Label", "components": [
        { "type": "RectTransform", "anchor_min": [0, 0], "anchor_max": [1, 1], "size_delta": [0, 0] },
        { "type": "Text", "text": "Level )" << i + 1 << R"(", "font_size": 26, "alignment": 4 } ] } ] })";
    }
    // The counter's text mixes digits, Devanagari and Chinese characters, so the frame also draws
    // from more than one script. The closing brackets at its end finish, in turn, the canvas's
    // children, the objects array and the document.
    s << R"(,
    { "name": "Gas", "components": [
        { "type": "RectTransform", "anchor_min": [1, 0], "anchor_max": [1, 0], "pivot": [1, 0], "anchored_position": [-24, 24], "size_delta": [160, 160] },
        { "type": "Image", "sprite": "ui_knob", "color": "#FCA311" }, { "type": "Button" } ] },
    { "name": "Brake", "components": [
        { "type": "RectTransform", "anchor_min": [1, 0], "anchor_max": [1, 0], "pivot": [1, 0], "anchored_position": [-200, 24], "size_delta": [140, 140] },
        { "type": "Image", "sprite": "ui_knob", "color": "#E63946" }, { "type": "Button" } ] },
    { "name": "Wheel", "components": [
        { "type": "RectTransform", "anchor_min": [0, 0], "anchor_max": [0, 0], "pivot": [0, 0], "anchored_position": [24, 24], "size_delta": [220, 220] },
        { "type": "Image", "sprite": "ui_ring", "color": "#E5E5E5", "fill_method": 3, "fill_amount": 0.8 } ] },
    { "name": "Coins", "components": [
        { "type": "RectTransform", "anchor_min": [0.5, 1], "anchor_max": [0.5, 1], "pivot": [0.5, 1], "anchored_position": [0, -200], "size_delta": [600, 60] },
        { "type": "Text", "text": "900 · पार्क करें · 駐車 · 停车", "font_size": 36, "alignment": 4, "color": "#FCA311" } ] } ] } ] })";
    return s.str();
}

void BM_WindowFrame1280x720(benchmark::State& state) {
    // Checked first, so without a display nothing has been created that would need cleaning up.
    if (!ts::bench::have_display(state)) return;
    // An array and not a pointer to a literal, because mkdtemp writes the final name into it.
    char tmpl[] = "/tmp/tightspot-bench-XXXXXX";
    if (!mkdtemp(tmpl)) {
        state.SkipWithError("no temp folder");
        return;
    }
    const fs::path dir(tmpl), content = dir / "content", real(TS_CONTENT_DIR);
    fs::create_directories(content / "scenes");
    // The real content is linked in, so only the scenes folder differs from what the game ships
    // and nothing is written to the source tree.
    for (const char* item : {"materials", "sprites", "prefabs", "fonts.txt"}) fs::create_symlink(real / item, content / item);
    // The unnamed stream closes at the end of the statement, so the scene is fully on disk before
    // the app starts.
    std::ofstream(content / "scenes" / "splash.json") << lot_scene();
    {
        ts::AppOptions o;
        o.data_dir = dir / "data";
        o.content_dir = content;
        // With vsync on, the frame rate would stop at the display's refresh rate and hide the real
        // cost.
        o.vsync = false;
        ts::GameApp app(o);
        // Built after the app it is given, and so destroyed before it.
        ts::Desktop desktop(app, o);
        // Quality level: 1 draws the shadow map, 0 does not.
        if (auto* q = app.engine().service<ts::QualitySettings>()) q->set_quality_level(static_cast<int>(state.range(0)));
        if (!app.start(0)) {
            state.SkipWithError("the bench scene did not load");
            return;
        }
        // Null in the still cases, which turns drive below into a no-op.
        ts::GameObject* mover = state.range(1) ? app.engine().find("Car") : nullptr;
        const ts::Vec3 start = mover ? mover->transform().position() : ts::Vec3(0);
        long long step = 0;
        auto drive = [&] {
            // Swings the car half a unit either side of its start, one full swing in about 126
            // frames. Working from start and a frame count, not from the last position or the
            // clock, avoids drift and gives the same path on a slow machine.
            if (mover) mover->transform().set_position(start + ts::Vec3(0, 0, 0.5f * std::sin(0.05f * static_cast<float>(++step))));
        };
        for (int i = 0; i < 20; ++i) {  // uploads and caches
            drive();
            desktop.frame();
        }
        std::vector<double> times;
        // These counters keep running from start-up, so their values are noted here and subtracted
        // later; the warm-up frames then do not count.
        const long long redraws_before = desktop.render().backend().stats().shadow_redraws;
        const long long parts_before = desktop.render().backend().stats().shadow_part_redraws;
        const double cpu_before = ts::bench::process_cpu_seconds();
        for (auto _ : state) {
            drive();
            // Only the frame itself goes into times. The benchmark's own figure for the iteration
            // also includes moving the car.
            const auto t0 = std::chrono::steady_clock::now();
            desktop.frame();
            times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        std::sort(times.begin(), times.end());
        // For an even count this takes the upper of the two middle values. A median of 0.02 s
        // becomes 50 frames a second below, and an empty list gives 0, not a division by zero.
        const double median = times.empty() ? 0 : times[times.size() / 2];
        state.counters["fps_median"] = median > 0 ? 1 / median : 0;
        state.counters["fps_goal"] = 60;
        // Adds up all threads, so with a software renderer it can exceed the wall time of a frame.
        // The max with 1 guards the division when no frame was timed.
        state.counters["cpu_ms_per_frame"] =
            (ts::bench::process_cpu_seconds() - cpu_before) * 1000 / static_cast<double>(std::max<size_t>(times.size(), 1));
        state.counters["shadow_redraws_per_frame"] =
            static_cast<double>(desktop.render().backend().stats().shadow_redraws - redraws_before) /
            static_cast<double>(std::max<size_t>(times.size(), 1));
        // The goal of zero is reported only with shadows on and the scene still, since a moving
        // car has to change the shadow map.
        if (state.range(0) && !state.range(1)) state.counters["shadow_redraws_goal"] = 0;
        // Of those, the redraws of only the texels the moving car covered.
        state.counters["shadow_part_redraws_per_frame"] =
            static_cast<double>(desktop.render().backend().stats().shadow_part_redraws - parts_before) /
            static_cast<double>(std::max<size_t>(times.size(), 1));
        state.counters["scene_draws"] = desktop.scene_draw_calls();
        state.counters["ui_draws"] = desktop.ui_draw_calls();
        // The high-water mark of the whole process, in kilobytes on Linux. It never falls, so
        // benchmarks run earlier in the same process count too; filter to this one for a true
        // reading.
        state.counters["peak_rss_MB"] = static_cast<double>(ts::bench::peak_rss_kb()) / 1024.0;
        // Comes after the last reading of desktop, while both objects still exist.
        app.shutdown();
    }
    // The block above has ended, so the app and the window are gone before their data folder is
    // deleted.
    fs::remove_all(dir);
}
// Three cases: shadows in a still scene, shadows with a car moving, and no shadows in a still
// scene. The minimum time gives the median enough frames even when each one is slow.
BENCHMARK(BM_WindowFrame1280x720)->Args({1, 0})->Args({1, 1})->Args({0, 0})->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
