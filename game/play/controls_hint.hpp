#pragma once
// The first time a player starts classic level 1, once per save: the
// controls of the style in use (the keys on a desktop, the on-screen
// controls of the chosen style on a phone), shown once the car can be
// driven and gone at the first input.

#include <vector>

#include "platform/engine/game_object.hpp"

namespace ts {

class GameManager;

class ControlsHint : public Behaviour {
public:
    Ref<GameObject> Panel;
    Ref<GameObject> KeysHint;                 // a desktop's keys
    std::vector<Ref<GameObject>> TouchHints;  // by control style: arrows, wheel, tilt, joystick
    Ref<GameManager> gm;                      // runtime
    bool Showing = false;                     // runtime

    static void describe(Describe<ControlsHint>& d);

    void start() override;
    void update() override;

private:
    void open();
    bool any_input() const;

    bool due_ = false;
    int gear_ = 0;  // the gear when the hint opened
};

}  // namespace ts
