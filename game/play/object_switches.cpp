/*
 * Passes one object's own enabling or disabling on to other objects by switching them with
 * set_active(). A reference that is unset is skipped, so the fields of each type can be filled in
 * separately.
 */
#include "game/play/object_switches.hpp"

#include "platform/engine/describe.hpp"

namespace ts {

void ContainerCheckScript::describe(Describe<ContainerCheckScript>& d) {
    d.field("NextContainer", &ContainerCheckScript::NextContainer);
}

void ContainerCheckScript::on_enable() {
    if (GameObject* o = NextContainer.get()) o->set_active(false);
}

void ActiveAndFalseScript::describe(Describe<ActiveAndFalseScript>& d) {
    d.field("ActiveObjeccttt", &ActiveAndFalseScript::ActiveObjeccttt)
        .field("DisableObjeccttt", &ActiveAndFalseScript::DisableObjeccttt);
}

// The show comes before the hide: were both fields to name one object, it would end up hidden.
void ActiveAndFalseScript::on_disable() {
    if (GameObject* o = ActiveObjeccttt.get()) o->set_active(true);
    if (GameObject* o = DisableObjeccttt.get()) o->set_active(false);
}

void ActiveOnFalse::describe(Describe<ActiveOnFalse>& d) {
    d.field("ActiveObjeccttt", &ActiveOnFalse::ActiveObjeccttt);
}

void ActiveOnFalse::on_disable() {
    if (GameObject* o = ActiveObjeccttt.get()) o->set_active(true);
}

}  // namespace ts
