#pragma once
// Which car the garage shows.

#include "platform/engine/object.hpp"

namespace ts {
class GameObject;
}

namespace ts::garage {

// The garage's current car: the "CarCounter" that the menu controller on
// `menu` publishes. The screens reach it by that published name, so the
// menu and the garage need not know each other's classes. -1 without a
// menu object or without the field, which every step treats as "no car".
int shown_car(const Ref<GameObject>& menu);

}  // namespace ts::garage
