#pragma once
// Small steps every level-play behaviour takes: showing and hiding optional
// scene objects and moving a point towards a target at a capped speed.

#include "platform/engine/engine.hpp"

namespace ts::play {

// A missing optional object skips the step.
inline void show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->set_active(on);
}
inline void show(Component* c, bool on) {
    if (c) c->game_object().set_active(on);
}
template <class T>
void show(const Ref<T>& c, bool on) {
    show(static_cast<Component*>(c.get()), on);
}

// Straight towards `to` by at most `max_step`, stopping on it.
inline Vec3 move_towards(const Vec3& from, const Vec3& to, float max_step) {
    const Vec3 delta = to - from;
    const float dist = glm::length(delta);
    if (dist <= max_step || dist == 0) return to;
    return from + delta / dist * max_step;
}

}  // namespace ts::play
