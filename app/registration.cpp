/*
 * Fills an engine's registry with the component types of the interface, rendering, audio and game,
 * and installs the asset loaders and vehicle kit beside them.
 */
#include "app/registration.hpp"

#include "game/garage/appearance/appearance_registration.hpp"
#include "game/garage/upgrades/upgrade_pages.hpp"
#include "game/menu/menu_registration.hpp"
#include "game/play/play_registration.hpp"
#include "game/services/services_registration.hpp"
#include "game/world/world_registration.hpp"
#include "platform/audio/audio.hpp"
#include "platform/engine/engine.hpp"
#include "platform/render/render.hpp"
#include "platform/ui/ui.hpp"
#include "platform/vehicle/vehicle.hpp"

namespace ts {

// Expects a constructed engine and runs before a scene is loaded into it, as in
// level_count_in_content, which later looks up GameManager in the same registry by its typeid.
void register_all_types(Engine& engine) {
    // The engine's own types are in from its constructor.
    register_ui_types(engine.registry());
    install_ui_assets(engine);
    register_render_types(engine.registry());
    install_render_assets(engine);
    register_services_types(engine.registry());
    register_audio_types(engine.registry());
    install_audio_assets(engine);
    register_play_types(engine.registry());
    install_vehicle_kit(engine);
    register_upgrade_types(engine.registry());
    register_appearance_types(engine.registry());
    register_menu_types(engine.registry());
    register_world_types(engine.registry());
}

}  // namespace ts
