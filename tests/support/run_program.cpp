/*
 * Runs a shell command through a pipe, collects its output until the pipe closes, then turns the
 * wait status into an exit code; the window variant only wraps the command line first.
 */
#include "tests/support/run_program.hpp"

#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace ts::test {

ProgramRun run_program(const std::string& command) {
    ProgramRun r;
    const std::string cmd = command + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n = 0;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
    const int st = pclose(p);
    // pclose gives a wait status, not the exit code: on Linux exit 3 arrives as 768.
    r.status = st != -1 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string in_window(const std::string& command, const std::string& screen) {
    return "ASAN_OPTIONS=detect_leaks=0 LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 " + screen +
           "' " + command;
}

ProgramRun run_in_window(const std::string& command, const std::string& screen) {
    return run_program(in_window(command, screen));
}

}  // namespace ts::test
