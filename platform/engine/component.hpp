#pragma once
// Components sit on game objects; behaviours are components with an enabled
// flag and the moments the engine calls.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/engine/object.hpp"
#include "platform/engine/routine.hpp"

namespace ts {

class Engine;
class GameObject;
class Transform;
struct TypeInfo;
// A class's registry table, filled by its `describe` (platform/engine/describe.hpp).
template <class T>
class Describe;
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

    // A method of this behaviour without arguments, as the engine keeps it.
    using Member = void (Behaviour::*)();

    // Timed calls after seconds of scaled time, of one of this class's
    // published methods by name (as scene files and buttons give them), or
    // of a member, `invoke(&Lamp::Blink, 0.5f)`, where a misspelling does not
    // compile. They stop when this behaviour is destroyed. A published member
    // answers to its name as well, whichever way it was scheduled.
    void invoke(std::string_view method, float seconds);
    void invoke_repeating(std::string_view method, float seconds, float rate);
    template <class T>
    void invoke(void (T::*method)(), float seconds) {
        invoke_repeating(method, seconds, 0);
    }
    template <class T>
    void invoke_repeating(void (T::*method)(), float seconds, float rate) {
        static_assert(std::is_base_of_v<Behaviour, T>, "a timed call runs a method of a behaviour");
        // A member of another class would run on the wrong object.
        if (!dynamic_cast<T*>(this)) return refuse_member_call();
        invoke_member(static_cast<Member>(method), seconds, rate);
    }
    void cancel_invoke();
    void cancel_invoke(std::string_view method);
    template <class T>
    void cancel_invoke(void (T::*method)()) {
        static_assert(std::is_base_of_v<Behaviour, T>);
        cancel_member(static_cast<Member>(method));
    }
    bool is_invoking(std::string_view method) const;
    template <class T>
    bool is_invoking(void (T::*method)()) const {
        static_assert(std::is_base_of_v<Behaviour, T>);
        return invoking_member(static_cast<Member>(method));
    }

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
    void invoke_member(Member m, float seconds, float rate);
    void cancel_member(Member m);
    bool invoking_member(Member m) const;
    void refuse_member_call();

    // Where this behaviour sits on each of the engine's per-step lists.
    static constexpr std::int32_t not_listed = -1;
    static constexpr std::int32_t joining_next_frame = -2;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool start_queued_ = false;
    bool destroyed_ = false;
    std::uint32_t moments_ = 0;
    std::int32_t list_index_[3] = {not_listed, not_listed, not_listed};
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
