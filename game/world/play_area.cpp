/*
 * Merges the world-space bounds of solid ground boxes into one rectangle on x and z with a single
 * floor, then tests points against it; an area without boxes holds nothing.
 */
#include "game/world/play_area.hpp"

#include <algorithm>
#include "platform/engine/engine.hpp"

namespace ts {

PlayArea PlayArea::of_ground(const Engine& engine) {
    PlayArea area;
    for (GameObject* o : engine.find_objects_with_tag("Ground"))
        for (const BoxCollider* box : o->get_components<BoxCollider>())
            if (!box->is_trigger && box->enabled()) area.add(*box);
    return area;
}

void PlayArea::add(const BoxCollider& box) {
    const Transform& t = box.transform();
    const Vec3 half = box.size * 0.5f;
    Vec3 lo(0), hi(0);
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner =
            t.transform_point(box.center + Vec3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z));
        lo = i == 0 ? corner : glm::min(lo, corner);
        hi = i == 0 ? corner : glm::max(hi, corner);
    }
    // Tops at 10 and 2 give floors of 5 and -3; the lower one, -3, is kept for the whole area.
    const float floor = hi.y - drop;
    // The first box replaces the zeros, which would otherwise pull the world origin into the
    // outline.
    if (empty_) {
        min_x_ = lo.x, max_x_ = hi.x, min_z_ = lo.z, max_z_ = hi.z, floor_ = floor;
    } else {
        min_x_ = std::min(min_x_, lo.x), max_x_ = std::max(max_x_, hi.x);
        min_z_ = std::min(min_z_, lo.z), max_z_ = std::max(max_z_, hi.z);
        floor_ = std::min(floor_, floor);
    }
    empty_ = false;
}

bool PlayArea::holds(const Vec3& p) const {
    return !empty_ && p.x >= min_x_ && p.x <= max_x_ && p.z >= min_z_ && p.z <= max_z_ && p.y >= floor_;
}

}  // namespace ts
