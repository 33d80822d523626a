/*
 * Builds small canvases in code, sends pointers at them and checks which widget takes each press,
 * when a click fires and what the draw list holds. Pointers go in either through the engine's
 * InputState or through helpers on ui; a press reaches a button only when frames() next runs, so
 * the button checks come after it. The buttons of a test share one count, recorder->clicks, so a
 * click landing on the wrong button shows up there too. Hit tests and draw lists are also read
 * straight after a change, with no frame between.
 */
#include <gtest/gtest.h>

#include "tests/platform/ui/ui_fixture.hpp"

namespace ts {
namespace {

// UiFixture is mixed in beside the gtest base rather than derived from it, so the same fixture can
// also stand as a plain local where a test needs a new one per case.
struct UiDispatch : ::testing::Test, test::UiFixture {
    InputState& in() { return engine().input(); }
};

TEST_F(UiDispatch, HitTestPicksTheTopmostActiveRaycastTarget) {
    GameObject* c = canvas();
    GameObject* back = widget(c, "Back", {0, 0}, {200, 200});
    auto* back_img = back->add_component<Image>();
    GameObject* front = widget(c, "Front", {50, 50}, {100, 100});
    auto* front_img = front->add_component<Image>();
    // Lies inside both images: Back covers 0 to 200 on each axis and Front 50 to 150. What is hit
    // here therefore depends on order and flags, not on position.
    const Vec2 p{100, 100};

    EXPECT_EQ(ui.hit_test(p), front_img) << "the later sibling is on top";
    EXPECT_EQ(ui.hit_test({10, 10}), back_img);
    EXPECT_EQ(ui.hit_test({300, 300}), nullptr);

    // Each switch is put back before the next is tried, so every fall through to Back has a single
    // cause.
    front->set_active(false);
    EXPECT_EQ(ui.hit_test(p), back_img) << "inactive objects take nothing";
    front->set_active(true);
    front_img->raycast_target = false;
    EXPECT_EQ(ui.hit_test(p), back_img) << "not a raycast target";
    front_img->raycast_target = true;
    front_img->set_enabled(false);
    EXPECT_EQ(ui.hit_test(p), back_img) << "a disabled image is not there";
    front_img->set_enabled(true);

    // Text takes no hits by default; children are above their parent.
    GameObject* label = widget(front, "Label", {0, 0}, {100, 100});
    // The label fills Front exactly, so p is inside it as well. Only the raycast flag decides
    // between the text and the image under it.
    auto* text = label->add_component<Text>();
    EXPECT_EQ(ui.hit_test(p), front_img);
    text->raycast_target = true;
    EXPECT_EQ(ui.hit_test(p), text);

    // A whole canvas switched off hides everything in it.
    c->set_active(false);
    EXPECT_EQ(ui.hit_test(p), nullptr);
}

TEST_F(UiDispatch, HigherSortOrderIsOnTop) {
    GameObject* high = canvas(5);
    auto* over = widget(high, "Over", {0, 0}, {100, 100})->add_component<Image>();
    GameObject* low = canvas(0);  // created later, still below
    auto* under = widget(low, "Under", {0, 0}, {100, 100})->add_component<Image>();
    EXPECT_EQ(ui.hit_test({50, 50}), over);

    // The order is changed on a live canvas and read back with no frame run. At -1 it drops below
    // the other canvas's 0, so both hit order and draw order must flip.
    high->get_component<Canvas>()->sort_order = -1;
    EXPECT_EQ(ui.hit_test({50, 50}), under);
    // The draw list runs from bottom to top, the reverse of hit priority: the last entry is the
    // one a press would reach first.
    const auto draws = ui.draw_list();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].graphic, over) << "drawn first, so below";
    EXPECT_EQ(draws[1].graphic, under);
}

TEST_F(UiDispatch, ClickCallsBindingsOnceAndReleaseOutsideCancels) {
    GameObject* c = canvas();
    Button* b = button(c, "Play", {100, 100});
    // An icon over the button still sends the press to the button.
    widget(&b->game_object(), "Icon", {25, 25}, {50, 50})->add_component<Image>();

    struct Case {
        const char* label;
        Vec2 down, up;
        bool begin_frames;  // as a front end does; without it the flags stay set
        int want;
    };
    // The button covers 100 to 200 on both axes, so (150, 150) and (140, 160) are on it and (400,
    // 400) is well off it.
    const Case cases[] = {
        {"press and release on it", {150, 150}, {140, 160}, true, 1},
        {"same, flags never cleared", {150, 150}, {140, 160}, false, 1},
        {"on the icon", {150, 150}, {150, 150}, true, 1},
        {"released outside", {150, 150}, {400, 400}, true, 0},
        {"released outside, flags never cleared", {150, 150}, {400, 400}, false, 0},
        {"pressed outside, released on it", {400, 400}, {150, 150}, true, 0},
    };
    for (const Case& k : cases) {
        recorder->clicks = 0;
        // Clears the press and release flags the case before may have left set, since some cases
        // never clear them themselves.
        in().begin_frame();
        in().press_pointer(k.down);
        frames(1);
        // Without this call the press flag is still up when the release is routed, and the button
        // must not take it for a second press.
        if (k.begin_frames) in().begin_frame();
        in().move_pointer(k.up);
        in().release_pointer();
        frames(1);
        // Extra frames after the release. Where the flags stay set, a click repeated on each frame
        // would push the count past 1.
        for (int i = 0; i < 3; ++i) {
            if (k.begin_frames) in().begin_frame();
            frames(1);
        }
        EXPECT_EQ(recorder->clicks, k.want) << k.label;
        EXPECT_FALSE(b->pressed()) << k.label;
    }

    // A tap inside one frame counts once.
    recorder->clicks = 0;
    // Both edges arrive before one routing pass, so the press must not be lost because the pointer
    // is already up. The flags then stay set for three frames, and the tap must still count once.
    in().begin_frame();
    in().press_pointer({150, 150});
    in().release_pointer();
    frames(3);
    EXPECT_EQ(recorder->clicks, 1);
}

TEST_F(UiDispatch, PressedWhileHeldAndCancelledWhenHidden) {
    Button* gas = button(canvas(), "Gas", {1000, 50});
    ASSERT_TRUE(ui.press_and_hold(gas->game_object(), 1));
    EXPECT_FALSE(gas->pressed()) << "pointers are routed in the next input phase";
    frames(1);
    EXPECT_TRUE(gas->pressed());
    // The pointer goes to the far corner, off the button at 1000 to 1100 by 50 to 150. The press
    // belongs to the widget it began on until the release.
    ui.move_to({10, 10}, 1);
    frames(5);
    EXPECT_TRUE(gas->pressed()) << "held anywhere, it stays with the button";
    EXPECT_EQ(gas->tint(), gas->pressed_color);
    ui.release(1);
    frames(1);
    EXPECT_FALSE(gas->pressed());
    EXPECT_EQ(recorder->clicks, 0) << "released away from it";

    ui.press_and_hold(gas->game_object(), 1);
    frames(1);
    // Hiding drops the press at once, before any frame runs. Pointer 1 is still down at this
    // point, so showing the button again must not bring the press back.
    gas->game_object().set_active(false);
    EXPECT_FALSE(gas->pressed());
    frames(1);
    gas->game_object().set_active(true);
    frames(1);
    EXPECT_FALSE(gas->pressed()) << "hiding it let go of the pointer";
    // The pointer was not moved off the button, so the missing click comes from the hiding and not
    // from where it was released.
    ui.release(1);
    frames(1);
    EXPECT_EQ(recorder->clicks, 0);
    EXPECT_EQ(gas->pressed_pointer_count(), 0);
}

TEST_F(UiDispatch, TwoFingersHoldTwoWidgets) {
    GameObject* c = canvas();
    Button* gas = button(c, "Gas", {1100, 50});
    Button* brake = button(c, "Brake", {900, 50});
    Button* left = button(c, "Left", {50, 50});

    // Pointer ids keep the fingers apart: 1 lands in the middle of Gas and 2 in the middle of
    // Left.
    in().press_pointer({1150, 100}, 1);
    in().press_pointer({100, 100}, 2);
    frames(1);
    EXPECT_TRUE(gas->pressed());
    EXPECT_TRUE(left->pressed());
    EXPECT_FALSE(brake->pressed());

    // Sliding the gas finger over the brake does not move the press.
    in().begin_frame();
    in().move_pointer({950, 100}, 1);
    frames(1);
    EXPECT_TRUE(gas->pressed());
    EXPECT_FALSE(brake->pressed());

    in().begin_frame();
    in().release_pointer(2);
    frames(1);
    EXPECT_TRUE(gas->pressed());
    EXPECT_FALSE(left->pressed());
    EXPECT_EQ(recorder->clicks, 1) << "the steering finger came up on its button";

    // Neither button may click here: Gas was pressed but the finger has left it, and Brake is
    // under the finger but was never pressed.
    in().begin_frame();
    in().release_pointer(1);
    frames(1);
    in().begin_frame();
    frames(1);
    EXPECT_FALSE(gas->pressed());
    EXPECT_EQ(recorder->clicks, 1) << "the gas finger came up over the brake";
}

TEST_F(UiDispatch, DisabledButtonSwallowsPresses) {
    GameObject* c = canvas();
    // Both buttons fill the same rectangle and the later one is on top. A count of 0 shows that
    // the disabled button keeps the press from Below as well as ignoring it.
    button(c, "Below", {100, 100});
    Button* above = button(c, "Above", {100, 100});
    above->interactable = false;
    EXPECT_EQ(above->tint(), above->disabled_color);
    in().press_pointer({150, 150});
    frames(1);
    in().release_pointer();
    frames(2);
    EXPECT_EQ(recorder->clicks, 0);
    EXPECT_FALSE(above->pressed());
}

TEST_F(UiDispatch, ClickCenterGoesThroughDispatchAndReportsCovers) {
    GameObject* c = canvas();
    Button* play = button(c, "Play", {100, 100});
    // A click takes two frames, with the press routed in the first and the release in the second,
    // so callers must run both before they look at the result.
    ASSERT_TRUE(ui.click_center(play->game_object()));
    frames(1);
    EXPECT_TRUE(play->pressed());
    EXPECT_EQ(recorder->clicks, 0);
    frames(1);
    EXPECT_FALSE(play->pressed());
    EXPECT_EQ(recorder->clicks, 1);
    frames(2);
    EXPECT_EQ(recorder->clicks, 1);

    // Covers 0 to 400 on both axes and comes later than Play, so it lies over Play's centre at
    // (150, 150).
    GameObject* popup = widget(c, "Popup", {0, 0}, {400, 400});
    popup->add_component<Image>();
    std::string covered;
    EXPECT_FALSE(ui.click_center(play->game_object(), &covered));
    EXPECT_EQ(covered, "/Canvas/Popup");
    EXPECT_TRUE(engine().log().contains("/Canvas/Play lands on /Canvas/Popup"));
    frames(2);
    EXPECT_EQ(recorder->clicks, 1) << "a refused click queues nothing";

    // The popup goes away first, so the refusal that follows can only come from the button not
    // being interactable.
    popup->set_active(false);
    play->interactable = false;
    EXPECT_FALSE(ui.click_center(play->game_object(), &covered));
    EXPECT_EQ(covered, "") << "not clickable is not the same as covered";
    GameObject* plain = widget(c, "Plain", {600, 600}, {50, 50});
    plain->add_component<Image>();
    EXPECT_FALSE(ui.click_center(*plain, &covered));
}

TEST_F(UiDispatch, TurnedWidgetTakesPressesWhereItIsDrawn) {
    GameObject* c = canvas();
    // A 300 x 40 bar centred on (640, 360), stood on end.
    Button* bar = button(c, "Bar", {490, 340}, {300, 40});
    auto* rt = bar->game_object().get_component<RectTransform>();
    // With the pivot at the centre, the position must name the centre too: 490 + 150 = 640 and 340
    // + 20 = 360. The turn then leaves the centre in place.
    rt->pivot = {.5f, .5f};
    rt->anchored_position = {640, 360};
    bar->transform().set_local_euler_angles({0, 0, 90});
    Button* beside = button(c, "Beside", {700, 340}, {100, 40});

    struct Case {
        Vec2 at;
        const Selectable* want;
    };
    // On end, the bar covers x 620 to 660 and y 210 to 510. So (640, 480) is a hit, though it is
    // 100 above the bar's old top edge at 380.
    const Case cases[] = {
        {{640, 480}, bar}, {{640, 230}, bar}, {{655, 360}, bar},
        {{560, 360}, nullptr},  // inside the bar before it turned
        {{750, 360}, beside},   // the bar no longer covers it
    };
    for (const Case& k : cases) EXPECT_EQ(ui.selectable_at(k.at), k.want) << k.at.x << "," << k.at.y;

    const auto draws = ui.draw_list();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_NEAR(draws[0].rotation, 90 * deg_to_rad, 1e-5) << "drawn turned as it is hit";
    EXPECT_EQ(draws[0].rect.center(), Vec2(640, 360));
    EXPECT_EQ(draws[1].rotation, 0);

    // Pressed 120 from the centre, at a point only the turned bar covers. This click and the one
    // from click_center make the two counted below.
    ui.press_at({640, 480}, 3);
    frames(1);
    ui.release(3);
    frames(1);
    EXPECT_TRUE(ui.click_center(bar->game_object()));
    frames(2);
    EXPECT_EQ(recorder->clicks, 2);
}

TEST_F(UiDispatch, DrawListTintsTheTargetGraphic) {
    GameObject* c = canvas();
    Button* b = button(c, "B", {0, 0});
    auto* img = b->game_object().get_component<Image>();
    img->color = {1, 0.5f, 1, 1};
    b->pressed_color = {0.5f, 0.5f, 0.5f, 1};
    ui.press_and_hold(b->game_object(), 7);
    // The press must be routed before the list is read, or the button would not have its pressed
    // colour yet.
    frames(1);
    const auto draws = ui.draw_list();
    ASSERT_EQ(draws.size(), 1u);
    // The tint multiplies the image's own colour channel by channel, so green is 0.5 * 0.5 = 0.25.
    EXPECT_EQ(draws[0].color, Color(0.5f, 0.25f, 0.5f, 1));
    EXPECT_EQ(draws[0].rect.size, Vec2(100, 100));
    ui.release(7);
}

}  // namespace
}  // namespace ts
