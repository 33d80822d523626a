#pragma once
// Registers every component type and asset loader the game knows.

namespace ts {
class Engine;
void register_all_types(Engine& engine);
}  // namespace ts
