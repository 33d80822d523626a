#pragma once
// The traffic and moving-prop behaviour types, under their scene-file names.

#include "platform/engine/registry.hpp"

namespace ts {

void register_world_types(Registry& registry);

}  // namespace ts
