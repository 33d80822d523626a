// The tightspot executable: the headless game, the scenario runner and, once
// it exists, the desktop window.

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/game_app.hpp"
#include "app/options.hpp"
#include "app/scenario.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = ts::parse_options(args, error);
    if (!options) {
        std::fprintf(stderr, "tightspot: %s\n%s", error.c_str(), ts::usage_text().c_str());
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
    try {
        ts::GameApp app(*options);
        app.engine().log().set_echo(options->scenario.empty());
        if (!options->scenario.empty()) {
            ts::ScenarioRunner runner(app);
            const bool ok = runner.run_file(options->scenario, std::cerr);
            app.shutdown();
            return ok ? 0 : 1;
        }
        if (!options->headless)
            std::puts("tightspot: there is no window front end yet, so the game runs headless");
        const int frames = options->frames.value_or(600);
        std::printf("tightspot: headless, scene %d, %d frames of 1/60 s\n", options->scene, frames);
        if (!app.start(options->scene)) return 1;
        for (int i = 0; i < frames && !app.device().quit_requested(); ++i) app.frame();
        app.shutdown();
        std::printf("tightspot: done after %lld frames\n", app.engine().time().frame_count);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tightspot: %s\n", e.what());
        return 1;
    }
}
