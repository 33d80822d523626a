#pragma once
// A rigid body makes the colliders on its object and its children move as one
// dynamic (or kinematic) body. Its fields may be changed at run time; the
// change applies at the next physics step.

#include <memory>

#include "platform/physics/collider.hpp"

namespace ts {

class WheelCollider;

enum class ForceMode {
    force,            // newtons, over the next step
    acceleration,     // m/s², over the next step, whatever the mass
    impulse,          // N·s, at once
    velocity_change,  // m/s, at once, whatever the mass
};

enum class CollisionDetection { discrete = 0, continuous = 1 };

// Freeze flags for Rigidbody::constraints, along world axes.
namespace freeze {
inline constexpr int position_x = 1 << 0;
inline constexpr int position_y = 1 << 1;
inline constexpr int position_z = 1 << 2;
inline constexpr int rotation_x = 1 << 3;
inline constexpr int rotation_y = 1 << 4;
inline constexpr int rotation_z = 1 << 5;
inline constexpr int position = position_x | position_y | position_z;
inline constexpr int rotation = rotation_x | rotation_y | rotation_z;
inline constexpr int all = position | rotation;
}  // namespace freeze

class Rigidbody : public Behaviour {
public:
    Rigidbody();
    ~Rigidbody() override;

    float mass = 1;
    float drag = 0;            // fraction of velocity lost per second, about
    float angular_drag = 0.05f;
    bool use_gravity = true;
    // Follows its transform; pushes dynamic bodies, is never pushed.
    bool is_kinematic = false;
    int constraints = 0;  // freeze:: flags
    CollisionDetection collision_detection = CollisionDetection::discrete;
    // In the object's local space. Worked out from the colliders (by volume)
    // while auto_center_of_mass is on.
    Vec3 center_of_mass{0, 0, 0};
    bool auto_center_of_mass = true;

    static void describe(Describe<Rigidbody>& d);

    void set_center_of_mass(const Vec3& local) {
        center_of_mass = local;
        auto_center_of_mass = false;
    }
    Vec3 world_center_of_mass() const;

    // World space; the angular velocity in radians per second.
    Vec3 velocity() const;
    void set_velocity(const Vec3& v);
    Vec3 angular_velocity() const;
    void set_angular_velocity(const Vec3& w);
    Vec3 point_velocity(const Vec3& world_point) const;

    void add_force(const Vec3& force, ForceMode mode = ForceMode::force);
    void add_relative_force(const Vec3& local_force, ForceMode mode = ForceMode::force);
    void add_force_at_position(const Vec3& force, const Vec3& world_point, ForceMode mode = ForceMode::force);
    void add_torque(const Vec3& torque, ForceMode mode = ForceMode::force);

    // Kinematic bodies: where the transform goes; the body sweeps there in
    // the next step and pushes what is in the way.
    void move_position(const Vec3& p) { transform().set_position(p); }
    void move_rotation(const Quat& q) { transform().set_rotation(q); }

    bool is_sleeping() const;
    void wake_up();

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

private:
    friend class PhysicsWorld;
    friend class WheelCollider;
    detail::Actor* actor() const;  // builds pending changes first

    PhysicsWorld* world_ = nullptr;
    std::unique_ptr<detail::Actor> actor_;
    detail::Listeners listeners_;  // of the body's object
    Vec3 pending_velocity_{0, 0, 0};
    Vec3 pending_angular_{0, 0, 0};
};

}  // namespace ts
