#pragma once
// The analytics SDK layer: a dependency check that runs on a worker thread
// (or, in a build without threads, on the main thread between frames) and
// hands its result to the main thread, and named events written as JSON
// lines ({"time": "...Z", "name": "..."}) to a file in the data folder.
//
// The engine owns it as a service (see install_analytics()); its destructor
// waits for running checks, whose results reach the main thread through
// engine.post(), so it goes while the engine's task queue is still there.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/engine/game_object.hpp"

namespace ts {

enum class DependencyStatus {
    available,
    unavailable_disabled,
    unavailable_invalid,
    unavailable_missing,
    unavailable_permission,
    unavailable_updating,
    unavailable_update_required,
    unavailable_other,
};
const char* dependency_status_name(DependencyStatus s);  // "available", "unavailable_disabled" ...

struct AnalyticsEvent {
    std::string time;  // UTC, "2026-05-01T12:00:00.000Z"
    std::string name;
};

// The browser build runs without threads (they need cross-origin isolation).
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool analytics_has_threads = false;
#else
inline constexpr bool analytics_has_threads = true;
#endif

struct AnalyticsSettings {
    std::filesystem::path data_dir;  // empty: events are kept in memory only
    // What the simulated check reports, and how long it takes on its thread.
    DependencyStatus dependency_status = DependencyStatus::available;
    double check_seconds = 0.05;
    // When set, runs on the worker thread in place of the simulated check.
    std::function<DependencyStatus()> check;
    // Without a worker the check runs on the main thread, at the start of the
    // first frame after `check_seconds` of real time, and answers there.
    bool worker_thread = analytics_has_threads;
    size_t recent_capacity = 100;
};

struct AnalyticsError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Analytics {
public:
    static constexpr const char* events_file_name = "analytics-events.jsonl";

    explicit Analytics(Engine& engine, AnalyticsSettings settings = {});
    ~Analytics();
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    AnalyticsSettings& settings() { return settings_; }
    void set_data_dir(std::filesystem::path dir);
    // The events file, or empty when events stay in memory.
    std::filesystem::path events_file() const;

    using CheckCallback = std::function<void(DependencyStatus)>;
    // Checks (and would repair) what analytics needs, on a worker thread;
    // `done` runs on the main thread at the start of a later frame.
    void check_and_fix_dependencies_async(CheckCallback done);
    // Waits until every check started so far has handed its result to the
    // engine's queue (tests; the results still arrive with the next frame).
    void wait_for_checks();
    int checks_started() const { return checks_started_; }

    // Logs an event by name, without parameters. Throws AnalyticsError when
    // the name is empty or the events file cannot be written.
    void log_event(std::string_view name);
    // The newest events, oldest first, at most `recent_capacity`.
    std::vector<AnalyticsEvent> recent_events() const;
    void clear_recent_events() { recent_.clear(); }

private:
    Engine& engine_;
    AnalyticsSettings settings_;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::vector<Worker> workers_;
    // Checks waiting for their time where there is no worker; shared with the
    // task that looks at them each frame, which may outlive this layer.
    struct Pending {
        std::chrono::steady_clock::time_point due;
        std::function<DependencyStatus()> check;
        DependencyStatus simulated;
        CheckCallback done;
    };
    std::shared_ptr<std::vector<Pending>> pending_ = std::make_shared<std::vector<Pending>>();
    void start_on_main_thread(CheckCallback done);
    int checks_started_ = 0;
    std::deque<AnalyticsEvent> recent_;
    std::ofstream file_;
    std::filesystem::path open_path_;
};

// Creates the layer, with its events file in `data_dir`, as the engine's
// service.
Analytics& install_analytics(Engine& engine, std::filesystem::path data_dir);

}  // namespace ts
