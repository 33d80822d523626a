#pragma once
// Small steps every level-play behaviour takes: showing and hiding optional
// scene objects (platform/engine/optional.hpp) and moving a point towards a
// target at a capped speed.

#include "platform/engine/engine.hpp"
#include "platform/engine/optional.hpp"

namespace ts::play {

using ts::show;  // kept under play's name for the code that calls play::show

// Straight towards `to` by at most `max_step`, stopping on it.
inline Vec3 move_towards(const Vec3& from, const Vec3& to, float max_step) {
    const Vec3 delta = to - from;
    const float dist = glm::length(delta);
    if (dist <= max_step || dist == 0) return to;
    return from + delta / dist * max_step;
}

}  // namespace ts::play
