/*
 * Answers which level mode a text means by scanning one constant table, so the pointers it hands
 * out stay valid for the whole run.
 */
#include "game/progress/modes.hpp"

#include "game/progress/keys.hpp"

namespace ts {

namespace {

constexpr LevelMode table[] = {
    {modes::classicmode, "classic", "classicmode", keys::classicmodelevel, "freeparkinglevel", "Classic Mode"},
    {modes::impossible, "challenge", "impossiblemode", keys::impossiblelevel, "impossiblelevel", "Challenge Mode"},
    {modes::SteeringParking, "steering", "Steeringemode", keys::steerringlevel, "SteeringLevels",
     "Touch Steering Mode"},
};

}  // namespace

std::span<const LevelMode> level_modes() { return table; }

const LevelMode* find_mode(std::string_view saved) {
    for (const LevelMode& m : table)
        if (m.saved == saved) return &m;
    return nullptr;
}

// Takes either spelling: "impossible" and "challenge" both give the second row, whereas find_mode
// accepts "impossible" alone.
const LevelMode* find_mode_by_name(std::string_view name) {
    for (const LevelMode& m : table)
        if (m.saved == name || m.alias == name) return &m;
    return nullptr;
}

}  // namespace ts
