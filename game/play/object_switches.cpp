#include "game/play/object_switches.hpp"

namespace ts {

void ContainerCheckScript::on_enable() {
    if (GameObject* o = NextContainer.get()) o->set_active(false);
}

void ActiveAndFalseScript::on_disable() {
    if (GameObject* o = ActiveObjeccttt.get()) o->set_active(true);
    if (GameObject* o = DisableObjeccttt.get()) o->set_active(false);
}

void ActiveOnFalse::on_disable() {
    if (GameObject* o = ActiveObjeccttt.get()) o->set_active(true);
}

}  // namespace ts
