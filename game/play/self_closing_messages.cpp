/*
 * Two messages that hide their own object some time after it is enabled, one through a timed call
 * and the other through a routine.
 */
#include "game/play/self_closing_messages.hpp"

#include "platform/engine/describe.hpp"

namespace ts {

void DialogueDisableScript::describe(Describe<DialogueDisableScript>& d) {
    d.field("DisableTime", &DialogueDisableScript::DisableTime)
        .method("MsgDisableCaller", &DialogueDisableScript::MsgDisableCaller);
}

void DialogueDisableScript::on_enable() { invoke(&DialogueDisableScript::MsgDisableCaller, DisableTime); }

void DialogueDisableScript::MsgDisableCaller() { game_object().set_active(false); }

void NotEnoughMSgScript::describe(Describe<NotEnoughMSgScript>&) {}

void NotEnoughMSgScript::on_enable() { start_routine(Close()); }

Routine NotEnoughMSgScript::Close() {
    // The wait runs on real time, so a time scale of zero does not hold the message open.
    co_await wait_realtime(2.0);
    game_object().set_active(false);
}

}  // namespace ts
