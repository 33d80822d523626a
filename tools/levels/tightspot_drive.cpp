// tightspot-drive: drives a level along a route and writes what it did as a
// solution script (the route language is in tools/levels/autopilot.hpp).
//
//   tightspot-drive --mode classic --level 3 --route tools/levels/routes/ClassicLevel3.route
//                   [--out content/levels/solutions/ClassicLevel3.scn] [--trace] [--car C] [--upgraded]

#include "tools/levels/autopilot.hpp"

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <iostream>

namespace fs = std::filesystem;
using namespace ts;

namespace {

constexpr const char* usage_line =
    "usage: tightspot-drive --mode M --level N --route FILE [--out FILE] [--trace] [--car C] [--upgraded] "
    "[--content-dir DIR]";

// Status 2 stands for bad arguments or an unreadable route; a drive that ran but wasn't clean ends
// with 1.
int usage_error(const std::string& problem) {
    std::cerr << "tightspot-drive: " << problem << "\n" << usage_line << "\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path route_file, out_file;
    autopilot::Settings settings;
    std::vector<std::string> game_args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // As the last argument, with no value after it, either option falls through to game_args
        // and is left to parse_options.
        if ((a == "--route" || a == "--out") && i + 1 < argc) {
            (a == "--route" ? route_file : out_file) = argv[++i];
        } else if (a == "--trace") {
            settings.trace = true;
        } else if (a == "--upgraded") {
            settings.upgraded = true;
        } else if (a == "--help") {
            std::cout << usage_line << "\n";
            return 0;
        } else {
            // The game's own options, such as --mode and --level, are collected here and parsed
            // together after the loop.
            game_args.push_back(a);
        }
    }
    if (route_file.empty()) return usage_error("--route FILE is needed");
    std::string error;
    auto options = parse_options(game_args, error);
    if (!options) return usage_error(error);
    if (options->mode.empty() || !options->level) return usage_error("--mode and --level are needed");
    if (!check_options(*options, error)) return usage_error(error);
    const auto route = autopilot::read_route(route_file, error);
    if (!route) {
        std::cerr << "tightspot-drive: " << error << "\n";
        return 2;
    }

    // mkdtemp writes the folder's real name over the X's, so this has to be a writable array, not
    // a pointer to a literal.
    char scratch[] = "/tmp/tightspot-drive-XXXXXX";
    if (!mkdtemp(scratch)) {
        std::cerr << "tightspot-drive: no scratch folder for the game's store\n";
        return 1;
    }
    options->headless = true;
    // Set after parsing, so it replaces any data folder from the arguments: drive needs a fresh
    // one, with no earlier progress in it.
    options->data_dir = scratch;
    const autopilot::Drive d = autopilot::drive(*options, *route, settings);
    // With an error code remove_all reports a failed cleanup instead of throwing, and the drive's
    // result still gets out.
    std::error_code ec;
    fs::remove_all(scratch, ec);

    // Messages and the summary go to stderr, which leaves stdout to the script alone.
    if (!d.failure.empty()) std::cerr << "tightspot-drive: " << d.failure << "\n";
    std::fprintf(stderr,
                 "%s: %s, %.1f s of driving, %d gear changes, %d steering reversals, %d contacts, %d coins, "
                 "car at x %.2f z %.2f yaw %.1f\n",
                 route_file.filename().c_str(), d.completed ? "completed" : "NOT completed", d.seconds,
                 d.gear_changes, d.steer_reversals, d.contacts, d.coins, d.x, d.z, d.yaw);
    if (d.contacts > 0) std::fprintf(stderr, "first contact with the car at x %.2f z %.2f\n", d.contact_x, d.contact_z);
    if (!out_file.empty()) {
        std::ofstream out(out_file);
        out << "# Written by tightspot-drive from " << route_file.string()
            << "; drive the route again rather than editing this file.\n"
            << d.script;
        if (!out) {
            std::cerr << "tightspot-drive: cannot write " << out_file.string() << "\n";
            return 1;
        }
    } else if (!d.completed) {
        // Without --out, the script of an unfinished drive is printed to show how far it got; a
        // completed one leaves just the summary.
        std::cout << d.script;
    }
    // A level completed with a contact still gives 1, although its script has been written by
    // then, so check the status before keeping the file.
    return d.clean() ? 0 : 1;
}
