/*
 * Checks the area that PlayArea::of_ground builds from a level's ground boxes and the points it
 * holds. Active, solid boxes tagged "Ground" are merged into one outline in x and z with a floor
 * some way below, and anything else is left out.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/world/play_area.hpp"
#include "tests/game/world/world_fixture.hpp"

namespace ts {
namespace {

using test::WorldFixture;

// A ground as the levels make it: a unit box scaled out, its top at y 0.
GameObject* ground(WorldFixture& w, const char* name, float x, float width, const char* tag = "Ground") {
    GameObject* o = w.object(name, Vec3(x, 0, 0));
    o->tag = tag;
    o->transform().set_local_scale(Vec3(width, 1, 160));
    auto* box = o->add_component<BoxCollider>();
    // With a y scale of 1 the box runs from y -1 to 0, and the z scale of 160 makes it reach from
    // z -80 to 80.
    box->center = Vec3(0, -0.5f, 0);
    return o;
}

TEST(PlayAreaTest, TheGroundsOutlineAndAFloorBelowIt) {
    WorldFixture w;
    // A river level: two banks with the river's 10 m between them, and its
    // bed, which is not ground, 3 m down.
    ground(w, "Near", -47, 66);
    // The near bank spans x -80 to -14 and this one 6 to 80, so the joint outline runs from -80 to
    // 80 and takes in the gap.
    ground(w, "Far", 43, 74);
    GameObject* bed = ground(w, "RiverBed", -9, 10, "Road");
    bed->transform().set_position(Vec3(-9, -3, 0));
    // If it counted, this box would stretch the outline to x 205 and the point past the east edge
    // would be inside.
    ground(w, "Trigger", 200, 10)->get_component<BoxCollider>()->is_trigger = true;
    const PlayArea area = PlayArea::of_ground(w.engine());
    ASSERT_FALSE(area.empty());
    const struct {
        const char* where;
        Vec3 p;
        bool inside;
    } cases[] = {
        {"on the near bank", {-30, 0.5f, 10}, true},
        {"on the far bank", {60, 0.5f, -70}, true},
        {"in the river, on its bed", {-9, -2.5f, 0}, true},
        {"just short of the west edge", {-79.9f, 0.5f, 0}, true},
        {"past the west edge", {-80.1f, 0.5f, 0}, false},
        {"past the east edge", {80.5f, 0.5f, 0}, false},
        {"past the north edge", {0, 0.5f, 80.2f}, false},
        {"past the south edge", {0, 0.5f, -81}, false},
        {"high in the air over the ground", {0, 40, 0}, true},
        {"fallen under the ground, not yet the floor", {0, -4.9f, 0}, true},
        {"fallen through the ground", {0, -5.1f, 0}, false},
        {"a trigger tagged Ground is no ground", {200, 0.5f, 0}, false},
    };
    // The floor lies between y -4.9 and -5.1, and there is no ceiling: y 40 is still inside.
    for (const auto& c : cases) EXPECT_EQ(area.holds(c.p), c.inside) << c.where;
}

TEST(PlayAreaTest, NoGroundHoldsNothingAndIsEmpty) {
    WorldFixture w;
    ground(w, "Road", 0, 50, "Road");
    GameObject* off = ground(w, "Hidden", 0, 50);
    off->set_active(false);
    const PlayArea area = PlayArea::of_ground(w.engine());
    EXPECT_TRUE(area.empty());
    // The point lies within the outline of both boxes, so holding it would mean that one of them
    // had been counted.
    EXPECT_FALSE(area.holds(Vec3(0)));
}

}  // namespace
}  // namespace ts
