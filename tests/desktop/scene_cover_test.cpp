// Whether the interface hides the whole scene, so the scene is not drawn:
// only a plain opaque rectangle over all of the screen, drawn first.

#include <gtest/gtest.h>

#include "app/desktop/ui_painter.hpp"
#include "tests/platform/ui/ui_fixture.hpp"

namespace ts {
namespace {

struct SceneCoverTest : ::testing::Test, test::UiFixture {};

TEST_F(SceneCoverTest, OnlyAPlainOpaqueBackdropOverTheWholeScreenFirstHidesTheScene) {
    struct Case {
        const char* what;
        Vec2 at, size;
        float alpha;
        float turn;
        bool sprite;
        bool covers;
    };
    const Case cases[] = {
        {"opaque, whole screen", {0, 0}, {1280, 720}, 1, 0, false, true},
        {"larger than the screen", {-10, -10}, {1300, 740}, 1, 0, false, true},
        {"see-through", {0, 0}, {1280, 720}, 0.9f, 0, false, false},
        {"a strip short", {0, 0}, {1280, 700}, 1, 0, false, false},
        {"a column short", {1, 0}, {1279, 720}, 1, 0, false, false},
        {"turned", {-10, -10}, {1300, 740}, 1, 0.5f, false, false},
        {"a picture, which may have holes", {0, 0}, {1280, 720}, 1, 0, true, false},
    };
    for (const Case& c : cases) {
        GameObject* root = canvas();
        GameObject* back = widget(root, "Backdrop", c.at, c.size);
        back->transform().set_local_euler_angles({0, 0, c.turn * 57.29578f});
        auto* img = back->add_component<Image>();
        img->color = Color(0.1f, 0.2f, 0.3f, c.alpha);
        if (c.sprite) img->sprite = {"plate", std::make_shared<Sprite>()};
        widget(root, "Button", {100, 100}, {200, 80})->add_component<Image>();
        EXPECT_EQ(UiPainter::covers_screen(ui), c.covers) << c.what;
        engine().destroy(root);
        frames(1);
    }
    // With nothing drawn over it, the scene shows.
    EXPECT_FALSE(UiPainter::covers_screen(ui));
}

}  // namespace
}  // namespace ts
