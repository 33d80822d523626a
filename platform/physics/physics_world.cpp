/*
 * Carries the engine's transforms into Bullet, advances the simulation by one step and brings the
 * moved bodies back, then has the pairs gathered and their moments sent. The order within a step
 * matters, since each stage reads what the one before it left. The last position and rotation kept
 * on each actor tell a move by game code from one that Bullet made. Ray casts go through Bullet's
 * broadphase, but boxes get an exact test of their own, and other shapes fall back to Bullet's.
 * Both steps and public ray casts begin with refresh().
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/engine/engine.hpp"
#include "platform/physics/bullet_data.hpp"
#include "platform/physics/bullet_memory.hpp"

namespace ts {

using detail::Actor;
using detail::bt_pose;
using detail::from_bt;
using detail::to_bt;

namespace {

// Bullet rays need an end.
constexpr float max_ray = 10000;

// A start inside is kept apart from a miss because it has no entry face to report; the callers
// then leave the answer to Bullet.
enum class BoxRay { hit, miss, inside };

// Slab test in the box's frame.
BoxRay exact_box_hit(const btBoxShape& box, const btTransform& pose, const btVector3& from, const btVector3& to,
                     btScalar& fraction, btVector3& normal) {
    // Bullet stores a box's half extents with the margin taken off; with it added back, the faces
    // are where they should be.
    const btVector3 half = box.getHalfExtentsWithMargin();
    const btTransform inv = pose.inverse();
    const btVector3 a = inv(from);
    // Not normalised, so t is 0 at the start and 1 at the end of the ray, the same measure as
    // Bullet's hit fraction.
    const btVector3 d = inv(to) - a;
    btScalar t0 = 0, t1 = 1, sign = 0;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        // The ray runs along this slab, and the division below would break down. It misses if it
        // starts outside the slab; otherwise this axis sets no limit.
        if (std::fabs(d[i]) < btScalar(1e-12)) {
            if (a[i] < -half[i] || a[i] > half[i]) return BoxRay::miss;
            continue;
        }
        // With half size 1 and a ray from -5 to 5, near is (-1 + 5) / 10 = 0.4 and far is 0.6,
        // entering by the negative face. From 5 to -5 the two come out as 0.6 and 0.4, so they are
        // swapped and the positive face is the one entered.
        btScalar near_t = (-half[i] - a[i]) / d[i], far_t = (half[i] - a[i]) / d[i];
        btScalar s = -1;
        if (near_t > far_t) {
            std::swap(near_t, far_t);
            s = 1;
        }
        if (near_t > t0) {
            t0 = near_t;
            axis = i;
            sign = s;
        }
        t1 = std::min(t1, far_t);
        // Entering one slab after leaving another means a miss. As t stays between 0 and 1, boxes
        // behind the start or past the end fail here too.
        if (t0 > t1) return BoxRay::miss;
    }
    // No face was crossed after t = 0, so the ray starts inside or right on the surface. As with a
    // miss, fraction and normal are left unset.
    if (axis < 0) return BoxRay::inside;
    btVector3 local(0, 0, 0);
    local[axis] = sign;
    fraction = t0;
    normal = pose.getBasis() * local;
    return BoxRay::hit;
}

// Collects the nearest hit, whether Bullet or the exact box test found it. Both go through
// addSingleResult, which keeps hit_collider in step with the closest fraction of the base class.
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
    const btCollisionObject* ignore = nullptr;
    std::uint32_t layers = all_layers;
    bool triggers = false;
    Collider* hit_collider = nullptr;
    bool exact = false;  // the result being added is our own exact one

    // Replaces Bullet's own group and mask test. Layers are not looked at yet, because they belong
    // to the collider that is hit, and one object may hold several.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!o || o == ignore || !o->getUserPointer()) return false;
        return triggers || !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
    // A refused hit returns the closest fraction unchanged, so the search goes on as far as before
    // and can still find something behind it.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
        const auto* a = static_cast<const Actor*>(r.m_collisionObject->getUserPointer());
        const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = a ? a->collider_at(index) : nullptr;
        // Layer 3 passes when the mask has bit value 8. Masking with 31 keeps the shift below 32,
        // past which it would be undefined.
        if (!c || !((layers >> (static_cast<unsigned>(c->game_object().layer) & 31u)) & 1u)) return m_closestHitFraction;
        if (!exact) {
            // Bullet's convex ray test is iterative and off by millimetres,
            // which a stiff wheel spring turns into shaking; boxes get an
            // exact answer.
            const btCollisionShape* shape = r.m_collisionObject->getCollisionShape();
            // A child's shape is placed relative to its body, so the child's transform is applied
            // on top of the body's before the box is tested.
            btTransform pose = r.m_collisionObject->getWorldTransform();
            if (shape->isCompound() && index >= 0) {
                const auto* compound = static_cast<const btCompoundShape*>(shape);
                if (index < compound->getNumChildShapes()) {
                    pose = pose * compound->getChildTransform(index);
                    shape = compound->getChildShape(index);
                }
            }
            btScalar fraction;
            btVector3 normal;
            if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE &&
                exact_box_hit(*static_cast<const btBoxShape*>(shape), pose, m_rayFromWorld, m_rayToWorld, fraction,
                              normal) == BoxRay::hit) {
                // On an exact miss or a start inside, Bullet's own result stands. The new normal
                // is already in world space, and the flag must say so or the base class would
                // rotate it a second time.
                r.m_hitFraction = fraction;
                r.m_hitNormalLocal = normal;
                normal_in_world = true;
            }
        }
        // Checked after the exact test, because the corrected fraction can lie behind a hit that
        // is already held.
        if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        hit_collider = c;
        return ClosestRayResultCallback::addSingleResult(r, normal_in_world);
    }

    // Boxes, and bodies made of a few boxes, are answered here without
    // Bullet's convex cast; false leaves the object to Bullet (other shapes,
    // or a ray that starts inside a box).
    bool exact_object(const btCollisionObject* o) {
        const btCollisionShape* shape = o->getCollisionShape();
        const btTransform& pose = o->getWorldTransform();
        btScalar fraction;
        btVector3 normal;
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            const BoxRay got =
                exact_box_hit(*static_cast<const btBoxShape*>(shape), pose, m_rayFromWorld, m_rayToWorld, fraction, normal);
            // Only a start inside hands the box to Bullet. A miss still returns true, since it is
            // a final answer too.
            if (got == BoxRay::inside) return false;
            if (got == BoxRay::hit) report(o, -1, fraction, normal);
            return true;
        }
        if (!shape->isCompound()) return false;
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        const int n = compound->getNumChildShapes();
        // Every child is tested in turn below, so compounds of more than 8 are left to Bullet.
        if (n > 8) return false;
        for (int i = 0; i < n; ++i)
            if (compound->getChildShape(i)->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
        // Worked out in full before anything is reported, so that a start
        // inside one child still leaves the whole body to Bullet.
        btScalar best = m_closestHitFraction;
        int best_child = -1;
        btVector3 best_normal(0, 1, 0);
        for (int i = 0; i < n; ++i) {
            const BoxRay got = exact_box_hit(*static_cast<const btBoxShape*>(compound->getChildShape(i)),
                                             pose * compound->getChildTransform(i), m_rayFromWorld, m_rayToWorld,
                                             fraction, normal);
            if (got == BoxRay::inside) return false;
            if (got == BoxRay::hit && fraction < best) {
                best = fraction;
                best_child = i;
                best_normal = normal;
            }
        }
        if (best_child >= 0) report(o, best_child, best, best_normal);
        return true;
    }

    // Dresses an exact hit as one of Bullet's results, so that the layer test and the bookkeeping
    // stay in one place. A child index travels in m_triangleIndex, where addSingleResult looks for
    // it; a lone box has no shape info and reads as -1.
    void report(const btCollisionObject* o, int child, btScalar fraction, const btVector3& normal) {
        if (fraction > m_closestHitFraction) return;
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = -1;
        info.m_triangleIndex = child;
        btCollisionWorld::LocalRayResult r(o, child >= 0 ? &info : nullptr, normal, fraction);
        // Stops addSingleResult from running the box test a second time on this result.
        exact = true;
        addSingleResult(r, true);
        exact = false;
    }
};

// Walks the broadphase along the ray, nearest boxes first clipping it.
struct RayWalk : btBroadphaseRayCallback {
    RayCallback& cb;
    btTransform from, to;
    btScalar length;

    // The two ends must differ, as the direction is divided by its length; cast turns away rays of
    // no length beforehand.
    RayWalk(RayCallback& callback, const btVector3& a, const btVector3& b) : cb(callback) {
        from.setIdentity();
        from.setOrigin(a);
        to.setIdentity();
        to.setOrigin(b);
        btVector3 dir = b - a;
        length = dir.length();
        dir /= length;
        for (int i = 0; i < 3; ++i) {
            // A large number stands in for 1 / 0 on an axis the ray does not move along. The signs
            // tell the broadphase which side of a box the ray meets first.
            m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0 ? 1 : 0;
        }
        m_lambda_max = length;
    }

    bool process(const btBroadphaseProxy* proxy) override {
        // A hit at the very start cannot be beaten.
        if (cb.m_closestHitFraction == btScalar(0)) return false;
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!cb.needsCollision(o->getBroadphaseHandle())) return true;
        if (!cb.exact_object(o))
            btCollisionWorld::rayTestSingle(from, to, o, o->getCollisionShape(), o->getWorldTransform(), cb);
        // The broadphase measures in world units and the callback in fractions: a hit at 0.25 of a
        // ray of length 20 cuts the search to 5, and boxes beyond that are skipped.
        m_lambda_max = cb.m_closestHitFraction * length;
        return true;
    }
};

}  // namespace

// ---- setup --------------------------------------------------------------------

void detail::World::make_room_in_islands(btDispatcher& dispatcher, btConstraintSolver& solver,
                                 btCollisionConfiguration& config) {
    // A row of boxes each a little into the next: one island of `boxes`
    // bodies and boxes - 1 manifolds, more than a busy level holds at once.
    constexpr int boxes = 256;
    // The throwaway world has its own broadphase but shares the dispatcher, solver and
    // configuration. One step on a large island makes the island arrays grow, and the real world
    // then takes them over.
    btDbvtBroadphase broadphase;
    World throwaway(&dispatcher, &broadphase, &solver, &config);
    btBoxShape shape(btVector3(0.5f, 0.5f, 0.5f));
    btVector3 inertia(0, 0, 0);
    shape.calculateLocalInertia(1, inertia);
    std::vector<std::unique_ptr<btRigidBody>> row;
    row.reserve(boxes);
    for (int i = 0; i < boxes; ++i) {
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &shape, inertia);
        // The boxes are 1 wide and stand 0.9 apart, so each overlaps the next by 0.1 and the whole
        // row becomes one island.
        info.m_startWorldTransform.setOrigin(btVector3(static_cast<btScalar>(i) * 0.9f, 0, 0));
        row.push_back(std::make_unique<btRigidBody>(info));
        throwaway.addRigidBody(row.back().get());
    }
    throwaway.stepSimulation(Time::fixed_delta_time, 0, Time::fixed_delta_time);
    // Takes the manifolds out of the shared dispatcher again.
    for (auto& body : row) throwaway.removeRigidBody(body.get());
    // Both worlds own what they hold, so each frees the other's.
    std::swap(m_islandManager, throwaway.m_islandManager);
    // The island callback keeps pointers to its solver and dispatcher, so the exchange works
    // because both worlds were built on the same ones.
    std::swap(m_solverIslandCallback, throwaway.m_solverIslandCallback);
}

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), bullet_(std::make_unique<detail::Bullet>()) {
    // Comes before any work with the world, so a missing allocator setup stops the start rather
    // than showing up later.
    if (!bullet_memory::installed()) throw std::logic_error("Bullet allocates outside its free lists");
    auto& w = bullet_->world;
    // Done while the world is still empty, so no body or island is tied to the manager that is
    // swapped out.
    w.make_room_in_islands(bullet_->dispatcher, bullet_->solver, bullet_->config);
    w.setGravity(to_bt(gravity_));
    // Static things are moved by hand (and their boxes updated then).
    w.setForceUpdateAllAabbs(false);
    // Starting sizes, not limits: a vector that outgrows its room simply allocates during a step.
    for (auto* v : {&raw_contacts_, &raw_triggers_, &found_contacts_, &found_triggers_, &contacts_, &contacts_next_,
                    &triggers_, &triggers_next_})
        v->reserve(512);
    for (auto* v : {&contact_keys_, &trigger_keys_}) v->reserve(512);
    for (auto* v : {&contact_order_, &trigger_order_}) v->reserve(512);
    raw_points_.reserve(2048);
    points_.reserve(2048);
    deferred_purges_.reserve(64);
    wheel_work_.reserve(16);
    // Components enabled before the world existed.
    for (const auto& o : engine.objects())
        for (const auto& c : o->components()) {
            auto* b = dynamic_cast<Behaviour*>(c.get());
            if (!b || !b->is_active_and_enabled()) continue;
            if (auto* col = dynamic_cast<Collider*>(b)) add(*col);
            else if (auto* rb = dynamic_cast<Rigidbody*>(b)) add(*rb);
            else if (auto* wc = dynamic_cast<WheelCollider*>(b)) add(*wc);
        }
}

// The components live on, so each one is cut loose from the world. The actors go first, while
// Bullet's world still exists, as bullet_ is destroyed after this body has run.
PhysicsWorld::~PhysicsWorld() {
    for (Rigidbody* b : bodies_) {
        destroy_actor(b->actor_);
        b->world_ = nullptr;
    }
    for (Collider* c : colliders_) {
        destroy_actor(c->own_);
        // Released after the actor whose collision object used it.
        c->shape_.reset();
        c->world_ = nullptr;
        c->attached_ = c->member_of_ = nullptr;
        c->built_ = false;
    }
    for (WheelCollider* w : wheels_) {
        w->world_ = nullptr;
        w->body_ = nullptr;
    }
}

btDiscreteDynamicsWorld& PhysicsWorld::bullet_world() { return bullet_->world; }

void PhysicsWorld::set_gravity(const Vec3& g) {
    gravity_ = g;
    bullet_->world.setGravity(to_bt(g));
    // Bullet passes new world gravity on to active bodies and knows nothing of the gravity setting
    // kept on the actor. Each body is therefore set by hand, with zero for those that take none,
    // and woken so that a sleeping one feels the change.
    for (Rigidbody* b : bodies_) {
        Actor* a = b->actor_.get();
        if (!a || !a->in_world) continue;
        a->rigid->setGravity(a->gravity && !a->kinematic ? to_bt(g) : btVector3(0, 0, 0));
        a->rigid->activate();
    }
}


// ---- the step --------------------------------------------------------------------

void PhysicsWorld::sync_in() {
    auto& world = bullet_->world;
    for (Rigidbody* b : bodies_) {
        Actor& a = *b->actor_;
        if (!a.in_world) continue;
        // Taken before the wheels and the solver touch it, and for unmoved bodies too;
        // gather_pairs builds the relative velocity of a collision from it.
        a.pre_velocity = from_bt(a.rigid->getLinearVelocity());
        Transform& t = b->transform();
        const Vec3 p = t.position();
        const Quat q = t.rotation();
        // An exact comparison is enough, because write_back stores the values the transform itself
        // gave back.
        if (p == a.last_position && q == a.last_rotation) continue;
        // Moved by game code (or by its parent): kinematic bodies sweep there,
        // dynamic ones jump there.
        const btTransform pose = bt_pose(p + q * a.com, q);
        // Bullet places a body at its centre of mass: with com at (0, -0.5, 0), an upright object
        // at height 2 has its Bullet origin at 1.5. write_back takes the offset off again.
        a.rigid->setWorldTransform(pose);
        if (!a.kinematic) {
            // With both poses equal, Bullet sees no motion in a jump. A kinematic body keeps the
            // old one here, since Bullet works out its velocity from the difference between the
            // two.
            a.rigid->setInterpolationWorldTransform(pose);
            a.rigid->activate(true);
        }
        world.updateSingleAabb(a.rigid);
        a.last_position = p;
        a.last_rotation = q;
    }
    for (Collider* c : colliders_) {
        Actor* a = c->own_.get();
        if (!a) continue;
        Transform& t = c->transform();
        const Vec3 p = t.position();
        const Quat q = t.rotation();
        const bool moved = p != a->last_position || q != a->last_rotation;
        if (moved) {
            // Has no centre of mass to allow for, so the object sits at the collider's centre,
            // carried into the world by the transform.
            a->object->setWorldTransform(bt_pose(t.transform_point(c->center), q));
            world.updateSingleAabb(a->object.get());
            a->last_position = p;
            a->last_rotation = q;
        }
        // Bullet skips pairs of two sleeping objects: a static collider and a
        // free trigger are worked out only in steps where game code moved one
        // of them (nothing else can make them meet or part), and the pair's
        // contacts stay as they were while both rest.
        if (!a->body && moved != a->awake) {
            a->awake = moved;
            a->object->forceActivationState(moved ? ACTIVE_TAG : ISLAND_SLEEPING);
        }
    }
}

// Kinematic bodies follow game code, and sleeping ones have not moved, so neither is written. For
// the others this undoes the centre of mass offset that sync_in applied.
void PhysicsWorld::write_back() {
    for (Rigidbody* b : bodies_) {
        Actor& a = *b->actor_;
        if (!a.in_world || a.kinematic || !a.rigid->isActive()) continue;
        const btTransform& pose = a.rigid->getWorldTransform();
        const Quat q = glm::normalize(from_bt(pose.getRotation()));
        Transform& t = b->transform();
        t.set_position(from_bt(pose.getOrigin()) - q * a.com);
        t.set_rotation(q);
        // Read back from the transform rather than taken from the pose, because passing through a
        // parent can round the values. A tiny difference would look like a move by game code in
        // the next sync_in and wake the body.
        a.last_position = t.position();
        a.last_rotation = t.rotation();
    }
}

void PhysicsWorld::on_physics_step(float dt) {
    // Field edits since the last step apply now.
    if (!dirty_) {
        for (Collider* c : colliders_)
            if (!c->built_ || c->shape_key() != c->built_key_) {
                dirty_ = true;
                break;
            }
        // Bodies are compared as well as colliders, so an edited field on either side marks the
        // world dirty before refresh() runs.
        for (Rigidbody* b : bodies_)
            if (params_changed(*b)) dirty_ = true;
    }
    using Clock = std::chrono::steady_clock;
    Clock::time_point mark = profiling_ ? Clock::now() : Clock::time_point();
    // Adds the time since the last mark and moves the mark on, so the laps cover the step without
    // gaps or overlap. Sync is counted twice, once for the way in and once for the way out.
    auto lap = [&](double& into) {
        if (!profiling_) return;
        const Clock::time_point now = Clock::now();
        into += std::chrono::duration<double, std::nano>(now - mark).count();
        mark = now;
    };
    // Has to come before sync_in, which reads through each body's actor without a check.
    refresh();
    sync_in();
    lap(profile_.sync);
    // Runs on the poses that sync_in has just set and before Bullet steps, so what the wheels do
    // to a body counts in this step.
    for (Rigidbody* b : bodies_) {
        Actor& a = *b->actor_;
        if (a.in_world && !a.wheels.empty()) solve_wheels(a, dt);
    }
    lap(profile_.wheels);
    // With no substeps allowed, Bullet advances by exactly dt in one go and leaves no remainder
    // for later.
    bullet_->world.stepSimulation(dt, 0, dt);
    lap(profile_.bullet);
    write_back();
    // So that ray casts until the next step see where bodies went.
    bullet_->world.updateAabbs();
    lap(profile_.sync);
    // Comes after write_back, so listeners that look at a transform during dispatch see where the
    // body is now.
    gather_pairs();
    lap(profile_.pairs);
    dispatch_pairs();
    lap(profile_.dispatch);
    // Raised after dispatch, which makes the answers about listeners stamped by gather_pairs out
    // of date for the next step.
    ++steps_;
    if (profiling_) ++profile_.steps;
}


// ---- ray casts -----------------------------------------------------------------------

bool PhysicsWorld::cast(const Vec3& from, const Vec3& to, const btCollisionObject* ignore, std::uint32_t layer_mask,
                        bool triggers, RaycastHit& hit, const btCollisionObject** hit_object) {
    const btVector3 a = to_bt(from), b = to_bt(to);
    RayCallback cb(a, b);
    cb.ignore = ignore;
    cb.layers = layer_mask;
    cb.triggers = triggers;
    // Written as a negation so that a length that is not a number is refused too. RayWalk divides
    // by this length.
    if (!((b - a).length2() > btScalar(0))) return false;
    RayWalk walk(cb, a, b);
    bullet_->broadphase.rayTest(a, b, walk);
    if (!cb.hasHit() || !cb.hit_collider) return false;
    hit.point = from_bt(cb.m_hitPointWorld);
    const Vec3 n = from_bt(cb.m_hitNormalWorld);
    const float len = glm::length(n);
    // Brought to unit length again, with straight up as the answer for a normal of zero length.
    hit.normal = len > 0 ? n / len : Vec3(0, 1, 0);
    // A fraction of 0.25 on a ray of length 20 gives 5. The hit is filled in on success alone, so
    // a miss leaves the caller's values as they were.
    hit.distance = cb.m_closestHitFraction * glm::length(to - from);
    hit.collider = cb.hit_collider;
    hit.rigidbody = cb.hit_collider->attached_;
    if (hit_object) *hit_object = cb.m_collisionObject;
    return true;
}

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float max_distance,
                           std::uint32_t layer_mask, QueryTriggers triggers) {
    // Pending changes are applied first, so a cast between steps sees them.
    refresh();
    const float len = glm::length(direction);
    // Refuses a direction too short to normalise and a reach of zero or less; values that are not
    // numbers fail the same tests.
    if (!(len > 1e-9f) || !(max_distance > 0)) return false;
    const float reach = std::min(max_distance, max_ray);
    // The direction is normalised, so the reach is in world units: (0, 0, 2) with a maximum of 5
    // ends 5 away, not 10. An infinite maximum is cut to max_ray.
    return cast(origin, origin + direction / len * reach, nullptr, layer_mask, triggers == QueryTriggers::collide, hit,
                nullptr);
}

}  // namespace ts
