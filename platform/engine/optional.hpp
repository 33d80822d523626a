#pragma once
// Steps on scene objects a behaviour may not have: a reference the scene
// left empty, or whose object is gone, skips the step instead of crashing.

#include "platform/engine/component.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/object.hpp"

namespace ts {

inline void show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->set_active(on);
}
inline void show(Component* c, bool on) {
    if (c) c->game_object().set_active(on);
}
// A component's reference shows or hides the object it sits on.
template <class T>
void show(const Ref<T>& c, bool on) {
    show(static_cast<Component*>(c.get()), on);
}

// Shown: set and active itself (its parents are the scene's business).
inline bool shown(const Ref<GameObject>& o) {
    const GameObject* g = o.get();
    return g && g->active_self();
}

}  // namespace ts
