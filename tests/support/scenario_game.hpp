#pragma once
// The real game, headless, over a throwaway data folder, with a scenario
// runner that knows the driving commands. Tests that include this link ts_app.

#include <memory>
#include <sstream>
#include <string>

#include "app/driving_commands.hpp"
#include "app/game_app.hpp"
#include "app/scenario.hpp"
#include "tests/support/temp_dir.hpp"

namespace ts::test {

struct ScenarioGame {
    TempDir data;
    std::unique_ptr<GameApp> app;
    std::unique_ptr<ScenarioRunner> runner;
    std::string out;  // the runner's message after a failed run

    explicit ScenarioGame(AppOptions o = {}) {
        o.headless = true;
        o.data_dir = data.path();
        app = std::make_unique<GameApp>(o);
        runner = std::make_unique<ScenarioRunner>(*app);
        add_driving_commands(*runner);
    }

    bool run(const std::string& script) {
        std::istringstream in(script);
        std::ostringstream err;
        const bool ok = runner->run(in, "scenario", err);
        out = err.str();
        return ok;
    }

    Engine& engine() { return app->engine(); }
};

}  // namespace ts::test
