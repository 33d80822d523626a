#pragma once
// Registers every component type and asset loader the game knows, and
// makes the services that come with them (render and vehicle kit settings).

namespace ts {
class Engine;
void register_all_types(Engine& engine);
}  // namespace ts
