/*
 * Runs dependency checks away from the caller and appends named events to a JSON lines file. A
 * check goes to a worker thread or, with worker_thread off, to a list polled by a task in the
 * engine's queue; both paths end in run_check() and answer from an engine task. log_event() writes
 * to the file first and to the in-memory list second, so data_dir has to be set before an event
 * that should reach disk.
 */
#include "platform/analytics/analytics.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <system_error>

#include <nlohmann/json.hpp>
#include "platform/engine/engine.hpp"

namespace ts {

namespace {

std::string utc_now() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    char out[40];
    std::snprintf(out, sizeof out, "%s.%03dZ", buf, static_cast<int>(ms));
    return out;
}

// An exception leaving a thread function ends the process through std::terminate, so a throwing
// check is turned into a status here. An empty check yields the simulated status.
DependencyStatus run_check(const std::function<DependencyStatus()>& check, DependencyStatus simulated) {
    if (!check) return simulated;
    try {
        return check();
    } catch (...) {
        return DependencyStatus::unavailable_other;
    }
}

}  // namespace

const char* dependency_status_name(DependencyStatus s) {
    switch (s) {
        case DependencyStatus::available: return "available";
        case DependencyStatus::unavailable_disabled: return "unavailable_disabled";
        case DependencyStatus::unavailable_invalid: return "unavailable_invalid";
        case DependencyStatus::unavailable_missing: return "unavailable_missing";
        case DependencyStatus::unavailable_permission: return "unavailable_permission";
        case DependencyStatus::unavailable_updating: return "unavailable_updating";
        case DependencyStatus::unavailable_update_required: return "unavailable_update_required";
        case DependencyStatus::unavailable_other: return "unavailable_other";
    }
    return "unavailable_other";
}

Analytics::Analytics(Engine& engine, AnalyticsSettings settings) : engine_(engine), settings_(std::move(settings)) {}

// A std::thread destroyed while joinable terminates the process, and the workers hold a raw Engine
// pointer, so they must be joined before either goes.
Analytics::~Analytics() { wait_for_checks(); }

void Analytics::set_data_dir(std::filesystem::path dir) { settings_.data_dir = std::move(dir); }

std::filesystem::path Analytics::events_file() const {
    if (settings_.data_dir.empty()) return {};
    return settings_.data_dir / events_file_name;
}

void Analytics::start_on_main_thread(CheckCallback done) {
    const auto due = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                            std::chrono::duration<double>(settings_.check_seconds));
    // Check and status are copied now, so later changes to the settings don't touch this entry.
    // Unlike the worker path, a custom check waits out check_seconds too.
    pending_->push_back({due, settings_.check, settings_.dependency_status, std::move(done)});
    if (pending_->size() > 1) return;  // the task below is on its way already
    // Looks once a frame; answers what is due, comes back while any wait.
    struct Poll {
        std::shared_ptr<std::vector<Pending>> pending;
        Engine* engine;
        void operator()() const {
            std::vector<Pending> due;
            const auto now = std::chrono::steady_clock::now();
            auto& list = *pending;
            for (auto it = list.begin(); it != list.end();) {
                if (it->due <= now) {
                    due.push_back(std::move(*it));
                    it = list.erase(it);
                } else {
                    ++it;
                }
            }
            // Posted before the callbacks run: a callback may start another check, which posts its
            // own Poll if it finds the list empty. Answering first could leave two Polls queued.
            // Moving due entries to a local vector also keeps such a push from disturbing the loop
            // over them.
            if (!list.empty()) engine->post(*this);
            for (auto& p : due) {
                const DependencyStatus status = run_check(p.check, p.simulated);
                if (p.done) p.done(status);
            }
        }
    };
    engine_.post(Poll{pending_, &engine_});
}

void Analytics::check_and_fix_dependencies_async(CheckCallback done) {
    ++checks_started_;
    if (!settings_.worker_thread) {
        start_on_main_thread(std::move(done));
        return;
    }
    // Threads that are done are joined here, so many checks keep few threads.
    for (auto it = workers_.begin(); it != workers_.end();) {
        // The flag is the worker's last act, set after its answer is queued, so this join waits
        // for little more than the thread's exit.
        if (it->finished->load()) {
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
    // The worker gets copies: settings may change on the main thread meanwhile.
    std::function<DependencyStatus()> check = settings_.check;
    const DependencyStatus simulated = settings_.dependency_status;
    const double seconds = settings_.check_seconds;
    Engine* engine = &engine_;
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([engine, check = std::move(check), simulated, seconds, done = std::move(done),
                        finished]() mutable {
        if (!check && seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const DependencyStatus status = run_check(check, simulated);
        engine->post([done = std::move(done), status] {
            if (done) done(status);
        });
        finished->store(true);
    });
    workers_.push_back({std::move(thread), std::move(finished)});
}

void Analytics::wait_for_checks() {
    for (auto& w : workers_) w.thread.join();
    workers_.clear();
    // Without a worker there is nothing to wait for: the checks run now and
    // their answers go to the queue, as a worker's would.
    std::vector<Pending> now;
    // Emptying the shared list means a Poll still in the queue finds nothing and does not post
    // itself again. Due times are ignored here.
    now.swap(*pending_);
    for (auto& p : now) {
        const DependencyStatus status = run_check(p.check, p.simulated);
        engine_.post([done = std::move(p.done), status] {
            if (done) done(status);
        });
    }
}

void Analytics::log_event(std::string_view name) {
    if (name.empty()) throw AnalyticsError("an event needs a name");
    AnalyticsEvent event{utc_now(), std::string(name)};
    const std::filesystem::path path = events_file();
    if (!path.empty()) {
        // Opened on first use, and again when data_dir has changed or a failed write closed the
        // file.
        if (!file_.is_open() || open_path_ != path) {
            file_.close();
            file_.clear();
            std::error_code ec;
            std::filesystem::create_directories(settings_.data_dir, ec);
            file_.open(path, std::ios::app | std::ios::binary);
            if (!file_) throw AnalyticsError("cannot open the events file " + path.string());
            open_path_ = path;
        }
        nlohmann::ordered_json line;
        line["time"] = event.time;
        line["name"] = event.name;
        // Indent -1 keeps the object on one line, and a newline inside a name is escaped, so one
        // line is one event. The replace handler swaps invalid UTF-8 for U+FFFD where the default
        // would throw.
        file_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        // Flushing pushes the line out of the stream buffer, so a write error shows in the test
        // below and not at some later event.
        file_.flush();
        if (!file_) {
            file_.close();
            throw AnalyticsError("cannot write the events file " + path.string());
        }
    }
    // Reached after a successful write or with no file, so an event whose write threw is not
    // listed. With capacity 100, the 101st event pushes out the first; capacity 0 keeps none.
    recent_.push_back(std::move(event));
    while (recent_.size() > settings_.recent_capacity) recent_.pop_front();
}

std::vector<AnalyticsEvent> Analytics::recent_events() const { return {recent_.begin(), recent_.end()}; }

Analytics& install_analytics(Engine& engine, std::filesystem::path data_dir) {
    Analytics& analytics = engine.emplace_service<Analytics>(engine);
    analytics.set_data_dir(std::move(data_dir));
    return analytics;
}

}  // namespace ts
