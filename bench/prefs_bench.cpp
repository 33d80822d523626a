// The preference store's reads should cost about what a plain hash map costs
// (the game reads keys every frame), and a frame's commit should stay small.

#include "platform/prefs/pref_store.hpp"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

namespace fs = std::filesystem;

// About 300 keys shaped like the game's own.
const std::vector<std::string>& game_keys() {
    // Built once on the first call and shared by reference, so the benchmarks use the same keys
    // and none pays for building strings in its timed loop. The two loops give 25 * 8 + 50 * 2 =
    // 300 keys.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> out;
        const char* car_fields[] = {"Unlocked", "ColorDB", "RimsDB", "Engine", "Brakes", "Tyres", "Suspension", "Plate"};
        // The trailing digit is the car number modulo 8, so car 9 yields names such as
        // Car9Engine1.
        for (int car = 0; car < 25; ++car)
            for (const char* field : car_fields) out.push_back("Car" + std::to_string(car) + field + std::to_string(car % 8));
        for (int level = 0; level < 50; ++level) {
            out.push_back("Level" + std::to_string(level) + "Stars");
            out.push_back("Level" + std::to_string(level) + "BestTime");
        }
        return out;
    }();
    return keys;
}

// Walks the keys in turn instead of repeating one, so the lookups touch the whole table.
void BM_StoreGetInt(benchmark::State& state) {
    const auto& keys = game_keys();
    ts::PrefStore store;
    for (size_t i = 0; i < keys.size(); ++i) store.set_int(keys[i], static_cast<int>(i));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.get_int(std::string_view(keys[i])));
        // Wraps by comparison, which keeps a division out of the timed loop.
        if (++i == keys.size()) i = 0;
    }
}
BENCHMARK(BM_StoreGetInt);

// The baseline for BM_StoreGetInt: same keys, same values and the same walk, so the gap between
// the two is the store's own overhead.
void BM_UnorderedMapFind(benchmark::State& state) {
    const auto& keys = game_keys();
    std::unordered_map<std::string, int> map;
    for (size_t i = 0; i < keys.size(); ++i) map.emplace(keys[i], static_cast<int>(i));
    size_t i = 0;
    for (auto _ : state) {
        const auto it = map.find(keys[i]);
        benchmark::DoNotOptimize(it == map.end() ? 0 : it->second);
        if (++i == keys.size()) i = 0;
    }
}
BENCHMARK(BM_UnorderedMapFind);

class ScratchDir {
public:
    ScratchDir() {
        // mkdtemp overwrites the X characters in place, so it needs this writable string. On
        // failure path_ stays empty, which callers must check before they use the folder.
        std::string pattern = (fs::temp_directory_path() / "tightspot-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchDir() {
        // The error_code overload reports failure without throwing, as a destructor must not let
        // an exception out.
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// One frame: ten keys changed, then the per-frame commit (or the full-sync flush).
void frame_of_ten(benchmark::State& state, bool flush) {
    ScratchDir dir;
    if (dir.path().empty()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    // Declared after dir, so the store is destroyed before its folder is deleted.
    auto store = ts::PrefStore::open(ts::PrefStore::file_in(dir.path()));
    const auto& keys = game_keys();
    // Every key is written and committed before timing, so the timed frames change existing keys
    // and the first one does not carry all 300.
    for (size_t i = 0; i < keys.size(); ++i) store->set_int(keys[i], 0);
    store->commit();
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        // Each frame takes the next ten keys: frame 1 writes 10 to 19, and frame 30 wraps round to
        // 0 to 9. Since frame starts at 1 and keeps growing, each value differs from the one
        // already stored.
        for (size_t k = 0; k < 10; ++k) store->set_int(keys[(static_cast<size_t>(frame) * 10 + k) % keys.size()], frame);
        flush ? store->flush() : store->commit();
    }
}

void BM_CommitTenKeys(benchmark::State& state) { frame_of_ten(state, false); }
BENCHMARK(BM_CommitTenKeys)->Unit(benchmark::kMicrosecond);

void BM_FlushTenKeys(benchmark::State& state) { frame_of_ten(state, true); }
BENCHMARK(BM_FlushTenKeys)->Unit(benchmark::kMicrosecond);

// Another program holds the write lock (a backup tool, say): a frame's commit
// must come back at once and keep the changes for a later frame.
void BM_CommitWhileLockedElsewhere(benchmark::State& state) {
    ScratchDir dir;
    if (dir.path().empty()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const fs::path file = ts::PrefStore::file_in(dir.path());
    auto store = ts::PrefStore::open(file);
    const auto& keys = game_keys();
    for (size_t i = 0; i < keys.size(); ++i) store->set_int(keys[i], 0);
    store->commit();
    sqlite3* other = nullptr;
    sqlite3_open(file.c_str(), &other);
    // IMMEDIATE takes the write lock now. A plain BEGIN would wait for the first write, and the
    // store's commits would meet no lock at all.
    if (sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot take the lock");
        // SQLite wants the handle closed even when opening it failed.
        sqlite3_close(other);
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (size_t k = 0; k < 10; ++k) store->set_int(keys[(static_cast<size_t>(frame) * 10 + k) % keys.size()], frame);
        store->commit();
    }
    // Proves that the lock held: with nothing left pending, the loop would have timed ordinary
    // commits.
    if (!store->has_pending_changes()) state.SkipWithError("the commit went through the lock");
    // Frees the lock while the store is still alive, as it is destroyed only on return.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}
BENCHMARK(BM_CommitWhileLockedElsewhere)->Unit(benchmark::kMicrosecond);

// Start-up: open, check and load a store of the game's size.
void BM_OpenStore(benchmark::State& state) {
    ScratchDir dir;
    if (dir.path().empty()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const fs::path file = ts::PrefStore::file_in(dir.path());
    {
        // The inner block closes this store before timing, so the loop does not open the file
        // beside a live one.
        auto store = ts::PrefStore::open(file);
        const auto& keys = game_keys();
        for (size_t i = 0; i < keys.size(); ++i) store->set_int(keys[i], static_cast<int>(i));
    }
    // The returned store is a temporary that dies within the iteration, so the figure covers
    // closing as well as opening.
    for (auto _ : state) benchmark::DoNotOptimize(ts::PrefStore::open(file));
}
BENCHMARK(BM_OpenStore)->Unit(benchmark::kMicrosecond);

}  // namespace
