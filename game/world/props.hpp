#pragma once
// Obstacles and props that move by themselves. Every step is scaled by the
// frame's duration, so the motion is the same at any frame rate.

#include "platform/engine/game_object.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/physics/wheel_collider.hpp"

namespace ts {

// Rises to `startpos`, waits, sinks to `endpos`, waits, rises again; once the
// player's car has hit it, it sinks and stays down.
class Roadblocker : public Behaviour {
public:
    float startpos = 47.5f;  // top local height
    float endpos = -4.7f;    // bottom local height
    bool upanim = true;
    bool downanim = false;
    bool hit = false;

    static constexpr float rise_speed = 2;
    static constexpr float sink_speed = 1;
    static constexpr float top_wait = 1.5f;
    static constexpr float bottom_wait = 4;

    static void describe(Describe<Roadblocker>& d);
    void start() override;
    void on_collision_enter(const Collision& collision) override;
    // `lead` >= 0: the seconds its first step covers instead of a frame's.
    Routine animstart(float lead = -1);

private:
    // Moves it `speed` × `seconds` along its own up axis, stopping on the
    // local height `limit` when it gets there from short of it; returns the
    // seconds of the step that were left.
    float step(float speed, float seconds, float limit);
};

// Walks straight to its first target, turning towards it; a waypoint zone
// stops it, a second one (or arriving) removes it.
class Animatora : public Behaviour {
public:
    std::vector<Ref<Transform>> Target1;
    float speed = 0;
    int counter = 0;
    Ref<Transform> _me;

    static void describe(Describe<Animatora>& d);
    void start() override;
    void late_update() override;
    void on_trigger_enter(Collider& other) override;
};

// Shuttles between two targets for ever.
class CactusBallAnima : public Behaviour {
public:
    Ref<Transform> Target1, Target2;
    float speed = 0;
    int counter = 0;

    static void describe(Describe<CactusBallAnima>& d);
    void start() override;
    void late_update() override;
};

// Turns about and/or moves along one of its own axes without bounds; going
// off puts it back where it started.
class Rotate : public Behaviour {
public:
    enum class Axis { x = 0, y = 1, z = 2 };
    enum class Direction { x = 0, y = 1, z = 2 };
    Axis rotationAxis = Axis::x;
    Direction direction = Direction::x;
    float RotationSpeed = 5;
    float directionSpeeed = 5;
    bool rotate = false;
    bool Translate = false;
    Vec3 startingPosition{0, 0, 0};
    Vec3 startingrotation{0, 0, 0};

    static void describe(Describe<Rotate>& d);
    void start() override;
    void update() override;
    void on_disable() override;

private:
    bool recorded_ = false;
};

// Turns about its own x axis at a fixed rate.
class Rotation : public Behaviour {
public:
    static constexpr float degrees_per_second = 10;
    void update() override;
};

// Turns about its own forward axis.
class WheelRotation : public Behaviour {
public:
    float speed = 0;
    static void describe(Describe<WheelRotation>& d);
    void update() override;
};

// Removes its object a while after it starts (never with 0).
class SelfDestruct : public Behaviour {
public:
    float selfdestruct_in = 4;
    static void describe(Describe<SelfDestruct>& d);
    void start() override;
};

// On a moving platform: lets the car it carries go, for a level to bind.
class elevatingcollider : public Behaviour {
public:
    Ref<Transform> player;
    static void describe(Describe<elevatingcollider>& d);
    void deactivateplayer();
};

// Couples the two wheels of one axle so the body leans less in turns.
class AntiRollBar : public Behaviour {
public:
    Ref<WheelCollider> WheelL, WheelR;
    float AntiRoll = 5000;

    static void describe(Describe<AntiRollBar>& d);
    void fixed_update() override;
    // How far a wheel's suspension is out (1 in the air), and whether it is
    // on the ground; false when the wheel has no travel to measure.
    static bool travel(const WheelCollider& wheel, float& out, bool& grounded);
};

}  // namespace ts
