// The vehicle camera's own work in a frame, in each of its views, with the
// car at rest in classic 20's garage (walls close behind it, so the chase
// view's pull-in casts its rays against them). Goal: the chase view costs
// at most 2 % of a 60 fps frame (333 us) on this machine, the others less.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <unistd.h>

#include "app/game_app.hpp"
#include "app/options.hpp"
#include "game/progress/keys.hpp"
#include "platform/vehicle/vehicle_camera.hpp"

namespace {

void BM_VehicleCameraView(benchmark::State& state) {
    const auto data = std::filesystem::temp_directory_path() / ("tightspot-bench-camera-" + std::to_string(::getpid()));
    std::filesystem::create_directories(data);
    {
        ts::AppOptions o;
        o.headless = true;
        o.data_dir = data;
        ts::GameApp app(o);
        app.prefs().set_string(ts::keys::levelmode, "classicmode");
        app.prefs().set_int(ts::keys::currentlevel, 20);
        app.start(2);
        for (int i = 0; i < 6 * 60; ++i) app.frame();
        ts::VehicleCamera* cam = ts::VehicleCamera::active(app.engine());
        if (!cam) {
            state.SkipWithError("no vehicle camera");
        } else {
            cam->set_view(static_cast<int>(state.range(0)));
            for (int i = 0; i < 60; ++i) app.frame();
            for (auto _ : state) cam->late_update();
            state.SetLabel(state.range(0) == ts::VehicleCamera::chase_view    ? "chase"
                           : state.range(0) == ts::VehicleCamera::driver_view ? "driver's seat"
                                                                              : "overhead");
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
}
BENCHMARK(BM_VehicleCameraView)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
