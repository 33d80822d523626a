#pragma once
// The player car's contacts: reports hits, the finish and failure zones and
// the watched advert to the level controller (whose session keeps the rules),
// reacts to the level's other trigger zones and shows the interior only in the
// driver's-seat view.

#include <optional>

#include "game/world/play_area.hpp"
#include "platform/audio/audio_clip.hpp"
#include "platform/engine/assets.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/vehicle/vehicle_controller.hpp"

namespace ts {

struct Prefab;
class GameManager;

class PlayerColission : public Behaviour {
public:
    Ref<GameManager> GameManagerClass;  // runtime
    Ref<GameObject> Gateanim;           // runtime, may be none
    Ref<GameObject> SliderColour;       // runtime: first child of the platform last boarded
    int counter = 0;                    // runtime: hits counted in this attempt, as the level's session counts them
    bool PlayerCrashBool = true;        // runtime: false while cooling down after a hit
    Asset<AudioClip> CrashSound;
    Asset<Prefab> CrashParticle;
    Ref<GameObject> Player;                // runtime
    Ref<Rigidbody> PlayerRigidBody;        // runtime
    Ref<GameObject> CarInterior;
    Ref<VehicleController> CarController;  // runtime
    Ref<GameObject> forwardSensorCamPos;
    Ref<GameObject> BackSensorCamPos;

    static void describe(Describe<PlayerColission>& d);

    void on_enable() override;
    void start() override;
    void update() override;
    void late_update() override;
    void fixed_update() override;
    void on_trigger_enter(Collider& other) override;
    void on_trigger_stay(Collider& other) override;
    void on_trigger_exit(Collider& other) override;
    void on_collision_enter(const Collision& collision) override;

    // Pays the level reward by the hits counted, into the coins at once.
    void SetScoreCaller();
    // Releases the car from a moving platform.
    void sliderExit();
    // Reached by the timed call after a counted hit: hits count again.
    void DelayBoolSet();

private:
    std::optional<PlayArea> area_;  // the level's ground, looked at on the first step
    bool left_area_ = false;
};

}  // namespace ts
