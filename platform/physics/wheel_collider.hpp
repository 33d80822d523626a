#pragma once
// A wheel on a rigid body: every physics step it casts a ray down from its
// mount point, pushes the body up with a spring and damper, and grips the
// ground along and across its rolling direction. Grip is solved as a limit on
// the impulse that stops the tyre sliding, so a braked wheel holds still and
// a car at rest does not shake.
//
// The mount point is `center` on the wheel's object; the wheel centre hangs
// from there down to suspension_distance below it (the object's -Y).

#include "platform/engine/game_object.hpp"
#include "platform/engine/registry.hpp"
#include "platform/physics/collider.hpp"

namespace ts {

class PhysicsWorld;
class Rigidbody;

// Grip against slip speed (m/s): it rises to the extremum, then falls to the
// asymptote; below the extremum the tyre holds at the extremum value. The
// grip is a multiple of the wheel's load, scaled by stiffness.
struct WheelFrictionCurve {
    float extremum_slip = 0.4f;
    float extremum_value = 1;
    float asymptote_slip = 0.8f;
    float asymptote_value = 0.5f;
    float stiffness = 1;

    float grip(float slip_speed) const;
    // {"extremum_slip": .., "extremum_value": .., "asymptote_slip": ..,
    //  "asymptote_value": .., "stiffness": ..}, each optional.
    static void load_field(WheelFrictionCurve& c, const Json& j, LoadContext& ctx);
};

struct WheelHit {
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 1, 0};
    Vec3 forward_dir{0, 0, 1};
    Vec3 sideways_dir{1, 0, 0};
    float force = 0;           // suspension load, newtons
    float forward_slip = 0;    // m/s, ground speed minus rim speed
    float sideways_slip = 0;   // m/s
    Collider* collider = nullptr;
};

class WheelCollider : public Behaviour {
public:
    ~WheelCollider() override;

    Vec3 center{0, 0, 0};
    float radius = 0.5f;
    float mass = 20;  // of the wheel, for its spin
    float suspension_distance = 0.3f;
    float spring = 35000;
    float damper = 4500;
    // Where along the travel the spring is relaxed: 0 fully extended, 1 fully compressed.
    float target_position = 0.5f;
    // How far above the contact point the tyre forces act; higher leans the car less.
    float force_app_point_distance = 0;
    WheelFrictionCurve forward_friction{0.4f, 1, 0.8f, 0.5f, 1};
    WheelFrictionCurve sideways_friction{0.2f, 1, 0.5f, 0.75f, 1};
    float motor_torque = 0;  // N·m, positive drives forwards
    float brake_torque = 0;  // N·m
    float steer_angle = 0;   // degrees about the wheel's up, positive turns right

    static void describe(Describe<WheelCollider>& d);

    float rpm() const { return omega_ * 9.549296586f; }
    bool is_grounded() const { return grounded_; }
    // False, and `hit` untouched, while the wheel is in the air.
    bool get_ground_hit(WheelHit& hit) const;
    // Where the wheel's model goes: suspension travel, steering and spin.
    void get_world_pose(Vec3& position, Quat& rotation) const;
    // 0 fully extended .. 1 fully compressed.
    float compression() const;
    Rigidbody* attached_rigidbody() const { return body_; }

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    Rigidbody* body_ = nullptr;
    float omega_ = 0;  // rad/s, positive rolling forwards
    float spin_ = 0;   // radians, for the model
    float travel_ = 0; // how far the wheel centre hangs below the mount point
    bool grounded_ = false;
    WheelHit hit_;
};

}  // namespace ts
