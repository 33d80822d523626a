/*
 * Small per-object behaviours driven by engine callbacks: some switch another object when their
 * own appears or goes away, some animate or close themselves over time, and some set up the camera
 * or the sky once at start. They share no state with one another. Object references are tested
 * before use, so with an unset one the callback leaves the scene as it is.
 */
#include "game/play/scene_behaviours.hpp"

#include <algorithm>

#include "game/progress/save_game.hpp"
#include "platform/device/device.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/render/render.hpp"

namespace ts {

void GamePlayBGMusicScriptt::late_update() {
    // The setting is read again each frame, so switching the sound takes effect without anyone
    // notifying this object.
    if (GameObject* music = BgMusicobjj.get()) music->set_active(SaveGame::of(engine()).sound_on());
}

void DoubleCoinAnim::on_enable() {
    if (Image* img = DoubCoinImge.get()) img->set_fill_amount(0);
}

void DoubleCoinAnim::update() {
    Image* img = DoubCoinImge.get();
    if (!img) return;
    const float t = engine().time().unscaled_delta_time;
    // The fill moves by 0.45 per unscaled second, so one sweep takes about 1 / 0.45 = 2.2 s in
    // either direction.
    float fill = img->fill_amount + (Counter == 0 ? 0.45f * t : -0.45f * t);
    fill = std::clamp(fill, 0.0f, 1.0f);
    img->set_fill_amount(fill);
    // Exact comparison works because the clamp returns the bound itself once the fill passes it;
    // in between, Counter keeps its direction.
    if (fill == 1.0f) Counter = 1;
    else if (fill == 0.0f) Counter = 0;
}

void ContainerCheckScript::on_enable() {
    if (GameObject* o = NextContainer.get()) o->set_active(false);
}

void CameraFarScript::start() {
    Camera* cam = game_object().get_component<Camera>();
    if (!cam) return;
    const Device* device = engine().service<Device>();
    const int memory = device ? device->memory_mb() : DeviceSettings{}.memory_mb;
    // The limit is inclusive: 2048 MB still gets the short distance. Without a device service the
    // default settings' memory figure decides.
    cam->far_clip_plane = memory <= 2048 ? SetMinFar : SetMaxFar;
}

void SkyboxChangeScript::start() {
    RenderSettings* settings = engine().service<RenderSettings>();
    if (!settings) return;
    settings->set_skybox(SkyboxObj);
    settings->set_custom_reflection(MyCubmap);
}

void ActiveAndFalseScript::on_disable() {
    if (GameObject* o = ActiveObjeccttt.get()) o->set_active(true);
    if (GameObject* o = DisableObjeccttt.get()) o->set_active(false);
}

void ActiveOnFalse::on_disable() {
    if (GameObject* o = ActiveObjeccttt.get()) o->set_active(true);
}

void DialogueDisableScript::on_enable() { invoke(&DialogueDisableScript::MsgDisableCaller, DisableTime); }

void DialogueDisableScript::MsgDisableCaller() { game_object().set_active(false); }

void NotEnoughMSgScript::on_enable() { start_routine(Close()); }

Routine NotEnoughMSgScript::Close() {
    co_await wait_realtime(2.0);
    game_object().set_active(false);
}

void OrbitView::start() {
    const Vec3 angles = transform().euler_angles();
    x = angles.y;
    y = angles.x;
    if (Rigidbody* body = game_object().get_component<Rigidbody>()) body->constraints |= freeze::rotation;
}

float OrbitView::ClampAngle(float angle, float min, float max) {
    // At most one turn is taken off before clamping: 370 becomes 10, while 800 becomes 440 and
    // then ends at max.
    if (angle < -360.0f) angle += 360.0f;
    if (angle > 360.0f) angle -= 360.0f;
    return std::clamp(angle, min, max);
}

void OrbitView::late_update() {
    Transform* t = target.get();
    const InputState& input = engine().input();
    if (!t || !input.pointer_held) return;
    // With the default xSpeed, one unit of mouse axis turns the view by 250 * 0.02 = 5 degrees.
    x += input.axis("Mouse X") * xSpeed * 0.02f;
    y -= input.axis("Mouse Y") * ySpeed * 0.02f;
    y = ClampAngle(y, yMinLimit, yMaxLimit);
    const Quat rotation = quat_from_euler(Vec3(y, x, 0));
    transform().set_rotation(rotation);
    transform().set_position(rotation * Vec3(0, 0, -distance) + t->position());
}

void register_scene_behaviour_types(Registry& r) {
    r.add<GamePlayBGMusicScriptt>("GamePlayBGMusicScriptt");
    r.add<DoubleCoinAnim>("DoubleCoinAnim");
    r.add<TireKillerSliderCheck>("TireKillerSliderCheck");
    r.add<FailZoneMessage>("FailZoneMessage");
    r.add<ContainerCheckScript>("ContainerCheckScript");
    r.add<CameraFarScript>("CameraFarScript");
    r.add<SkyboxChangeScript>("SkyboxChangeScript");
    r.add<ActiveAndFalseScript>("ActiveAndFalseScript");
    r.add<ActiveOnFalse>("ActiveOnFalse");
    r.add<DialogueDisableScript>("DialogueDisableScript");
    r.add<NotEnoughMSgScript>("NotEnoughMSgScript");
    r.add<OrbitView>("OrbitView");
}

}  // namespace ts
