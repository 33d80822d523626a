/*
 * Declares the object tree: a GameObject holds its one Transform by value and owns its components,
 * while the links between transforms are plain pointers that own nothing. Searches up or down the
 * tree step from transform to transform and look through the components of each object reached.
 * The typed searches use dynamic_cast, so asking for a base class also finds components derived
 * from it. Engine and SceneBuilder are friends and can reach the private state directly.
 */
#pragma once
// Game objects, their transforms and their components.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.hpp"
#include "platform/engine/math.hpp"

namespace ts {

class Scene;

// Each link is stored on both sides, as parent_ here and as an entry in the parent's children_,
// and the two must change together. set_parent does both and also brings the active state up to
// date.
class Transform : public Object {
public:
    GameObject& game_object() const { return *owner_; }

    Transform* parent() const { return parent_; }
    const std::vector<Transform*>& children() const { return children_; }
    int child_count() const { return static_cast<int>(children_.size()); }
    Transform* child(int i) const;
    // A child by name, or a path of names separated by "/".
    Transform* find(std::string_view path) const;
    Transform* root();
    int sibling_index() const;
    bool is_child_of(const Transform* other) const;
    // Keeps the world pose unless told otherwise.
    void set_parent(Transform* parent, bool keep_world_pose = true);

    const Vec3& local_position() const { return local_position_; }
    const Quat& local_rotation() const { return local_rotation_; }
    const Vec3& local_scale() const { return local_scale_; }
    // No world value is cached, so a local setter has nothing to refresh: the object and its
    // descendants show the change the next time a world value is read.
    void set_local_position(const Vec3& p) { local_position_ = p; }
    // Normalised so that the stored value is a pure rotation; mat4_cast and rotating a vector both
    // assume unit length.
    void set_local_rotation(const Quat& q) { local_rotation_ = glm::normalize(q); }
    void set_local_scale(const Vec3& s) { local_scale_ = s; }
    // The angles are rebuilt from the quaternion, so a triple that was set need not come back
    // unchanged: 370 degrees about one axis is the same turn as 10.
    Vec3 local_euler_angles() const { return euler_from_quat(local_rotation_); }
    void set_local_euler_angles(const Vec3& degrees) { local_rotation_ = quat_from_euler(degrees); }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossy_scale() const;
    void set_position(const Vec3& p);
    void set_rotation(const Quat& q);
    Vec3 euler_angles() const { return euler_from_quat(rotation()); }
    void set_euler_angles(const Vec3& degrees) { set_rotation(quat_from_euler(degrees)); }
    void set_position_and_rotation(const Vec3& p, const Quat& q);

    // Forward is +z, right is +x and up is +y. Only rotation is applied, so scale does not change
    // the length of these vectors.
    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }

    Mat4 local_matrix() const;
    Mat4 world_matrix() const;
    Vec3 transform_point(const Vec3& local) const;
    Vec3 inverse_transform_point(const Vec3& world) const;
    // Directions ignore position and scale, unlike transform_point. On an unrotated root at the
    // origin with scale 2, the point (0, 0, 1) maps to (0, 0, 2) but the direction stays (0, 0,
    // 1).
    Vec3 transform_direction(const Vec3& local) const { return rotation() * local; }
    Vec3 inverse_transform_direction(const Vec3& world) const { return glm::inverse(rotation()) * world; }

    void translate(const Vec3& delta, bool in_world = false);
    // Euler degrees about the local axes (or world axes).
    void rotate(const Vec3& degrees, bool in_world = false);
    void look_at(const Vec3& target, const Vec3& up = Vec3(0, 1, 0));

private:
    friend class GameObject;
    friend class Engine;
    friend class SceneBuilder;
    explicit Transform(GameObject* owner) : owner_(owner) {}
    GameObject* owner_;
    Transform* parent_ = nullptr;
    // The order here is the sibling order that child(i) and sibling_index use; set_parent appends
    // at the end.
    std::vector<Transform*> children_;
    Vec3 local_position_{0, 0, 0};
    // The scalar part comes first in this constructor, so this is the identity rotation.
    Quat local_rotation_{1, 0, 0, 0};
    Vec3 local_scale_{1, 1, 1};
};

// The constructor is private, so only the friends can create an object. The transform is a member,
// so pointers to it are good for exactly as long as the object lives.
class GameObject : public Object {
public:
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Engine& engine() const { return *engine_; }
    Scene* scene() const;

    bool active_self() const { return active_self_; }
    // The cached result of this object's own switch combined with those of its ancestors, whereas
    // active_self is the object's switch alone.
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    void set_active(bool active);
    bool compare_tag(std::string_view t) const { return tag == t; }
    // Marked for destroy at the end of this frame (or later, with a delay).
    bool destroy_pending() const { return destroy_pending_; }

    template <class T>
    T* add_component();
    Component* add_component(const TypeInfo& type);

    template <class T>
    T* get_component() const;
    template <class T>
    std::vector<T*> get_components() const;
    template <class T>
    T* get_component_in_children(bool include_inactive = false);
    template <class T>
    std::vector<T*> get_components_in_children(bool include_inactive = false);
    template <class T>
    T* get_component_in_parent();
    // The first component that is an instance of the registered type.
    Component* get_component(const TypeInfo& type) const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // The path from the scene root, "/Root/Child".
    std::string path() const;

private:
    friend class Engine;
    friend class Transform;
    friend class SceneBuilder;
    GameObject(Engine* engine, std::string name);
    Component* attach(std::unique_ptr<Component> c, const TypeInfo* type, std::uint32_t moments);

    Engine* engine_;
    Transform transform_{this};
    // Kept in order of attachment, so a search returns the earliest match. Holding each component
    // by unique_ptr keeps its address fixed when the vector grows.
    std::vector<std::unique_ptr<Component>> components_;
    Scene* scene_ = nullptr;  // meaningful on roots; children use their root's
    bool active_self_ = true;
    // Starts false although active_self_ starts true: the effective state has to be worked out
    // once the object's place in the tree is known.
    bool active_in_hierarchy_ = false;
    bool live_ = false;  // built and handed to the engine's moments
    // run_list and run_starts skip an object once this is set, even though it still exists.
    bool destroy_pending_ = false;
};

template <class T>
T* GameObject::add_component() {
    static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
    // The null type makes attach look up the registry entry by dynamic type. The moments are taken
    // from T at compile time, so they do not depend on that lookup.
    return static_cast<T*>(attach(std::make_unique<T>(), nullptr, moments_of<T>()));
}

template <class T>
T* GameObject::get_component() const {
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::get_components() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::get_component_in_children(bool include_inactive) {
    // An inactive object hides its whole subtree, so the search can stop here without visiting the
    // children.
    if (!include_inactive && !active_in_hierarchy_) return nullptr;
    if (T* t = get_component<T>()) return t;
    // Depth first: with children B and C under A, the order is A, B, everything below B, then C.
    for (Transform* c : transform_.children())
        if (T* t = c->game_object().get_component_in_children<T>(include_inactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::get_components_in_children(bool include_inactive) {
    std::vector<T*> out;
    if (!include_inactive && !active_in_hierarchy_) return out;
    for (T* t : get_components<T>()) out.push_back(t);
    // Each level returns its own vector, which is copied into the caller's, so an object's
    // components come before those of its children.
    for (Transform* c : transform_.children())
        for (T* t : c->game_object().get_components_in_children<T>(include_inactive)) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::get_component_in_parent() {
    // The search begins with this object, and inactive ancestors are included.
    for (Transform* t = &transform_; t; t = t->parent())
        if (T* c = t->game_object().get_component<T>()) return c;
    return nullptr;
}

// Defined down here because it needs the complete GameObject type.
inline Transform& Component::transform() const { return owner_->transform(); }

}  // namespace ts
