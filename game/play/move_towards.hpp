#pragma once
// Moving a point towards a target at a capped speed, as the level cameras do.

#include "platform/engine/math.hpp"

namespace ts::play {

// Straight towards `to` by at most `max_step`, stopping on it.
inline Vec3 move_towards(const Vec3& from, const Vec3& to, float max_step) {
    const Vec3 delta = to - from;
    const float dist = glm::length(delta);
    if (dist <= max_step || dist == 0) return to;
    return from + delta / dist * max_step;
}

}  // namespace ts::play
