#pragma once
// The gameplay scene's behaviour types under their scene-file names. Each
// is defined beside its class; declared here so that what registers them
// needs none of the classes.

namespace ts {

class Registry;

// Every behaviour of game/play, in the order below.
void register_play_types(Registry& registry);

// The small behaviours of single scene objects: the view, object switches,
// self-closing messages, hazards, the music and the double-coins picture.
void register_scene_behaviour_types(Registry& registry);
void register_game_manager_types(Registry& registry);
void register_level_script_types(Registry& registry);
// MessagePanel and NoticePhrases.
void register_message_panel_types(Registry& registry);
void register_player_colission_types(Registry& registry);
void register_parking_check_types(Registry& registry);
void register_change_gear_btn_types(Registry& registry);
void register_sensor_script_types(Registry& registry);
void register_sensor_view_types(Registry& registry);
void register_controls_hint_types(Registry& registry);
void register_fallen_props_types(Registry& registry);

}  // namespace ts
