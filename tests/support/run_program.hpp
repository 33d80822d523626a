#pragma once
// Runs a program the way a player's shell would, for the tests of the real
// executables: one command line, its output and its exit status.

#include <string>

namespace ts::test {

struct ProgramRun {
    int status = -1;     // the exit status; -1 when it did not start or a signal ended it
    std::string output;  // stdout and stderr together, in the order written
};

// `command` goes to /bin/sh as written, so quote what needs quoting.
ProgramRun run_program(const std::string& command);

// The same command in a window under a fresh Xvfb display of `screen`
// (WIDTHxHEIGHTxDEPTH): Mesa's software renderer, no sound device. Mesa's own
// allocations are not ours to answer for, so leak checks are off for this
// child only.
std::string in_window(const std::string& command, const std::string& screen = "1280x720x24");
ProgramRun run_in_window(const std::string& command, const std::string& screen = "1280x720x24");

}  // namespace ts::test
