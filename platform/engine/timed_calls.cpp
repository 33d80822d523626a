// Timed calls of behaviour methods and step-wise routines. Both name their
// owner by handle, so a call or routine whose owner is gone is skipped.

#include "platform/engine/engine.hpp"

#include <algorithm>
#include <exception>

namespace ts {

// An empty name matches every call. A call scheduled with only a member pointer has no name and
// matches nothing else.
bool Engine::TimedCall::matches(std::string_view name) const {
    return name.empty() || (method && method->name == name);
}

// A null pointer matches every call. A call scheduled through its MethodInfo is also found by the
// member pointer stored there.
bool Engine::TimedCall::matches(Behaviour::Member m) const {
    return !m || member == m || (method && method->member == m);
}

void Engine::schedule_call(Behaviour& b, const MethodInfo* m, Behaviour::Member member, double delay, double repeat) {
    if (!m && !member) return;
    // Negative delays and repeats count as 0, and a repeat of 0 means the call runs once.
    calls_.push_back({&b, m, member, time_.time + std::max(0.0, delay), std::max(0.0, repeat)});
}

void Engine::cancel_calls(const Behaviour& b, std::string_view method) {
    for (auto& c : calls_)
        if (c.target == &b && c.matches(method)) c.dead = true;
}

void Engine::cancel_calls(const Behaviour& b, Behaviour::Member member) {
    for (auto& c : calls_)
        if (c.target == &b && c.matches(member)) c.dead = true;
}

bool Engine::has_call(const Behaviour& b, std::string_view method) const {
    for (const auto& c : calls_)
        if (!c.dead && c.target == &b && c.matches(method)) return true;
    return false;
}

bool Engine::has_call(const Behaviour& b, Behaviour::Member member) const {
    for (const auto& c : calls_)
        if (!c.dead && c.target == &b && c.matches(member)) return true;
    return false;
}

RoutineId Engine::start_routine(Behaviour& owner, Routine r) {
    // From here on the engine owns the coroutine frame, so each way out must destroy it or keep it
    // in routines_.
    Routine::Handle h = r.release();
    if (!h) return {};
    if (!owner.game_object().active_in_hierarchy() || owner.destroyed_) {
        log_.write("Routine not started: " + owner.game_object().path() + " is inactive");
        h.destroy();
        return {};
    }
    RunningRoutine rr;
    rr.id = next_routine_id_++;
    rr.owner = &owner;
    rr.handle = h;
    rr.frame = time_.frame_count;
    routines_.push_back(rr);
    const RoutineId id{rr.id};
    // Runs the routine up to its first wait before returning, so the id handed back may belong to
    // one that has already finished.
    resume_at(routines_.size() - 1);
    return id;
}

void Engine::resume_at(size_t index) {
    // While this is set, a stop request only sets cancelled, since a coroutine frame must not be
    // destroyed while it is executing.
    routines_[index].running = true;
    Routine::Handle h = routines_[index].handle;
    h.resume();  // may start more routines and grow the list
    // Looked up again after the resume, because a grown list would leave an earlier reference
    // dangling.
    RunningRoutine& r = routines_[index];
    r.running = false;
    auto& promise = h.promise();
    if (promise.error) {
        const std::exception_ptr error = promise.error;
        // Thrown again inside call_moment so that it is handled as an error of the owner's; the
        // routine ends either way.
        if (Behaviour* b = r.owner.get()) call_moment(*b, "routine", [&error] { std::rethrow_exception(error); });
        r.cancelled = true;
    }
    if (h.done() || r.cancelled) {
        h.destroy();
        // The empty handle marks the entry as finished. It stays in place so that indexes hold
        // until the sweep in run_calls_and_routines.
        r.handle = {};
        return;
    }
    const RoutineWait w = promise.wait;
    // Whatever the wait, a routine goes on in the next frame at the earliest. A scaled wait of 2
    // begun at time 10 is due at 12; kinds without a time get 0 and are held back by the frame
    // alone.
    r.frame = time_.frame_count + 1;
    r.real_time = w.kind == WaitKind::real_seconds;
    r.due = w.kind == WaitKind::real_seconds     ? time_.realtime_since_startup + w.value
            : w.kind == WaitKind::scaled_seconds ? time_.time + w.value
                                                 : 0;
}

void Engine::stop_routine(RoutineId id) {
    for (auto& r : routines_) {
        if (r.id != id.value || !r.handle) continue;
        if (r.running) {
            r.cancelled = true;
        } else {
            r.handle.destroy();
            r.handle = {};
        }
    }
}

void Engine::stop_routines_of(const Behaviour& b) {
    for (auto& r : routines_) {
        if (!r.handle || r.owner.get() != &b) continue;
        if (r.running) {
            r.cancelled = true;
        } else {
            r.handle.destroy();
            r.handle = {};
        }
    }
}

size_t Engine::routine_count() const {
    size_t n = 0;
    for (const auto& r : routines_)
        if (r.handle && !r.cancelled) ++n;
    return n;
}

void Engine::run_calls_and_routines() {
    // Calls added during this pass lie beyond the count and wait for the next one, even with no
    // delay.
    const size_t calls = calls_.size();
    for (size_t i = 0; i < calls; ++i) {
        if (calls_[i].dead || calls_[i].due > time_.time + time_epsilon) continue;
        Behaviour* b = calls_[i].target.get();
        if (!b || b->destroyed_) {
            calls_[i].dead = true;
            continue;
        }
        // Copied out, because the call may schedule others and move the entries of calls_.
        const MethodInfo* m = calls_[i].method;
        const Behaviour::Member member = calls_[i].member;
        // Settled before the call, so a cancel from inside it sticks. The next time counts from
        // the due time, not from now: due at 1.0 with repeat 0.5 and run at 1.2, it is next due at
        // 1.5.
        if (calls_[i].repeat > 0) calls_[i].due += calls_[i].repeat;
        else calls_[i].dead = true;
        call_moment(*b, m ? m->name.c_str() : "timed call", [&] {
            if (member) (b->*member)();
            else m->call(*b, MethodArg{});
        });
    }
    if (!calls_.empty())
        calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](const TimedCall& c) { return c.dead; }),
                     calls_.end());

    // Routines started by the calls above are counted here, but they have already had their first
    // run and their frame number holds them back.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        const RunningRoutine& r = routines_[i];
        if (!r.handle || r.cancelled || r.frame > time_.frame_count) continue;
        const double now = r.real_time ? time_.realtime_since_startup : time_.time;
        if (r.due > now + time_epsilon) continue;
        if (!r.owner) {
            routines_[i].handle.destroy();
            routines_[i].handle = {};
            continue;
        }
        resume_at(i);
    }
    if (!routines_.empty())
        routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                       [](const RunningRoutine& r) { return !r.handle; }),
                        routines_.end());
}

}  // namespace ts
