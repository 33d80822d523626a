#pragma once
// Plain-text scenario scripts, one command a line, run against the real
// game: headless, or in the window, which then shows every frame. The
// commands live in one table; app/scenario_commands.cpp lists the built-in
// ones, app/driving_commands.cpp the ones that drive the car.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace ts {

class GameApp;

class ScenarioRunner {
public:
    // A command's handler gets the line after the command word and returns
    // false with `error` set when the command fails.
    using Handler = std::function<bool(ScenarioRunner&, const std::string& args, std::string& error)>;
    // Word commands drop a trailing " # comment" and outer spaces; free text
    // runs to the end of the line, trailing spaces included.
    enum class Args { words, free_text };
    // Runs one frame of `dt` seconds; false stops the script (the window closed).
    using FrameDriver = std::function<bool(double dt, std::string& error)>;

    // Comes with the built-in commands.
    explicit ScenarioRunner(GameApp& app);

    // Runs a script; returns true when every command and expectation held.
    // The first failure is written to `out` as "NAME:LINE: COMMAND: why" and
    // ends the run.
    bool run(std::istream& script, const std::string& name, std::ostream& out);
    bool run_file(const std::filesystem::path& file, std::ostream& out);

    // Adds a command, or replaces the one of that name.
    void add_command(std::string name, Handler handler, Args args = Args::words);
    bool has_command(const std::string& name) const;

    GameApp& app() { return app_; }
    // The scene a script starts in when it does not say (the command line's).
    void set_start_scene(int build_index) { start_scene_ = build_index; }
    int start_scene() const { return start_scene_; }
    // Starts the game in the start scene unless it runs already.
    bool ensure_started(std::string& error);
    // Runs whole frames of the fixed headless step, starting the game first.
    // At most a day of game time at once.
    bool run_frames(long long n, std::string& error);
    bool run_seconds(double seconds, std::string& error);
    void set_frame_driver(FrameDriver driver) { driver_ = std::move(driver); }

private:
    struct Command {
        std::string name;
        Args args;
        Handler handler;
    };
    const Command* find(const std::string& name) const;

    GameApp& app_;
    std::vector<Command> commands_;
    FrameDriver driver_;
    int start_scene_ = 0;
};

// The commands every runner has: store seeds and checks, start, wait, frames,
// call, set, click, the expectations, advance-clock, back-key and expect-url.
void add_builtin_commands(ScenarioRunner& runner);

}  // namespace ts
