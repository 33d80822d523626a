#pragma once
// The real executable in a window under Xvfb over a content folder of its
// own: the game's materials, sprites, prefabs and fonts, and the scenes a
// test writes into content/scenes.

#include <string>

#include "tests/support/run_program.hpp"
#include "tests/support/temp_dir.hpp"

namespace ts::test {

class WindowGame {
public:
    TempDir content, data;

    // `program` is the tightspot executable; `window` its --window size.
    explicit WindowGame(std::string program, std::string window = "640x360");

    // Runs it with `args` after the data, content and window options;
    // returns the exit status and keeps the output for output().
    int run(const std::string& args);
    // The same options, headless.
    int run_headless(const std::string& args);
    const std::string& output() const { return output_; }

private:
    std::string program_, window_, output_;
    std::string folders() const;
};

}  // namespace ts::test
