#pragma once
// The physics world: one Bullet world for every loaded scene, stepped once
// per fixed step of the engine. Nothing of the game runs inside the Bullet
// step: contacts and trigger overlaps are gathered there as pairs, and after
// the step they are compared with the previous step's pairs to call the
// trigger and collision moments of the behaviours on the objects involved
// (and on the object of the body a collider belongs to).

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/engine/game_object.hpp"
#include "platform/engine/system.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/physics/wheel_collider.hpp"

class btDiscreteDynamicsWorld;
class btCollisionObject;

namespace ts {

namespace detail {
struct Bullet;
struct PairRecord;
struct PairOrder;
struct WheelWork;
}  // namespace detail

inline constexpr std::uint32_t all_layers = 0xffffffffu;

enum class QueryTriggers { ignore, collide };

struct RaycastHit {
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};
    float distance = 0;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // the collider's body, if any
    GameObject* game_object() const { return collider ? &collider->game_object() : nullptr; }
    Transform* transform() const { return collider ? &collider->transform() : nullptr; }
};

// Where the time of physics steps went, in nanoseconds, summed over the
// steps since profiling was switched on: for benchmarks.
struct PhysicsProfile {
    long long steps = 0;
    double sync = 0;      // components in, transforms out
    double wheels = 0;    // wheel ray casts and tyre solves
    double bullet = 0;    // Bullet's own step
    double pairs = 0;     // gathering this step's pairs
    double dispatch = 0;  // trigger and collision moments, game code included
};

class PhysicsWorld : public System {
public:
    // Picks up the physics components that already exist. The engine owns
    // it as a service and calls it as a system; see install_physics(). It
    // does not touch the engine when destroyed.
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    Vec3 gravity() const { return gravity_; }
    void set_gravity(const Vec3& g);

    // The nearest hit along the ray within max_distance, on objects whose
    // layer is in the mask. Sees the world as the last step left it.
    bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                 float max_distance = std::numeric_limits<float>::infinity(), std::uint32_t layer_mask = all_layers,
                 QueryTriggers triggers = QueryTriggers::ignore);
    bool raycast(const Vec3& origin, const Vec3& direction, float max_distance = std::numeric_limits<float>::infinity(),
                 std::uint32_t layer_mask = all_layers) {
        RaycastHit h;
        return raycast(origin, direction, h, max_distance, layer_mask);
    }

    // Applies changed components now instead of at the next step.
    void refresh();

    void on_physics_step(float dt) override;
    void on_objects_changed() override {
        dirty_ = true;
        ++listener_epoch_;
    }

    Engine& engine() const { return engine_; }
    btDiscreteDynamicsWorld& bullet_world();
    long long step_count() const { return steps_; }
    // Starts a fresh profile (or stops profiling).
    void set_profiling(bool on) {
        profiling_ = on;
        profile_ = {};
    }
    const PhysicsProfile& profile() const { return profile_; }

private:
    friend class Collider;
    friend class Rigidbody;
    friend class WheelCollider;

    void add(Collider& c);
    void remove(Collider& c);
    void add(Rigidbody& b);
    void remove(Rigidbody& b);
    void add(WheelCollider& w);
    void remove(WheelCollider& w);
    void purge(const Component* c);

    Rigidbody* find_body(Component& c) const;
    void destroy_actor(std::unique_ptr<detail::Actor>& a);
    void build_shape(Collider& c);
    void build_static(Collider& c);
    void build_body(Rigidbody& b);
    void sync_in();
    void write_back();
    void solve_wheels(detail::Actor& a, float dt);
    bool cast(const Vec3& from, const Vec3& to, const btCollisionObject* ignore, std::uint32_t layer_mask,
              bool triggers, RaycastHit& hit, const btCollisionObject** hit_object);
    void gather_pairs();
    void dispatch_pairs();
    bool params_changed(const Rigidbody& b) const;

    Engine& engine_;
    std::unique_ptr<detail::Bullet> bullet_;
    Vec3 gravity_{0, -9.81f, 0};
    std::vector<Collider*> colliders_;
    std::vector<Rigidbody*> bodies_;
    std::vector<WheelCollider*> wheels_;
    // Sorted by key: this step's pairs (with their contact points), the last
    // step's, and the scratch buffers they are built in, all kept between
    // steps so that a running world allocates nothing.
    std::vector<detail::PairRecord> raw_contacts_, raw_triggers_;
    std::vector<ContactPoint> raw_points_;
    // Sorted keys of the raw records; Bullet keeps its manifolds in the same
    // order from step to step, so last step's sort usually serves again.
    std::vector<std::uint64_t> contact_keys_, trigger_keys_;
    std::vector<detail::PairOrder> contact_order_, trigger_order_;
    std::vector<detail::PairRecord> found_contacts_, found_triggers_;
    std::vector<ContactPoint> points_;
    std::vector<detail::PairRecord> contacts_, contacts_next_;
    std::vector<detail::PairRecord> triggers_, triggers_next_;
    std::vector<const Component*> deferred_purges_;
    std::vector<detail::WheelWork> wheel_work_;
    bool dirty_ = true;
    bool dispatching_ = false;
    long long steps_ = 0;
    bool profiling_ = false;
    PhysicsProfile profile_;
    // Moves on whenever the engine's objects or components changed.
    std::uint64_t listener_epoch_ = 1;
};

// Registers Rigidbody, the colliders and WheelCollider under their names.
void register_physics_types(Registry& registry);

// Registers the types and creates the world as the engine's service and
// system; it lasts as long as the engine.
PhysicsWorld& install_physics(Engine& engine);

}  // namespace ts
