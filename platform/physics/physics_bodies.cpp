// Registering the physics components and building the Bullet objects behind
// them.

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.hpp"
#include "platform/physics/bullet_data.hpp"

namespace ts {

using detail::Actor;
using detail::bt_pose;
using detail::to_bt;

namespace {

template <class T>
void erase_value(std::vector<T*>& v, const T* x) {
    v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

// Colliders, bodies and wheels join and leave a world the same way: `owner`
// is the member's world pointer, `list` the world's roll of that kind.
// Joining twice is a no-op; false then.
template <class T>
bool enlist(PhysicsWorld*& owner, PhysicsWorld* world, std::vector<T*>& list, T& member) {
    // A member that already has a world stays with it, even when asked to join another.
    if (owner) return false;
    owner = world;
    list.push_back(&member);
    return true;
}

template <class T>
void delist(PhysicsWorld*& owner, std::vector<T*>& list, T& member) {
    erase_value(list, &member);
    owner = nullptr;
}

// Per-second drag as Bullet's damping for our fixed step.
btScalar damping_of(float drag) {
    if (drag <= 0) return 0;
    const double dt = Time::fixed_delta_time;
    // Bullet scales velocity by (1 - damping)^dt each step, so this makes the factor 1 / (1 + drag
    // * dt). Drag 1 at a step of 0.02 gives a damping of about 0.63 and a factor of about 0.98.
    return static_cast<btScalar>(std::clamp(1.0 - std::pow(1.0 + drag * dt, -1.0 / dt), 0.0, 1.0));
}

// Bullet's linear or angular factor: 0 on an axis whose freeze bit is set, 1 elsewhere. first_bit
// is the x bit and y and z follow it, so with x and z frozen the result is (0, 1, 0).
btVector3 free_axes(int constraints, int first_bit) {
    return btVector3((constraints & (first_bit << 0)) ? 0 : 1, (constraints & (first_bit << 1)) ? 0 : 1,
                     (constraints & (first_bit << 2)) ? 0 : 1);
}


}  // namespace

// ---- registration -------------------------------------------------------------------

void PhysicsWorld::add(Collider& c) {
    if (enlist(c.world_, this, colliders_, c)) dirty_ = true;
}

void PhysicsWorld::remove(Collider& c) {
    if (c.world_ != this) return;
    purge(&c);
    // Its shape is about to go: take the body holding it out of the world
    // until the next refresh rebuilds it.
    if (Rigidbody* b = c.member_of_; b && b->actor_) {
        // The actor stays, with its velocity, on the empty shape. The shape is swapped before the
        // compound is freed, so the body never points at a dead one, and siblings lose member_of_
        // because they leave the compound too.
        Actor& a = *b->actor_;
        if (a.in_world) bullet_->world.removeRigidBody(a.rigid);
        a.in_world = false;
        a.rigid->setCollisionShape(a.empty.get());
        a.compound.reset();
        for (Collider* m : a.members) m->member_of_ = nullptr;
        a.members.clear();
        a.only = nullptr;
    }
    // Goes before shape_, which its collision object points to.
    destroy_actor(c.own_);
    c.shape_.reset();
    c.built_ = false;
    c.attached_ = c.member_of_ = nullptr;
    delist(c.world_, colliders_, c);
    dirty_ = true;
}

void PhysicsWorld::add(Rigidbody& b) {
    if (enlist(b.world_, this, bodies_, b)) dirty_ = true;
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
    delist(b.world_, bodies_, b);
    dirty_ = true;
}

void PhysicsWorld::add(WheelCollider& w) {
    if (enlist(w.world_, this, wheels_, w)) dirty_ = true;
}

void PhysicsWorld::remove(WheelCollider& w) {
    if (w.world_ != this) return;
    if (w.body_ && w.body_->actor_) erase_value(w.body_->actor_->wheels, &w);
    delist(w.world_, wheels_, w);
    w.body_ = nullptr;
    w.grounded_ = false;
    dirty_ = true;
}

void PhysicsWorld::destroy_actor(std::unique_ptr<Actor>& a) {
    if (!a) return;
    // Bullet holds plain pointers to what it was given, so the object leaves the world before it
    // is freed. A null rigid marks a static collider or trigger.
    if (a->in_world) {
        if (a->rigid) bullet_->world.removeRigidBody(a->rigid);
        else bullet_->world.removeCollisionObject(a->object.get());
    }
    a.reset();
}

// Starts at the component's own object and climbs, so the nearest body wins. Bodies not registered
// with this world are passed over, and one further up may then be found.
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
    // Tested first, so a trigger mesh on a dynamic body still gets an object of its own; only a
    // solid one is left out.
    if (c.is_trigger || !body) return Placement::own;
    if (dynamic_cast<const MeshCollider*>(&c) && !body->is_kinematic) return Placement::none;
    return Placement::compound;
}

}  // namespace

// Replaces the shape in place, so nothing in Bullet may still point at the old one; refresh takes
// those objects apart beforehand. The key is stored so that later refreshes can tell whether it
// changed.
void PhysicsWorld::build_shape(Collider& c) {
    if (!c.shape_) c.shape_ = std::make_unique<detail::ShapeData>();
    c.built_key_ = c.shape_key();
    c.build_shape(*c.shape_, c.built_key_);
    c.built_ = true;
}

// Compares the component with the copies build_body took, so a setting that needs a rebuild has to
// be in both places. The set centre of mass counts only while the automatic one is off, as it is
// otherwise ignored.
bool PhysicsWorld::params_changed(const Rigidbody& b) const {
    const Actor* a = b.actor_.get();
    if (!a) return true;
    return a->mass != b.mass || a->kinematic != b.is_kinematic || a->constraints != b.constraints ||
           a->gravity != b.use_gravity || a->drag != b.drag || a->angular_drag != b.angular_drag ||
           a->cd != b.collision_detection || a->auto_com != b.auto_center_of_mass ||
           (!b.auto_center_of_mass && a->set_com != b.center_of_mass);
}

// Rebuilds a body around its btRigidBody, which stays and so carries velocity over. Expects
// refresh to have filled scratch with the new members and built their shapes. The body is out of
// the world meanwhile, because Bullet reads its flags and group when it is added.
void PhysicsWorld::build_body(Rigidbody& b) {
    Actor& a = *b.actor_;
    auto& world = bullet_->world;
    btRigidBody& rb = *a.rigid;
    if (a.in_world) world.removeRigidBody(&rb);
    a.in_world = false;
    for (Collider* m : a.members) m->member_of_ = nullptr;
    a.members = a.scratch;
    a.only = a.members.size() == 1 ? a.members.front() : nullptr;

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
    // Mean of the collider centres weighted by volume, in the object's rotation but in world
    // units. Volume 1 at x = 0 and volume 3 at x = 4 give x = 3. The small floor lets meshes,
    // whose volume is 0, take part.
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

    // A tree over the children only pays for many of them; without one, a new
    // pair with the body allocates no search stack.
    const bool tree = a.members.size() > 8;
    a.compound = std::make_unique<btCompoundShape>(tree, static_cast<int>(a.members.size()));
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
        // With an automatic centre of mass a lone collider's offset is about 0, so only a rotation
        // against the body keeps it in the compound.
        if (child.getOrigin().length2() < 1e-12f && child.getRotation().getAngle() < 1e-6f)
            shape = a.members.front()->shape_->shape.get();
    }
    rb.setCollisionShape(shape);

    // Mass 0 makes a Bullet body immovable: wanted for a kinematic one, kept from a dynamic one by
    // the floor.
    const btScalar mass = a.kinematic ? 0 : std::max(b.mass, 1e-4f);
    btVector3 inertia(0, 0, 0);
    // Without a shape, uses the inertia of a solid sphere of radius 1, 2/5 of the mass, so that
    // torque still turns the body by a finite amount.
    if (!a.kinematic) {
        if (solid) shape->calculateLocalInertia(mass, inertia);
        else inertia = btVector3(1, 1, 1) * (0.4f * mass);
    }
    rb.setMassProps(mass, inertia);
    // Has to follow setMassProps, which marks a body of mass 0 as static; a kinematic one must
    // carry only its own flag.
    int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (a.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rb.setCollisionFlags(flags);
    rb.setLinearFactor(free_axes(a.constraints, freeze::position_x));
    rb.setAngularFactor(free_axes(a.constraints, freeze::rotation_x));
    rb.setDamping(damping_of(b.drag), damping_of(b.angular_drag));
    const bool falls = a.gravity && !a.kinematic;
    // Set before addRigidBody, which gives the world's gravity to a dynamic body without this
    // flag.
    rb.setFlags(falls ? rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY : rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    if (solid) {
        rb.setFriction(a.members.front()->friction);
        rb.setRestitution(a.members.front()->bounciness);
    }
    if (a.cd == CollisionDetection::continuous && solid) {
        btVector3 lo, hi;
        shape->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 half = (hi - lo) * 0.5f;
        // Sweeps start once a step moves the body further than half its thinnest side. A box of 1
        // by 0.2 by 1 gives a threshold of 0.1 and a sphere of radius 0.05, small enough to stay
        // inside it.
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
    // The velocity is that of the centre of mass, so moving the centre on a spinning body changes
    // it. Spin (0, 0, 2) and a shift of (1, 0, 0) add (0, 2, 0).
    v += w.cross(to_bt(q * (com - old_com)));
    // One of them being nonzero makes both replace the carried velocity, and they are used once.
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
    // A body with no colliders is still simulated, but group and mask 0 keep it out of collision
    // pairs.
    world.addRigidBody(&rb, solid ? a.group : 0, solid ? detail::group::mask_of(a.group) : 0);
    rb.setGravity(falls ? to_bt(gravity_) : btVector3(0, 0, 0));
    // Forced, because setActivationState won't leave DISABLE_DEACTIVATION, which a body that was
    // kinematic or had wheels still carries.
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
    a->owner_slot = c.slot();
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

// Brings Bullet in line with the components in passes: make actors, find each member's body, take
// apart what changed, rebuild shapes, then bodies, then own objects. A pass relies on the earlier
// ones being done for all members. Does nothing unless dirty_ is set.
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
            a->owner_slot = b->slot();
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
        // Even when just one member changed, the whole compound goes, as it points at each child's
        // shape. Its siblings lose member_of_, so they don't repeat this, and build_body puts back
        // those that still belong.
        if (Rigidbody* owner = c->member_of_; owner && (owner != target || reshaped)) {
            Actor& a = *owner->actor_;
            if (a.in_world) world.removeRigidBody(a.rigid);
            a.in_world = false;
            a.rigid->setCollisionShape(a.empty.get());
            a.compound.reset();
            for (Collider* m : a.members) m->member_of_ = nullptr;
            a.members.clear();
            a.only = nullptr;
        a.only = nullptr;
        }
        // The body is compared because the flags and group of a trigger depend on riding one.
        if (c->own_ && (place != Placement::own || reshaped || c->own_->body != c->attached_)) destroy_actor(c->own_);
        if (target) target->actor_->scratch.push_back(c);
    }
    for (Collider* c : colliders_)
        if (!c->built_ || c->shape_key() != c->built_key_) build_shape(*c);

    for (Rigidbody* b : bodies_) {
        Actor& a = *b->actor_;
        const bool wheels = !a.wheels.empty();
        // An unchanged body is left in the world as it is. Order counts in the member comparison;
        // both lists follow the order of colliders_.
        if (!a.in_world || a.members != a.scratch || params_changed(*b) || a.has_wheels != wheels) {
            a.has_wheels = wheels;
            build_body(*b);
        }
    }
    for (Collider* c : colliders_)
        if (!c->own_ && placement_of(*c, c->attached_) == Placement::own) build_static(*c);
}


}  // namespace ts
