#pragma once
// An engine over a throwaway content folder, run headless at 60 frames a second.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.hpp"
#include "tests/support/temp_dir.hpp"

namespace ts::test {

struct EngineFixture {
    TempDir content;
    std::unique_ptr<Engine> engine;

    explicit EngineFixture(std::vector<std::string> build_scenes = {}) {
        EngineConfig c;
        c.content_dir = content.path();
        c.build_scenes = std::move(build_scenes);
        engine = std::make_unique<Engine>(c);
    }
    void frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) engine->step(dt);
    }
    // Runs frames until `seconds` of frame time have passed.
    void run_for(double seconds, double dt = 1.0 / 60.0) {
        const int n = static_cast<int>(seconds / dt + 0.5);
        frames(n, dt);
    }
};

}  // namespace ts::test
