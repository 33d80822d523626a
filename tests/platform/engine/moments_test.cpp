/*
 * Pins down when the engine calls the moments of a component: at creation, within a frame, on
 * activation and at destruction. Recorder appends one "label.moment" entry per call to the shared
 * g_log, and tests compare that list after stepping the fixture's engine by frames or by seconds.
 * The other behaviours set up the awkward cases, such as spawning during an update, destroying the
 * own object in awake, or throwing.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/engine_fixture.hpp"

namespace ts {
namespace {

std::vector<std::string> g_log;

class Recorder : public Behaviour {
public:
    // Read anew at each moment, so a label set after add_component only shows from the next moment
    // on.
    std::string label = "r";
    void awake() override { g_log.push_back(label + ".awake"); }
    void on_enable() override { g_log.push_back(label + ".enable"); }
    void on_disable() override { g_log.push_back(label + ".disable"); }
    void start() override { g_log.push_back(label + ".start"); }
    void fixed_update() override { g_log.push_back(label + ".fixed"); }
    void update() override { g_log.push_back(label + ".update"); }
    void late_update() override { g_log.push_back(label + ".late"); }
    void on_destroy() override { g_log.push_back(label + ".destroy"); }
};

class UpdateOnly : public Behaviour {
public:
    int updates = 0;
    void update() override { ++updates; }
};

class Spawner : public Behaviour {
public:
    Recorder* spawned = nullptr;
    void update() override {
        // Spawns once; without this guard each frame would add another child.
        if (spawned) return;
        GameObject* o = engine().create_object("child");
        spawned = o->add_component<Recorder>();
        spawned->label = "c";
        g_log.push_back("spawned");
    }
};

class SelfDestroyer : public Recorder {
public:
    // Asks for destruction while add_component is still running. The request is deferred, so
    // on_enable still follows this call.
    void awake() override {
        Recorder::awake();
        engine().destroy(&game_object());
    }
};

// Throws from its moments: a standard exception or anything else.
class Faulty : public Behaviour {
public:
    // Picks what update throws: a std::logic_error, whose text can be logged, or an int, which
    // carries no message.
    bool standard = true;
    void update() override {
        if (standard) throw std::logic_error("bad update");
        throw 42;
    }
    void late_update() override { throw "text"; }
};

struct MomentsTest : ::testing::Test {
    test::EngineFixture f;
    // The log is global and outlives the fixture, so each test has to start by emptying it.
    void SetUp() override { g_log.clear(); }
};

TEST_F(MomentsTest, FrameOrderAndFirstFrame) {
    GameObject* o = f.engine->create_object("a");
    auto* r = o->add_component<Recorder>();
    EXPECT_EQ(g_log, (std::vector<std::string>{"r.awake", "r.enable"}));
    g_log.clear();
    // 1/50 s frames: exactly one physics step each.
    f.frames(1, 0.02);
    // On the first frame the physics step comes before start, so fixed_update can run on a
    // component that has not started.
    EXPECT_EQ(g_log, (std::vector<std::string>{"r.fixed", "r.start", "r.update", "r.late"}));
    g_log.clear();
    f.frames(1, 0.02);
    EXPECT_EQ(g_log, (std::vector<std::string>{"r.fixed", "r.update", "r.late"}));
    g_log.clear();
    Ref<Recorder> ref(r);
    f.engine->destroy(o);
    EXPECT_TRUE(g_log.empty()) << "destroy waits for the end of the frame";
    EXPECT_TRUE(ref);
    f.frames(1, 0.02);
    EXPECT_EQ(g_log.back(), "r.destroy");
    // Only the last two entries are checked: disable must come directly before destroy.
    EXPECT_EQ(g_log[g_log.size() - 2], "r.disable");
    EXPECT_FALSE(ref) << "a destroyed object's handle reads as null";
}

TEST_F(MomentsTest, ObjectDestroyedInAwakeGetsNoFurtherMoments) {
    f.engine->create_object("dup")->add_component<SelfDestroyer>();
    f.frames(1, 0.02);
    // The list is exact, so it also proves that no fixed, start, update or late call slipped in
    // before the removal.
    EXPECT_EQ(g_log, (std::vector<std::string>{"r.awake", "r.enable", "r.disable", "r.destroy"}));
}

TEST_F(MomentsTest, AnExceptionFromAMomentIsReportedAndTheFrameGoesOn) {
    f.engine->create_object("std")->add_component<Faulty>();
    // The flag can be set after add_component because no update runs until the first frame.
    f.engine->create_object("other")->add_component<Faulty>()->standard = false;
    auto* after = f.engine->create_object("after")->add_component<UpdateOnly>();
    f.frames(2);
    // This object was created after both faulty ones, and it still gets its update in each of the
    // two frames.
    EXPECT_EQ(after->updates, 2);
    EXPECT_TRUE(f.engine->log().contains("Exception in Component.update on /std: bad update"));
    EXPECT_TRUE(f.engine->log().contains("Exception in Component.update on /other: an exception of unknown type"));
    EXPECT_TRUE(f.engine->log().contains("Exception in Component.late_update on /std"));
}

TEST_F(MomentsTest, OnlyDefinedMomentsAreListed) {
    GameObject* o = f.engine->create_object("a");
    auto* u = o->add_component<UpdateOnly>();
    // The list holds update alone, so a moment that a class does not override is not reported.
    EXPECT_EQ(u->moments(), moment::update);
    f.frames(3);
    EXPECT_EQ(u->updates, 3);
    u->set_enabled(false);
    f.frames(2);
    EXPECT_EQ(u->updates, 3);
}

TEST_F(MomentsTest, ObjectCreatedDuringFrameJoinsListsNextFrame) {
    f.engine->create_object("s")->add_component<Spawner>();
    f.frames(1);
    // Created and enabled inside the call that made it (before its label was set).
    EXPECT_EQ(g_log, (std::vector<std::string>{"r.awake", "r.enable", "spawned"}));
    g_log.clear();
    // The two frames add up to 1/60 + 0.001, about 0.0177 s, which is short of the 0.02 s a
    // physics step needs.
    f.frames(1, 0.001);  // no physics step
    EXPECT_EQ(g_log, (std::vector<std::string>{"c.start", "c.update", "c.late"}));
}

TEST_F(MomentsTest, ActivationCascadesAndCreatesOnFirstActivation) {
    GameObject* parent = f.engine->create_object("p");
    GameObject* child = f.engine->create_object("c", &parent->transform());
    // Switched off before the component is added, so that awake has to be put off.
    parent->set_active(false);
    auto* r = child->add_component<Recorder>();
    r->label = "child";
    EXPECT_TRUE(g_log.empty()) << "inactive objects are not created yet";
    EXPECT_TRUE(child->active_self());
    EXPECT_FALSE(child->active_in_hierarchy());
    f.frames(2);
    EXPECT_TRUE(g_log.empty());

    parent->set_active(true);
    EXPECT_EQ(g_log, (std::vector<std::string>{"child.awake", "child.enable"}));
    g_log.clear();
    parent->set_active(false);
    EXPECT_EQ(g_log, (std::vector<std::string>{"child.disable"}));
    g_log.clear();
    child->set_active(false);
    parent->set_active(true);
    EXPECT_TRUE(g_log.empty()) << "a child inactive itself stays out";
    child->set_active(true);
    // No second awake: that ran on the first activation, and later ones only enable.
    EXPECT_EQ(g_log, (std::vector<std::string>{"child.enable"}));
}

TEST_F(MomentsTest, TimeScaleZeroStopsPhysicsButNotFrames) {
    GameObject* o = f.engine->create_object("a");
    o->add_component<Recorder>();
    f.engine->time().time_scale = 0;
    g_log.clear();
    const double unscaled = f.engine->time().unscaled_time;
    f.frames(5);
    int fixed = 0, updates = 0;
    for (const auto& e : g_log) {
        // The comparison adds 1 for a match and 0 otherwise.
        fixed += e == "r.fixed";
        updates += e == "r.update";
    }
    EXPECT_EQ(fixed, 0);
    EXPECT_EQ(updates, 5);
    EXPECT_EQ(f.engine->time().delta_time, 0.0f);
    // Unscaled time runs on: five frames of 1/60 s make about 0.083 s.
    EXPECT_NEAR(f.engine->time().unscaled_time - unscaled, 5.0 / 60.0, 1e-9);
}

TEST_F(MomentsTest, PhysicsStepsFollowScaledTime) {
    GameObject* o = f.engine->create_object("a");
    o->add_component<Recorder>();
    g_log.clear();
    f.run_for(1.0);
    int fixed = 0;
    for (const auto& e : g_log) fixed += e == "r.fixed";
    // One second holds 50 steps of 0.02 s, although the frame length is not a multiple of the
    // step.
    EXPECT_EQ(fixed, 50);
}

}  // namespace
}  // namespace ts
