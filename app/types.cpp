#include "app/types.hpp"

#include "platform/engine/engine.hpp"
#include "platform/ui/ui.hpp"

namespace ts {

void register_all_types(Engine& engine) {
    // The engine's own types are in from its constructor.
    register_ui_types(engine.registry());
    install_ui_assets(engine);
}

}  // namespace ts
