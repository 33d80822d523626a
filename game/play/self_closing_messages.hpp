#pragma once
// Messages that close themselves after a while.

#include "platform/engine/game_object.hpp"

namespace ts {

// A message that closes itself after some seconds of game time.
class DialogueDisableScript : public Behaviour {
public:
    float DisableTime = 0;

    static void describe(Describe<DialogueDisableScript>& d);
    void on_enable() override;
    void MsgDisableCaller();
};

// The not-enough-coins message: closes after 2 s of real time, even on a stopped game.
class NotEnoughMSgScript : public Behaviour {
public:
    static void describe(Describe<NotEnoughMSgScript>& d);
    void on_enable() override;

private:
    Routine Close();
};

}  // namespace ts
