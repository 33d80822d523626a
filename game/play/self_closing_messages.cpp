#include "game/play/self_closing_messages.hpp"

namespace ts {

void DialogueDisableScript::on_enable() { invoke(&DialogueDisableScript::MsgDisableCaller, DisableTime); }

void DialogueDisableScript::MsgDisableCaller() { game_object().set_active(false); }

void NotEnoughMSgScript::on_enable() { start_routine(Close()); }

Routine NotEnoughMSgScript::Close() {
    co_await wait_realtime(2.0);
    game_object().set_active(false);
}

}  // namespace ts
