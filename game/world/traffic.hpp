#pragma once
// Traffic: simple physics cars that follow a chain of waypoints, hold a top
// speed and stand on the brakes while one of three forward rays sees the
// player, other traffic, a stop marker or a trailer. They drive four wheel
// colliders of their own body directly, not through the vehicle controller.

#include <vector>

#include "platform/engine/color.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/physics/wheel_collider.hpp"

namespace ts {

// Every transform below `group`, a parent before its children, siblings in
// order; the group itself is left out.
std::vector<Ref<Transform>> waypoints_below(Transform& group);

// The speed figure the driver compares with its top speed: the wheel's rim
// speed scaled as the traffic tuning expects, rounded half to even.
float traffic_speed_figure(float radius, float rpm);

class AICarScript : public Behaviour {
public:
    std::vector<Ref<Transform>> path;  // runtime
    Ref<Transform> PathGroup;
    float maxSteer = 20;
    int currentPathobj = 0;
    float distFrompath = 0;
    float maxTorque = 0;     // runtime
    float currentSpeed = 0;  // runtime
    float topSpeed = 0;
    float decellerationSpeed = 0;
    float decellerationSpeed2 = 0;
    bool inSector = false;
    float sensorPlace = 0;
    float sensorLength = 5;
    float frontSensorstartpoint = 4.19f;  // the rays never start past the bumper, though
    float frontSensorSideDist = 1.28f;
    bool reversing = false;
    Ref<WheelCollider> wheelFL, wheelFR, wheelRL, wheelRR;
    Vec3 centerOfmass{0, 0, 0};
    Ref<Rigidbody> CarRigidbdy;  // runtime
    bool Increase = false;       // runtime
    float requiredmaxtorque = 0; // runtime
    Ref<GameObject> ResetPoint;
    bool CarInLoopBool = false;
    bool FreezeBool = true;  // runtime

    static void describe(Describe<AICarScript>& d);

    void awake() override;
    void start() override;
    void update() override;
    void fixed_update() override;
    void on_trigger_enter(Collider& other) override;

    // What the three rays saw on the last frame: centre, right, left.
    bool ray_braked[3] = {false, false, false};

private:
    void drive();
    void look_ahead();
};

// Turns and places one wheel model from its wheel collider.
class AIWheelScript : public Behaviour {
public:
    Ref<WheelCollider> mywheelCollider;

    static void describe(Describe<AIWheelScript>& d);
    void late_update() override;
};

// On a start zone: the traffic driver the player's car switches on.
class AIStartScript : public Behaviour {
public:
    Ref<AICarScript> AICarScriptScript;

    static void describe(Describe<AIStartScript>& d);
};

// On a waypoint group: the path as an editor draws it.
class PathO : public Behaviour {
public:
    std::vector<Ref<Transform>> path;
    Color RayColor = Color::white();

    static void describe(Describe<PathO>& d);
    // Fills `path` from the waypoints below this object.
    void collect() { path = waypoints_below(transform()); }
};

}  // namespace ts
