#pragma once
// The ground a level is driven on: the outline around every solid box of the
// objects tagged "Ground", and a floor some way below their top. A car
// outside it has gone over the edge of the map or through the ground, and
// nothing but falling is left for it.

#include "platform/engine/game_object.hpp"
#include "platform/physics/collider.hpp"

namespace ts {

class PlayArea {
public:
    // How far below the lowest ground top a car counts as fallen through:
    // deeper than any river bed, and reached within a second of falling.
    static constexpr float drop = 5;

    // Every enabled, solid box on an active object tagged "Ground".
    static PlayArea of_ground(const Engine& engine);
    void add(const BoxCollider& box);

    bool empty() const { return empty_; }
    // Over the ground's outline (gaps between grounds, like a river, count
    // as inside) and above the floor.
    bool holds(const Vec3& p) const;

private:
    float min_x_ = 0, max_x_ = 0, min_z_ = 0, max_z_ = 0;
    float floor_ = 0;
    bool empty_ = true;
};

}  // namespace ts
