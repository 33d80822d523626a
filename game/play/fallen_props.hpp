#pragma once
// Knocked props do not stay in the way: a cone or another light loose prop of
// the level that has lain on its side for a while shrinks away, so none is
// left lying in a spot where the car must stand.

#include <vector>

#include "platform/engine/game_object.hpp"
#include "platform/physics/rigidbody.hpp"

namespace ts {

class GameManager;
class LevelScript;

class FallenProps : public Behaviour {
public:
    float MaxMass = 50;         // kg: anything heavier is no prop
    float FallenTilt = 50;      // degrees from upright that count as lying
    float RemoveAfter = 2.5f;   // seconds lying before it goes
    float ShrinkTime = 0.4f;    // seconds it takes to shrink away
    float CheckInterval = 0.25f;
    Ref<GameManager> gm;  // runtime
    int Removed = 0;      // runtime: props taken away in this level

    static void describe(Describe<FallenProps>& d);

    void start() override;
    void update() override;

    // A loose body light enough to be knocked over and in nobody's charge:
    // not the player's car, not traffic, not kinematic.
    bool is_prop(const Rigidbody& body) const;

private:
    struct Prop {
        Ref<Rigidbody> body;
        float lying = 0;    // seconds on its side so far
        float shrunk = -1;  // seconds into shrinking away, -1 before
        Vec3 scale{1, 1, 1};
    };
    void list_props();
    void check(float seconds);
    void shrink(float seconds);

    std::vector<Prop> props_;
    Ref<LevelScript> listed_;  // the level whose props are listed
    float since_check_ = 0;
};

}  // namespace ts
