#pragma once
// Components sit on game objects; behaviours are components with an enabled
// flag and the moments the engine calls.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/object.hpp"
#include "platform/engine/routine.hpp"

namespace ts {

class Engine;
class GameObject;
class Transform;
struct TypeInfo;
// Defined by the physics layer; the engine only passes them on.
class Collider;
struct Collision;

class Component : public Object {
public:
    GameObject& game_object() const { return *owner_; }
    Transform& transform() const;
    Engine& engine() const;
    // The registered type, or null for a type that was never registered.
    const TypeInfo* type_info() const { return type_; }
    // The registered name, or "Component".
    std::string_view type_name() const;

protected:
    Component() = default;

private:
    friend class Engine;
    friend class GameObject;
    GameObject* owner_ = nullptr;
    const TypeInfo* type_ = nullptr;
};

namespace moment {
inline constexpr std::uint32_t fixed_update = 1u << 0;
inline constexpr std::uint32_t update = 1u << 1;
inline constexpr std::uint32_t late_update = 1u << 2;
// Not lists of the engine's: which behaviours the physics world tells of contacts.
inline constexpr std::uint32_t trigger = 1u << 3;    // any of the trigger moments
inline constexpr std::uint32_t collision = 1u << 4;  // any of the collision moments
}  // namespace moment

class Behaviour : public Component {
public:
    bool enabled() const { return enabled_; }
    void set_enabled(bool on);
    bool is_active_and_enabled() const;

    // Moments. Only the ones a class defines put it on the engine's lists.
    virtual void awake() {}
    virtual void on_enable() {}
    virtual void on_disable() {}
    virtual void start() {}
    virtual void fixed_update() {}
    virtual void update() {}
    virtual void late_update() {}
    virtual void on_trigger_enter(Collider&) {}
    virtual void on_trigger_stay(Collider&) {}
    virtual void on_trigger_exit(Collider&) {}
    virtual void on_collision_enter(const Collision&) {}
    virtual void on_collision_stay(const Collision&) {}
    virtual void on_collision_exit(const Collision&) {}
    virtual void on_application_pause(bool /*paused*/) {}
    virtual void on_destroy() {}

    // Timed calls of one of this class's published methods, by name, after
    // seconds of scaled time. They stop when this behaviour is destroyed.
    void invoke(std::string_view method, float seconds);
    void invoke_repeating(std::string_view method, float seconds, float rate);
    void cancel_invoke();
    void cancel_invoke(std::string_view method);
    bool is_invoking(std::string_view method) const;

    // Routines stop when this behaviour is destroyed or its object deactivated.
    RoutineId start_routine(Routine routine);
    void stop_routine(RoutineId id);
    void stop_all_routines();

    std::uint32_t moments() const { return moments_; }
    bool started() const { return started_; }

private:
    friend class Engine;
    friend class GameObject;
    friend class SceneBuilder;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool start_queued_ = false;
    bool destroyed_ = false;
    std::uint32_t moments_ = 0;
    std::int32_t list_index_[3] = {-1, -1, -1};
};

// Which per-step moments T defines itself (or through a base other than
// Behaviour), worked out at compile time.
template <class T>
constexpr std::uint32_t moments_of() {
    std::uint32_t m = 0;
    if constexpr (std::is_base_of_v<Behaviour, T>) {
        if constexpr (!std::is_same_v<decltype(&T::fixed_update), decltype(&Behaviour::fixed_update)>)
            m |= moment::fixed_update;
        if constexpr (!std::is_same_v<decltype(&T::update), decltype(&Behaviour::update)>) m |= moment::update;
        if constexpr (!std::is_same_v<decltype(&T::late_update), decltype(&Behaviour::late_update)>)
            m |= moment::late_update;
        if constexpr (!std::is_same_v<decltype(&T::on_trigger_enter), decltype(&Behaviour::on_trigger_enter)> ||
                      !std::is_same_v<decltype(&T::on_trigger_stay), decltype(&Behaviour::on_trigger_stay)> ||
                      !std::is_same_v<decltype(&T::on_trigger_exit), decltype(&Behaviour::on_trigger_exit)>)
            m |= moment::trigger;
        if constexpr (!std::is_same_v<decltype(&T::on_collision_enter), decltype(&Behaviour::on_collision_enter)> ||
                      !std::is_same_v<decltype(&T::on_collision_stay), decltype(&Behaviour::on_collision_stay)> ||
                      !std::is_same_v<decltype(&T::on_collision_exit), decltype(&Behaviour::on_collision_exit)>)
            m |= moment::collision;
    }
    return m;
}

}  // namespace ts
