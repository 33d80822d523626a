#pragma once
// Decides when the car has parked: inside both zones of the spot at once and
// facing the way the level asks, within its yaw window.

#include "platform/engine/game_object.hpp"
#include "platform/physics/collider.hpp"

namespace ts {

class GameManager;
class PlayerColission;

class ParkingCheckSc : public Behaviour {
public:
    Ref<GameManager> GameControllerScript;      // runtime
    Ref<PlayerColission> PlayerColissionScript;  // runtime
    bool Frontbool = false;                     // runtime: inside "ParkF"
    bool Backbool = false;                      // runtime: inside "ParkB"
    float MaxAngle = 0;
    float MinAngle = 0;
    bool LevelCompleteBool = true;  // true until the car has parked in this attempt
    float MaxAngle_Rev = 0;
    float MinAngle_Rev = 0;

    static void describe(Describe<ParkingCheckSc>& d);

    void on_enable() override;
    void update() override;
    void on_trigger_enter(Collider& other) override;
    void on_trigger_exit(Collider& other) override;

    // The heading in -180..180 degrees.
    float yaw() const;
    // Both ends count as inside.
    static bool in_window(float yaw, float min, float max) { return min <= yaw && yaw <= max; }

private:
    void set_up();
    void parked();
};

}  // namespace ts
