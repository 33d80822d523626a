#pragma once
// The window benchmarks time some runs in a fresh process: the benchmark
// binary started again with a child flag.

namespace bench {

// True when argv asks for a child run; it has then run, with its exit status
// in `exit_code`.
bool run_window_child(int argc, char** argv, int& exit_code);

}  // namespace bench
