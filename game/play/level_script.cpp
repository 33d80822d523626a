/*
 * Takes a level scene from loading to the moment the car can be driven. Waking hands this script
 * to the level controller; starting spawns the saved car, places the cameras and schedules two
 * delayed calls, one of which raises the flag that lets the per-frame step fly the start camera
 * in. When the camera arrives, the controller is told that driving has started. The car must be
 * spawned before the sensor camera is placed, because its mount is looked up inside the car. If
 * spawning fails, the rest of the set-up is skipped.
 */
#include "game/play/level_script.hpp"

#include <cmath>

#include "game/play/change_gear_btn.hpp"
#include "game/play/game_manager.hpp"
#include "game/play/move_towards.hpp"
#include "game/play/play_registration.hpp"
#include "game/play/player_colission.hpp"
#include "game/progress/keys.hpp"
#include "game/progress/save_game.hpp"
#include "platform/device/device.hpp"
#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/optional.hpp"
#include "platform/render/render.hpp"
#include "platform/vehicle/vehicle_controller.hpp"

namespace ts {

const Asset<Prefab>* LevelScript::template_for(int car) const {
    // Slots are numbered from 1 and indexes from 0, so car 2 gives `Car_Template_3`. The result
    // points at this script's own member: an unset slot still gives a non-null pointer, and null
    // means only a bad index.
    const Asset<Prefab>* all[] = {&Car_Template_1, &Car_Template_2, &Car_Template_3, &Car_Template_4,
                                  &Car_Template_5, &Car_Template_6, &Car_Template_7, &Car_Template_8,
                                  &Car_Template_9, &Car_Template_10};
    if (!keys::car_index.contains(car)) return nullptr;
    return all[car];
}

void LevelScript::awake() {
    // Before any first frame of the level scene, so the car's parts find the level data.
    GameManagerScript = engine().find_object_of_type<GameManager>();
    if (GameManager* gm = GameManagerScript.get()) gm->level_loaded(*this);
}

void LevelScript::start() {
    Engine& e = engine();
    // The time scale belongs to the engine, not to this scene, so a value set earlier is
    // overwritten before the timed calls and the fly-in begin.
    e.time().time_scale = 1;
    if (Device* d = e.service<Device>()) d->stop_busy();
    GameManager* gm = GameManagerScript.get();

    int car = SaveGame::of(e).selected_car();
    if (!keys::car_index.contains(car)) {
        // A damaged save must not leave every level without a car: the free car is always owned.
        e.log().write("LevelScript: the selected car " + std::to_string(car) + " is no car; car 1 drives");
        car = 0;
    }
    const Asset<Prefab>* tpl = template_for(car);
    // `spawn_car` builds from `PlayerTemplate` and uses the index only in its error text, so this
    // copy has to come first.
    if (tpl) PlayerTemplate = *tpl;
    if (tpl && !spawn_car(car)) return;  // the level cannot be played; the error panel says why

    if (gm) {
        Camera* start_cam = gm->levelstartcam.get();
        if (const GameObject* view = Startcam.get(); start_cam && view) {
            start_cam->transform().set_position(view->transform().position());
            start_cam->transform().set_euler_angles(view->transform().euler_angles());
        }
        gm->ChangeENV_1_GroundMat(_groundMatid);

        // The sensor camera looks ahead or behind according to the level's parking direction.
        // Without a car, its contacts or the mount, the camera stays where it was.
        Camera* sensor_cam = gm->sensorCam.get();
        GameObject* car = wreckClone.get();
        PlayerColission* contacts = car ? car->get_component_in_children<PlayerColission>(true) : nullptr;
        GameObject* mount =
            contacts ? (forwardparking ? contacts->forwardSensorCamPos : contacts->BackSensorCamPos).get() : nullptr;
        if (sensor_cam && mount) {
            // Parent first, then zero the local pose: the zeros are relative to the parent, so
            // this order puts the camera exactly on the mount.
            sensor_cam->transform().set_parent(&mount->transform());
            sensor_cam->transform().set_local_position(Vec3(0, 0, 0));
            sensor_cam->transform().set_local_euler_angles(Vec3(0, 0, 0));
        }
    }

    // At 0.3 seconds the lever is moved well ahead of the fly-in, which is released at 1 second.
    if (ReverseParkingBool) invoke(&LevelScript::changeReverse, 0.3f);
    invoke(&LevelScript::GameStartAnim, 1);
    // Runs during start, before either delayed call, so the controller hears "ready" while the
    // start camera is still waiting.
    if (gm) gm->level_ready();
}

bool LevelScript::spawn_car(int car) {
    Engine& e = engine();
    const Prefab* prefab = PlayerTemplate.get();
    SceneLoadError error;
    if (!prefab) {
        const Scene* level = game_object().scene();
        e.report_load_failure({level ? level->path() : std::string(), game_object().path(),
                               "LevelScript.Car_Template_" + std::to_string(car + 1), "not set", ""});
        return false;
    }
    // With no spawn point set, the car appears at the world origin, unrotated.
    const GameObject* at = IntanstiatePoint.get();
    GameObject* made = e.instantiate(*prefab, at ? at->transform().position() : Vec3(0, 0, 0),
                                     at ? at->transform().rotation() : quat_identity(), nullptr, &error);
    if (made && !made->get_component_in_children<VehicleController>(true)) {
        // Without its controller the car never moves: as bad as a car that does not build.
        e.destroy(made);
        made = nullptr;
        error = {(e.content_dir() / prefab->name).string(), "", "", "a car template needs a VehicleController", ""};
    }
    if (!made) {
        e.report_load_failure(std::move(error));
        return false;
    }
    // Stored only once the car has passed every check, so a rejected car is never left in
    // `wreckClone`.
    wreckClone = made;
    return true;
}

void LevelScript::GameStartAnim() { startanim = true; }

void LevelScript::late_update() {
    if (!startanim) return;
    GameManager* gm = GameManagerScript.get();
    Camera* start_cam = gm ? gm->levelstartcam.get() : nullptr;
    VehicleCamera* rig = gm ? gm->VehicleCamRig.get() : nullptr;
    GameObject* vehicle_cam = gm ? gm->VehicleCam.get() : nullptr;
    // The flag stays up when a camera is missing, so the fly-in is tried again next frame and
    // driving is not announced meanwhile.
    if (!start_cam || !rig || !vehicle_cam) return;

    Transform& cam = start_cam->transform();
    // One step serves both position and angles: a `camspeed` of 20 over a 0.02 second frame gives
    // 0.4 units and 0.4 degrees. At a speed of 0 the camera makes no progress.
    const float d = camspeed * engine().time().delta_time;
    cam.set_position(play::move_towards(cam.position(), rig->transform().position(), d));
    // Angles move as plain numbers, so 350 to 10 goes the long way round.
    cam.set_euler_angles(play::move_towards(cam.euler_angles(), vehicle_cam->transform().euler_angles(), d));

    const Vec3 rig_euler = rig->transform().euler_angles();
    // Both distances must be within 0.01. A camera 0.005 units away but still 2 degrees off keeps
    // flying.
    if (glm::length(cam.position() - rig->transform().position()) > 0.01f ||
        glm::length(cam.euler_angles() - rig_euler) > 0.01f)
        return;
    start_cam->game_object().set_active(false);
    if (Camera* c = vehicle_cam->get_component<Camera>()) c->set_enabled(true);
    // Lowering the flag makes the handover happen once; otherwise `driving_started` would be
    // called again on the next frame.
    startanim = false;
    gm->driving_started();
}

void LevelScript::changeReverse() {
    // The `ts::` is needed because the member `GearLever` hides the class of the same name in
    // here. With no tagged lever in the scene, the button is left alone too.
    GameObject* lever_object = engine().find_with_tag(ts::GearLever::tag);
    if (!lever_object) return;
    GearLever = lever_object->get_component<ts::GearLever>();
    ChangeGearBtnScript = engine().find_object_of_type<ChangeGearBtn>();
    // The lever still reads drive here, so the button draws its reverse picture.
    if (ChangeGearBtn* btn = ChangeGearBtnScript.get()) btn->UpdateGearSprite();
    // Layout is worked out on demand, so there is nothing to refresh before moving the lever.
    if (ts::GearLever* lever = GearLever.get()) lever->value = 1;
}

void LevelScript::describe(Describe<LevelScript>& d) {
    // The quoted names are separate from the C++ members, so renaming a member leaves its
    // registered name unchanged until the text is edited as well.
    d.field("startanim", &LevelScript::startanim)
        .field("camspeed", &LevelScript::camspeed)
        .field("Maxanglefrwd", &LevelScript::Maxanglefrwd)
        .field("minianglefrwd", &LevelScript::minianglefrwd)
        .field("MaxangleRev", &LevelScript::MaxangleRev)
        .field("miniangleRev", &LevelScript::miniangleRev)
        .field("forwardparking", &LevelScript::forwardparking)
        .field("_Env_Check", &LevelScript::_Env_Check)
        .field("_groundMatid", &LevelScript::_groundMatid)
        .field("PlayerTemplate", &LevelScript::PlayerTemplate)
        .field("Car_Template_1", &LevelScript::Car_Template_1)
        .field("Car_Template_2", &LevelScript::Car_Template_2)
        .field("Car_Template_3", &LevelScript::Car_Template_3)
        .field("Car_Template_4", &LevelScript::Car_Template_4)
        .field("Car_Template_5", &LevelScript::Car_Template_5)
        .field("Car_Template_6", &LevelScript::Car_Template_6)
        .field("Car_Template_7", &LevelScript::Car_Template_7)
        .field("Car_Template_8", &LevelScript::Car_Template_8)
        .field("Car_Template_9", &LevelScript::Car_Template_9)
        .field("Car_Template_10", &LevelScript::Car_Template_10)
        .field("parkingArrow", &LevelScript::parkingArrow)
        .field("groundArrow", &LevelScript::groundArrow)
        .field("IntanstiatePoint", &LevelScript::IntanstiatePoint)
        .field("_GroundMat_Env_1", &LevelScript::_GroundMat_Env_1)
        .field("ReverseParkingBool", &LevelScript::ReverseParkingBool)
        .field("GearLever", &LevelScript::GearLever)
        .field("ChangeGearBtnScript", &LevelScript::ChangeGearBtnScript)
        .field("GameManagerScript", &LevelScript::GameManagerScript)
        .field("Startcam", &LevelScript::Startcam)
        .field("wreckClone", &LevelScript::wreckClone)
        .method("GameStartAnim", &LevelScript::GameStartAnim)
        .method("changeReverse", &LevelScript::changeReverse);
}

void register_level_script_types(Registry& registry) { registry.add<LevelScript>("LevelScript"); }

}  // namespace ts
