/*
 * Builds a content folder that links to the real assets but has its own scenes, then runs the game
 * on it with a data folder of its own and keeps the output of the latest run.
 */
#include "tests/support/window_game.hpp"

#include <filesystem>

namespace ts::test {

WindowGame::WindowGame(std::string program, std::string window) : program_(std::move(program)), window_(std::move(window)) {
    namespace fs = std::filesystem;
    const fs::path real(TS_CONTENT_DIR);
    for (const char* item : {"materials", "sprites", "prefabs", "fonts.txt"}) fs::create_symlink(real / item, content.path() / item);
    // A real folder, not a link, so scenes written by a test stay out of the game's content.
    fs::create_directories(content.path() / "scenes");
}

std::string WindowGame::folders() const {
    return program_ + " --data-dir " + data.path().string() + " --content-dir " + content.path().string();
}

int WindowGame::run(const std::string& args) {
    ProgramRun r = run_in_window(folders() + " --window " + window_ + " " + args);
    output_ = std::move(r.output);
    return r.status;
}

int WindowGame::run_headless(const std::string& args) {
    ProgramRun r = run_program(folders() + " --headless " + args);
    output_ = std::move(r.output);
    return r.status;
}

}  // namespace ts::test
