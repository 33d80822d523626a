/*
 * Registers the fields of two small components under their text names; both hold only data for
 * other code to use.
 */
#include "game/play/hazards.hpp"

#include "platform/engine/describe.hpp"

namespace ts {

void TireKillerSliderCheck::describe(Describe<TireKillerSliderCheck>& d) {
    d.field("Slider_UP", &TireKillerSliderCheck::Slider_UP).field("Slider_Down", &TireKillerSliderCheck::Slider_Down);
}

void FailZoneMessage::describe(Describe<FailZoneMessage>& d) { d.field("message", &FailZoneMessage::message); }

}  // namespace ts
