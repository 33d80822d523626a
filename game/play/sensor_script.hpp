#pragma once
// The bumper sensor: a trigger volume that follows the bumper facing the
// direction of travel and switches the sensor camera on near obstacles.

#include <vector>

#include "platform/engine/game_object.hpp"
#include "platform/physics/collider.hpp"

namespace ts {

class GameManager;
class ParkingCheckSc;

class SensorScript : public Behaviour {
public:
    Ref<Transform> ForwardTarget;
    Ref<Transform> BackwardTarget;
    Ref<Transform> Target;                  // runtime: the point followed now
    Ref<GameManager> gm;                    // runtime
    std::vector<Ref<Collider>> colliders;   // runtime: obstacles inside, each once
    Ref<ParkingCheckSc> parkingCheck;       // runtime

    static void describe(Describe<SensorScript>& d);

    void start() override;
    void update() override;
    void on_trigger_stay(Collider& other) override;
    void on_trigger_exit(Collider& other) override;
};

}  // namespace ts
