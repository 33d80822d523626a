#pragma once
// What a level's hazards tell the car's contacts: the spike strip's raised
// and lowered states, and why a failure zone failed the level.

#include <string>

#include "platform/engine/game_object.hpp"

namespace ts {

// The raised and lowered states of a spike strip; the car's contacts switch them.
class TireKillerSliderCheck : public Behaviour {
public:
    Ref<GameObject> Slider_UP;
    Ref<GameObject> Slider_Down;

    static void describe(Describe<TireKillerSliderCheck>& d);
};

// On a failure zone: what the failed panel says when the car ends up in it.
class FailZoneMessage : public Behaviour {
public:
    std::string message;

    static void describe(Describe<FailZoneMessage>& d);
};

}  // namespace ts
