/*
 * Keeps a tree of transforms, the active state of the objects on it, and the attachment of
 * components. Only local position, rotation and scale are stored; world values are worked out on
 * demand by following parent links to the root, and the world setters convert back to local ones.
 * The effective active state is cached on each object: a change on a live object is passed to the
 * engine, while an object that is not live updates its own flag. Behaviours hand their timed
 * calls, routines and enabled changes to the engine.
 */
#include "platform/engine/game_object.hpp"

#include <algorithm>

#include "platform/engine/engine.hpp"
#include "platform/engine/object_path.hpp"

namespace ts {

// ---- Transform ----------------------------------------------------------

Transform* Transform::child(int i) const {
    if (i < 0 || i >= child_count()) return nullptr;
    return children_[static_cast<size_t>(i)];
}

Transform* Transform::find(std::string_view path) const {
    return walk_path(const_cast<Transform*>(this), path);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

// A root gives 0 whatever other roots exist. For a child this is a linear search of the parent's
// list.
int Transform::sibling_index() const {
    if (!parent_) return 0;
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
}

// The walk starts at this transform, so a transform counts as a child of itself. set_parent relies
// on that to refuse making an object its own parent.
bool Transform::is_child_of(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

void Transform::set_parent(Transform* parent, bool keep_world_pose) {
    if (parent == parent_) return;
    if (parent && parent->is_child_of(this)) return;  // would make a loop
    // The world pose must be read before parent_ changes, since it is computed through the current
    // chain of parents.
    const Vec3 world_pos = position();
    const Quat world_rot = rotation();
    const Vec3 world_scale = lossy_scale();
    const bool was_active = owner_->active_in_hierarchy();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    // Read while the old parent link still stands, because scene() walks up to the root. A child
    // that becomes a root needs its own scene_ filled in, as only the root's value is consulted.
    Scene* old_scene = owner_->scene();
    parent_ = parent;
    if (parent_) {
        parent_->children_.push_back(this);
    } else {
        owner_->scene_ = old_scene;
    }
    if (keep_world_pose) {
        set_position(world_pos);
        set_rotation(world_rot);
        if (parent_) {
            const Vec3 ps = parent_->lossy_scale();
            // The parent's combined scale is divided out per axis: a world scale of 6 under a
            // parent scale of 2 gives a local 3. An axis where the parent is zero cannot be
            // divided, so it takes the world value as it is.
            local_scale_ = Vec3(ps.x != 0 ? world_scale.x / ps.x : world_scale.x,
                                ps.y != 0 ? world_scale.y / ps.y : world_scale.y,
                                ps.z != 0 ? world_scale.z / ps.z : world_scale.z);
        } else {
            local_scale_ = world_scale;
        }
    }
    // Worked out afresh, because active_in_hierarchy_ still reflects the old parent. A live object
    // whose state flips is left to on_active_changed; otherwise the flag is written directly.
    const bool now_active = owner_->active_self_ && (!parent_ || parent_->owner_->active_in_hierarchy());
    if (owner_->live_ && now_active != was_active) owner_->engine().on_active_changed(*owner_);
    else owner_->active_in_hierarchy_ = now_active;
}

// Scaling the three rotation columns and writing the translation into the fourth gives translation
// * rotation * scale without full matrix products. A point is therefore scaled first, then
// rotated, then moved.
Mat4 Transform::local_matrix() const {
    Mat4 m = glm::mat4_cast(local_rotation_);
    m[0] *= local_scale_.x;
    m[1] *= local_scale_.y;
    m[2] *= local_scale_.z;
    m[3] = Vec4(local_position_, 1.0f);
    return m;
}

Mat4 Transform::world_matrix() const {
    Mat4 m = local_matrix();
    // Each ancestor multiplies from the left, so a point passes through the nearest transform
    // first and the root last.
    for (const Transform* p = parent_; p; p = p->parent_) m = p->local_matrix() * m;
    return m;
}

Vec3 Transform::position() const {
    if (!parent_) return local_position_;
    return parent_->transform_point(local_position_);
}

Quat Transform::rotation() const {
    Quat q = local_rotation_;
    for (const Transform* p = parent_; p; p = p->parent_) q = p->local_rotation_ * q;
    return q;
}

// Multiplies the scales axis by axis and ignores rotation, so it is only approximate when a
// rotated object sits under an unevenly scaled one. A child turned 90 degrees about z under a
// parent scaled (2, 1, 1) still reports x as 2, though its own x axis lies along the unstretched
// y.
Vec3 Transform::lossy_scale() const {
    Vec3 s = local_scale_;
    for (const Transform* p = parent_; p; p = p->parent_) s *= p->local_scale_;
    return s;
}

void Transform::set_position(const Vec3& p) {
    local_position_ = parent_ ? parent_->inverse_transform_point(p) : p;
}

void Transform::set_rotation(const Quat& q) {
    // World rotation is parent * local, so the local part is inverse(parent) * world. Normalising
    // keeps rounding errors from building up over repeated calls.
    local_rotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

void Transform::set_position_and_rotation(const Vec3& p, const Quat& q) {
    set_position(p);
    set_rotation(q);
}

Vec3 Transform::transform_point(const Vec3& local) const {
    return Vec3(world_matrix() * Vec4(local, 1.0f));
}

Vec3 Transform::inverse_transform_point(const Vec3& world) const {
    return Vec3(glm::inverse(world_matrix()) * Vec4(world, 1.0f));
}

void Transform::translate(const Vec3& delta, bool in_world) {
    // A local delta is turned by the world rotation but not scaled, so (0, 0, 1) moves the object
    // one world unit along its own forward axis at any scale.
    set_position(position() + (in_world ? delta : rotation() * delta));
}

void Transform::rotate(const Vec3& degrees, bool in_world) {
    const Quat r = quat_from_euler(degrees);
    // The order of the product picks the axes: multiplying on the left turns about the world axes,
    // on the right about the object's own.
    if (in_world) set_rotation(r * rotation());
    else local_rotation_ = glm::normalize(local_rotation_ * r);
}

void Transform::look_at(const Vec3& target, const Vec3& up) {
    const Vec3 dir = target - position();
    // A target at the object's own position gives no direction to face, so the rotation is kept.
    if (glm::length(dir) < 1e-6f) return;
    set_rotation(look_rotation(dir, up));
}

// ---- GameObject -----------------------------------------------------------

GameObject::GameObject(Engine* engine, std::string n) : name(std::move(n)), engine_(engine) {}

GameObject::~GameObject() = default;

Scene* GameObject::scene() const {
    const Transform* t = &transform_;
    while (t->parent()) t = t->parent();
    return t->game_object().scene_;
}

std::string GameObject::path() const {
    // Gathered leaf to root, then joined once: linear in the depth.
    std::vector<const std::string*> names;
    size_t length = 0;
    for (const Transform* t = &transform_; t; t = t->parent()) {
        names.push_back(&t->game_object().name);
        // The extra 1 is for the slash before each name: "/Root/Child" needs 5 + 6 = 11
        // characters.
        length += 1 + names.back()->size();
    }
    std::string p;
    p.reserve(length);
    for (auto it = names.rbegin(); it != names.rend(); ++it) p.append("/").append(**it);
    return p;
}

// The object's own switch changes even under an inactive parent, but the engine hears of it only
// when the effective state differs. Turning on a child of an inactive parent changes active_self_
// alone.
void GameObject::set_active(bool active) {
    if (active == active_self_) return;
    active_self_ = active;
    const bool parent_active = !transform_.parent() || transform_.parent()->game_object().active_in_hierarchy();
    if (!live_) {
        active_in_hierarchy_ = active && parent_active;
        return;
    }
    if ((active && parent_active) != active_in_hierarchy_) engine_->on_active_changed(*this);
}

Component* GameObject::add_component(const TypeInfo& type) {
    if (!type.create) return nullptr;
    return attach(type.create(), &type, type.moments);
}

// Both add_component forms end here. Owner, type and moments must be filled in before
// on_component_added, so the engine receives a complete component. Without a given type, the
// registry is searched by the object's dynamic type; components_ keeps ownership and the caller
// gets a borrowed pointer.
Component* GameObject::attach(std::unique_ptr<Component> c, const TypeInfo* type, std::uint32_t moments) {
    Component* raw = c.get();
    raw->owner_ = this;
    raw->type_ = type ? type : engine_->registry().find(std::type_index(typeid(*raw)));
    if (auto* b = dynamic_cast<Behaviour*>(raw)) b->moments_ = moments;
    components_.push_back(std::move(c));
    engine_->on_component_added(*this, *raw);
    return raw;
}

Component* GameObject::get_component(const TypeInfo& type) const {
    for (const auto& c : components_)
        if (type.is_instance(*c)) return c.get();
    return nullptr;
}

// ---- Component and Behaviour ---------------------------------------------

Engine& Component::engine() const { return owner_->engine(); }

std::string_view Component::type_name() const { return type_ ? std::string_view(type_->name) : "Component"; }

void Behaviour::set_enabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    engine().on_enabled_changed(*this);
}

bool Behaviour::is_active_and_enabled() const {
    return enabled_ && !destroyed_ && game_object().active_in_hierarchy();
}

void Behaviour::invoke(std::string_view method, float seconds) { invoke_repeating(method, seconds, 0); }

void Behaviour::invoke_repeating(std::string_view method, float seconds, float rate) {
    // Only methods in the type's registered info that take no argument can be called by name.
    // Anything else, including a behaviour with no type info, is logged and nothing is scheduled.
    const MethodInfo* m = type_info() ? type_info()->find_method(method) : nullptr;
    if (!m || m->arg != MethodArg::Kind::none) {
        engine().log().write("Timed call of unknown method " + std::string(type_name()) + "." + std::string(method));
        return;
    }
    engine().schedule_call(*this, m, m->member, seconds, rate);
}

void Behaviour::invoke_member(Member member, float seconds, float rate) {
    if (!member) return;
    // Published members keep their name, for cancelling and for reports.
    const MethodInfo* published = nullptr;
    if (const TypeInfo* t = type_info())
        for (const MethodInfo& m : t->methods)
            if (m.member == member) {
                published = &m;
                break;
            }
    // A member missing from the type's method list is still scheduled, with published left null.
    engine().schedule_call(*this, published, member, seconds, rate);
}

void Behaviour::refuse_member_call() {
    engine().log().write("Timed call of a member of another class on " + std::string(type_name()) + " at " +
                         game_object().path());
}

void Behaviour::cancel_invoke() { engine().cancel_calls(*this, std::string_view{}); }
void Behaviour::cancel_invoke(std::string_view method) { engine().cancel_calls(*this, method); }
void Behaviour::cancel_member(Member m) {
    if (m) engine().cancel_calls(*this, m);
}
bool Behaviour::is_invoking(std::string_view method) const { return engine().has_call(*this, method); }
bool Behaviour::invoking_member(Member m) const { return m && engine().has_call(*this, m); }

RoutineId Behaviour::start_routine(Routine routine) { return engine().start_routine(*this, std::move(routine)); }
void Behaviour::stop_routine(RoutineId id) { engine().stop_routine(id); }
void Behaviour::stop_all_routines() { engine().stop_routines_of(*this); }

}  // namespace ts
