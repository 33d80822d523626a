#pragma once
// What the windowed benchmarks share: the display check and the process's
// own peak memory and CPU time.

#include <sys/resource.h>

#include <cstdlib>

#include <benchmark/benchmark.h>

namespace ts::bench {

// False, with the benchmark marked as skipped, when there is no display.
inline bool have_display(benchmark::State& state) {
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) return true;
    state.SkipWithError("needs a display: run under xvfb-run");
    return false;
}

inline long peak_rss_kb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// CPU time of every thread of this process (the software renderer's
// included), which a busy machine stretches far less than wall time.
inline double process_cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace ts::bench
