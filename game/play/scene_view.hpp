#pragma once
// How a scene is seen: far clipping by device memory, the sky it puts in
// place, and a camera the player turns by dragging.

#include "platform/engine/assets.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/render/material.hpp"

namespace ts {

// Shorter far clipping on low-memory devices.
class CameraFarScript : public Behaviour {
public:
    float SetMaxFar = 200;
    float SetMinFar = 80;

    static void describe(Describe<CameraFarScript>& d);
    void start() override;
};

// Puts the scene's sky and reflection in place on its first frame.
class SkyboxChangeScript : public Behaviour {
public:
    Asset<Material> SkyboxObj;
    Asset<Cubemap> MyCubmap;

    static void describe(Describe<SkyboxChangeScript>& d);
    void start() override;
};

// A camera the player turns around a target by dragging.
class OrbitView : public Behaviour {
public:
    Ref<Transform> target;
    float distance = 10;
    float xSpeed = 250;
    float ySpeed = 120;
    float yMinLimit = -20;
    float yMaxLimit = 80;
    float x = 0;
    float y = 0;

    static void describe(Describe<OrbitView>& d);
    void start() override;
    void late_update() override;
    static float ClampAngle(float angle, float min, float max);
};

}  // namespace ts
