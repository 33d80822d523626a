#include <algorithm>
#include <cmath>

#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"
#include "platform/physics/bullet_data.hpp"

namespace ts {

using detail::from_bt;
using detail::to_bt;


namespace {

// Sequential-impulse passes over the wheels of one body; plenty for four.
constexpr int friction_iterations = 8;
constexpr float two_pi = 6.28318530718f;

}  // namespace

WheelCollider::~WheelCollider() {
    if (world_) world_->remove(*this);
}

void WheelCollider::describe(Describe<WheelCollider>& d) {
    d.field("center", &WheelCollider::center)
        .field("radius", &WheelCollider::radius)
        .field("mass", &WheelCollider::mass)
        .field("suspension_distance", &WheelCollider::suspension_distance)
        .field("spring", &WheelCollider::spring)
        .field("damper", &WheelCollider::damper)
        .field("target_position", &WheelCollider::target_position)
        .field("force_app_point_distance", &WheelCollider::force_app_point_distance)
        .field("forward_friction", &WheelCollider::forward_friction)
        .field("sideways_friction", &WheelCollider::sideways_friction)
        .field("motor_torque", &WheelCollider::motor_torque)
        .field("brake_torque", &WheelCollider::brake_torque)
        .field("steer_angle", &WheelCollider::steer_angle);
}

void WheelCollider::on_enable() {
    travel_ = suspension_distance;
    if (auto* w = engine().service<PhysicsWorld>()) w->add(*this);
}
void WheelCollider::on_disable() {
    if (world_) world_->remove(*this);
}
void WheelCollider::on_destroy() {
    if (world_) world_->remove(*this);
}

bool WheelCollider::get_ground_hit(WheelHit& hit) const {
    if (!grounded_) return false;
    hit = hit_;
    return true;
}

void WheelCollider::get_world_pose(Vec3& position, Quat& rotation) const {
    const Transform& t = transform();
    const Quat q = t.rotation();
    position = t.transform_point(center) - q * Vec3(0, travel_, 0);
    rotation = q * glm::angleAxis(steer_angle * deg_to_rad, Vec3(0, 1, 0)) * glm::angleAxis(spin_, Vec3(1, 0, 0));
}

float WheelCollider::compression() const {
    return suspension_distance > 0 ? std::clamp(1 - travel_ / suspension_distance, 0.0f, 1.0f) : 1.0f;
}

// Suspension first, as impulses on a copy of the body's velocity that already
// holds this step's gravity; then the tyres' grip, solved so that the contact
// points end the step at rest relative to the ground where the grip allows.
// Because gravity is in the copy, a car parked on a slope ends each step with
// no velocity at all rather than the little that gravity would add.
void PhysicsWorld::solve_wheels(detail::Actor& a, float dt) {
    btRigidBody& rb = *a.rigid;
    const bool passive = a.kinematic || (a.constraints & freeze::all) == freeze::all;
    const btVector3 com = rb.getCenterOfMassPosition();
    const btVector3 lf = rb.getLinearFactor();
    const btVector3 af = rb.getAngularFactor();
    const btScalar inv_mass = rb.getInvMass();
    const btMatrix3x3& inv_inertia = rb.getInvInertiaTensorWorld();
    const btVector3 gravity_step = passive ? btVector3(0, 0, 0) : rb.getGravity() * lf * dt;
    btVector3 v = rb.getLinearVelocity() + gravity_step;
    btVector3 w = rb.getAngularVelocity();

    auto apply = [&](const btVector3& impulse, const btVector3& rel) {
        v += impulse * lf * inv_mass;
        w += (inv_inertia * rel.cross(impulse)) * af;
    };
    // Velocity change along d at rel for a unit impulse along d.
    auto response = [&](const btVector3& rel, const btVector3& d) {
        const btVector3 dv = d * lf * inv_mass;
        const btVector3 dw = (inv_inertia * rel.cross(d)) * af;
        return d.dot(dv + dw.cross(rel));
    };
    auto contact_velocity = [&](const detail::WheelWork& k) { return v + w.cross(k.rel) - k.ground_velocity; };

    wheel_work_.clear();
    for (WheelCollider* wc : a.wheels) {
        if (!wc->is_active_and_enabled()) continue;
        const Transform& t = wc->transform();
        const Quat q = t.rotation();
        const Vec3 up = q * Vec3(0, 1, 0);
        const Vec3 mount = t.transform_point(wc->center);
        const float travel = std::max(wc->suspension_distance, 0.0f);
        const float radius = std::max(wc->radius, 1e-3f);
        RaycastHit hit;
        const btCollisionObject* ground = nullptr;
        wc->grounded_ = cast(mount, mount - up * (travel + radius), a.object.get(), all_layers, false, hit, &ground);
        const float inertia = std::max(0.5f * wc->mass * radius * radius, 1e-3f);
        if (!wc->grounded_) {
            wc->travel_ = travel;
            // In the air the wheel spins up under the motor and stops under the brake.
            wc->omega_ += wc->motor_torque * dt / inertia;
            const float brake = wc->brake_torque * dt / inertia;
            wc->omega_ = std::fabs(wc->omega_) <= brake ? 0 : wc->omega_ - std::copysign(brake, wc->omega_);
            wc->spin_ = std::fmod(wc->spin_ + wc->omega_ * dt, two_pi);
            continue;
        }
        detail::WheelWork k;
        k.wheel = wc;
        k.radius = radius;
        k.inertia = inertia;
        k.up = to_bt(up);
        k.point = to_bt(hit.point);
        k.rel = k.point + k.up * wc->force_app_point_distance - com;
        k.ground = const_cast<btRigidBody*>(btRigidBody::upcast(ground));
        k.ground_velocity = k.ground ? k.ground->getVelocityInLocalPoint(k.point - k.ground->getCenterOfMassPosition())
                                     : btVector3(0, 0, 0);
        wc->travel_ = std::clamp(hit.distance - radius, 0.0f, travel);
        const float compressed = travel - (hit.distance - radius);  // may pass the bump stop
        const btVector3 n = to_bt(hit.normal);
        k.normal = n;
        const btScalar closing = -contact_velocity(k).dot(k.up);
        const btScalar force = std::max<btScalar>(
            wc->spring * (compressed - wc->target_position * travel) + wc->damper * closing, 0);
        k.push = force * dt;

        const btVector3 heading = to_bt(q * (glm::angleAxis(wc->steer_angle * deg_to_rad, Vec3(0, 1, 0)) * Vec3(0, 0, 1)));
        btVector3 f = heading - n * heading.dot(n);
        if (f.length2() < 1e-8f) f = k.up.cross(n).cross(n);
        k.forward = f.normalized();
        k.side = n.cross(k.forward).normalized();

        const btVector3 vc = contact_velocity(k);
        const btScalar forward_slip = vc.dot(k.forward) - wc->omega_ * radius;
        const btScalar side_slip = vc.dot(k.side);
        k.forward_cap = wc->forward_friction.grip(forward_slip) * k.push;
        k.side_cap = wc->sideways_friction.grip(side_slip) * k.push;

        wc->hit_.point = hit.point;
        wc->hit_.normal = hit.normal;
        wc->hit_.forward_dir = from_bt(k.forward);
        wc->hit_.sideways_dir = from_bt(k.side);
        wc->hit_.force = force;
        wc->hit_.forward_slip = forward_slip;
        wc->hit_.sideways_slip = side_slip;
        wc->hit_.collider = hit.collider;
        wheel_work_.push_back(k);
    }

    if (passive) {
        // Nothing pushes a kinematic or frozen body; its wheels just roll along.
        for (detail::WheelWork& k : wheel_work_) {
            WheelCollider& wc = *k.wheel;
            wc.omega_ = contact_velocity(k).dot(k.forward) / k.radius;
            wc.spin_ = std::fmod(wc.spin_ + wc.omega_ * dt, two_pi);
        }
        return;
    }

    for (detail::WheelWork& k : wheel_work_) {
        // Along the ground's normal: the strut's lean is taken by the hub, not
        // the road, so a car pitched on its springs is not pushed along.
        apply(k.normal * k.push, k.rel);
        k.wheel->omega_ += k.wheel->motor_torque * dt / k.inertia;
    }

    for (int it = 0; it < friction_iterations; ++it) {
        for (detail::WheelWork& k : wheel_work_) {
            WheelCollider& wc = *k.wheel;
            const btScalar r = k.radius;
            const btScalar inertia = k.inertia;
            const btScalar brake = std::max(wc.brake_torque, 0.0f) * dt;

            // Along the tyre: the wheel's spin and the brake are solved with
            // the contact, so a locked wheel holds the car exactly.
            const btScalar kf = response(k.rel, k.forward);
            const btScalar vf = contact_velocity(k).dot(k.forward);
            btScalar dl = std::clamp(k.forward_impulse - vf / kf, -k.forward_cap, k.forward_cap) - k.forward_impulse;
            btScalar db = dl * r - wc.omega_ * inertia;  // what holding the wheel still takes
            if (std::fabs(k.brake_impulse + db) > brake) {
                db = std::clamp(k.brake_impulse + db, -brake, brake) - k.brake_impulse;
                dl = (r * wc.omega_ + r * db / inertia - vf) / (kf + r * r / inertia);
                dl = std::clamp(k.forward_impulse + dl, -k.forward_cap, k.forward_cap) - k.forward_impulse;
            }
            apply(k.forward * dl, k.rel);
            wc.omega_ += (-dl * r + db) / inertia;
            k.forward_impulse += dl;
            k.brake_impulse += db;

            // Across the tyre.
            const btScalar ks = response(k.rel, k.side);
            const btScalar vs = contact_velocity(k).dot(k.side);
            const btScalar ds = std::clamp(k.side_impulse - vs / ks, -k.side_cap, k.side_cap) - k.side_impulse;
            apply(k.side * ds, k.rel);
            k.side_impulse += ds;
        }
    }

    rb.setLinearVelocity(v - gravity_step);
    rb.setAngularVelocity(w);
    for (detail::WheelWork& k : wheel_work_) {
        // A dynamic ground takes the reaction.
        if (k.ground && k.ground->getInvMass() > 0) {
            const btVector3 total = k.normal * k.push + k.forward * k.forward_impulse + k.side * k.side_impulse;
            k.ground->applyImpulse(-total, k.point - k.ground->getCenterOfMassPosition());
            k.ground->activate(true);
        }
        WheelCollider& wc = *k.wheel;
        wc.spin_ = std::fmod(wc.spin_ + wc.omega_ * dt, two_pi);
    }
}

}  // namespace ts
