#pragma once
// Inside the physics library only: the Bullet objects behind the components.

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/collision_config.hpp"
#include "platform/physics/physics_world.hpp"

namespace ts::detail {

inline btVector3 to_bt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion to_bt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 from_bt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat from_bt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform bt_pose(const Vec3& p, const Quat& q) { return btTransform(to_bt(q), to_bt(p)); }

// Collision filter groups. Solid static things never test against each
// other, kinematic bodies only against dynamic bodies and triggers. A trigger
// without a body does test against static things (a sensor carried about by
// game code must see walls); such a pair is only worked out in steps where
// game code moved one of the two, see PhysicsWorld::sync_in.
namespace group {
inline constexpr int dynamic = 1 << 0;
inline constexpr int kinematic = 1 << 1;
inline constexpr int fixed = 1 << 2;
inline constexpr int free_trigger = 1 << 3;  // a trigger without a body
inline constexpr int body_trigger = 1 << 4;  // a trigger that moves with a body
inline constexpr int all = dynamic | kinematic | fixed | free_trigger | body_trigger;
inline int mask_of(int g) {
    switch (g) {
        case dynamic: return all;
        case kinematic: return dynamic | free_trigger | body_trigger;
        case fixed: return dynamic | free_trigger | body_trigger;
        case free_trigger: return dynamic | kinematic | fixed | body_trigger;
        default: return all;
    }
}
}  // namespace group

struct ShapeData {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> triangles;  // meshes
    std::vector<int> indices;                              // what `triangles` points at
    std::vector<btScalar> vertices;
    float volume = 0;  // for the automatic centre of mass
};

// One Bullet collision object: a body's (its colliders in one compound), or
// one static or trigger collider's.
struct Actor {
    // What a step's pairs read, together at the front.
    btRigidBody* rigid = nullptr;  // set for bodies
    Rigidbody* body = nullptr;     // the body, or the body a trigger rides on
    Collider* collider = nullptr;  // set for a collider's own object
    // A body of one collider: that one, kept here so that pairs need not
    // look into `members`.
    Collider* only = nullptr;
    std::uint32_t owner_slot = 0;  // the owner's slot
    // Whether the objects of `collider` or `only` (and of the body) hear
    // trigger (bit 0) or collision (bit 1) moments, as found in `hears_step`.
    mutable std::uint8_t hears = 0;
    mutable long long hears_step = -1;
    Vec3 pre_velocity{0, 0, 0};

    std::unique_ptr<btCollisionObject> object;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;
    std::vector<Collider*> members;  // compound child index -> collider
    std::vector<Collider*> scratch;
    std::vector<WheelCollider*> wheels;
    Component* owner = nullptr;  // what pairs are keyed by
    int group = 0;
    bool in_world = false;
    bool awake = false;  // a static or free trigger's: moved by game code this step
    // Where the transform was when we last wrote or read it; any other pose
    // means game code moved it.
    Vec3 last_position{0, 0, 0};
    Quat last_rotation{1, 0, 0, 0};
    Vec3 com{0, 0, 0};  // body frame origin in the object's local space
    // What the body was built from.
    float mass = 0;
    bool kinematic = false;
    int constraints = 0;
    bool gravity = true;
    float drag = 0, angular_drag = 0;
    CollisionDetection cd = CollisionDetection::discrete;
    Vec3 set_com{0, 0, 0};
    bool auto_com = true;
    bool has_wheels = false;

    Collider* collider_at(int index) const {
        if (collider) return collider;
        if (only) return only;
        if (index >= 0 && static_cast<size_t>(index) < members.size()) return members[static_cast<size_t>(index)];
        return members.empty() ? nullptr : members.front();
    }
};

// One pair of colliders in touch (or overlapping, for triggers) after a
// step. Small, so that sorting and keeping them between steps is cheap; the
// contact points live in a list of the step's own.
struct PairRecord {
    std::uint64_t key = 0;
    Collider* first = nullptr;  // the collider of the lower key half
    Collider* second = nullptr;
    Rigidbody* first_body = nullptr;
    Rigidbody* second_body = nullptr;
    Vec3 first_velocity{0, 0, 0};
    Vec3 second_velocity{0, 0, 0};
    float min_distance = 0;
    // This step's points, normals from second towards first; only records
    // of the step just gathered have them.
    std::uint32_t points = 0;
    int count = 0;
    // Which sides have behaviours that hear this kind of moment (bit 0 the
    // first, bit 1 the second), as this step found them.
    std::uint8_t hears = 0;
};

// What pairs are sorted by: the key, then the order they were found in.
struct PairOrder {
    std::uint64_t key;
    std::uint32_t index;
    bool operator<(const PairOrder& o) const { return key != o.key ? key < o.key : index < o.index; }
};

// One wheel's share of a step's solve.
struct WheelWork {
    WheelCollider* wheel = nullptr;
    btRigidBody* ground = nullptr;  // a moving ground, if any
    btVector3 point, rel, up, normal, forward, side, ground_velocity;
    btScalar radius = 0, inertia = 0;
    btScalar push = 0;  // suspension impulse
    btScalar forward_cap = 0, side_cap = 0;
    btScalar forward_impulse = 0, side_impulse = 0, brake_impulse = 0;
};

// Bullet's arrays grow by doubling whenever a step holds more contacts than
// any before it; these start with room for a busy level, so that a running
// world does not allocate when a car first ploughs into a row of cones.
inline constexpr int room_for_manifolds = 1024;
inline constexpr int room_for_contacts = 2048;

struct Dispatcher : btCollisionDispatcher {
    explicit Dispatcher(btCollisionConfiguration* c) : btCollisionDispatcher(c) {
        m_manifoldsPtr.reserve(room_for_manifolds);
    }
};

struct Solver : btSequentialImpulseConstraintSolver {
    Solver() {
        m_tmpSolverBodyPool.reserve(room_for_manifolds);
        m_tmpSolverContactConstraintPool.reserve(room_for_contacts);
        m_tmpSolverContactFrictionConstraintPool.reserve(room_for_contacts);
        m_tmpSolverContactRollingFrictionConstraintPool.reserve(64);
        m_tmpSolverNonContactConstraintPool.reserve(64);
        m_orderTmpConstraintPool.reserve(room_for_contacts);
        m_orderFrictionConstraintPool.reserve(room_for_contacts);
        m_orderNonContactConstraintPool.reserve(64);
        m_tmpConstraintSizesPool.reserve(64);
    }
};

// The island arrays (each island's bodies and manifolds, and what the solver
// is handed of them) are Bullet's own, out of reach of a reserve, and also
// grow whenever a step holds a bigger island than any before. A world takes
// them, already grown, from a throwaway world that shares its dispatcher and
// solver (so what the arrays point at stays valid) and ran one big island.
struct World : btDiscreteDynamicsWorld {
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void make_room_in_islands(btDispatcher& dispatcher, btConstraintSolver& solver,
                              btCollisionConfiguration& config);
};

struct Bullet {
    CollisionConfiguration config;
    Dispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    Solver solver;
    World world{&dispatcher, &broadphase, &solver, &config};
};

}  // namespace ts::detail
