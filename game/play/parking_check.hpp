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
    int SteerHint = 0;  // runtime: where "Straighten up" points, -1 left, 1 right, 0 not shown

    static void describe(Describe<ParkingCheckSc>& d);

    void on_enable() override;
    void update() override;
    void on_trigger_enter(Collider& other) override;
    void on_trigger_exit(Collider& other) override;

    // The heading in -180..180 degrees.
    float yaw() const;
    // Both ends count as inside, and a heading a whole turn on is the same
    // heading: a window of -195..-165 also holds 170.
    static bool in_window(float yaw, float min, float max);

private:
    void set_up();
    void parked();
    // Inside both zones, between the windows: says which way to straighten up.
    void straighten(float heading);
    bool straightening_ = false;  // the hint shows because of this car
};

}  // namespace ts
