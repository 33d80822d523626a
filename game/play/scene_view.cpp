/*
 * Sets up how a scene is viewed and lets the player orbit a target. The far clipping distance and
 * the sky are set once at start, from the device's memory and the assigned assets. The orbit
 * camera takes its first angles from its own rotation, then builds rotation and position anew from
 * the stored angles in each late update with the pointer held.
 */
#include "game/play/scene_view.hpp"

#include <algorithm>

#include "platform/device/device.hpp"
#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/render/render.hpp"

namespace ts {

void CameraFarScript::describe(Describe<CameraFarScript>& d) {
    d.field("SetMaxFar", &CameraFarScript::SetMaxFar).field("SetMinFar", &CameraFarScript::SetMinFar);
}

void CameraFarScript::start() {
    Camera* cam = game_object().get_component<Camera>();
    if (!cam) return;
    const Device* device = engine().service<Device>();
    const int memory = device ? device->memory_mb() : DeviceSettings{}.memory_mb;
    cam->far_clip_plane = memory <= 2048 ? SetMinFar : SetMaxFar;
}

void SkyboxChangeScript::describe(Describe<SkyboxChangeScript>& d) {
    d.field("SkyboxObj", &SkyboxChangeScript::SkyboxObj).field("MyCubmap", &SkyboxChangeScript::MyCubmap);
}

void SkyboxChangeScript::start() {
    RenderSettings* settings = engine().service<RenderSettings>();
    if (!settings) return;
    settings->set_skybox(SkyboxObj);
    settings->set_custom_reflection(MyCubmap);
}

void OrbitView::describe(Describe<OrbitView>& d) {
    d.field("target", &OrbitView::target)
        .field("distance", &OrbitView::distance)
        .field("xSpeed", &OrbitView::xSpeed)
        .field("ySpeed", &OrbitView::ySpeed)
        .field("yMinLimit", &OrbitView::yMinLimit)
        .field("yMaxLimit", &OrbitView::yMaxLimit)
        .field("x", &OrbitView::x)
        .field("y", &OrbitView::y);
}

void OrbitView::start() {
    const Vec3 angles = transform().euler_angles();
    // Yaw about the vertical axis goes to x and pitch to y, matching the mouse axes that change
    // them, so the first drag continues from the placed view.
    x = angles.y;
    y = angles.x;
    // Physics must not turn the camera, since its rotation is derived from x and y alone.
    if (Rigidbody* body = game_object().get_component<Rigidbody>()) body->constraints |= freeze::rotation;
}

float OrbitView::ClampAngle(float angle, float min, float max) {
    if (angle < -360.0f) angle += 360.0f;
    if (angle > 360.0f) angle -= 360.0f;
    return std::clamp(angle, min, max);
}

void OrbitView::late_update() {
    Transform* t = target.get();
    const InputState& input = engine().input();
    if (!t || !input.pointer_held) return;
    x += input.axis("Mouse X") * xSpeed * 0.02f;
    y -= input.axis("Mouse Y") * ySpeed * 0.02f;
    y = ClampAngle(y, yMinLimit, yMaxLimit);
    const Quat rotation = quat_from_euler(Vec3(y, x, 0));
    transform().set_rotation(rotation);
    // Stepping back by distance along the new view direction keeps the target in the centre: with
    // no rotation and distance 10, the camera stands at the target's position minus 10 in z.
    transform().set_position(rotation * Vec3(0, 0, -distance) + t->position());
}

}  // namespace ts
