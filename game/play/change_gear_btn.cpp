/*
 * Flips a two-position lever on a press and keeps the button picture, the sensor camera and the
 * mirror in step with it. The press handler writes the lever first and then passes the new
 * direction to the game manager looked up in start. The late update works the mirror out again
 * from the lever and the camera view, so it overrides what the handlers did to the mirror earlier
 * in the frame.
 */
#include "game/play/change_gear_btn.hpp"

#include "game/play/game_manager.hpp"
#include "game/play/play_registration.hpp"
#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/optional.hpp"
#include "platform/vehicle/vehicle_camera.hpp"

namespace ts {

namespace {

// Without an active camera the answer is false, so the mirror is not switched on.
bool driver_view(Engine& e) {
    const VehicleCamera* cam = VehicleCamera::active(e);
    return cam && cam->view == VehicleCamera::driver_view;
}

}  // namespace

void ChangeGearBtn::start() { GMScript = engine().find_object_of_type<GameManager>(); }

void ChangeGearBtn::set_picture(const Asset<Sprite>& sprite) {
    if (Image* img = GearButtonImage.get()) img->sprite = sprite;
}

void ChangeGearBtn::ChangeGearButton() {
    // Layout is worked out on demand, so there is nothing to refresh here.
    GameManager* gm = GMScript.get();
    if (gm) gm->hide_gear_hint();
    ts::GearLever* lever = GearLever.get();
    if (!lever) return;
    // One chain, so a lever just set to 1 is not set back to 0 by the second test. Values other
    // than 0 and 1 change nothing.
    if (lever->value == 0) {
        lever->value = 1;
        set_picture(ReverseSprite);
        if (gm) gm->ReverseSensorCamPos();
    } else if (lever->value == 1) {
        lever->value = 0;
        set_picture(ForwardSprite);
        show(CarMirror, false);
        if (gm) gm->ForwardSensorCamPos();
    }
}

// Reads the lever without moving it, so it has to run before the value flips: at 0 it already
// shows the reverse picture.
void ChangeGearBtn::UpdateGearSprite() {
    const ts::GearLever* lever = GearLever.get();
    if (!lever) return;
    if (lever->value == 0) {
        set_picture(ReverseSprite);
        if (driver_view(engine())) show(CarMirror, true);
    } else if (lever->value == 1) {
        set_picture(ForwardSprite);
        show(CarMirror, false);
    }
}

void ChangeGearBtn::late_update() {
    const VehicleCamera* cam = VehicleCamera::active(engine());
    // With no active camera the mirror keeps its last state.
    if (!cam) return;
    if (cam->view != VehicleCamera::driver_view) {
        show(CarMirror, false);
        return;
    }
    if (const ts::GearLever* lever = GearLever.get()) show(CarMirror, lever->value != 0);
}

void ChangeGearBtn::describe(Describe<ChangeGearBtn>& d) {
    d.field("GearLever", &ChangeGearBtn::GearLever)
        .field("GearButtonImage", &ChangeGearBtn::GearButtonImage)
        .field("ForwardSprite", &ChangeGearBtn::ForwardSprite)
        .field("ReverseSprite", &ChangeGearBtn::ReverseSprite)
        .field("CarMirror", &ChangeGearBtn::CarMirror)
        .field("GMScript", &ChangeGearBtn::GMScript)
        .method("ChangeGearButton", &ChangeGearBtn::ChangeGearButton)
        .method("UpdateGearSprite", &ChangeGearBtn::UpdateGearSprite);
}

void register_change_gear_btn_types(Registry& registry) { registry.add<ChangeGearBtn>("ChangeGearBtn"); }

}  // namespace ts
