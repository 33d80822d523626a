/*
 * Connects a Rigidbody to the Bullet body that the physics world builds for it. Enabling registers
 * the component with the PhysicsWorld service; disabling, destruction and the destructor take it
 * out again while `world_` is set. Reads and pushes go through `actor()`, which first has the
 * world apply changed components and gives null when no body is in the simulation. Velocities then
 * fall back to pending values, while forces and torques are dropped.
 */
#include "platform/physics/bullet_data.hpp"

#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"

namespace ts {

using detail::from_bt;
using detail::to_bt;

void Rigidbody::describe(Describe<Rigidbody>& d) {
    d.field("mass", &Rigidbody::mass)
        .field("drag", &Rigidbody::drag)
        .field("angular_drag", &Rigidbody::angular_drag)
        .field("use_gravity", &Rigidbody::use_gravity)
        .field("is_kinematic", &Rigidbody::is_kinematic)
        .field("constraints", &Rigidbody::constraints)
        .field("collision_detection", &Rigidbody::collision_detection)
        .field("center_of_mass", &Rigidbody::center_of_mass)
        .field("auto_center_of_mass", &Rigidbody::auto_center_of_mass);
}

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    if (world_) world_->remove(*this);
}

void Rigidbody::on_enable() {
    if (auto* w = engine().service<PhysicsWorld>()) w->add(*this);
}
void Rigidbody::on_disable() {
    if (world_) world_->remove(*this);
}
void Rigidbody::on_destroy() {
    if (world_) world_->remove(*this);
}

// The refresh has to come before `actor_` is read, since it may be what builds the actor. A body
// that exists but is not in the world counts as absent.
detail::Actor* Rigidbody::actor() const {
    if (!world_) return nullptr;
    world_->refresh();
    return actor_ && actor_->in_world ? actor_.get() : nullptr;
}

Vec3 Rigidbody::world_center_of_mass() const {
    if (const detail::Actor* a = actor()) return from_bt(a->rigid->getCenterOfMassPosition());
    // With no Bullet body there is no centre worked out from colliders, so the automatic case
    // answers with the object's origin.
    return transform().transform_point(auto_center_of_mass ? Vec3(0, 0, 0) : center_of_mass);
}

Vec3 Rigidbody::velocity() const {
    if (const detail::Actor* a = actor()) return from_bt(a->rigid->getLinearVelocity());
    return pending_velocity_;
}

// On a kinematic body the call does nothing, not even to the pending value. The linear factor
// zeroes the components along frozen axes.
void Rigidbody::set_velocity(const Vec3& v) {
    if (detail::Actor* a = actor(); a && !a->kinematic) {
        a->rigid->setLinearVelocity(to_bt(v) * a->rigid->getLinearFactor());
        a->rigid->activate(true);
    } else if (!a) {
        pending_velocity_ = v;
    }
}

Vec3 Rigidbody::angular_velocity() const {
    if (const detail::Actor* a = actor()) return from_bt(a->rigid->getAngularVelocity());
    return pending_angular_;
}

void Rigidbody::set_angular_velocity(const Vec3& w) {
    if (detail::Actor* a = actor(); a && !a->kinematic) {
        a->rigid->setAngularVelocity(to_bt(w) * a->rigid->getAngularFactor());
        a->rigid->activate(true);
    } else if (!a) {
        pending_angular_ = w;
    }
}

// Bullet wants the point as a world-axis offset from the centre of mass, and returns the linear
// velocity plus spin cross offset.
Vec3 Rigidbody::point_velocity(const Vec3& p) const {
    if (const detail::Actor* a = actor())
        return from_bt(a->rigid->getVelocityInLocalPoint(to_bt(p) - a->rigid->getCenterOfMassPosition()));
    return pending_velocity_;
}

void Rigidbody::add_force(const Vec3& f, ForceMode mode) {
    detail::Actor* a = actor();
    if (!a || a->kinematic) return;
    btRigidBody& rb = *a->rigid;
    // Mass is recovered from Bullet's inverse, with zero standing for an immovable body. With mass
    // 4, an acceleration of 3 becomes a force of 12, which Bullet multiplies by 0.25 to get 3
    // back.
    const btScalar m = rb.getInvMass() > 0 ? 1 / rb.getInvMass() : 0;
    switch (mode) {
        case ForceMode::force: rb.applyCentralForce(to_bt(f)); break;
        case ForceMode::acceleration: rb.applyCentralForce(to_bt(f) * m); break;
        case ForceMode::impulse: rb.applyCentralImpulse(to_bt(f)); break;
        case ForceMode::velocity_change: rb.applyCentralImpulse(to_bt(f) * m); break;
    }
    rb.activate(true);
}

// Only the object's rotation is applied, so scale does not change the strength.
void Rigidbody::add_relative_force(const Vec3& f, ForceMode mode) { add_force(transform().rotation() * f, mode); }

void Rigidbody::add_force_at_position(const Vec3& f, const Vec3& p, ForceMode mode) {
    detail::Actor* a = actor();
    if (!a || a->kinematic) return;
    btRigidBody& rb = *a->rigid;
    // The lever arm: a push whose line misses the centre of mass also turns the body.
    const btVector3 rel = to_bt(p) - rb.getCenterOfMassPosition();
    const btScalar m = rb.getInvMass() > 0 ? 1 / rb.getInvMass() : 0;
    switch (mode) {
        case ForceMode::force: rb.applyForce(to_bt(f), rel); break;
        case ForceMode::acceleration: rb.applyForce(to_bt(f) * m, rel); break;
        case ForceMode::impulse: rb.applyImpulse(to_bt(f), rel); break;
        case ForceMode::velocity_change: rb.applyImpulse(to_bt(f) * m, rel); break;
    }
    rb.activate(true);
}

void Rigidbody::add_torque(const Vec3& t, ForceMode mode) {
    detail::Actor* a = actor();
    if (!a || a->kinematic) return;
    btRigidBody& rb = *a->rigid;
    switch (mode) {
        case ForceMode::force: rb.applyTorque(to_bt(t)); break;
        case ForceMode::impulse: rb.applyTorqueImpulse(to_bt(t)); break;
        case ForceMode::acceleration:
        case ForceMode::velocity_change: {
            // Whatever the inertia: change the angular velocity directly.
            const btScalar dt = mode == ForceMode::acceleration ? Time::fixed_delta_time : 1;
            // Takes effect at once instead of building up as torque: at a fixed step of 0.02 s, an
            // acceleration of 5 adds 0.1 rad/s. The factor masks only the added part.
            rb.setAngularVelocity(rb.getAngularVelocity() + to_bt(t) * dt * rb.getAngularFactor());
            break;
        }
    }
    // A sleeping body is not integrated, so without this the push would not move it.
    rb.activate(true);
}

// A body with no actor reports false, so false does not prove that it is being simulated.
bool Rigidbody::is_sleeping() const {
    const detail::Actor* a = actor();
    return a && a->rigid->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::wake_up() {
    if (detail::Actor* a = actor()) a->rigid->activate(true);
}

}  // namespace ts
