// An engine frame with 1000 behaviours, 100 of which define a per-frame
// moment. Goal: at most 50 ns per listed behaviour and no heap allocation per
// frame once running.

#include <benchmark/benchmark.h>

#include "bench/alloc_counter.hpp"
#include "platform/engine/engine.hpp"

namespace {

class Idle : public ts::Behaviour {
public:
    int value = 0;
};

class Ticker : public ts::Behaviour {
public:
    float total = 0;
    void update() override { total += engine().time().delta_time; }
};

void BM_EngineFrame(benchmark::State& state) {
    ts::Engine engine;
    for (int i = 0; i < 1000; ++i) {
        ts::GameObject* o = engine.create_object("o");
        if (i % 10 == 0) o->add_component<Ticker>();
        else o->add_component<Idle>();
    }
    for (int i = 0; i < 10; ++i) engine.step(1.0 / 60.0);  // settle the lists
    const long long before = bench::allocations();
    long long frames = 0;
    for (auto _ : state) {
        engine.step(1.0 / 60.0);
        ++frames;
    }
    const long long allocs = bench::allocations() - before;
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
    state.counters["ns_per_listed"] = benchmark::Counter(static_cast<double>(frames) * 100,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineFrame);

}  // namespace
