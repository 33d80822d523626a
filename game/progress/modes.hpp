#pragma once
// The three level modes in one table: everything that differs between them
// (saved text, command-line alias, analytics prefix, progress key, the level
// controller's list field, HUD label) is looked up here, never spelled out.

#include <span>
#include <string_view>

namespace ts {

struct LevelMode {
    std::string_view saved;            // the text under "levelmode"
    std::string_view alias;            // short name on the command line
    std::string_view event_prefix;     // analytics: prefix + "_start_" + level
    std::string_view progress_key;     // highest open level of the mode
    std::string_view level_list_field; // the level controller's list of level scenes
    std::string_view hud_label;        // shown in the level HUD
};

// Classic, challenge, Touch Steering, in menu order.
std::span<const LevelMode> level_modes();

// The mode saved as `saved`, or nullptr for any other text.
const LevelMode* find_mode(std::string_view saved);
// The mode named by its saved text or its alias, or nullptr.
const LevelMode* find_mode_by_name(std::string_view name);

}  // namespace ts
