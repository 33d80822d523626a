#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/ui/ui_fixture.hpp"

namespace ts {
namespace {

using test::UiFixture;

void expect_rect(const UiRect& r, Vec2 min, Vec2 size, const std::string& label) {
    EXPECT_NEAR(r.min.x, min.x, 1e-3) << label;
    EXPECT_NEAR(r.min.y, min.y, 1e-3) << label;
    EXPECT_NEAR(r.size.x, size.x, 1e-3) << label;
    EXPECT_NEAR(r.size.y, size.y, 1e-3) << label;
}

struct RectCase {
    const char* label;
    Vec2 screen;
    Vec2 anchor_min, anchor_max, pivot, position, size_delta;
    Vec2 want_min, want_size;
};

TEST(UiLayout, RectFromAnchorsPivotAndCanvasScale) {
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
        UiFixture u;
        u.ui.set_screen_size(static_cast<int>(c.screen.x), static_cast<int>(c.screen.y));
        GameObject* w = u.engine().create_object("W", &u.canvas()->transform());
        auto* rt = w->add_component<RectTransform>();
        rt->anchor_min = c.anchor_min;
        rt->anchor_max = c.anchor_max;
        rt->pivot = c.pivot;
        rt->anchored_position = c.position;
        rt->size_delta = c.size_delta;
        expect_rect(rt->screen_rect(), c.want_min, c.want_size, c.label);
        expect_rect(u.ui.widget_rect(*w), c.want_min, c.want_size, c.label);
    }
}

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

TEST(UiLayout, ChildrenFollowTheirParent) {
    UiFixture u;
    GameObject* panel = u.widget(u.canvas(), "Panel", {100, 100}, {400, 200});
    GameObject* child = u.engine().create_object("Child", &panel->transform());
    auto* rt = child->add_component<RectTransform>();
    rt->anchor_min = rt->anchor_max = rt->pivot = {1, 1};
    rt->size_delta = {50, 50};
    expect_rect(u.ui.widget_rect(*child), {450, 250}, {50, 50}, "anchored in the parent's corner");

    panel->get_component<RectTransform>()->anchored_position.x += 10;
    expect_rect(u.ui.widget_rect(*child), {460, 250}, {50, 50}, "after the parent moved");

    // A transform scale grows the parent about its pivot (its bottom left),
    // children included.
    panel->transform().set_local_scale({2, 2, 1});
    expect_rect(u.ui.widget_rect(*panel), {110, 100}, {800, 400}, "scaled parent");
    expect_rect(u.ui.widget_rect(*child), {810, 400}, {100, 100}, "child of a scaled parent");

    // An object without a RectTransform covers its parent.
    GameObject* group = u.engine().create_object("Group", &panel->transform());
    expect_rect(u.ui.widget_rect(*group), u.ui.widget_rect(*panel).min, u.ui.widget_rect(*panel).size, "plain group");
}

TEST(UiLayout, ImageFillAndAspect) {
    Image img;
    img.set_fill_amount(1.5f);
    EXPECT_EQ(img.fill_amount, 1.0f);
    img.set_fill_amount(-0.25f);
    EXPECT_EQ(img.fill_amount, 0.0f);
    img.set_fill_amount(0.25f);
    EXPECT_EQ(img.fill_amount, 0.25f);

    const UiRect full{{100, 100}, {200, 100}};
    img.fill_method = FillMethod::horizontal;
    img.fill_origin = 1;  // fills from the right
    expect_rect(img.visible_rect(full), {250, 100}, {50, 100}, "horizontal fill from the right");
    img.fill_method = FillMethod::vertical;
    img.fill_origin = 0;
    expect_rect(img.visible_rect(full), {100, 100}, {200, 25}, "vertical fill from the bottom");

    auto square = std::make_shared<Sprite>();
    square->width = square->height = 64;
    img.sprite = {"square", square};
    img.fill_method = FillMethod::none;
    img.preserve_aspect = true;
    expect_rect(img.visible_rect(full), {150, 100}, {100, 100}, "square sprite kept square");
}

}  // namespace
}  // namespace ts
