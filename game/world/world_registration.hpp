#pragma once
// The traffic and moving-prop behaviour types, under their scene-file names.

namespace ts {

class Registry;

void register_world_types(Registry& registry);

}  // namespace ts
