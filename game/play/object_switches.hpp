#pragma once
// Objects that show or hide other objects as they appear or go away.

#include "platform/engine/game_object.hpp"

namespace ts {

// Hides another object when this one appears.
class ContainerCheckScript : public Behaviour {
public:
    Ref<GameObject> NextContainer;

    static void describe(Describe<ContainerCheckScript>& d);
    void on_enable() override;
};

// When this object goes away, shows one object and hides another.
class ActiveAndFalseScript : public Behaviour {
public:
    Ref<GameObject> ActiveObjeccttt;
    Ref<GameObject> DisableObjeccttt;

    static void describe(Describe<ActiveAndFalseScript>& d);
    void on_disable() override;
};

// When this object goes away, shows another.
class ActiveOnFalse : public Behaviour {
public:
    Ref<GameObject> ActiveObjeccttt;

    static void describe(Describe<ActiveOnFalse>& d);
    void on_disable() override;
};

}  // namespace ts
