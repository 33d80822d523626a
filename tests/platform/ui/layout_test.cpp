/*
 * These tests build small widget trees on a test canvas and check where each widget lands on
 * screen, in pixels measured from the bottom left corner with y upwards. Placement runs in steps:
 * the canvas turns the screen size into a scale, anchors and pivot give a rectangle inside the
 * parent, and then the transform's scale and turn act about the pivot and carry the children
 * along. Results are read through the UI system, as a plain rectangle or as a box with a rotation,
 * so changing a transform or the screen size must show in the next query. The last test covers how
 * an image narrows the rectangle it is given.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/ui/ui_fixture.hpp"

namespace ts {
namespace {

using test::UiFixture;

// Compares the lower left corner and the size to within a thousandth of a pixel, since scales such
// as the square root of 1.5 leave rounding behind.
void expect_rect(const UiRect& r, Vec2 min, Vec2 size, const std::string& label) {
    EXPECT_NEAR(r.min.x, min.x, 1e-3) << label;
    EXPECT_NEAR(r.min.y, min.y, 1e-3) << label;
    EXPECT_NEAR(r.size.x, size.x, 1e-3) << label;
    EXPECT_NEAR(r.size.y, size.y, 1e-3) << label;
}

// The position and size_delta are in canvas units, while the wanted rectangle is in screen pixels,
// so the two differ by the canvas scale whenever the screen is not 1280 x 720.
struct RectCase {
    const char* label;
    Vec2 screen;
    Vec2 anchor_min, anchor_max, pivot, position, size_delta;
    Vec2 want_min, want_size;
};

// The size is the anchor span plus size_delta, and the pivot says which point of the widget sits
// at the anchor plus the offset. For "pivot off centre" the anchor is (640, 360), so the left edge
// is 640 - 0.25 * 100 = 615 and the bottom is 360 - 1 * 40 = 320. For "stretched with margins" the
// span of 1280 less 20 gives a width of 1260, which leaves 10 on each side.
TEST(UiLayout, RectFromAnchorsPivotAndCanvasScale) {
    // The width ratio is 1920 / 1280 = 1.5 and the height ratio is 1. A match of 0.5 takes the
    // square root of each and multiplies them, which gives about 1.22 rather than the plain
    // average of 1.25.
    const float s = std::sqrt(1.5f);  // 1920 x 720 with match 0.5
    const RectCase cases[] = {
        {"centred", {1280, 720}, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}, {590, 335}, {100, 50}},
        {"bottom left, offset", {1280, 720}, {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20}, {100, 50}},
        {"top right, pivot at the corner", {1280, 720}, {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {1170, 660}, {100, 50}},
        {"stretched with margins", {1280, 720}, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -20}, {10, 10}, {1260, 700}},
        {"bottom bar", {1280, 720}, {0, 0}, {1, 0}, {.5f, 0}, {0, 0}, {0, 80}, {0, 0}, {1280, 80}},
        {"pivot off centre", {1280, 720}, {.5f, .5f}, {.5f, .5f}, {.25f, 1}, {0, 0}, {100, 40}, {615, 320}, {100, 40}},
        {"double screen scales units", {2560, 1440}, {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {20, 40}, {200, 100}},
        {"double screen, stretched", {2560, 1440}, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -20}, {20, 20}, {2520, 1400}},
        {"wide screen blends width and height", {1920, 720}, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 100},
         {960 - 50 * s, 360 - 50 * s}, {100 * s, 100 * s}},
    };
    for (const RectCase& c : cases) {
        // A new fixture for each case keeps an earlier case's widget and screen size out of the
        // next one.
        UiFixture u;
        u.ui.set_screen_size(static_cast<int>(c.screen.x), static_cast<int>(c.screen.y));
        GameObject* w = u.engine().create_object("W", &u.canvas()->transform());
        auto* rt = w->add_component<RectTransform>();
        rt->anchor_min = c.anchor_min;
        rt->anchor_max = c.anchor_max;
        rt->pivot = c.pivot;
        rt->anchored_position = c.position;
        rt->size_delta = c.size_delta;
        // The component's own answer and the UI system's must agree, so both are held to the same
        // numbers.
        expect_rect(rt->screen_rect(), c.want_min, c.want_size, c.label);
        expect_rect(u.ui.widget_rect(*w), c.want_min, c.want_size, c.label);
    }
}

// A match of 0 follows the width ratio alone and 1 the height ratio alone. A 1920 x 720 screen
// therefore gives 1.5 at one end and 1 at the other, and a 640 wide screen at match 0 shrinks
// everything to half.
TEST(UiLayout, CanvasScaleFollowsMatch) {
    struct Case {
        Vec2 screen;
        float match;
        float want;
    };
    const Case cases[] = {
        {{1280, 720}, 0.5f, 1}, {{2560, 1440}, 0.5f, 2}, {{1920, 720}, 0.5f, std::sqrt(1.5f)},
        {{1920, 720}, 0, 1.5f},  {{1920, 720}, 1, 1},     {{640, 720}, 0, 0.5f},
    };
    for (const Case& c : cases) {
        Canvas canvas;
        canvas.match = c.match;
        EXPECT_NEAR(canvas.scale_for(c.screen), c.want, 1e-5) << c.screen.x << "x" << c.screen.y << " match " << c.match;
    }
}

// A canvas with a portrait reference scales an upright screen by it, and
// every other screen by the landscape one.
TEST(UiLayout, UprightScreensScaleByThePortraitReference) {
    struct Case {
        Vec2 screen;
        Vec2 portrait_reference;
        float want;
    };
    const Case cases[] = {
        {{720, 1280}, {720, 1280}, 1},      // upright, by its own reference
        {{1080, 2400}, {720, 1280}, 1.5f},  // upright, by width
        {{1280, 720}, {720, 1280}, 1},      // landscape keeps the landscape reference
        {{800, 360}, {720, 1280}, 0.625f},
        {{720, 720}, {720, 1280}, 0.5625f}, // square is not upright
        {{720, 1280}, {0, 0}, 0.5625f},     // no portrait reference: the landscape one
    };
    for (const Case& c : cases) {
        Canvas canvas;
        // With the match at 0 only widths count, so each wanted scale is one division: 1080 / 720
        // = 1.5 by the portrait reference, 800 / 1280 = 0.625 by the landscape one.
        canvas.match = 0;
        canvas.portrait_reference_resolution = c.portrait_reference;
        EXPECT_NEAR(canvas.scale_for(c.screen), c.want, 1e-5) << c.screen.x << "x" << c.screen.y;
    }
}

// On an upright screen a PortraitRect takes over its object's placement;
// children lay out inside it, and presses land where it draws. Landscape
// screens, and objects without one, keep the RectTransform.
TEST(UiLayout, PortraitRectPlacesTheWidgetOnUprightScreensOnly) {
    UiFixture u;
    GameObject* canvas = u.canvas();
    canvas->get_component<Canvas>()->match = 0;
    canvas->get_component<Canvas>()->portrait_reference_resolution = {720, 1280};
    Button* b = u.button(canvas, "Panel", {100, 100}, {400, 200});
    // The object keeps its RectTransform as well, and the screen's shape decides which of the two
    // places it.
    auto* upright = b->game_object().add_component<PortraitRect>();
    // Anchor and pivot at the top centre hang the panel from the screen's top edge. At 720 x 1280
    // its top is 1280 - 40 = 1240, so its bottom is 940, and its left edge is 360 - 300 = 60.
    upright->anchor_min = upright->anchor_max = upright->pivot = {0.5f, 1};
    upright->anchored_position = {0, -40};
    upright->size_delta = {600, 300};
    GameObject* child = u.engine().create_object("Child", &b->transform());
    auto* crt = child->add_component<RectTransform>();
    crt->anchor_min = crt->anchor_max = crt->pivot = {1, 1};
    crt->size_delta = {50, 50};
    GameObject* plain = u.widget(canvas, "Plain", {10, 10}, {80, 40});

    expect_rect(u.ui.widget_rect(b->game_object()), {100, 100}, {400, 200}, "landscape: the rect transform");
    expect_rect(u.ui.widget_rect(*child), {450, 250}, {50, 50}, "landscape child");

    // Only the screen size changes here; the same objects must be laid out afresh without being
    // rebuilt.
    u.ui.set_screen_size(720, 1280);
    expect_rect(u.ui.widget_rect(b->game_object()), {60, 940}, {600, 300}, "upright: the portrait rect");
    // The parent's top right corner is now at (660, 1240), and the child of 50 x 50 hangs inwards
    // from it.
    expect_rect(u.ui.widget_rect(*child), {610, 1190}, {50, 50}, "the child follows its parent");
    expect_rect(u.ui.widget_rect(*plain), {10, 10}, {80, 40}, "an object without one keeps its rect");
    EXPECT_EQ(u.ui.selectable_at({360, 1000}), b) << "a press lands where it draws";
    // This point lies inside the landscape rectangle, which runs from (100, 100) to (500, 300),
    // but well below the upright one, so a hit test still using the old placement would find the
    // button.
    EXPECT_EQ(u.ui.selectable_at({150, 150}), nullptr) << "nothing is left where it sat in landscape";

    u.ui.set_screen_size(2160, 3840);
    // The scale is 2160 / 720 = 3, and it multiplies offsets as well as sizes: 60 becomes 180 and
    // 940 becomes 2820.
    expect_rect(u.ui.widget_rect(b->game_object()), {180, 2820}, {1800, 900}, "scaled by the portrait reference");
}

TEST(UiLayout, ChildrenFollowTheirParent) {
    UiFixture u;
    GameObject* panel = u.widget(u.canvas(), "Panel", {100, 100}, {400, 200});
    GameObject* child = u.engine().create_object("Child", &panel->transform());
    auto* rt = child->add_component<RectTransform>();
    // Anchor and pivot both at the top right pin the child's corner to the parent's at (500, 300),
    // so its lower left corner is 50 less each way.
    rt->anchor_min = rt->anchor_max = rt->pivot = {1, 1};
    rt->size_delta = {50, 50};
    expect_rect(u.ui.widget_rect(*child), {450, 250}, {50, 50}, "anchored in the parent's corner");

    panel->get_component<RectTransform>()->anchored_position.x += 10;
    expect_rect(u.ui.widget_rect(*child), {460, 250}, {50, 50}, "after the parent moved");

    // A transform scale grows the parent about its pivot (its bottom left),
    // children included.
    panel->transform().set_local_scale({2, 2, 1});
    expect_rect(u.ui.widget_rect(*panel), {110, 100}, {800, 400}, "scaled parent");
    // The parent's top right corner is now (110 + 800, 100 + 400) = (910, 500). The child doubles
    // to 100 x 100 and still touches that corner, hence (810, 400).
    expect_rect(u.ui.widget_rect(*child), {810, 400}, {100, 100}, "child of a scaled parent");

    // An object without a RectTransform covers its parent.
    GameObject* group = u.engine().create_object("Group", &panel->transform());
    expect_rect(u.ui.widget_rect(*group), u.ui.widget_rect(*panel).min, u.ui.widget_rect(*panel).size, "plain group");
}

// Comparing sine and cosine instead of the angle lets rotations a full turn apart count as equal,
// such as 180 and -180 degrees.
void expect_turn(float rotation, float want_degrees, const std::string& label) {
    const float want = want_degrees * deg_to_rad;
    EXPECT_NEAR(std::cos(rotation), std::cos(want), 1e-4) << label;
    EXPECT_NEAR(std::sin(rotation), std::sin(want), 1e-4) << label;
}

TEST(UiLayout, TransformTurnsAboutThePivot) {
    struct Case {
        const char* label;
        Vec2 pivot;
        Vec3 euler, scale;
        // The wanted size is that of the widget before its turn, so a quarter turn leaves it 100 x
        // 50 instead of swapping the sides. Only scale, or a tip about another axis, changes it:
        // 60 degrees about y shows 100 * cos 60 = 50.
        Vec2 want_centre, want_size;
        float want_degrees;
    };
    // A 100 x 50 widget whose pivot sits at (200, 200).
    const Case cases[] = {
        {"quarter turn about the centre", {.5f, .5f}, {0, 0, 90}, {1, 1, 1}, {200, 200}, {100, 50}, 90},
        {"quarter turn about the corner swings the centre", {0, 0}, {0, 0, 90}, {1, 1, 1}, {175, 250}, {100, 50}, 90},
        {"clockwise", {.5f, .5f}, {0, 0, -30}, {1, 1, 1}, {200, 200}, {100, 50}, -30},
        {"half turn", {1, 1}, {0, 0, 180}, {1, 1, 1}, {250, 225}, {100, 50}, 180},
        {"scaled, then turned", {.5f, .5f}, {0, 0, 90}, {2, 1, 1}, {200, 200}, {200, 50}, 90},
        {"mirrored stays upright", {.5f, .5f}, {0, 0, 0}, {-1, 1, 1}, {200, 200}, {100, 50}, 0},
        {"tipped away shows narrower", {.5f, .5f}, {0, 60, 0}, {1, 1, 1}, {200, 200}, {50, 50}, 0},
    };
    for (const Case& c : cases) {
        UiFixture u;
        GameObject* w = u.engine().create_object("W", &u.canvas()->transform());
        auto* rt = w->add_component<RectTransform>();
        rt->anchor_min = rt->anchor_max = {0, 0};
        rt->pivot = c.pivot;
        rt->anchored_position = {200, 200};
        rt->size_delta = {100, 50};
        w->transform().set_local_euler_angles(c.euler);
        w->transform().set_local_scale(c.scale);
        const UiBox box = u.ui.widget_box(*w);
        // The box holds an unturned rectangle around the turned widget's centre. With the pivot in
        // the corner, the centre starts at (50, 25) from it, and a quarter turn takes that to
        // (-25, 50), so it ends at (175, 250).
        expect_rect(box.rect, c.want_centre - c.want_size * 0.5f, c.want_size, c.label);
        expect_turn(box.rotation, c.want_degrees, c.label);
        expect_rect(u.ui.widget_rect(*w), box.rect.min, box.rect.size, c.label);
    }
}

TEST(UiLayout, ChildrenTurnWithTheirParent) {
    UiFixture u;
    // 200 x 200 centred on (400, 400), a quarter turn counter-clockwise.
    GameObject* panel = u.widget(u.canvas(), "Panel", {300, 300}, {200, 200});
    panel->get_component<RectTransform>()->pivot = {.5f, .5f};
    // Moving the pivot to the middle alone would shift the panel, so the position moves with it
    // and the panel still covers 300 to 500 each way.
    panel->get_component<RectTransform>()->anchored_position = {400, 400};
    panel->transform().set_local_euler_angles({0, 0, 90});
    GameObject* child = u.engine().create_object("Corner", &panel->transform());
    auto* rt = child->add_component<RectTransform>();
    rt->anchor_min = rt->anchor_max = rt->pivot = {1, 1};
    rt->size_delta = {50, 50};

    // The top right corner has gone to the top left.
    UiBox box = u.ui.widget_box(*child);
    // Before the turn the child's centre is (75, 75) from the panel's pivot; a quarter turn makes
    // that (-75, 75), so the centre lands on (325, 475).
    expect_rect(box.rect, {300, 450}, {50, 50}, "child of a turned parent");
    expect_turn(box.rotation, 90, "turns with it");
    EXPECT_NEAR(box.bounds().size.x, 50, 1e-3);
    // Its top right corner is now at the top left.
    const Vec2 corner = box.to_screen(box.rect.max());
    // The unturned rectangle's upper right corner is (350, 500), and turning it about the box's
    // centre brings it to (300, 500).
    EXPECT_NEAR(corner.x, 300, 1e-3);
    EXPECT_NEAR(corner.y, 500, 1e-3);
    // Mapping back must undo the turn and return x to 350.
    EXPECT_NEAR(box.to_unturned(corner).x, box.rect.max().x, 1e-3);

    child->transform().set_local_euler_angles({0, 0, -90});
    box = u.ui.widget_box(*child);
    // Turned back about its own pivot, the corner that now sits at (300, 500).
    expect_rect(box.rect, {250, 450}, {50, 50}, "turned back in the child");
    EXPECT_EQ(box.rotation, 0) << "the two turns cancel";

    // A turn off the screen's axes: the bounds hold the corners.
    panel->transform().set_local_euler_angles({0, 0, 45});
    const UiRect b = u.ui.widget_box(*panel).bounds();
    // A 200 square turned by 45 degrees is as wide as its diagonal, about 282.8, and keeps its
    // centre.
    EXPECT_NEAR(b.size.x, 200 * std::sqrt(2.0f), 1e-2);
    EXPECT_NEAR(b.center().x, 400, 1e-3);
}

TEST(UiLayout, ImageFillAndAspect) {
    Image img;
    // Amounts outside 0 to 1 are clamped by the setter, so 1.5 is stored as 1 and -0.25 as 0.
    img.set_fill_amount(1.5f);
    EXPECT_EQ(img.fill_amount, 1.0f);
    img.set_fill_amount(-0.25f);
    EXPECT_EQ(img.fill_amount, 0.0f);
    img.set_fill_amount(0.25f);
    EXPECT_EQ(img.fill_amount, 0.25f);

    const UiRect full{{100, 100}, {200, 100}};
    img.fill_method = FillMethod::horizontal;
    img.fill_origin = 1;  // fills from the right
    // A quarter of the 200 width is 50, kept against the right edge at 300, so the visible part
    // starts at 250.
    expect_rect(img.visible_rect(full), {250, 100}, {50, 100}, "horizontal fill from the right");
    img.fill_method = FillMethod::vertical;
    img.fill_origin = 0;
    expect_rect(img.visible_rect(full), {100, 100}, {200, 25}, "vertical fill from the bottom");

    auto square = std::make_shared<Sprite>();
    square->width = square->height = 64;
    img.sprite = {"square", square};
    // The fill amount is still 0.25, but without a fill method it must not cut the picture.
    img.fill_method = FillMethod::none;
    img.preserve_aspect = true;
    // The height of 100 limits a square picture, and the 100 left over in width is split evenly,
    // so it starts at 100 + 50.
    expect_rect(img.visible_rect(full), {150, 100}, {100, 100}, "square sprite kept square");
}

}  // namespace
}  // namespace ts
