#pragma once
// Step-wise routines as coroutines. A routine is started on a behaviour,
// runs at once up to its first wait, and is resumed by the engine in the
// frame phase for timed calls and routines.
//
//     Routine Countdown() {
//         co_await wait_seconds(1.0f);
//         ...
//     }
//     start_routine(Countdown());

#include <exception>
#include <utility>

#include "platform/engine/coroutine.hpp"

namespace ts {

enum class WaitKind { none, next_frame, scaled_seconds, real_seconds };

struct RoutineWait {
    WaitKind kind = WaitKind::none;
    double value = 0;  // seconds to wait; turned into a due time by the engine
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(co::coroutine_handle<promise_type>::from_promise(*this)); }
        co::suspend_always initial_suspend() noexcept { return {}; }
        co::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = co::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    Handle release() { return std::exchange(handle_, {}); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

struct RoutineAwait {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = wait; }
    void await_resume() const noexcept {}
};

// Resume on the next frame.
inline RoutineAwait next_frame() { return {{WaitKind::next_frame, 0}}; }
// Resume after this many seconds of scaled time (0 waits for the next frame).
inline RoutineAwait wait_seconds(double s) { return {{WaitKind::scaled_seconds, s}}; }
// Resume after this many seconds of real time, whatever the time scale.
inline RoutineAwait wait_realtime(double s) { return {{WaitKind::real_seconds, s}}; }

// Names a running routine so that it can be stopped.
struct RoutineId {
    unsigned long long value = 0;
    explicit operator bool() const { return value != 0; }
};

}  // namespace ts
