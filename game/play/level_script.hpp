#pragma once
// The set-up of one level scene: registers with the level controller, spawns
// the selected car, applies the environment, mounts the sensor camera and
// flies the level-start camera to the vehicle camera.

#include "platform/engine/assets.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/vehicle/controls.hpp"

namespace ts {

struct Prefab;
class GameManager;
class ChangeGearBtn;

class LevelScript : public Behaviour {
public:
    bool startanim = false;  // runtime: the fly-in is running
    float camspeed = 0;
    float Maxanglefrwd = 0;
    float minianglefrwd = 0;
    float MaxangleRev = 0;
    float miniangleRev = 0;
    bool forwardparking = false;
    int _Env_Check = 0;
    int _groundMatid = 0;
    Asset<Prefab> PlayerTemplate;  // runtime: the template the car was made from
    Asset<Prefab> Car_Template_1;
    Asset<Prefab> Car_Template_2;
    Asset<Prefab> Car_Template_3;
    Asset<Prefab> Car_Template_4;
    Asset<Prefab> Car_Template_5;
    Asset<Prefab> Car_Template_6;
    Asset<Prefab> Car_Template_7;
    Asset<Prefab> Car_Template_8;
    Asset<Prefab> Car_Template_9;
    Asset<Prefab> Car_Template_10;
    Ref<GameObject> parkingArrow;
    Ref<GameObject> groundArrow;
    Ref<GameObject> IntanstiatePoint;
    Ref<GameObject> _GroundMat_Env_1;
    bool ReverseParkingBool = false;
    Ref<ts::GearLever> GearLever;          // runtime
    Ref<ChangeGearBtn> ChangeGearBtnScript;  // runtime
    Ref<GameManager> GameManagerScript;      // runtime
    Ref<GameObject> Startcam;
    Ref<GameObject> wreckClone;  // runtime: the spawned car

    static void describe(Describe<LevelScript>& d);

    void awake() override;
    void start() override;
    void late_update() override;

    // Reached by timed calls.
    void GameStartAnim();
    void changeReverse();

    // The template of car index 0..9, or null for any other index.
    const Asset<Prefab>* template_for(int car) const;

private:
    // Makes the car of index `car` from `PlayerTemplate`; a template that is
    // unset, does not build or has no VehicleController is reported as a
    // load failure, and false.
    bool spawn_car(int car);
};

}  // namespace ts
