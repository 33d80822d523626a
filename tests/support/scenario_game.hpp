#pragma once
// The real game, headless, over a throwaway data folder, with a scenario
// runner that knows the driving commands. Restartable over the same data
// folder, as a player closing and opening the game. Tests that include this
// link ts_app.

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "app/driving_commands.hpp"
#include "app/game_app.hpp"
#include "app/scenario.hpp"
#include "platform/ui/ui.hpp"
#include "tests/support/temp_dir.hpp"

namespace ts::test {

struct ScenarioGame {
    TempDir data;
    AppOptions options;
    std::unique_ptr<GameApp> app;
    std::unique_ptr<ScenarioRunner> runner;
    std::string out;  // the runner's message after a failed run

    explicit ScenarioGame(AppOptions o = {}) : options(std::move(o)) {
        options.headless = true;
        options.data_dir = data.path();
        open();
    }

    // Closes the game and opens it again on the same save.
    void restart() {
        runner.reset();
        app.reset();
        open();
    }

    bool run(const std::string& script) {
        std::istringstream in(script);
        std::ostringstream err;
        const bool ok = runner->run(in, "scenario", err);
        out = err.str();
        return ok;
    }
    bool run_file(const std::filesystem::path& file) {
        std::ostringstream err;
        const bool ok = runner->run_file(file, err);
        out = err.str();
        return ok;
    }

    Engine& engine() { return app->engine(); }
    GameObject* at(const std::string& path) { return engine().find_path(path); }
    std::string text_at(const std::string& path) {
        GameObject* o = at(path);
        Text* t = o ? o->get_component<Text>() : nullptr;
        return t ? t->text : "<no text at " + path + ">";
    }

private:
    void open() {
        app = std::make_unique<GameApp>(options);
        runner = std::make_unique<ScenarioRunner>(*app);
        add_driving_commands(*runner);
    }
};

}  // namespace ts::test
