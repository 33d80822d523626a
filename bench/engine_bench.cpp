// An engine frame with 1000 behaviours, 100 of which define a per-frame
// moment. Goal: at most 50 ns per listed behaviour and no heap allocation per
// frame once running.

#include <benchmark/benchmark.h>

#include "bench/alloc_counter.hpp"
#include "platform/engine/describe.hpp"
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

// Loading scene files grows linearly with the file: a scene of N objects in
// chains nested 100 deep (each object resolving two references) and one of
// N siblings referring to each other, each replaced by a fresh copy of
// itself every iteration; and a file nested N deep, which is refused at the
// nesting limit in time linear in its size. Goal: all report a complexity
// of O(N), and the deep file is refused well under a second at 16384 levels.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

class Linker : public ts::Behaviour {
public:
    ts::Ref<ts::GameObject> up;
    ts::Ref<ts::GameObject> first;
    static void describe(ts::Describe<Linker>& d) { d.field("up", &Linker::up).field("first", &Linker::first); }
};

struct Scratch {
    std::filesystem::path dir;
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tightspot-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) dir = pattern;
        std::filesystem::create_directories(dir / "scenes");
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void write(const std::string& rel, const std::string& text) const { std::ofstream(dir / rel) << text; }
};

std::string chain(int depth, int index) {
    std::string s;
    for (int d = 0; d < depth; ++d) {
        s += R"({ "name": ")" + (d == 0 ? "C" + std::to_string(index) : std::string("N")) +
             R"(", "position": [1, 2, 3], "components": [ { "type": "Linker", "up": )" + (d == 0 ? "null" : "\"..\"") +
             R"(, "first": "/C0" } ], "children": [ )";
    }
    s += R"({ "name": "Leaf" })";
    for (int d = 0; d < depth; ++d) s += " ] }";
    return s;
}

// Loads the scene file `text` of `objects` objects again and again.
void time_scene_loads(benchmark::State& state, const std::string& text, int objects) {
    Scratch scratch;
    scratch.write("scenes/scene.json", text);
    ts::EngineConfig config;
    config.content_dir = scratch.dir;
    config.build_scenes = {"scenes/scene.json"};
    ts::Engine engine(config);
    engine.registry().add<Linker>("Linker");
    for (auto _ : state)
        if (!engine.load_scene_now(0)) state.SkipWithError("the scene did not load");
    state.SetComplexityN(objects);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * objects);
}

void BM_LoadSceneFile(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    constexpr int depth = 100;
    std::string text = R"({ "objects": [ )";
    for (int c = 0; c < objects / depth; ++c) text += (c ? ", " : "") + chain(depth, c);
    time_scene_loads(state, text + " ] }", objects);
}
BENCHMARK(BM_LoadSceneFile)->RangeMultiplier(4)->Range(1 << 10, 1 << 14)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// One object with N children, each referring to the next sibling by path.
void BM_LoadWideScene(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    std::string text = R"({ "objects": [ { "name": "W", "children": [ )";
    for (int i = 0; i < objects; ++i)
        text += std::string(i ? ", " : "") + R"({ "name": "C)" + std::to_string(i) +
                R"(", "components": [ { "type": "Linker", "up": "..", "first": "../C)" +
                std::to_string((i + 1) % objects) + R"(" } ] })";
    time_scene_loads(state, text + " ] } ] }", objects);
}
BENCHMARK(BM_LoadWideScene)->RangeMultiplier(4)->Range(1 << 10, 1 << 14)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_RefuseDeepNesting(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    Scratch scratch;
    std::string text = R"({ "objects": [ )";
    for (int d = 0; d < depth; ++d) text += R"({ "name": "N", "children": [ )";
    text += R"({ "name": "Leaf" })";
    for (int d = 0; d < depth; ++d) text += " ] }";
    scratch.write("scenes/deep.json", text + " ] }");
    ts::EngineConfig config;
    config.content_dir = scratch.dir;
    ts::Engine engine(config);
    ts::SceneLoadError error;
    for (auto _ : state)
        if (engine.load_scene_file(scratch.dir / "scenes/deep.json", nullptr, &error)) state.SkipWithError("it loaded");
    state.SetComplexityN(depth);
}
BENCHMARK(BM_RefuseDeepNesting)->RangeMultiplier(4)->Range(1 << 10, 1 << 14)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// One object with N copies of a collider-sized component: refused by the
// per-object limit before any is built, in time linear in the file's text.
// Goal: O(N), and well under 50 ms at 16384 copies (building them took seconds).
void BM_RefuseCrowdedObject(benchmark::State& state) {
    const int copies = static_cast<int>(state.range(0));
    Scratch scratch;
    std::string text = R"({ "objects": [ { "name": "Crowd", "components": [ )";
    for (int i = 0; i < copies; ++i) text += std::string(i ? ", " : "") + R"({ "type": "Linker" })";
    scratch.write("scenes/crowd.json", text + " ] } ] }");
    ts::EngineConfig config;
    config.content_dir = scratch.dir;
    ts::Engine engine(config);
    engine.registry().add<Linker>("Linker");
    ts::SceneLoadError error;
    for (auto _ : state)
        if (engine.load_scene_file(scratch.dir / "scenes/crowd.json", nullptr, &error)) state.SkipWithError("it loaded");
    state.SetComplexityN(copies);
}
BENCHMARK(BM_RefuseCrowdedObject)->RangeMultiplier(4)->Range(1 << 10, 1 << 14)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
