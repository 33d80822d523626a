// What the parking sensor's feedback costs a frame: the sensor measuring the
// nearest obstacle with its rays and the sensor view drawing its bands and
// wheel lines, with the car reversing up to classic 1's barrier (all of it at
// work), beside a whole headless gameplay frame in the same place (no
// drawing) for scale. Goal: both together at most 50 microseconds a frame,
// a third of a percent of a frame at 60 a second.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>

#include <unistd.h>

#include "app/driving_commands.hpp"
#include "app/game_app.hpp"
#include "app/options.hpp"
#include "app/scenario.hpp"
#include "game/play/sensor_script.hpp"
#include "game/play/sensor_view.hpp"

namespace {

struct NearTheBarrier {
    std::filesystem::path data;
    std::unique_ptr<ts::GameApp> app;
    ts::SensorScript* sensor = nullptr;
    ts::SensorView* view = nullptr;
    std::string error;

    NearTheBarrier() {
        data = std::filesystem::temp_directory_path() / ("tightspot-bench-sensor-" + std::to_string(::getpid()));
        std::filesystem::create_directories(data);
        ts::AppOptions o;
        o.headless = true;
        o.data_dir = data;
        app = std::make_unique<ts::GameApp>(o);
        ts::ScenarioRunner runner(*app);
        ts::add_driving_commands(runner);
        std::istringstream script(
            "set-string levelmode classicmode\nset-int currentlevel 1\nset-int ControlsHintDB 1\nstart 2\nwait 6\n"
            "gear 1\nplace VehicleController 0 0.05 5.675 0\nsteer 0.7\nwait 1\nexpect-field SensorView.CurrentBand 2\n");
        std::ostringstream out;
        if (!runner.run(script, "bench", out)) error = out.str();
        sensor = app->engine().find_object_of_type<ts::SensorScript>();
        view = app->engine().find_object_of_type<ts::SensorView>();
        if (error.empty() && (!sensor || !view)) error = "no sensor or sensor view";
    }
    ~NearTheBarrier() {
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }
    NearTheBarrier(const NearTheBarrier&) = delete;
    NearTheBarrier& operator=(const NearTheBarrier&) = delete;
};

void BM_SensorFeedback(benchmark::State& state) {
    NearTheBarrier l;
    if (!l.error.empty()) {
        state.SkipWithError(l.error.c_str());
        return;
    }
    for (auto _ : state) {
        l.sensor->update();
        l.view->late_update();
    }
}
BENCHMARK(BM_SensorFeedback);

void BM_SensorFeedbackGameplayFrame(benchmark::State& state) {
    NearTheBarrier l;
    if (!l.error.empty()) {
        state.SkipWithError(l.error.c_str());
        return;
    }
    for (auto _ : state) l.app->frame(ts::Time::fixed_delta_time);
}
BENCHMARK(BM_SensorFeedbackGameplayFrame);

}  // namespace
