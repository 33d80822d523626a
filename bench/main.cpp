// Google Benchmark's usual main, and the child runs of the window benchmarks.

#include <benchmark/benchmark.h>

#include "bench/window_bench.hpp"

int main(int argc, char** argv) {
    int exit_code = 0;
    if (bench::run_window_child(argc, argv, exit_code)) return exit_code;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
