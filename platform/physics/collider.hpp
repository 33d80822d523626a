#pragma once
// Colliders give objects a shape for the physics world. A collider on an
// object with a Rigidbody, or on one of its children, moves with that body;
// any other collider is static (it still follows its transform when game code
// moves it). A trigger reports overlaps instead of colliding.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/assets.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/registry.hpp"
#include "platform/physics/listeners.hpp"

namespace ts {

class PhysicsWorld;
class Rigidbody;

namespace detail {
struct Actor;
struct ShapeData;
}  // namespace detail

// The axis a capsule or cylinder runs along.
enum class Axis { x = 0, y = 1, z = 2 };

// What a shape was built from; a change rebuilds it at the next step.
struct ShapeKey {
    int kind = 0;
    Vec3 center{0, 0, 0};
    Vec3 dims{0, 0, 0};
    Vec3 scale{1, 1, 1};
    const void* mesh = nullptr;
    bool trigger = false;
    float friction = 0;
    float bounciness = 0;
    bool operator==(const ShapeKey&) const = default;
};

class Collider : public Behaviour {
public:
    ~Collider() override;

    bool is_trigger = false;
    Vec3 center{0, 0, 0};  // offset in the object's local space
    // Bullet combines two surfaces by multiplying their values.
    float friction = 0.6f;
    float bounciness = 0;

    static void describe(Describe<Collider>& d);

    // The body this collider moves with, or null for a static collider.
    Rigidbody* attached_rigidbody() const;

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

protected:
    Collider();  // out of line: the members hold Bullet types
    virtual ShapeKey shape_key() const = 0;
    // Fills `out` with a Bullet shape of the key's size, centred on the origin.
    virtual void build_shape(detail::ShapeData& out, const ShapeKey& key) const = 0;
    ShapeKey base_key(int kind) const;

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;  // set while registered
    Rigidbody* attached_ = nullptr;
    Rigidbody* member_of_ = nullptr;  // the body whose compound holds this shape
    std::unique_ptr<detail::ShapeData> shape_;
    std::unique_ptr<detail::Actor> own_;  // static or trigger: its own collision object
    ShapeKey built_key_;
    bool built_ = false;
    detail::Listeners listeners_;  // of this collider's object
    // Whether this collider's object or its body's object hears trigger
    // (bit 0) or collision (bit 1) moments, as found in step `hears_step_`.
    long long hears_step_ = -1;
    std::uint8_t hears_ = 0;
};

class BoxCollider : public Collider {
public:
    Vec3 size{1, 1, 1};
    static void describe(Describe<BoxCollider>& d);

protected:
    ShapeKey shape_key() const override;
    void build_shape(detail::ShapeData& out, const ShapeKey& key) const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    static void describe(Describe<SphereCollider>& d);

protected:
    ShapeKey shape_key() const override;
    void build_shape(detail::ShapeData& out, const ShapeKey& key) const override;
};

// `height` is the full length, caps included.
class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2;
    Axis direction = Axis::y;
    static void describe(Describe<CapsuleCollider>& d);

protected:
    ShapeKey shape_key() const override;
    void build_shape(detail::ShapeData& out, const ShapeKey& key) const override;
};

class CylinderCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2;
    Axis direction = Axis::y;
    static void describe(Describe<CylinderCollider>& d);

protected:
    ShapeKey shape_key() const override;
    void build_shape(detail::ShapeData& out, const ShapeKey& key) const override;
};

// Triangles in the collider object's local space. Meshes are assets: whoever
// owns the mesh files sets a loader for this type.
struct TriangleMesh {
    std::vector<Vec3> vertices;
    std::vector<std::uint32_t> indices;  // three per triangle
};

// A static triangle mesh. On a kinematic body it moves with the body; a
// dynamic body leaves it out (Bullet cannot simulate concave meshes).
class MeshCollider : public Collider {
public:
    Asset<TriangleMesh> mesh;
    static void describe(Describe<MeshCollider>& d);
    void set_mesh(std::shared_ptr<TriangleMesh> m) {
        mesh.name.clear();
        mesh.ptr = std::move(m);
    }

protected:
    ShapeKey shape_key() const override;
    void build_shape(detail::ShapeData& out, const ShapeKey& key) const override;
};

// One point where two colliders touch. The normal points from the other
// collider towards this one.
struct ContactPoint {
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};
    float separation = 0;  // negative while they overlap
    Collider* this_collider = nullptr;
    Collider* other_collider = nullptr;
};

// What a collision moment is told, from the point of view of the object
// receiving it.
struct Collision {
    static constexpr int max_contacts = 8;
    GameObject* game_object = nullptr;  // the other collider's object
    Collider* collider = nullptr;       // the other collider
    Rigidbody* rigidbody = nullptr;     // the other body, null for a static collider
    // The other object's velocity minus this one's, from before the step.
    Vec3 relative_velocity{0, 0, 0};
    int contact_count = 0;
    std::array<ContactPoint, max_contacts> contacts{};

    const std::string& tag() const { return game_object->tag; }
    Transform& transform() const { return game_object->transform(); }
    const ContactPoint& contact(int i) const { return contacts[static_cast<size_t>(i)]; }
};

}  // namespace ts
