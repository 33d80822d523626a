/*
 * Enters the gameplay behaviour types in the registry. The small scene behaviours are added here
 * directly, and the larger ones through functions defined beside their classes, so this code needs
 * no headers for those. register_play_types() is the single call that covers both groups.
 */
#include "game/play/play_registration.hpp"

#include "game/play/background_music.hpp"
#include "game/play/double_coin_anim.hpp"
#include "game/play/hazards.hpp"
#include "game/play/object_switches.hpp"
#include "game/play/scene_view.hpp"
#include "game/play/self_closing_messages.hpp"
#include "platform/engine/describe.hpp"

namespace ts {

void register_scene_behaviour_types(Registry& r) {
    // Scene files refer to a type by this string, so its spelling, doubled letters included, has
    // to stay even if the class is renamed.
    r.add<GamePlayBGMusicScriptt>("GamePlayBGMusicScriptt");
    r.add<DoubleCoinAnim>("DoubleCoinAnim");
    r.add<TireKillerSliderCheck>("TireKillerSliderCheck");
    r.add<FailZoneMessage>("FailZoneMessage");
    r.add<ContainerCheckScript>("ContainerCheckScript");
    r.add<CameraFarScript>("CameraFarScript");
    r.add<SkyboxChangeScript>("SkyboxChangeScript");
    r.add<ActiveAndFalseScript>("ActiveAndFalseScript");
    r.add<ActiveOnFalse>("ActiveOnFalse");
    r.add<DialogueDisableScript>("DialogueDisableScript");
    r.add<NotEnoughMSgScript>("NotEnoughMSgScript");
    r.add<OrbitView>("OrbitView");
}

// A new behaviour with its own register function has to be called from here too, or this call
// leaves its type out.
void register_play_types(Registry& r) {
    register_scene_behaviour_types(r);
    register_game_manager_types(r);
    register_level_script_types(r);
    register_message_panel_types(r);
    register_player_colission_types(r);
    register_parking_check_types(r);
    register_change_gear_btn_types(r);
    register_sensor_script_types(r);
    register_sensor_view_types(r);
    register_controls_hint_types(r);
    register_fallen_props_types(r);
}

}  // namespace ts
