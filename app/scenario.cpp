/*
 * Reads a script line by line, looks up each first word in a table of handlers and stops at the
 * first one that fails. A handler receives the runner itself, so it can add commands or advance
 * the game. Time advances in fixed steps through run_frames, which starts the game if needed and
 * hands each step to a replaceable driver.
 */
#include "app/scenario.hpp"

#include <cmath>
#include <fstream>
#include <istream>
#include <ostream>

#include "app/game_app.hpp"
#include "app/scenario_text.hpp"

namespace ts {

namespace {

// Drops a trailing " # comment" from commands whose arguments are not free text.
std::string strip_comment(const std::string& s) {
    // A # inside a word stays, since targets use it: "Car#1 # the second" becomes "Car#1".
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == '#' && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '\t')) return scenario::trim(s.substr(0, i));
    return s;
}

}  // namespace

ScenarioRunner::ScenarioRunner(GameApp& app) : app_(app) {
    driver_ = [&app](double dt, std::string&) {
        app.frame(dt);
        return true;
    };
    add_builtin_commands(*this);
}

void ScenarioRunner::add_command(std::string name, Handler handler, Args args) {
    for (Command& c : commands_)
        if (c.name == name) {
            c.args = args;
            c.handler = std::move(handler);
            return;
        }
    commands_.push_back({std::move(name), args, std::move(handler)});
}

bool ScenarioRunner::has_command(const std::string& name) const { return find(name) != nullptr; }

// The pointer leads into the vector, so it may dangle once a command is added.
const ScenarioRunner::Command* ScenarioRunner::find(const std::string& name) const {
    for (const Command& c : commands_)
        if (c.name == name) return &c;
    return nullptr;
}

bool ScenarioRunner::ensure_started(std::string& error) {
    if (app_.started()) return true;
    if (app_.start(start_scene_)) return true;
    const auto& lines = app_.engine().log().lines();
    error = "scene " + std::to_string(start_scene_) + " did not load" + (lines.empty() ? std::string() : ": " + lines.back());
    return false;
}

bool ScenarioRunner::run_frames(long long n, std::string& error) {
    const double dt = GameApp::headless_frame_time;
    // Half a frame of slack absorbs rounding in the product. At 1/60 s a frame, 5184000 frames
    // make exactly a day and pass; one more is refused.
    if (n < 0 || static_cast<double>(n) * dt > scenario::max_game_seconds + dt / 2) {
        error = std::to_string(n) + " frames is more than a day of game time";
        return false;
    }
    // Done before the loop, so a request for 0 frames still starts the game.
    if (!ensure_started(error)) return false;
    for (long long i = 0; i < n; ++i) {
        if (!driver_(dt, error)) return false;
        if (const SceneLoadError* fault = app_.content_fault()) {
            error = "the game stopped: " + fault->text();
            return false;
        }
    }
    return true;
}

bool ScenarioRunner::run_seconds(double seconds, std::string& error) {
    if (!(seconds >= 0) || seconds > scenario::max_game_seconds) {
        error = scenario::format_real(seconds) + " seconds is more than a day of game time";
        return false;
    }
    // Rounds to the nearest frame: at 1/60 s, 0.02 s is 1.2 frames and runs 1, while less than
    // half a frame runs none.
    return run_frames(std::llround(seconds / GameApp::headless_frame_time), error);
}

bool ScenarioRunner::run_file(const std::filesystem::path& file, std::ostream& out) {
    std::ifstream in(file);
    if (!in) {
        out << file.string() << ": cannot be read\n";
        return false;
    }
    return run(in, file.string(), out);
}

bool ScenarioRunner::run(std::istream& script, const std::string& name, std::ostream& out) {
    std::string line;
    int number = 0;
    while (std::getline(script, line)) {
        ++number;
        const std::string text = scenario::trim(line);
        if (text.empty() || text[0] == '#') continue;
        std::string body = scenario::trim_left(line);
        // Free text keeps its trailing spaces, but the carriage return of a CRLF file must not
        // become part of it.
        if (!body.empty() && body.back() == '\r') body.pop_back();
        std::string args;
        const std::string command = scenario::first_word(body, args);
        std::string error;
        const Command* c = find(command);
        if (!c) {
            error = "unknown command";
        } else {
            if (c->args == Args::words) args = scenario::trim(strip_comment(args));
            // A copy: a handler may add commands.
            const Handler handler = c->handler;
            if (handler(*this, args, error)) continue;
        }
        out << name << ":" << number << ": " << text << ": " << error << "\n";
        return false;
    }
    return true;
}

}  // namespace ts
