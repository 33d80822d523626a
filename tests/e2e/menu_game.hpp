#pragma once
// The menu's tests drive the real game through the shared scenario harness;
// back-key and expect-url are built-in commands of the runner.

#include "tests/support/scenario_game.hpp"

namespace ts::test {

// A name of its own, so the menu tests' fixtures can derive from it by name.
struct MenuGame : ScenarioGame {
    using ScenarioGame::ScenarioGame;
};

}  // namespace ts::test
