// The tightspot executable: the game in a window, the headless game and the
// scenario runner.

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/desktop.hpp"
#include "app/driving_commands.hpp"
#include "app/game_app.hpp"
#include "app/options.hpp"
#include "app/scenario.hpp"

namespace {

// On standard error whether or not the log is echoed, so a benchmark can read it.
void report_frame_times(const ts::Desktop& desktop) {
    std::fprintf(stderr, "tightspot: frame time: %s\n", desktop.frame_times().summary().c_str());
}

// Returns the exit status: 0 needs both a script that held and a store that was saved.
int run_scenario(ts::GameApp& app, const ts::AppOptions& options) {
    ts::ScenarioRunner runner(app);
    runner.set_start_scene(options.scene);
    ts::add_driving_commands(runner);
    std::unique_ptr<ts::Desktop> desktop;
    if (!options.headless) {
        try {
            desktop = std::make_unique<ts::Desktop>(app, options);
            desktop->add_scenario_commands(runner);
        } catch (const std::exception& e) {
            // A window that cannot be opened does not end the run. `desktop` stays null, and the
            // code below treats that like --headless.
            std::fprintf(stderr, "tightspot: %s; running the scenario headless\n", e.what());
        }
    }
    // The command is registered without a window too, so a script that uses it fails with the
    // reason. The test is on `desktop`, because the window may have failed without --headless.
    if (!desktop)
        runner.add_command("screenshot", [](ts::ScenarioRunner&, const std::string&, std::string& error) {
            error = "screenshots need the window (run without --headless)";
            return false;
        });
    // When the run ends, however it ends.
    struct Report {
        // Declared after `desktop`, the report is destroyed before it, so this pointer is still
        // valid when the destructor prints, also when an exception leaves the function.
        const ts::Desktop* desktop;
        ~Report() {
            if (desktop) report_frame_times(*desktop);
        }
    } report{desktop.get()};
    const bool ok = runner.run_file(options.scenario, std::cerr);
    // Called before `ok` is looked at, so progress is saved after a failed script as well.
    const bool saved = app.shutdown();
    return ok && saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = ts::parse_options(args, error);
    if (!options) {
        std::fprintf(stderr, "tightspot: %s (see --help)\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(ts::usage_text().c_str(), stdout);
        return 0;
    }
    if (options->version) {
        std::puts(ts::version_text());
        return 0;
    }
    ts::OptionsFault fault = ts::OptionsFault::command_line;
    if (!ts::check_options(*options, error, &fault)) {
        std::fprintf(stderr, "tightspot: %s\n", error.c_str());
        return static_cast<int>(fault);
    }
    // A scenario plays the device its command line describes, the same on every computer.
    if (options->scenario.empty()) ts::use_system_language(options->device);
    try {
        ts::GameApp app(*options);
        // The store was opened before the log is echoed; the player hears of a rescued save all the same.
        if (!app.prefs().notice().empty()) std::fprintf(stderr, "tightspot: %s\n", app.prefs().notice().c_str());
        ts::apply_level_start(*options, app.prefs());
        app.engine().log().set_echo(options->scenario.empty());
        if (!options->scenario.empty()) return run_scenario(app, *options);
        if (!options->headless) {
            std::unique_ptr<ts::Desktop> desktop;
            try {
                desktop = std::make_unique<ts::Desktop>(app, *options);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "tightspot: %s (--headless runs without a window)\n", e.what());
                return 1;
            }
            const int status = desktop->run();
            report_frame_times(*desktop);
            return status;
        }
        const int frames = options->frames.value_or(600);
        std::printf("tightspot: headless, scene %d, %d frames of 1/60 s\n", options->scene, frames);
        if (!app.start(options->scene)) return 1;
        for (int i = 0; i < frames && !app.device().quit_requested() && !app.content_fault(); ++i) app.frame();
        const bool saved = app.shutdown();
        // A content fault's line is already out, from the log.
        if (app.content_fault()) return 1;
        std::printf("tightspot: done after %lld frames\n", app.engine().time().frame_count);
        return saved ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tightspot: %s\n", e.what());
        return 1;
    }
}
