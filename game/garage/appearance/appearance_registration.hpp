#pragma once
// Registers the garage's appearance screens, the car set-up applier, the
// plates and the garage camera.

namespace ts {
class Registry;
void register_appearance_types(Registry& registry);
}  // namespace ts
