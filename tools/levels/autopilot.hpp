#pragma once
// An autopilot that drives a level along a route in the real game, headless,
// with the player's controls only, and records every control change it makes
// as a solution script on whole frames. The game is deterministic, so the
// script replays the same drive bit for bit.
//
// Route commands, one a line ("#" starts a comment):
//   speed V        target speed in m/s for what follows (default 3)
//   lookahead D    how far ahead on the route the steering aims, metres (default 2.5)
//   forward        drive gear; reverse: reverse gear (the car stops first)
//   to X Z         next waypoint of the car's middle
//   stop           brake to a stop at the last waypoint
//   pause S        stand on the brake for S seconds
//   clear X Z R    stand on the brake until no traffic car is within R metres
//                  of (X, Z): waits for a gap however fast the car came
//   blocker X Z    stand on the brake until the road blocker nearest (X, Z)
//                  has just sunk to the bottom, then go while it stays down
//   park           stop at the last waypoint and wait for the parked countdown
//   note TEXT      a comment line in the script

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/options.hpp"

namespace ts::autopilot {

struct Step {
    enum Kind { speed, lookahead, forward, reverse, to, stop, pause, clear, blocker, park, note } kind = note;
    double a = 0, b = 0, c = 0;
    std::string text;
};

// The route in a file; nothing, with `error` naming file and line, when a
// line is not a route command.
std::optional<std::vector<Step>> read_route(const std::filesystem::path& file, std::string& error);

struct Drive {
    std::string script;       // the solution: driving commands and waits
    bool completed = false;   // the level-complete panel shows at the end
    int contacts = 0;         // contacts the car made on the way
    int coins = 0;            // the coins saved at the end
    double seconds = 0;       // of driving, after the start camera has landed
    int gear_changes = 0;
    int steer_reversals = 0;  // from one clear turn to the other
    double x = 0, z = 0, yaw = 0;  // where the car ended, yaw in degrees
    double contact_x = 0, contact_z = 0;  // where the car's middle was at the first contact
    std::string failure;      // why the drive stopped early, if it did
    bool clean() const { return completed && contacts == 0 && failure.empty(); }
};

// The garage cars (1..10) the last level of each mode is also solved with:
// the longest (the van: 4.9 m and the least steering lock) and the fastest
// (the off-roader with every upgrade: the most pull for its weight).
inline constexpr int longest_car = 6;
inline constexpr int fastest_car = 10;

// A share of full lock: turns at least this far count for steering reversals
// (scripts/solution_report.py counts the same way).
inline constexpr double reversal_lock = 0.3;

struct Settings {
    bool trace = false;     // print the pose twice a second on stderr
    bool upgraded = false;  // every upgrade of the car on its top stage
};

// Drives `route` in a new game made from `options` (mode, level, car; its
// data folder must be a fresh one).
Drive drive(const AppOptions& options, const std::vector<Step>& route, const Settings& settings = {});

// Puts every upgrade of the selected car on its top stage, as a player who
// bought them all would have it.
void upgrade_selected_car_fully(PrefStore& prefs);

}  // namespace ts::autopilot
