#include "app/types.hpp"

#include "game/play/scene_behaviours.hpp"
#include "game/services/services_types.hpp"
#include "platform/audio/audio.hpp"
#include "platform/engine/engine.hpp"
#include "platform/render/render.hpp"
#include "platform/ui/ui.hpp"
#include "platform/vehicle/vehicle.hpp"

namespace ts {

void register_all_types(Engine& engine) {
    // The engine's own types are in from its constructor.
    register_ui_types(engine.registry());
    install_ui_assets(engine);
    register_render_types(engine.registry());
    install_render_assets(engine);
    register_services_types(engine.registry());
    register_audio_types(engine.registry());
    install_audio_assets(engine);
    register_scene_behaviour_types(engine.registry());
    register_vehicle_types(engine.registry());
}

}  // namespace ts
