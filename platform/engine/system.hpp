#pragma once
// Engine-wide work that is not a behaviour, as the engine calls it.

namespace ts {

class GameObject;

// Engine-wide work that is not a behaviour: physics, UI dispatch, rendering,
// the store's per-frame commit.
class System {
public:
    virtual ~System() = default;
    virtual void on_input() {}                 // first in the frame
    virtual void on_physics_step(float) {}     // after the physics-step moments
    virtual void on_frame_end() {}             // after scene loads
    virtual void on_render() {}                // last in the frame
    virtual void on_object_destroyed(GameObject&) {}
    virtual void on_objects_changed() {}       // after objects were created, destroyed or loaded
};

}  // namespace ts
