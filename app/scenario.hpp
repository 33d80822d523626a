#pragma once
// Plain-text scenario scripts, one command a line, run headless against the
// real game. See `ScenarioRunner::run` for the commands.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace ts {

class GameApp;

class ScenarioRunner {
public:
    explicit ScenarioRunner(GameApp& app) : app_(app) {}

    // Runs a script; returns true when every command and expectation held.
    // The first failure is written to `out` with its line number, the
    // command and what was found, and ends the run.
    bool run(std::istream& script, const std::string& name, std::ostream& out);
    bool run_file(const std::filesystem::path& file, std::ostream& out);

    // Extra commands that a later layer adds (the driving commands).
    // A handler returns false with `error` set when the command fails.
    using Handler = std::function<bool(GameApp&, const std::string& args, std::string& error)>;
    void add_command(std::string name, Handler handler);

private:
    bool execute(const std::string& command, const std::string& args, std::string& error);
    void run_frames(int n);

    GameApp& app_;
    std::vector<std::pair<std::string, Handler>> extra_;
};

}  // namespace ts
