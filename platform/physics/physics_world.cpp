#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

#include "platform/physics/bullet_data.hpp"

namespace ts {

using detail::Actor;
using detail::from_bt;
using detail::PairRecord;
using detail::to_bt;

namespace {

// Contacts closer than this start a collision; once touching, a pair stays
// touching while Bullet keeps any point for it, so resting contacts do not
// flicker in and out.
constexpr float touch_slop = 0.005f;
// Bullet rays need an end.
constexpr float max_ray = 10000;

btTransform bt_pose(const Vec3& p, const Quat& q) { return btTransform(to_bt(q), to_bt(p)); }

template <class T>
void erase_value(std::vector<T*>& v, const T* x) {
    v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

std::uint64_t pair_key(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

// Per-second drag as Bullet's damping for our fixed step.
btScalar damping_of(float drag) {
    if (drag <= 0) return 0;
    const double dt = Time::fixed_delta_time;
    return static_cast<btScalar>(std::clamp(1.0 - std::pow(1.0 + drag * dt, -1.0 / dt), 0.0, 1.0));
}

btVector3 free_axes(int constraints, int first_bit) {
    return btVector3((constraints & (first_bit << 0)) ? 0 : 1, (constraints & (first_bit << 1)) ? 0 : 1,
                     (constraints & (first_bit << 2)) ? 0 : 1);
}

// The colliders of a pair from one manifold point, by compound child index.
Collider* collider_of(const Actor& a, int index) { return a.collider_at(index); }

bool by_key(const PairRecord& a, const PairRecord& b) { return a.key < b.key; }

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
    const btCollisionObject* ignore = nullptr;
    std::uint32_t layers = all_layers;
    bool triggers = false;
    Collider* hit_collider = nullptr;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!o || o == ignore || !o->getUserPointer()) return false;
        return triggers || !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
        const auto* a = static_cast<const Actor*>(r.m_collisionObject->getUserPointer());
        const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = a ? a->collider_at(index) : nullptr;
        if (!c || !((layers >> (static_cast<unsigned>(c->game_object().layer) & 31u)) & 1u)) return m_closestHitFraction;
        // Bullet's convex ray test is iterative and off by millimetres, which
        // a stiff wheel spring turns into shaking; boxes get an exact answer.
        const btCollisionShape* shape = r.m_collisionObject->getCollisionShape();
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
            exact_box_hit(*static_cast<const btBoxShape*>(shape), pose, m_rayFromWorld, m_rayToWorld, fraction, normal)) {
            r.m_hitFraction = fraction;
            r.m_hitNormalLocal = normal;
            normal_in_world = true;
        }
        hit_collider = c;
        return ClosestRayResultCallback::addSingleResult(r, normal_in_world);
    }

    // Slab test in the box's frame; false when the ray starts inside or misses.
    static bool exact_box_hit(const btBoxShape& box, const btTransform& pose, const btVector3& from,
                              const btVector3& to, btScalar& fraction, btVector3& normal) {
        const btVector3 half = box.getHalfExtentsWithMargin();
        const btTransform inv = pose.inverse();
        const btVector3 a = inv(from);
        const btVector3 d = inv(to) - a;
        btScalar t0 = 0, t1 = 1, sign = 0;
        int axis = -1;
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(d[i]) < btScalar(1e-12)) {
                if (a[i] < -half[i] || a[i] > half[i]) return false;
                continue;
            }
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
            if (t0 > t1) return false;
        }
        if (axis < 0) return false;
        btVector3 local(0, 0, 0);
        local[axis] = sign;
        fraction = t0;
        normal = pose.getBasis() * local;
        return true;
    }
};

}  // namespace

// ---- setup --------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), bullet_(std::make_unique<detail::Bullet>()) {
    auto& w = bullet_->world;
    w.setGravity(to_bt(gravity_));
    // Static things are moved by hand (and their boxes updated then).
    w.setForceUpdateAllAabbs(false);
    for (auto* v : {&found_contacts_, &found_triggers_, &contacts_, &contacts_next_, &triggers_, &triggers_next_})
        v->reserve(256);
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

PhysicsWorld::~PhysicsWorld() {
    for (Rigidbody* b : bodies_) {
        destroy_actor(b->actor_);
        b->world_ = nullptr;
    }
    for (Collider* c : colliders_) {
        destroy_actor(c->own_);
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
    for (Rigidbody* b : bodies_) {
        Actor* a = b->actor_.get();
        if (!a || !a->in_world) continue;
        a->rigid->setGravity(a->gravity && !a->kinematic ? to_bt(g) : btVector3(0, 0, 0));
        a->rigid->activate();
    }
}

// ---- registration -------------------------------------------------------------------

void PhysicsWorld::add(Collider& c) {
    if (c.world_) return;
    c.world_ = this;
    colliders_.push_back(&c);
    dirty_ = true;
}

void PhysicsWorld::remove(Collider& c) {
    if (c.world_ != this) return;
    purge(&c);
    // Its shape is about to go: take the body holding it out of the world
    // until the next refresh rebuilds it.
    if (Rigidbody* b = c.member_of_; b && b->actor_) {
        Actor& a = *b->actor_;
        if (a.in_world) bullet_->world.removeRigidBody(a.rigid);
        a.in_world = false;
        a.rigid->setCollisionShape(a.empty.get());
        a.compound.reset();
        for (Collider* m : a.members) m->member_of_ = nullptr;
        a.members.clear();
    }
    destroy_actor(c.own_);
    c.shape_.reset();
    c.built_ = false;
    c.attached_ = c.member_of_ = nullptr;
    erase_value(colliders_, &c);
    c.world_ = nullptr;
    dirty_ = true;
}

void PhysicsWorld::add(Rigidbody& b) {
    if (b.world_) return;
    b.world_ = this;
    bodies_.push_back(&b);
    dirty_ = true;
}

void PhysicsWorld::remove(Rigidbody& b) {
    if (b.world_ != this) return;
    purge(&b);
    if (b.actor_)
        for (Collider* m : b.actor_->members) m->member_of_ = nullptr;
    // Triggers riding on it get their own objects again at the next refresh.
    for (Collider* c : colliders_) {
        if (c->own_ && c->own_->body == &b) destroy_actor(c->own_);
        if (c->attached_ == &b) c->attached_ = nullptr;
    }
    for (WheelCollider* w : wheels_)
        if (w->body_ == &b) w->body_ = nullptr;
    destroy_actor(b.actor_);
    erase_value(bodies_, &b);
    b.world_ = nullptr;
    dirty_ = true;
}

void PhysicsWorld::add(WheelCollider& w) {
    if (w.world_) return;
    w.world_ = this;
    wheels_.push_back(&w);
    dirty_ = true;
}

void PhysicsWorld::remove(WheelCollider& w) {
    if (w.world_ != this) return;
    if (w.body_ && w.body_->actor_) erase_value(w.body_->actor_->wheels, &w);
    erase_value(wheels_, &w);
    w.world_ = nullptr;
    w.body_ = nullptr;
    w.grounded_ = false;
    dirty_ = true;
}

void PhysicsWorld::purge(const Component* c) {
    if (dispatching_) {
        deferred_purges_.push_back(c);
        return;
    }
    auto involves = [c](const PairRecord& r) {
        return r.first == c || r.second == c || r.first_body == c || r.second_body == c;
    };
    for (auto* v : {&contacts_, &triggers_}) v->erase(std::remove_if(v->begin(), v->end(), involves), v->end());
}

void PhysicsWorld::destroy_actor(std::unique_ptr<Actor>& a) {
    if (!a) return;
    if (a->in_world) {
        if (a->rigid) bullet_->world.removeRigidBody(a->rigid);
        else bullet_->world.removeCollisionObject(a->object.get());
    }
    a.reset();
}

Rigidbody* PhysicsWorld::find_body(Component& c) const {
    for (Transform* t = &c.transform(); t; t = t->parent())
        for (const auto& comp : t->game_object().components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->world_ == this) return rb;
    return nullptr;
}

// ---- building -------------------------------------------------------------------

namespace {

// Where a collider's shape goes: into its body's compound, on its own
// (static or trigger), or nowhere (a mesh on a dynamic body).
enum class Placement { compound, own, none };

Placement placement_of(const Collider& c, const Rigidbody* body) {
    if (c.is_trigger || !body) return Placement::own;
    if (dynamic_cast<const MeshCollider*>(&c) && !body->is_kinematic) return Placement::none;
    return Placement::compound;
}

}  // namespace

void PhysicsWorld::build_shape(Collider& c) {
    if (!c.shape_) c.shape_ = std::make_unique<detail::ShapeData>();
    c.built_key_ = c.shape_key();
    c.build_shape(*c.shape_, c.built_key_);
    c.built_ = true;
}

bool PhysicsWorld::params_changed(const Rigidbody& b) const {
    const Actor* a = b.actor_.get();
    if (!a) return true;
    return a->mass != b.mass || a->kinematic != b.is_kinematic || a->constraints != b.constraints ||
           a->gravity != b.use_gravity || a->drag != b.drag || a->angular_drag != b.angular_drag ||
           a->cd != b.collision_detection || a->auto_com != b.auto_center_of_mass ||
           (!b.auto_center_of_mass && a->set_com != b.center_of_mass);
}

void PhysicsWorld::build_body(Rigidbody& b) {
    Actor& a = *b.actor_;
    auto& world = bullet_->world;
    btRigidBody& rb = *a.rigid;
    if (a.in_world) world.removeRigidBody(&rb);
    a.in_world = false;
    for (Collider* m : a.members) m->member_of_ = nullptr;
    a.members = a.scratch;

    a.mass = b.mass;
    a.kinematic = b.is_kinematic;
    a.constraints = b.constraints;
    a.gravity = b.use_gravity;
    a.drag = b.drag;
    a.angular_drag = b.angular_drag;
    a.cd = b.collision_detection;
    a.auto_com = b.auto_center_of_mass;
    a.set_com = b.center_of_mass;

    Transform& t = b.transform();
    const Vec3 p = t.position();
    const Quat q = t.rotation();
    const Quat qi = glm::inverse(q);

    // The body frame sits at the centre of mass, in the object's rotation.
    Vec3 com = b.center_of_mass;
    if (b.auto_center_of_mass) {
        Vec3 sum(0, 0, 0);
        float volume = 0;
        for (Collider* m : a.members) {
            const float v = std::max(m->shape_->volume, 1e-6f);
            sum += v * (qi * (m->transform().transform_point(m->center) - p));
            volume += v;
        }
        com = volume > 0 ? sum / volume : Vec3(0, 0, 0);
    }
    const Vec3 old_com = a.com;
    a.com = com;

    a.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(a.members.size()));
    for (Collider* m : a.members) {
        Transform& mt = m->transform();
        const Vec3 rel = qi * (mt.transform_point(m->center) - p) - com;
        a.compound->addChildShape(bt_pose(rel, qi * mt.rotation()), m->shape_->shape.get());
        m->member_of_ = &b;
    }
    const bool solid = !a.members.empty();
    // A lone collider at the body frame needs no compound, which is faster
    // and allocates nothing when new pairs form.
    btCollisionShape* shape = solid ? static_cast<btCollisionShape*>(a.compound.get()) : a.empty.get();
    if (a.members.size() == 1) {
        const btTransform& child = a.compound->getChildTransform(0);
        if (child.getOrigin().length2() < 1e-12f && child.getRotation().getAngle() < 1e-6f)
            shape = a.members.front()->shape_->shape.get();
    }
    rb.setCollisionShape(shape);

    const btScalar mass = a.kinematic ? 0 : std::max(b.mass, 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (!a.kinematic) {
        if (solid) shape->calculateLocalInertia(mass, inertia);
        else inertia = btVector3(1, 1, 1) * (0.4f * mass);
    }
    rb.setMassProps(mass, inertia);
    int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (a.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rb.setCollisionFlags(flags);
    rb.setLinearFactor(free_axes(a.constraints, freeze::position_x));
    rb.setAngularFactor(free_axes(a.constraints, freeze::rotation_x));
    rb.setDamping(damping_of(b.drag), damping_of(b.angular_drag));
    const bool falls = a.gravity && !a.kinematic;
    rb.setFlags(falls ? rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY : rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    if (solid) {
        rb.setFriction(a.members.front()->friction);
        rb.setRestitution(a.members.front()->bounciness);
    }
    if (a.cd == CollisionDetection::continuous && solid) {
        btVector3 lo, hi;
        shape->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 half = (hi - lo) * 0.5f;
        const btScalar h = std::max(half[half.minAxis()], btScalar(0.01));
        rb.setCcdMotionThreshold(h);
        rb.setCcdSweptSphereRadius(h * 0.5f);
    } else {
        rb.setCcdMotionThreshold(0);
    }
    rb.updateInertiaTensor();

    const btTransform pose = bt_pose(p + q * com, q);
    rb.setWorldTransform(pose);
    rb.setInterpolationWorldTransform(pose);
    btVector3 v = rb.getLinearVelocity();
    btVector3 w = rb.getAngularVelocity();
    v += w.cross(to_bt(q * (com - old_com)));
    if (b.pending_velocity_ != Vec3(0, 0, 0) || b.pending_angular_ != Vec3(0, 0, 0)) {
        v = to_bt(b.pending_velocity_);
        w = to_bt(b.pending_angular_);
        b.pending_velocity_ = b.pending_angular_ = Vec3(0, 0, 0);
    }
    rb.setLinearVelocity(a.kinematic ? btVector3(0, 0, 0) : v * rb.getLinearFactor());
    rb.setAngularVelocity(a.kinematic ? btVector3(0, 0, 0) : w * rb.getAngularFactor());
    rb.setInterpolationLinearVelocity(rb.getLinearVelocity());
    rb.setInterpolationAngularVelocity(rb.getAngularVelocity());

    a.group = a.kinematic ? detail::group::kinematic : detail::group::dynamic;
    world.addRigidBody(&rb, solid ? a.group : 0, solid ? detail::group::mask_of(a.group) : 0);
    rb.setGravity(falls ? to_bt(gravity_) : btVector3(0, 0, 0));
    if (a.kinematic || a.has_wheels) {
        rb.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        rb.forceActivationState(ACTIVE_TAG);
        rb.setDeactivationTime(0);
    }
    a.last_position = p;
    a.last_rotation = q;
    a.in_world = true;
}

void PhysicsWorld::build_static(Collider& c) {
    auto a = std::make_unique<Actor>();
    a->collider = &c;
    a->owner = &c;
    a->body = c.attached_;
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(c.shape_->shape.get());
    obj->setUserPointer(a.get());
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c.is_trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (c.is_trigger && a->body) flags = btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
    obj->setCollisionFlags(flags);
    obj->setFriction(c.friction);
    obj->setRestitution(c.bounciness);
    Transform& t = c.transform();
    a->last_position = t.position();
    a->last_rotation = t.rotation();
    obj->setWorldTransform(bt_pose(t.transform_point(c.center), a->last_rotation));
    obj->setInterpolationWorldTransform(obj->getWorldTransform());
    a->group = !c.is_trigger ? detail::group::fixed : a->body ? detail::group::body_trigger : detail::group::free_trigger;
    bullet_->world.addCollisionObject(obj.get(), a->group, detail::group::mask_of(a->group));
    // A trigger riding a body moves every step; the rest keep still until moved.
    obj->forceActivationState(a->body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    a->object = std::move(obj);
    a->in_world = true;
    c.own_ = std::move(a);
}

void PhysicsWorld::refresh() {
    if (!dirty_) return;
    dirty_ = false;
    auto& world = bullet_->world;

    for (Rigidbody* b : bodies_) {
        if (!b->actor_) {
            auto a = std::make_unique<Actor>();
            a->empty = std::make_unique<btEmptyShape>();
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, a->empty.get());
            auto rb = std::make_unique<btRigidBody>(info);
            rb->setUserPointer(a.get());
            rb->setSleepingThresholds(0.1f, 0.1f);
            a->rigid = rb.get();
            a->object = std::move(rb);
            a->body = b;
            a->owner = b;
            b->actor_ = std::move(a);
        }
        b->actor_->scratch.clear();
        b->actor_->wheels.clear();
    }
    for (WheelCollider* w : wheels_) {
        w->body_ = find_body(*w);
        if (w->body_) w->body_->actor_->wheels.push_back(w);
    }
    for (Collider* c : colliders_) c->attached_ = find_body(*c);

    // Take apart what changed, so that no Bullet object points at a shape
    // while it is rebuilt.
    for (Collider* c : colliders_) {
        const Placement place = placement_of(*c, c->attached_);
        Rigidbody* target = place == Placement::compound ? c->attached_ : nullptr;
        const bool reshaped = !c->built_ || c->shape_key() != c->built_key_;
        if (Rigidbody* owner = c->member_of_; owner && (owner != target || reshaped)) {
            Actor& a = *owner->actor_;
            if (a.in_world) world.removeRigidBody(a.rigid);
            a.in_world = false;
            a.rigid->setCollisionShape(a.empty.get());
            a.compound.reset();
            for (Collider* m : a.members) m->member_of_ = nullptr;
            a.members.clear();
        }
        if (c->own_ && (place != Placement::own || reshaped || c->own_->body != c->attached_)) destroy_actor(c->own_);
        if (target) target->actor_->scratch.push_back(c);
    }
    for (Collider* c : colliders_)
        if (!c->built_ || c->shape_key() != c->built_key_) build_shape(*c);

    for (Rigidbody* b : bodies_) {
        Actor& a = *b->actor_;
        const bool wheels = !a.wheels.empty();
        if (!a.in_world || a.members != a.scratch || params_changed(*b) || a.has_wheels != wheels) {
            a.has_wheels = wheels;
            build_body(*b);
        }
    }
    for (Collider* c : colliders_)
        if (!c->own_ && placement_of(*c, c->attached_) == Placement::own) build_static(*c);
}

// ---- the step --------------------------------------------------------------------

void PhysicsWorld::sync_in() {
    auto& world = bullet_->world;
    for (Rigidbody* b : bodies_) {
        Actor& a = *b->actor_;
        if (!a.in_world) continue;
        a.pre_velocity = from_bt(a.rigid->getLinearVelocity());
        Transform& t = b->transform();
        const Vec3 p = t.position();
        const Quat q = t.rotation();
        if (p == a.last_position && q == a.last_rotation) continue;
        // Moved by game code (or by its parent): kinematic bodies sweep there,
        // dynamic ones jump there.
        const btTransform pose = bt_pose(p + q * a.com, q);
        a.rigid->setWorldTransform(pose);
        if (!a.kinematic) {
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

void PhysicsWorld::write_back() {
    for (Rigidbody* b : bodies_) {
        Actor& a = *b->actor_;
        if (!a.in_world || a.kinematic || !a.rigid->isActive()) continue;
        const btTransform& pose = a.rigid->getWorldTransform();
        const Quat q = glm::normalize(from_bt(pose.getRotation()));
        Transform& t = b->transform();
        t.set_position(from_bt(pose.getOrigin()) - q * a.com);
        t.set_rotation(q);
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
        for (Rigidbody* b : bodies_)
            if (params_changed(*b)) dirty_ = true;
    }
    using Clock = std::chrono::steady_clock;
    Clock::time_point mark = profiling_ ? Clock::now() : Clock::time_point();
    auto lap = [&](double& into) {
        if (!profiling_) return;
        const Clock::time_point now = Clock::now();
        into += std::chrono::duration<double, std::nano>(now - mark).count();
        mark = now;
    };
    refresh();
    sync_in();
    lap(profile_.sync);
    for (Rigidbody* b : bodies_) {
        Actor& a = *b->actor_;
        if (a.in_world && !a.wheels.empty()) solve_wheels(a, dt);
    }
    lap(profile_.wheels);
    bullet_->world.stepSimulation(dt, 0, dt);
    lap(profile_.bullet);
    write_back();
    // So that ray casts until the next step see where bodies went.
    bullet_->world.updateAabbs();
    lap(profile_.sync);
    gather_pairs();
    lap(profile_.pairs);
    dispatch_pairs();
    lap(profile_.dispatch);
    ++steps_;
    if (profiling_) ++profile_.steps;
}

// ---- contacts and triggers ---------------------------------------------------------

void PhysicsWorld::gather_pairs() {
    found_contacts_.clear();
    found_triggers_.clear();
    btCollisionDispatcher& d = bullet_->dispatcher;
    const int n = d.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        const auto* a0 = static_cast<const Actor*>(o0->getUserPointer());
        const auto* a1 = static_cast<const Actor*>(o1->getUserPointer());
        if (!a0 || !a1) continue;
        const bool trigger =
            ((o0->getCollisionFlags() | o1->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
        if (trigger) {
            for (int k = 0; k < points; ++k) {
                const btManifoldPoint& pt = m->getContactPoint(k);
                if (pt.getDistance() > 0) continue;
                Collider* c0 = collider_of(*a0, pt.m_index0);
                Collider* c1 = collider_of(*a1, pt.m_index1);
                if (!c0 || !c1 || (c0->attached_ && c0->attached_ == c1->attached_)) continue;
                if (c0->slot() > c1->slot()) std::swap(c0, c1);
                PairRecord r;
                r.key = pair_key(c0->slot(), c1->slot());
                r.first = c0;
                r.second = c1;
                r.first_body = c0->attached_;
                r.second_body = c1->attached_;
                found_triggers_.push_back(r);
            }
            continue;
        }
        const bool flip = a0->owner->slot() > a1->owner->slot();
        const Actor& fa = flip ? *a1 : *a0;
        const Actor& sa = flip ? *a0 : *a1;
        PairRecord r;
        r.key = pair_key(a0->owner->slot(), a1->owner->slot());
        r.first_body = fa.rigid ? fa.body : nullptr;
        r.second_body = sa.rigid ? sa.body : nullptr;
        r.first_velocity = fa.rigid ? fa.pre_velocity : Vec3(0, 0, 0);
        r.second_velocity = sa.rigid ? sa.pre_velocity : Vec3(0, 0, 0);
        r.min_distance = 1e30f;
        for (int k = 0; k < points && r.count < Collision::max_contacts; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            ContactPoint& cp = r.points[r.count++];
            cp.point = from_bt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            // Bullet's normal points from body 1 towards body 0.
            cp.normal = from_bt(pt.m_normalWorldOnB) * (flip ? -1.0f : 1.0f);
            cp.separation = pt.getDistance();
            cp.this_collider = collider_of(fa, flip ? pt.m_index1 : pt.m_index0);
            cp.other_collider = collider_of(sa, flip ? pt.m_index0 : pt.m_index1);
            r.min_distance = std::min(r.min_distance, cp.separation);
        }
        r.first = r.points[0].this_collider;
        r.second = r.points[0].other_collider;
        if (r.first && r.second) found_contacts_.push_back(r);
    }

    // One record per pair, however many manifolds or points it came from.
    std::sort(found_triggers_.begin(), found_triggers_.end(), by_key);
    found_triggers_.erase(std::unique(found_triggers_.begin(), found_triggers_.end(),
                                      [](const PairRecord& a, const PairRecord& b) { return a.key == b.key; }),
                          found_triggers_.end());
    std::sort(found_contacts_.begin(), found_contacts_.end(), by_key);
    size_t w = 0;
    for (size_t r = 0; r < found_contacts_.size(); ++r) {
        if (w > 0 && found_contacts_[w - 1].key == found_contacts_[r].key) {
            PairRecord& into = found_contacts_[w - 1];
            const PairRecord& from = found_contacts_[r];
            for (int k = 0; k < from.count && into.count < Collision::max_contacts; ++k)
                into.points[into.count++] = from.points[k];
            into.min_distance = std::min(into.min_distance, from.min_distance);
            continue;
        }
        if (w != r) found_contacts_[w] = found_contacts_[r];
        ++w;
    }
    found_contacts_.resize(w);
}

namespace {

enum class Phase { enter, stay, exit };

template <class F>
void call_behaviours(Engine& engine, GameObject& o, const char* moment, F&& f) {
    if (!o.active_in_hierarchy()) return;
    const auto& comps = o.components();
    // By index: a moment may add components.
    for (size_t i = 0; i < comps.size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(comps[i].get());
        if (!b || !b->is_active_and_enabled()) continue;
        try {
            f(*b);
        } catch (const std::exception& e) {
            engine.report_exception(*b, moment, e);
        }
    }
}

// The collider's object, then its body's object when that is another one.
template <class F>
void notify(Engine& engine, Collider& self, Rigidbody* body, const char* moment, F&& f) {
    call_behaviours(engine, self.game_object(), moment, f);
    if (body && &body->game_object() != &self.game_object()) call_behaviours(engine, body->game_object(), moment, f);
}

}  // namespace

void PhysicsWorld::dispatch_pairs() {
    dispatching_ = true;
    auto registered = [this](const PairRecord& r) {
        return r.first->world_ == this && r.second->world_ == this && (!r.first_body || r.first_body->world_ == this) &&
               (!r.second_body || r.second_body->world_ == this);
    };

    auto trigger_moment = [this, &registered](const PairRecord& r, Phase phase) {
        if (!registered(r)) return;
        const char* name = phase == Phase::enter ? "on_trigger_enter" : phase == Phase::stay ? "on_trigger_stay" : "on_trigger_exit";
        auto send = [phase](Collider& other) {
            return [phase, &other](Behaviour& b) {
                if (phase == Phase::enter) b.on_trigger_enter(other);
                else if (phase == Phase::stay) b.on_trigger_stay(other);
                else b.on_trigger_exit(other);
            };
        };
        notify(engine_, *r.first, r.first_body, name, send(*r.second));
        if (registered(r)) notify(engine_, *r.second, r.second_body, name, send(*r.first));
    };

    auto contact_moment = [this, &registered](const PairRecord& r, Phase phase) {
        if (!registered(r)) return;
        const char* name =
            phase == Phase::enter ? "on_collision_enter" : phase == Phase::stay ? "on_collision_stay" : "on_collision_exit";
        for (int side = 0; side < 2; ++side) {
            if (!registered(r)) return;
            const bool first = side == 0;
            Collision c;
            Collider* self = first ? r.first : r.second;
            c.collider = first ? r.second : r.first;
            c.game_object = &c.collider->game_object();
            c.rigidbody = first ? r.second_body : r.first_body;
            c.relative_velocity = first ? r.second_velocity - r.first_velocity : r.first_velocity - r.second_velocity;
            c.contact_count = phase == Phase::exit ? 0 : r.count;
            for (int k = 0; k < c.contact_count; ++k) {
                ContactPoint p = r.points[k];
                if (!first) {
                    p.normal = -p.normal;
                    std::swap(p.this_collider, p.other_collider);
                }
                c.contacts[static_cast<size_t>(k)] = p;
            }
            notify(engine_, *self, first ? r.first_body : r.second_body, name, [phase, &c](Behaviour& b) {
                if (phase == Phase::enter) b.on_collision_enter(c);
                else if (phase == Phase::stay) b.on_collision_stay(c);
                else b.on_collision_exit(c);
            });
        }
    };

    // Walks this step's pairs against the last step's, both sorted by key.
    auto walk = [](std::vector<PairRecord>& now, std::vector<PairRecord>& before, std::vector<PairRecord>& next,
                   bool with_slop, auto&& moment) {
        next.clear();
        size_t i = 0, j = 0;
        while (i < now.size() || j < before.size()) {
            if (j == before.size() || (i < now.size() && now[i].key < before[j].key)) {
                if (!with_slop || now[i].min_distance <= touch_slop) {
                    next.push_back(now[i]);
                    moment(now[i], Phase::enter);
                }
                ++i;
            } else if (i == now.size() || before[j].key < now[i].key) {
                moment(before[j], Phase::exit);
                ++j;
            } else {
                next.push_back(now[i]);
                moment(now[i], Phase::stay);
                ++i;
                ++j;
            }
        }
    };
    walk(found_triggers_, triggers_, triggers_next_, false, trigger_moment);
    walk(found_contacts_, contacts_, contacts_next_, true, contact_moment);
    triggers_.swap(triggers_next_);
    contacts_.swap(contacts_next_);
    dispatching_ = false;
    for (const Component* c : deferred_purges_) purge(c);
    deferred_purges_.clear();
}

// ---- ray casts -----------------------------------------------------------------------

bool PhysicsWorld::cast(const Vec3& from, const Vec3& to, const btCollisionObject* ignore, std::uint32_t layer_mask,
                        bool triggers, RaycastHit& hit, const btCollisionObject** hit_object) {
    const btVector3 a = to_bt(from), b = to_bt(to);
    RayCallback cb(a, b);
    cb.ignore = ignore;
    cb.layers = layer_mask;
    cb.triggers = triggers;
    bullet_->world.rayTest(a, b, cb);
    if (!cb.hasHit() || !cb.hit_collider) return false;
    hit.point = from_bt(cb.m_hitPointWorld);
    const Vec3 n = from_bt(cb.m_hitNormalWorld);
    const float len = glm::length(n);
    hit.normal = len > 0 ? n / len : Vec3(0, 1, 0);
    hit.distance = cb.m_closestHitFraction * glm::length(to - from);
    hit.collider = cb.hit_collider;
    hit.rigidbody = cb.hit_collider->attached_;
    if (hit_object) *hit_object = cb.m_collisionObject;
    return true;
}

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float max_distance,
                           std::uint32_t layer_mask, QueryTriggers triggers) {
    refresh();
    const float len = glm::length(direction);
    if (!(len > 1e-9f) || !(max_distance > 0)) return false;
    const float reach = std::min(max_distance, max_ray);
    return cast(origin, origin + direction / len * reach, nullptr, layer_mask, triggers == QueryTriggers::collide, hit,
                nullptr);
}

}  // namespace ts
