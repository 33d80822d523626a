/*
 * Runs the moving props of the levels in a small world and checks where they stand after a known
 * time. Most of the work goes into showing that motion depends on elapsed time and not on frame
 * rate, with expected values worked out from speeds and waits. Props are built on inactive
 * objects, configured, then activated, since their motion begins at activation. Hits and zone
 * entries are delivered by calling the callbacks directly, which puts them at an exact moment. The
 * last tests put an anti-roll bar between two wheels and look at the push it gives the body.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/describe.hpp"
#include "tests/game/world/world_fixture.hpp"

namespace ts {
namespace {

using test::WorldFixture;

// One prop set up on a fresh engine, and what of it to measure.
struct Motion {
    const char* name;
    // Must return the object still inactive. The test activates it just before the clock starts,
    // so building it takes no game time.
    std::function<GameObject*(WorldFixture&)> make;
    std::function<Vec3(GameObject&)> measure;
    float seconds;
    Vec3 expected;
    float per_frame;  // the most one frame's quantisation may move it, per frame second
};

Vec3 position_of(GameObject& o) { return o.transform().position(); }
Vec3 angles_of(GameObject& o) { return o.transform().local_euler_angles(); }

// The object is switched off before the component is added, so the caller can set its fields
// before it starts. Nothing moves until the caller activates the object.
template <class T>
T* prop(WorldFixture& w, const Vec3& at = Vec3(0)) {
    GameObject* o = w.object("Prop", at);
    o->set_active(false);
    T* t = o->add_component<T>();
    return t;
}

TEST(PropMotionTest, TheSameMotionAtEveryFrameRate) {
    const Motion motions[] = {
        {"Rotate turning about its up axis",
         [](WorldFixture& w) {
             auto* r = prop<Rotate>(w);
             r->rotate = true;
             r->rotationAxis = Rotate::Axis::y;
             // 45 degrees a second for 2 s gives the expected 90.
             r->RotationSpeed = 45;
             return &r->game_object();
         },
         angles_of, 2, Vec3(0, 90, 0), 0},
        {"Rotate moving along its forward axis, turned to face +X",
         [](WorldFixture& w) {
             auto* r = prop<Rotate>(w);
             // The move follows the prop's own z axis, which the turn of 90 degrees about y points
             // along world +X, so 3 units a second for 2 s ends at x 6.
             r->transform().set_euler_angles(Vec3(0, 90, 0));
             r->Translate = true;
             r->direction = Rotate::Direction::z;
             r->directionSpeeed = 3;
             return &r->game_object();
         },
         position_of, 2, Vec3(6, 0, 0), 0},
        {"Rotation", [](WorldFixture& w) { return &prop<Rotation>(w)->game_object(); }, angles_of, 2,
         Vec3(20, 0, 0), 0},
        {"WheelRotation",
         [](WorldFixture& w) {
             auto* r = prop<WheelRotation>(w);
             r->speed = 30;
             return &r->game_object();
         },
         angles_of, 2, Vec3(0, 0, 60), 0},
        {"CactusBallAnima on its way out",
         [](WorldFixture& w) {
             auto* c = prop<CactusBallAnima>(w);
             // The shuttle heads for Target1 first and for Target2 on the way back. Here 2 s at 2
             // units a second covers 4 of the 10 units, so it has not turned yet.
             c->Target1 = &w.object("A", Vec3(10, 0, 0))->transform();
             c->Target2 = &w.object("B", Vec3(0, 0, 0))->transform();
             c->speed = 2;
             return &c->game_object();
         },
         position_of, 2, Vec3(4, 0, 0), 0},
        {"CactusBallAnima on its way back",
         [](WorldFixture& w) {
             auto* c = prop<CactusBallAnima>(w);
             c->Target1 = &w.object("A", Vec3(3, 0, 0))->transform();
             c->Target2 = &w.object("B", Vec3(0, 0, 0))->transform();
             c->speed = 2;
             return &c->game_object();
         },
         // 1.5 s out, 0.5 s back, plus the extra step of the turning frame.
         position_of, 2, Vec3(2, 0, 0), 2},
        {"Animatora walking",
         [](WorldFixture& w) {
             auto* a = prop<Animatora>(w);
             // The target is 50 units away in the direction (0.6, 0, 0.8). Walking 1.5 units a
             // second for 2 s covers 3 units, hence (1.8, 0, 2.4).
             a->Target1 = {&w.object("T", Vec3(30, 0, 40))->transform()};
             a->speed = 1.5f;
             return &a->game_object();
         },
         position_of, 2, Vec3(1.8f, 0, 2.4f), 0},
        {"Animatora turned towards its target",
         [](WorldFixture& w) {
             auto* a = prop<Animatora>(w);
             // The target is 5 units higher, yet only the heading may change: equal x and z give
             // 45 degrees about y, and the pitch stays 0.
             a->Target1 = {&w.object("T", Vec3(30, 5, 30))->transform()};
             a->speed = 1.5f;
             return &a->game_object();
         },
         angles_of, 2, Vec3(0, 45, 0), 0},
        {"Roadblocker rising",
         [](WorldFixture& w) {
             auto* r = prop<Roadblocker>(w);
             // startpos is the upper end and endpos the lower one. Rising at 2 units a second, the
             // blocker is at 4 after 2 s and has not reached 5.
             r->startpos = 5;
             r->endpos = 0;
             return &r->game_object();
         },
         position_of, 2, Vec3(0, 4, 0), 2},
        {"Roadblocker sinking after its top wait",
         [](WorldFixture& w) {
             auto* r = prop<Roadblocker>(w);
             r->startpos = 2;
             r->endpos = 0;
             return &r->game_object();
         },
         // Up in 1 s, 1.5 s at the top, then 1 s down at half the speed.
         position_of, 3.5f, Vec3(0, 1, 0), 4},
    };
    const double rates[] = {30, 60, 144};
    for (const Motion& m : motions) {
        for (double fps : rates) {
            SCOPED_TRACE(std::string(m.name) + " at " + std::to_string(static_cast<int>(fps)) + " fps");
            // Each rate gets its own world, so no prop or clock time is left over from the run
            // before.
            WorldFixture w;
            GameObject* o = m.make(w);
            o->set_active(true);
            w.run(m.seconds, 1.0 / fps);
            const Vec3 got = m.measure(*o);
            // The slack shrinks as frames get shorter: a per_frame of 4 allows about 0.134 at 30
            // fps but only 0.029 at 144. Motions with 0 must agree to a thousandth at every rate.
            const float tolerance = 1e-3f + m.per_frame / static_cast<float>(fps);
            EXPECT_NEAR(got.x, m.expected.x, tolerance);
            EXPECT_NEAR(got.y, m.expected.y, tolerance);
            EXPECT_NEAR(got.z, m.expected.z, tolerance);
        }
    }
}

// A cycle as the props would run it with no frames at all, `t` seconds in.
float blocker_height(double t) {
    // The stock blocker: up from -0.7 to 0.6 at 2/s, 1.5 s there, down at 1/s, 4 s there.
    const double rise = 0.65, top = 1.5, sink = 1.3, bottom = 4, cycle = rise + top + sink + bottom;
    // Folds the time into one cycle of 7.45 s. For t = 8, p is 0.55, still in the rise, and the
    // height is -0.7 + 1.1 = 0.4.
    const double p = std::fmod(t, cycle);
    if (p < rise) return static_cast<float>(-0.7 + 2 * p);
    if (p < rise + top) return 0.6f;
    if (p < rise + top + sink) return static_cast<float>(0.6 - (p - rise - top));
    return -0.7f;
}
float shuttle_x(double t) {
    // Out from 0 to 10 and back at 2.5/s.
    const double p = std::fmod(t, 8.0);
    // Turns round at p = 4, where both branches give 10. For t = 13, p is 5 and the shuttle is
    // back at 7.5.
    return static_cast<float>(p < 4 ? 2.5 * p : 10 - 2.5 * (p - 4));
}

// A minute of the blocker's rise-wait-sink-wait cycle and of a shuttle's
// trips, stepped at 20, 60 and 144 frames a second: the remainder of each
// step and wait goes on into the next, so every rate keeps the same period
// and the props stand where they would with no frames at all.
TEST(PropMotionTest, LoopingPropsKeepTheirPeriodAtAnyFrameRate) {
    for (const int fps : {20, 60, 144}) {
        SCOPED_TRACE(std::to_string(fps) + " fps");
        WorldFixture w;
        // Starts at its lower end, because blocker_height also begins its rise there at t = 0.
        auto* blocker = prop<Roadblocker>(w, Vec3(0, -0.7f, 0));
        blocker->startpos = 0.6f;
        blocker->endpos = -0.7f;
        auto* shuttle = prop<CactusBallAnima>(w);
        shuttle->Target1 = &w.object("Far", Vec3(10, 0, 0))->transform();
        shuttle->Target2 = &w.object("Near", Vec3(0, 0, 0))->transform();
        shuttle->speed = 2.5f;
        // Both are activated before the first frame, so their cycles and the two formulas share
        // the same zero.
        blocker->game_object().set_active(true);
        shuttle->game_object().set_active(true);

        const double dt = 1.0 / fps;
        std::vector<double> tops;  // when the blocker got to the top
        bool was_top = false;
        float worst_blocker = 0, worst_shuttle = 0;
        const int frames = 60 * fps;
        for (int i = 1; i <= frames; ++i) {
            w.frames(1, dt);
            const double t = i * dt;
            const float y = blocker->transform().local_position().y;
            const bool top = y >= blocker->startpos;
            // Records only the first frame of each stay. Without was_top every frame of the 1.5 s
            // wait would count as another arrival.
            if (top && !was_top) tops.push_back(t);
            was_top = top;
            // A quarter second is a whole number of frames at every rate.
            if (i % (fps / 4) == 0) {
                worst_blocker = std::max(worst_blocker, std::fabs(y - blocker_height(t)));
                worst_shuttle = std::max(worst_shuttle, std::fabs(shuttle->transform().position().x - shuttle_x(t)));
            }
        }
        // Arrivals come at 0.65 s and every 7.45 s after that, the eighth at 52.8 s and a ninth
        // only after the minute is over. The assertion also keeps the division below away from
        // zero.
        ASSERT_GE(tops.size(), 8u);
        // Averages over the whole run, so a little time lost in each cycle adds up and is noticed.
        const double period = (tops.back() - tops.front()) / static_cast<double>(tops.size() - 1);
        EXPECT_NEAR(period, 7.45, 7.45 * 0.01);
        EXPECT_LT(worst_blocker, 1.3f * 0.01f) << "off by more than 1 % of its travel";
        EXPECT_LT(worst_shuttle, 10 * 0.01f) << "off by more than 1 % of its trip";
    }
}

// A hit by the player's car, as the physics world reports it.
void hit_by(Roadblocker& blocker, GameObject& other) {
    // Fills in just the two fields set here. No real contact is needed, so the hit can fall at any
    // point of the cycle.
    Collision c;
    c.game_object = &other;
    c.collider = other.get_component<Collider>();
    blocker.on_collision_enter(c);
}

TEST(RoadblockerTest, AHitSinksItForGood) {
    // Up to 3 in 1.5 s, 1.5 s at the top, down in 3 s (to 6 s), 4 s at the bottom.
    const struct {
        const char* when;
        double hit_at;
        double then;      // seconds after the hit
        // A hit at 0.5 s finds the blocker at 1, and half a second at 1 unit/s leaves 0.5. A hit
        // at 3.5 s finds it at 2.5, and half a second at 2 units/s leaves 1.5. A hit at 2 s takes
        // it from 3 to 2 by the end of the wait at 3 s, and the last half second at 2 units/s
        // leaves 1.
        float height;     // expected then
    } cases[] = {
        {"while rising: sinks at once at 1 unit/s", 0.5, 0.5, 0.5f},
        {"while sinking: 2 units/s from then on", 3.5, 0.5, 1.5f},
        {"while waiting at the top: 1 unit/s, then 2 once the wait ends", 2.0, 1.5, 1.0f},
        {"while waiting at the bottom: one more frame step down", 7.0, 0.5, -1.0f / 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        WorldFixture w;
        auto* r = prop<Roadblocker>(w);
        r->startpos = 3;
        r->endpos = 0;
        r->game_object().set_active(true);
        GameObject* car = w.box("Car", "Player", Vec3(10, 0, 0), Vec3(1, 1, 1));
        GameObject* cone = w.box("Cone", "Untagged", Vec3(20, 0, 0), Vec3(1, 1, 1));
        w.run(c.hit_at);
        // The cone goes first, since after the car's hit the flag would be set already and prove
        // nothing.
        hit_by(*r, *cone);
        EXPECT_FALSE(r->hit) << "only the player's car counts";
        hit_by(*r, *car);
        EXPECT_TRUE(r->hit);
        w.run(c.then);
        EXPECT_NEAR(r->transform().local_position().y, c.height, 0.05f);
        // A full cycle is 10 s, so 15 s is enough for a blocker that still looped to come up
        // again.
        w.run(15);
        const float down = r->transform().local_position().y;
        EXPECT_LE(down, 0.0f);
        // The last step may carry it a little below the end height, which is why a small negative
        // range is accepted.
        EXPECT_GT(down, -0.1f);
        w.run(15);
        EXPECT_EQ(r->transform().local_position().y, down) << "stays down";
        EXPECT_EQ(w.engine().routine_count(), 0u) << "every routine has ended";
    }
}

TEST(RoadblockerTest, StartingAboveTheTopItMakesOneStepWaitsAndSinks) {
    WorldFixture w;
    GameObject* parent = w.object("Road", Vec3(0, 10, 0));
    auto* r = prop<Roadblocker>(w);
    // Passing false keeps the local position instead of the world one. With the parent at y 10, a
    // mix-up of local and world heights would be off by 10.
    r->transform().set_parent(&parent->transform(), false);
    r->transform().set_local_position(Vec3(0, 4, 0));
    r->startpos = 3;
    r->endpos = 0;
    r->game_object().set_active(true);
    // One frame at 2 units a second adds 2/60. The blocker is already above its top of 3, and it
    // is not pulled back down to it.
    w.frames(1);
    EXPECT_NEAR(r->transform().local_position().y, 4 + 2.0f / 60, 1e-4f) << "heights are local to its parent";
    // 1.4 s is still inside the 1.5 s wait.
    w.run(1.4);
    EXPECT_NEAR(r->transform().local_position().y, 4 + 2.0f / 60, 1e-4f) << "waiting at the top";
    // Together the two runs make 2.5 s: the 1.5 s wait and 1 s of sinking at 1 unit a second.
    w.run(1.1);
    EXPECT_NEAR(r->transform().local_position().y, 4 + 2.0f / 60 - 1.0f, 0.05f);
}

TEST(PropEdgeTest, WalkersAndShuttles) {
    {
        SCOPED_TRACE("a walker with speed 0 stands but turns towards its target");
        WorldFixture w;
        auto* a = prop<Animatora>(w);
        a->Target1 = {&w.object("T", Vec3(-10, 0, 0))->transform()};
        a->game_object().set_active(true);
        w.run(2);
        EXPECT_EQ(a->transform().position(), Vec3(0));
        // Headings are read from 0 to 360: +X is 90, so -X comes out as 270 and not -90.
        EXPECT_NEAR(a->transform().euler_angles().y, 270, 0.1f);
    }
    {
        SCOPED_TRACE("a walker turns another transform when given one");
        WorldFixture w;
        auto* a = prop<Animatora>(w);
        GameObject* body = w.object("Body", Vec3(0), &a->transform());
        // _me is the transform that gets turned, here a child of the object that walks.
        a->_me = &body->transform();
        a->Target1 = {&w.object("T", Vec3(10, 0, 0))->transform()};
        a->speed = 1;
        a->game_object().set_active(true);
        w.run(1);
        EXPECT_NEAR(body->transform().euler_angles().y, 90, 0.1f);
    }
    {
        SCOPED_TRACE("a walker on its target goes on its first late frame");
        WorldFixture w;
        auto* a = prop<Animatora>(w, Vec3(5, 0, 5));
        a->Target1 = {&w.object("T", Vec3(5, 0, 5))->transform()};
        // The Ref turns false once its object is destroyed, so it can be tested after the removal.
        // The raw pointer `a` must not be used from then on.
        const Ref<GameObject> o = &a->game_object();
        o->set_active(true);
        w.frames(1);
        EXPECT_FALSE(o);
    }
    {
        SCOPED_TRACE("the first waypoint zone stops a walker, the second removes it");
        WorldFixture w;
        auto* a = prop<Animatora>(w);
        a->Target1 = {&w.object("T", Vec3(0, 0, 100))->transform()};
        a->speed = 2;
        const Ref<GameObject> o = &a->game_object();
        o->set_active(true);
        // The zones stand at z 50 and 60, while the walker gets only to about z 2 in this case, so
        // the direct calls below are the only entries it sees.
        Collider& waypoint = *w.box("W", "waypoint", Vec3(0, 0, 50), Vec3(1, 1, 1))->get_component<Collider>();
        Collider& other = *w.box("X", "Road", Vec3(0, 0, 60), Vec3(1, 1, 1))->get_component<Collider>();
        w.run(1);
        a->on_trigger_enter(other);
        // counter starts at 1 and only a collider tagged "waypoint" raises it. At 2 the walker
        // stands still.
        EXPECT_EQ(a->counter, 1);
        a->on_trigger_enter(waypoint);
        EXPECT_EQ(a->counter, 2);
        const Vec3 stopped = a->transform().position();
        w.run(1);
        EXPECT_EQ(a->transform().position(), stopped);
        a->on_trigger_enter(waypoint);
        // The removal is looked at after one more frame, not straight after the call.
        w.frames(1);
        EXPECT_FALSE(o);
    }
    {
        SCOPED_TRACE("a shuttle with speed 0 stands still; one whose targets meet stays there");
        WorldFixture w;
        // The speed is left at its default, and this case relies on that being 0.
        auto* still = prop<CactusBallAnima>(w);
        still->Target1 = &w.object("A", Vec3(3, 0, 0))->transform();
        still->Target2 = &w.object("B", Vec3(-3, 0, 0))->transform();
        still->game_object().set_active(true);
        auto* pinned = prop<CactusBallAnima>(w, Vec3(0, 0, 2));
        // The shuttle covers the one unit in 0.25 s and then has trips of length zero, with no
        // direction to normalise and no distance to use up the rest of a step. It must neither
        // drift nor hang.
        pinned->Target1 = pinned->Target2 = &w.object("P", Vec3(0, 0, 3))->transform();
        pinned->speed = 4;
        pinned->game_object().set_active(true);
        w.run(3);
        EXPECT_EQ(still->transform().position(), Vec3(0));
        EXPECT_EQ(pinned->transform().position(), Vec3(0, 0, 3));
    }
}

TEST(PropEdgeTest, RotateGoesBackToItsStartWhenSwitchedOff) {
    WorldFixture w;
    auto* r = prop<Rotate>(w, Vec3(1, 2, 3));
    r->rotate = r->Translate = true;
    // Turning about the axis it moves along, so it climbs straight up.
    r->rotationAxis = Rotate::Axis::y;
    // The speed stays at its default of 5 units a second, which the expected heights below rely
    // on.
    r->direction = Rotate::Direction::y;
    r->game_object().set_active(true);
    w.run(20);
    EXPECT_NEAR(r->transform().position().y, 2 + 5 * 20, 0.1f) << "no bounds";
    r->game_object().set_active(false);
    // Switching off restores the start position at once, without a frame in between.
    EXPECT_EQ(r->transform().position(), Vec3(1, 2, 3));
    r->game_object().set_active(true);
    w.run(1);
    // Ends at 7 and not at 107, so the second run begins from the restored position.
    EXPECT_NEAR(r->transform().position().y, 2 + 5, 0.1f);

    // An axis value of no axis does nothing.
    auto* odd = prop<Rotate>(w, Vec3(0, 0, 9));
    odd->rotate = odd->Translate = true;
    odd->rotationAxis = static_cast<Rotate::Axis>(3);
    odd->direction = static_cast<Rotate::Direction>(-1);
    odd->game_object().set_active(true);
    w.run(1);
    EXPECT_EQ(odd->transform().position(), Vec3(0, 0, 9));
    EXPECT_EQ(odd->transform().euler_angles(), Vec3(0));
}

TEST(PropEdgeTest, SelfDestructRemovesItsObjectOnTime) {
    WorldFixture w;
    auto* soon = prop<SelfDestruct>(w);
    auto* never = prop<SelfDestruct>(w);
    // A delay of 0 means never, not at once.
    never->selfdestruct_in = 0;
    const Ref<GameObject> a = &soon->game_object(), b = &never->game_object();
    a->set_active(true);
    b->set_active(true);
    // The default delay is 4 s: at 3.9 s the object is still there and at 4.1 s it is gone.
    w.run(3.9);
    EXPECT_TRUE(a);
    w.run(0.2);
    EXPECT_FALSE(a);
    w.run(60);
    EXPECT_TRUE(b);
}

// Stands in for the car's contact handler, found by its published name.
class FakeContacts : public Behaviour {
public:
    int released = 0;
    void sliderExit() { ++released; }
    // The handler is called by this name and not through the C++ type, so the string must match
    // what the platform looks for.
    static void describe(Describe<FakeContacts>& d) { d.method("sliderExit", &FakeContacts::sliderExit); }
};

TEST(PropEdgeTest, ThePlatformReleaseCallsTheCarsHandler) {
    WorldFixture w;
    // The spelling is part of the lookup and has to stay as it is. The type is registered before a
    // component of it is added.
    w.engine().registry().add<FakeContacts>("PlayerColission");
    GameObject* car = w.object("Car");
    auto* contacts = car->add_component<FakeContacts>();
    auto* lift = w.object("Platform")->add_component<elevatingcollider>();
    // player is still null here, and the call must do nothing.
    lift->deactivateplayer();
    EXPECT_EQ(contacts->released, 0) << "no car aboard yet";
    lift->player = &car->transform();
    lift->deactivateplayer();
    EXPECT_EQ(contacts->released, 1);
    lift->player = &w.object("Plain")->transform();
    lift->deactivateplayer();
    EXPECT_EQ(contacts->released, 1) << "an object without the handler is skipped";
}

// A body without gravity over two wheels; ground under the left, the right
// or both. The springs carry nothing, so any push is the anti-roll bar's.
struct Axle {
    WorldFixture w;
    Rigidbody* body = nullptr;
    AntiRollBar* bar = nullptr;

    // The ground tops are at y 0 and the wheels' lower edges at 0.6 - 0.4 = 0.2, so the default
    // suspension of 0.3 reaches the ground and one of 0 does not.
    Axle(bool left_ground, bool right_ground, float suspension = 0.3f) {
        for (int side : {-1, 1})
            if ((side < 0 && left_ground) || (side > 0 && right_ground))
                w.box(side < 0 ? "GroundL" : "GroundR", "Road", Vec3(side * 1.5f, -0.5f, 0), Vec3(2, 1, 4));
        GameObject* o = w.object("Axle", Vec3(0, 0.6f, 0));
        // Kept inactive while it is put together, so the bar does not run before both wheels are
        // assigned.
        o->set_active(false);
        body = o->add_component<Rigidbody>();
        body->mass = 500;
        body->use_gravity = false;
        o->add_component<BoxCollider>()->size = Vec3(1, 0.2f, 1);
        bar = o->add_component<AntiRollBar>();
        WheelCollider* wheels[2];
        for (int i = 0; i < 2; ++i) {
            GameObject* wo = w.object(i == 0 ? "L" : "R", Vec3(0), &o->transform());
            wo->transform().set_local_position(Vec3(i == 0 ? -1.5f : 1.5f, 0, 0));
            wheels[i] = wo->add_component<WheelCollider>();
            wheels[i]->radius = 0.4f;
            wheels[i]->suspension_distance = suspension;
            wheels[i]->spring = 0;
            wheels[i]->damper = 0;
        }
        bar->WheelL = wheels[0];
        bar->WheelR = wheels[1];
        o->set_active(true);
    }
};

TEST(AntiRollBarTest, PushesOnlyTheWheelsOnTheGround) {
    {
        SCOPED_TRACE("both wheels in the air: no force");
        Axle a(false, false);
        a.w.frames(3);
        EXPECT_EQ(a.body->velocity(), Vec3(0));
        EXPECT_EQ(a.body->angular_velocity(), Vec3(0));
    }
    {
        SCOPED_TRACE("both on the ground at the same travel: the pushes cancel");
        Axle a(true, true);
        // Three frames give the wheels time to find the ground and the bar time to act.
        a.w.frames(3);
        // Two equal and opposite pushes may leave rounding behind, so this case allows a small
        // remainder where the airborne one asks for exact zeros.
        EXPECT_LT(glm::length(a.body->velocity()), 1e-3f);
        EXPECT_LT(glm::length(a.body->angular_velocity()), 1e-3f);
    }
    for (const bool left : {true, false}) {
        SCOPED_TRACE(left ? "only the left wheel on the ground" : "only the right wheel on the ground");
        Axle a(left, !left);
        a.w.frames(3);
        // The grounded wheel's side is pushed up (its travel is shorter than
        // the hanging wheel's), so the body lifts and rolls away from it.
        EXPECT_GT(a.body->velocity().y, 0.01f);
        EXPECT_GT(std::fabs(a.body->angular_velocity().z), 0.01f);
        // An upward push at x -1.5 turns the body about z in the negative sense and one at +1.5 in
        // the positive, so the sign tells which side was pushed.
        EXPECT_EQ(a.body->angular_velocity().z > 0, !left);
    }
    {
        SCOPED_TRACE("no travel to measure: no force");
        Axle a(true, false, 0);
        a.w.frames(3);
        // Dividing by a suspension distance of 0 would show up here as an infinite or undefined
        // velocity, which cannot equal zero.
        EXPECT_EQ(a.body->velocity(), Vec3(0));
    }
}

}  // namespace
}  // namespace ts
