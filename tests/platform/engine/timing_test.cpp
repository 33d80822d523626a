/*
 * Checks when the engine runs deferred work: timed calls queued on a behaviour by published name
 * or member pointer, coroutines that wait on scaled time, real time or the next frame, and tasks
 * posted from another thread. The TimingTest cases start from one Timed component, whose counters
 * show what ran and how far a routine got. Time moves only when a test calls run_for or frames, so
 * the expectations between those calls pin down the moment at which something happens.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "platform/engine/describe.hpp"
#include "tests/support/engine_fixture.hpp"

namespace ts {
namespace {

class Timed : public Behaviour {
public:
    int fired = 0;
    int secret = 0;
    int steps = 0;
    bool finished = false;
    void Fire() { ++fired; }
    void Secret() { ++secret; }  // not published
    void Throw() { throw std::runtime_error("boom"); }
    // Fire alone is published, so a lookup by name finds it, while Secret and Throw can be
    // scheduled only through a member pointer.
    static void describe(Describe<Timed>& d) { d.method("Fire", &Timed::Fire); }

    // The value of steps tells where the routine is suspended: 1 in the chosen wait, 2 in the
    // one-frame wait, 3 once it has finished.
    Routine Steps(double wait, bool real) {
        ++steps;
        if (real) co_await wait_realtime(wait);
        else co_await wait_seconds(wait);
        ++steps;
        co_await next_frame();
        ++steps;
        finished = true;
    }
};

struct TimingTest : ::testing::Test {
    test::EngineFixture f;
    Timed* t = nullptr;
    GameObject* o = nullptr;
    void SetUp() override {
        f.engine->registry().add<Timed>("Timed");
        o = f.engine->create_object("t");
        t = o->add_component<Timed>();
    }
};

TEST_F(TimingTest, TimedCallFiresAfterItsScaledDelay) {
    t->invoke("Fire", 0.2f);
    EXPECT_TRUE(t->is_invoking("Fire"));
    // The checks fall at 0.05, 0.15 and 0.21 s in total, so the 0.2 s delay is crossed only in the
    // third run.
    f.run_for(0.05);
    EXPECT_EQ(t->fired, 0);
    f.run_for(0.1);
    EXPECT_EQ(t->fired, 0);
    f.run_for(0.06);
    EXPECT_EQ(t->fired, 1);
    f.run_for(1.0);
    EXPECT_EQ(t->fired, 1);
    EXPECT_FALSE(t->is_invoking("Fire"));
}

TEST_F(TimingTest, TimedCallWaitsWhileTimeIsStopped) {
    t->invoke("Fire", 0.1f);
    // With a scale of 0 a whole second of running takes nothing off the delay, so the full 0.1 s
    // is still due once the scale is back at 1.
    f.engine->time().time_scale = 0;
    f.run_for(1.0);
    EXPECT_EQ(t->fired, 0);
    f.engine->time().time_scale = 1;
    f.run_for(0.11);
    EXPECT_EQ(t->fired, 1);
}

TEST_F(TimingTest, UnknownMethodIsLoggedNotCalled) {
    t->invoke("Nope", 0.0f);
    EXPECT_TRUE(f.engine->log().contains("Timed.Nope"));
    EXPECT_FALSE(t->is_invoking("Nope"));
}

TEST_F(TimingTest, TimedCallByMemberAnswersToItsPublishedName) {
    t->invoke(&Timed::Fire, 0.2f);
    EXPECT_TRUE(t->is_invoking("Fire"));
    EXPECT_TRUE(t->is_invoking(&Timed::Fire));
    EXPECT_FALSE(t->is_invoking(&Timed::Secret));
    f.run_for(0.15);
    EXPECT_EQ(t->fired, 0);
    f.run_for(0.06);
    EXPECT_EQ(t->fired, 1);
    EXPECT_FALSE(t->is_invoking(&Timed::Fire));

    // Scheduled one way, cancelled the other.
    t->invoke(&Timed::Fire, 0.1f);
    t->cancel_invoke("Fire");
    t->invoke("Fire", 0.1f);
    EXPECT_TRUE(t->is_invoking(&Timed::Fire));
    t->cancel_invoke(&Timed::Fire);
    f.run_for(0.5);
    EXPECT_EQ(t->fired, 1);

    // A member the class does not publish runs too, but has no name.
    t->invoke_repeating(&Timed::Secret, 0.1f, 0.25f);
    EXPECT_TRUE(t->is_invoking(&Timed::Secret));
    EXPECT_FALSE(t->is_invoking("Secret"));
    // Calls fall due at 0.1, 0.35 and 0.6 s; the next would come at 0.85 s, so 0.65 s gives
    // exactly three.
    f.run_for(0.65);
    EXPECT_EQ(t->secret, 3);
    // Cancelling without an argument must also reach a call that has no published name.
    t->cancel_invoke();
    f.run_for(0.5);
    EXPECT_EQ(t->secret, 3);
}

TEST_F(TimingTest, ATimedCallThatThrowsIsReportedAndTheOthersRun) {
    // Both calls have the same delay and Throw is queued first, so a count of 1 for Fire shows
    // that the exception did not end the round.
    t->invoke(&Timed::Throw, 0.1f);
    t->invoke(&Timed::Fire, 0.1f);
    f.run_for(0.2);
    EXPECT_TRUE(f.engine->log().contains("boom"));
    EXPECT_EQ(t->fired, 1);
}

class Other : public Behaviour {
public:
    int ran = 0;
    void Run() { ++ran; }
};

TEST_F(TimingTest, AMemberOfAnotherClassIsRefused) {
    t->invoke(&Other::Run, 0.0f);
    EXPECT_FALSE(t->is_invoking(&Other::Run));
    EXPECT_TRUE(f.engine->log().contains("member of another class"));
    f.frames(2);  // and nothing ran on the wrong object
}

TEST_F(TimingTest, TimedCallsStopWithTheirObject) {
    t->invoke("Fire", 0.1f);
    Ref<Timed> ref(t);
    f.engine->destroy(o);
    f.run_for(0.5);
    EXPECT_FALSE(ref);  // and nothing crashed calling into it
}

TEST_F(TimingTest, RoutineRunsToFirstWaitAtOnceThenResumes) {
    t->start_routine(t->Steps(0.1, false));
    EXPECT_EQ(t->steps, 1);
    f.run_for(0.05);
    EXPECT_EQ(t->steps, 1);
    while (t->steps < 2 && f.engine->time().time < 1) f.frames(1);
    // A wait ends on a frame boundary, so the resume may come up to one frame of 1/60 s after 0.1.
    // The loop's limit of 1 s stops it if the routine never resumes.
    EXPECT_NEAR(f.engine->time().time, 0.1, 1.0 / 60 + 1e-6);
    EXPECT_FALSE(t->finished);
    f.frames(1);
    EXPECT_TRUE(t->finished);
    EXPECT_EQ(f.engine->routine_count(), 0u);
}

TEST_F(TimingTest, RealTimeWaitIgnoresTimeScale) {
    f.engine->time().time_scale = 0;
    t->start_routine(t->Steps(0.5, true));
    f.run_for(0.45);
    EXPECT_EQ(t->steps, 1);
    f.run_for(0.1);
    // About 0.05 s is left after the wait ends, enough for the following one-frame wait to end
    // too, so steps may already be 3.
    EXPECT_GE(t->steps, 2);
    Timed* scaled = f.engine->create_object("s")->add_component<Timed>();
    scaled->start_routine(scaled->Steps(0.5, false));
    f.run_for(2.0);
    EXPECT_EQ(scaled->steps, 1);
}

TEST_F(TimingTest, RoutinesStopWhenOwnerIsDeactivatedOrDestroyed) {
    t->start_routine(t->Steps(0.1, false));
    o->set_active(false);
    EXPECT_EQ(f.engine->routine_count(), 0u);
    o->set_active(true);
    f.run_for(0.5);
    EXPECT_EQ(t->steps, 1) << "a stopped routine does not come back";

    t->start_routine(t->Steps(0.1, false));
    // The new routine adds its first step at once, on top of the 1 left by the stopped one.
    EXPECT_EQ(t->steps, 2);
    f.engine->destroy(o);
    f.frames(1);
    EXPECT_EQ(f.engine->routine_count(), 0u);

    // A routine started on an inactive object never runs.
    GameObject* idle = f.engine->create_object("idle");
    Timed* it = idle->add_component<Timed>();
    idle->set_active(false);
    // Even with a wait of 0 the body must not reach its first increment, which an active owner
    // would run straight away.
    it->start_routine(it->Steps(0, false));
    EXPECT_EQ(it->steps, 0);
}

class SelfStopper : public Behaviour {
public:
    int after = 0;
    Routine Run() {
        co_await next_frame();
        game_object().set_active(false);  // stops this very routine
        co_await next_frame();
        ++after;
    }
};

TEST_F(TimingTest, RoutineThatDeactivatesItsOwnObjectEndsCleanly) {
    auto* s = f.engine->create_object("s")->add_component<SelfStopper>();
    s->start_routine(s->Run());
    f.frames(4);
    EXPECT_EQ(s->after, 0);
    EXPECT_EQ(f.engine->routine_count(), 0u);
}

}  // namespace
}  // namespace ts

namespace ts {
namespace {

TEST(PostTest, TasksFromAnotherThreadRunOnTheMainThreadNextFrame) {
    test::EngineFixture f;
    const auto main_id = std::this_thread::get_id();
    std::thread::id ran_on;
    int runs = 0;
    std::thread worker([&] { f.engine->post([&] { ran_on = std::this_thread::get_id(); ++runs; }); });
    // Joining first means post has returned, so runs still being 0 shows that the task was queued
    // and not run by the worker.
    worker.join();
    EXPECT_EQ(runs, 0);
    f.frames(1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ran_on, main_id);
    f.frames(1);
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace ts
