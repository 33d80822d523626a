/*
 * Drives sliders, input fields and a scene-loaded button through the UI system, then compares
 * widget state with the calls a Recorder logged. Pointer and text input is followed by frames()
 * before its effect is checked, while direct setters such as set_value are checked at once.
 * Widgets sit at known coordinates, so expected values follow from where the pointer lands. The
 * scene test builds its own fixture because the scene list has to be given at construction.
 */
#include <gtest/gtest.h>

#include "tests/platform/ui/ui_fixture.hpp"
#include "tests/support/png_bytes.hpp"

namespace ts {
namespace {

// GoogleTest constructs a new fixture for each test, so the Recorder's lists start empty every
// time.
struct UiWidgets : ::testing::Test, test::UiFixture {
    Slider* slider(float min, float max) {
        // The track runs from x 100 to x 300.
        GameObject* o = widget(canvas(), "Volume", {100, 100}, {200, 20});
        o->add_component<Image>();
        auto* s = o->add_component<Slider>();
        s->min_value = min;
        s->max_value = max;
        s->on_value_changed.push_back(bind("OnSlider"));
        return s;
    }
    // A limit of 0 means no limit, which PressingElsewhereEndsTheEdit relies on. Other limits
    // count characters, not bytes.
    InputField* field(int limit) {
        GameObject* o = widget(canvas(), "Name", {100, 300}, {300, 40});
        o->add_component<Image>();
        auto* f = o->add_component<InputField>();
        f->character_limit = limit;
        f->on_value_changed.push_back(bind("OnText"));
        f->on_end_edit.push_back(bind("OnEnd"));
        return f;
    }
};

TEST_F(UiWidgets, SliderClampsAndPassesItself) {
    Slider* s = slider(0, 10);
    s->set_value(15);
    EXPECT_EQ(s->value, 10);
    ASSERT_EQ(recorder->senders.size(), 1u);
    EXPECT_EQ(recorder->senders[0], s);
    EXPECT_EQ(recorder->slider_values, std::vector<float>{10});

    s->set_value(12);  // clamps to the same value: no change, no call
    // The silent setter still clamps, turning -3 into 0, but slider_values keeps its single entry.
    s->set_value_without_notify(-3);
    EXPECT_EQ(s->value, 0);
    EXPECT_EQ(recorder->slider_values.size(), 1u);

    // Rounds to the nearest whole number: 3.6 becomes 4, where truncation would give 3.
    // Normalized, that is (4 - 0) / (10 - 0) = 0.4.
    s->whole_numbers = true;
    s->set_value(3.6f);
    EXPECT_EQ(s->value, 4);
    EXPECT_FLOAT_EQ(s->normalized_value(), 0.4f);
}

TEST_F(UiWidgets, SliderFollowsTheDragAndMovesItsFill) {
    Slider* s = slider(0, 10);
    // The fill has no size of its own, so its width comes entirely from the anchors that the
    // slider moves.
    GameObject* fill = widget(&s->game_object(), "Fill", {0, 0}, {0, 0});
    s->fill_rect = fill->get_component<RectTransform>();
    float from_listener = -1;
    s->add_listener([&from_listener](float v) { from_listener = v; });

    // The track starts at x 100 and is 200 wide, so x 150 gives (150 - 100) / 200 = 0.25 of the
    // range 0 to 10, or 2.5.
    ui.press_at({150, 110}, 3);
    frames(1);
    EXPECT_FLOAT_EQ(s->value, 2.5f) << "a press sets the value where it lands";
    EXPECT_FLOAT_EQ(from_listener, 2.5f);
    // y 500 is far above the 20-unit-high track, yet pointer 3 keeps its hold on the slider until
    // release.
    ui.move_to({250, 500}, 3);
    frames(1);
    EXPECT_FLOAT_EQ(s->value, 7.5f) << "only the horizontal position counts";
    ui.move_to({900, 110}, 3);
    frames(1);
    EXPECT_FLOAT_EQ(s->value, 10);
    ui.release(3);
    frames(1);
    // One entry for each changed value; the release adds none.
    EXPECT_EQ(recorder->slider_values, (std::vector<float>{2.5f, 7.5f, 10}));
    EXPECT_FLOAT_EQ(fill->get_component<RectTransform>()->anchor_max.x, 1);

    s->set_value(5);
    EXPECT_FLOAT_EQ(fill->get_component<RectTransform>()->anchor_max.x, 0.5f);
    // At value 5 the fill spans half of the 200-unit track, hence 100.
    EXPECT_NEAR(ui.widget_rect(*fill).size.x, 100, 1e-3);
}

TEST_F(UiWidgets, TurnedSliderFollowsTheFingerAlongItsTrack) {
    Slider* s = slider(0, 100);
    // Stood up about its bottom left corner (100, 100): the track runs up from there.
    s->transform().set_local_euler_angles({0, 0, 90});
    struct Case {
        Vec2 at;
        float want;
    };
    // After the quarter turn the track's thickness extends to the left, covering x 80 to 100, so
    // the presses must land there. The value is (y - 100) / 200 * 100: y 250 gives 75, 120 gives
    // 10 and 299 gives 99.5.
    const Case presses[] = {{{90, 250}, 75}, {{95, 120}, 10}, {{85, 299}, 99.5f}};
    for (const Case& c : presses) {
        ui.press_at(c.at, 1);
        frames(1);
        ui.release(1);
        frames(1);
        EXPECT_NEAR(s->value, c.want, 1e-3) << c.at.x << "," << c.at.y;
    }
    // Dragged out past either end, it clamps along the track, not across it.
    ui.press_at({90, 200}, 2);
    frames(1);
    EXPECT_NEAR(s->value, 50, 1e-3);
    // Separates the two axes: y 50 is below the track's start and gives 0, while measuring by x
    // would give (300 - 100) / 200, the full value.
    ui.move_to({300, 50}, 2);
    frames(1);
    EXPECT_EQ(s->value, 0);
    ui.move_to({90, 400}, 2);
    frames(1);
    EXPECT_EQ(s->value, 100);
    ui.release(2);
    frames(1);
}

TEST_F(UiWidgets, InputFieldTypingWithACharacterLimit) {
    InputField* f = field(5);
    // Text typed without focus is dropped, not held back for the field that gets focus later.
    ui.type_text("ignored");
    frames(1);
    EXPECT_EQ(f->text, "") << "nothing is focused yet";

    ASSERT_TRUE(ui.click_center(f->game_object()));
    frames(2);
    EXPECT_TRUE(f->focused());
    EXPECT_EQ(ui.focused_field(), f);

    // Eleven characters arrive as one edit, cut to five, so the listener is called once rather
    // than per character.
    ui.type_text("h\xC3\xA9llo world");  // "héllo world": é is two bytes
    frames(1);
    EXPECT_EQ(f->text, "h\xC3\xA9llo");
    EXPECT_EQ(utf8_length(f->text), 5);
    ASSERT_EQ(recorder->senders.size(), 1u);
    EXPECT_EQ(recorder->senders[0], f);

    ui.type_text("!");  // full: no change, no call
    for (int i = 0; i < 3; ++i) ui.press_backspace();
    frames(1);
    EXPECT_EQ(f->text, "h\xC3\xA9") << "backspace takes whole characters";
    // Input within a frame is applied in order: the backspace leaves "h", then "a\nb" is added
    // without its line break.
    ui.press_backspace();
    ui.type_text("a\nb");
    frames(1);
    EXPECT_EQ(f->text, "hab") << "one line only";
    // The four backspaces each log a change, even when three share a frame; the rejected "!" logs
    // nothing.
    EXPECT_EQ(recorder->texts, (std::vector<std::string>{"h\xC3\xA9llo", "h\xC3\xA9ll", "h\xC3\xA9l", "h\xC3\xA9",
                                                         "h", "hab"}));

    ui.submit_text();
    frames(1);
    EXPECT_FALSE(f->focused());
    EXPECT_EQ(recorder->ended, std::vector<std::string>{"hab"});
    ui.type_text("zz");
    frames(1);
    EXPECT_EQ(f->text, "hab");

    // Setting text from code needs no focus but obeys the same limit of five characters.
    f->set_text("longer than five");
    EXPECT_EQ(f->text, "longe");
}

TEST_F(UiWidgets, PressingElsewhereEndsTheEdit) {
    InputField* f = field(0);
    GameObject* label = widget(&f->game_object(), "Text", {0, 0}, {300, 40});
    f->text_component = label->add_component<Text>();
    ui.click_center(f->game_object());
    frames(2);
    ui.type_text("Ann");
    frames(1);
    EXPECT_EQ(f->text_component->text, "Ann") << "the field shows what was typed";

    // This point lies outside the field, which covers x 100 to 400 and y 300 to 340. The press
    // alone ends the edit, before any release.
    ui.press_at({1000, 600}, 1);
    frames(1);
    EXPECT_FALSE(f->focused());
    EXPECT_EQ(recorder->ended, std::vector<std::string>{"Ann"});
    ui.release(1);
    frames(1);
}

TEST(UiScene, SceneButtonCallsAPublishedMethod) {
    // The order of the names matters: load_scene_now(0) below loads the menu. The files themselves
    // can be written after construction, as long as they exist before the load.
    test::UiFixture u({"scenes/menu.json", "scenes/broken.json"});
    const std::string png = test::png_bytes(64, 32);
    u.f.content.write("sprites/ui/play.png", png);
    u.f.content.write("scenes/menu.json", R"({ "objects": [
      { "name": "Menu", "components": [ { "type": "Recorder" } ] },
      { "name": "Canvas", "components": [ { "type": "Canvas", "sort_order": 2 }, { "type": "RectTransform" } ],
        "children": [
          { "name": "Play", "components": [
              { "type": "RectTransform", "anchor_min": [0.5, 0.5], "anchor_max": [0.5, 0.5],
                "size_delta": [200, 80] },
              { "type": "Image", "sprite": "ui/play", "color": "#80FF80" },
              { "type": "Button", "on_click": [ { "target": "/Menu", "type": "Recorder", "method": "Bump" } ] } ],
            "children": [ { "name": "Label", "components": [
              { "type": "RectTransform", "anchor_min": [0, 0], "anchor_max": [1, 1], "size_delta": [0, 0] },
              { "type": "Text", "text": "Play", "font": "Arial.ttf", "font_size": 32, "alignment": 4 } ] } ] } ] } ] })");
    u.f.content.write("scenes/broken.json", R"({ "objects": [
      { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
        { "name": "Logo", "components": [ { "type": "Image", "sprite": "missing" } ] } ] } ] })");

    ASSERT_TRUE(u.engine().load_scene_now(0)) << (u.engine().log().lines().empty() ? "" : u.engine().log().lines().back());
    GameObject* play = u.engine().find_path("/Canvas/Play");
    ASSERT_NE(play, nullptr);
    auto* img = play->get_component<Image>();
    ASSERT_TRUE(img->sprite);
    // The size matches the generated PNG, which shows that the sprite name "ui/play" led to
    // sprites/ui/play.png.
    EXPECT_EQ(img->sprite->width, 64);
    EXPECT_EQ(img->sprite->height, 32);
    auto* label = u.engine().find_path("/Canvas/Play/Label")->get_component<Text>();
    EXPECT_EQ(label->font->family, "Arial");
    EXPECT_EQ(label->alignment, TextAnchor::middle_center);
    // The button is centred on the 1280 x 720 screen, so its corner is (640 - 100, 360 - 40).
    EXPECT_EQ(u.ui.widget_rect(*play).min, Vec2(540, 320));

    // The scene's button targets the Recorder on "/Menu", not u.recorder on "Game", so the clicks
    // must be read from this one.
    auto* menu = u.engine().find_path("/Menu")->get_component<test::Recorder>();
    ASSERT_TRUE(u.ui.click_center(*play));
    u.frames(2);
    EXPECT_EQ(menu->clicks, 1);

    std::string error;
    EXPECT_FALSE(u.engine().load_scene_file(u.f.content.path() / "scenes/broken.json", u.engine().active_scene(), &error));
    EXPECT_NE(error.find("unknown asset"), std::string::npos) << error;
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    // "/Canvas" already exists from the menu scene, so Logo is the object that would reveal a
    // half-loaded broken scene.
    EXPECT_EQ(u.engine().find_path("/Canvas/Logo"), nullptr);
}

}  // namespace
}  // namespace ts
