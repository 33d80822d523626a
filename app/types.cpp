/*
 * Fills an engine's registry with the component types that scenes are built from, and installs the
 * asset loaders and vehicle kit along the way. The register calls receive the registry alone,
 * while the install calls receive the whole engine.
 */
#include "app/types.hpp"

#include "game/garage/appearance/appearance_types.hpp"
#include "game/garage/upgrades/upgrade_pages.hpp"
#include "game/menu/menu_types.hpp"
#include "game/play/game_manager.hpp"
#include "game/play/level_script.hpp"
#include "game/play/message_panel.hpp"
#include "game/play/change_gear_btn.hpp"
#include "game/play/parking_check.hpp"
#include "game/play/player_colission.hpp"
#include "game/play/sensor_script.hpp"
#include "game/play/scene_behaviours.hpp"
#include "game/services/services_types.hpp"
#include "game/world/world_types.hpp"
#include "platform/audio/audio.hpp"
#include "platform/engine/engine.hpp"
#include "platform/render/render.hpp"
#include "platform/ui/ui.hpp"
#include "platform/vehicle/vehicle.hpp"

namespace ts {

// Run it on a constructed engine before loading a scene, the order level_count_in_content follows.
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
    // Counting a mode's levels depends on this type: level_count_in_content finds GameManager in
    // the registry by typeid, and without an entry it has no level list field to measure and
    // returns an error.
    register_game_manager_types(engine.registry());
    register_level_script_types(engine.registry());
    register_message_panel_types(engine.registry());
    register_player_colission_types(engine.registry());
    register_parking_check_types(engine.registry());
    register_change_gear_btn_types(engine.registry());
    register_sensor_script_types(engine.registry());
    install_vehicle_kit(engine);
    register_upgrade_types(engine.registry());
    register_appearance_types(engine.registry());
    register_menu_types(engine.registry());
    register_world_types(engine.registry());
}

}  // namespace ts
