// Sprites with borders: their border files and the nine pieces an image
// draws them in.

#include <gtest/gtest.h>

#include "tests/platform/ui/ui_fixture.hpp"
#include "tests/support/png_bytes.hpp"

namespace ts {
namespace {

// The tolerance is a ten-thousandth because this also compares picture coordinates, which run from
// 0 to 1.
void expect_rect(const UiRect& r, Vec2 min, Vec2 size, const std::string& label) {
    EXPECT_NEAR(r.min.x, min.x, 1e-4) << label;
    EXPECT_NEAR(r.min.y, min.y, 1e-4) << label;
    EXPECT_NEAR(r.size.x, size.x, 1e-4) << label;
    EXPECT_NEAR(r.size.y, size.y, 1e-4) << label;
}

// 64 x 64 pixels drawn at two pixels a unit; borders left 16, bottom 8,
// right 16, top 24 pixels, so 8, 4, 8 and 12 units.
Asset<Sprite> bordered_sprite() {
    // Each call makes a separate sprite, so a test may change its border without touching
    // another's.
    auto s = std::make_shared<Sprite>();
    s->width = s->height = 64;
    s->border = {16, 8, 16, 24};
    s->pixels_per_unit = 2;
    return {"round", s};
}

// Adds up the areas without looking for overlaps, so a gap and an overlap of equal size would
// cancel out. The exact checks on single pieces stand beside it for that reason.
float area(const std::vector<UiSlice>& pieces) {
    float a = 0;
    for (const UiSlice& p : pieces) a += p.rect.size.x * p.rect.size.y;
    return a;
}

// Pieces are numbered by row from the bottom, three to a row, so 0, 4 and 8 are the lower left
// corner, the middle and the upper right corner. The middle's width is 300 - 8 - 8 = 284 and its
// height 100 - 4 - 12 = 84.
TEST(SpriteSlices, CornersKeepTheirSizeWhileTheMiddleStretches) {
    Image img;
    img.sprite = bordered_sprite();
    const UiRect wide{{100, 100}, {300, 100}};
    auto pieces = img.slices(wide, {1, 1});
    // This stops the test on a wrong count, since the lines below index into the vector.
    ASSERT_EQ(pieces.size(), 9u);
    EXPECT_NEAR(area(pieces), 300 * 100, 1e-2) << "the pieces tile the rectangle";
    // Bottom row first, left to right.
    expect_rect(pieces[0].rect, {100, 100}, {8, 4}, "bottom left corner");
    // Picture coordinates come from border pixels over picture pixels, 16 / 64 and 8 / 64, and the
    // pixels per unit play no part in them.
    expect_rect(pieces[0].uv, {0, 0}, {0.25f, 0.125f}, "bottom left picture");
    expect_rect(pieces[4].rect, {108, 104}, {284, 84}, "middle");
    expect_rect(pieces[4].uv, {0.25f, 0.125f}, {0.5f, 0.5f}, "middle picture");
    expect_rect(pieces[8].rect, {392, 188}, {8, 12}, "top right corner");
    expect_rect(pieces[8].uv, {0.75f, 0.625f}, {0.25f, 0.375f}, "top right picture");
    // The local rectangle is the piece's place as a share of the whole drawn rectangle: (392 -
    // 100) / 300 across and (188 - 100) / 100 up.
    expect_rect(pieces[8].local, {292.0f / 300, 88.0f / 100}, {8.0f / 300, 12.0f / 100}, "place in the picture");

    // Borders are reference units: a canvas at twice the scale doubles them.
    pieces = img.slices(wide, {2, 2});
    ASSERT_EQ(pieces.size(), 9u);
    expect_rect(pieces[0].rect, {100, 100}, {16, 8}, "bottom left, scale 2");
    expect_rect(pieces[8].rect, {384, 176}, {16, 24}, "top right, scale 2");
}

// In the narrow case the side borders want 8 + 8 = 16 units but have 10, so each shrinks to 5 and
// the empty middle column is dropped, leaving two columns of three rows. The bottom and top
// borders need only 16 of 100 and keep their size.
TEST(SpriteSlices, WhenSlicingDoesNotApply) {
    struct Case {
        const char* label;
        UiRect rect;
        bool sliced, preserve_aspect, with_border;
        size_t want_pieces;
    };
    const Case cases[] = {
        {"narrower than both side borders: they shrink, no middle column", {{0, 0}, {10, 100}}, true, false, true, 6},
        {"opted out", {{0, 0}, {300, 100}}, false, false, true, 1},
        {"kept to its aspect, so never stretched", {{0, 0}, {300, 100}}, true, true, true, 1},
        {"no borders", {{0, 0}, {300, 100}}, true, false, false, 1},
        {"nothing to draw", {{0, 0}, {0, 100}}, true, false, true, 0},
    };
    for (const Case& c : cases) {
        Image img;
        img.sprite = bordered_sprite();
        img.sliced = c.sliced;
        img.preserve_aspect = c.preserve_aspect;
        // This writes through the shared pointer into the sprite itself, which is fine because the
        // sprite was made for this case alone.
        if (!c.with_border) img.sprite.ptr->border = {0, 0, 0, 0};
        const auto pieces = img.slices(c.rect, {1, 1});
        ASSERT_EQ(pieces.size(), c.want_pieces) << c.label;
        // A single piece must show the whole picture, whatever kept the image from being sliced.
        if (c.want_pieces == 1) expect_rect(pieces[0].uv, {0, 0}, {1, 1}, c.label);
        if (c.want_pieces == 6) {
            expect_rect(pieces[0].rect, {0, 0}, {5, 4}, c.label);
            expect_rect(pieces[1].rect, {5, 0}, {5, 4}, c.label);
            EXPECT_NEAR(area(pieces), 10 * 100, 1e-3) << c.label;
        }
    }
}

TEST(SpriteSlices, FillCutsThePiecesAndTheirPicture) {
    Image img;
    img.sprite = bordered_sprite();
    img.fill_method = FillMethod::horizontal;
    img.set_fill_amount(0.5f);  // from the left: x 100 to 250
    // The cut falls at x = 250. The right column starts at 392, wholly beyond it, so its three
    // pieces go, while the middle column is cut short.
    const auto pieces = img.slices({{100, 100}, {300, 100}}, {1, 1});
    ASSERT_EQ(pieces.size(), 6u) << "the right column is cut away";
    EXPECT_NEAR(area(pieces), 150 * 100, 1e-2);
    // The middle piece keeps its left 142 of 284 pixels, and half its picture.
    expect_rect(pieces[3].rect, {108, 104}, {142, 84}, "cut middle");  // two pieces a row now
    // Picture and rectangle are cut by the same share: 142 of 284 units is half, so the picture's
    // width of 0.5 becomes 0.25 and the corners are not squeezed.
    expect_rect(pieces[3].uv, {0.25f, 0.125f}, {0.25f, 0.5f}, "cut middle picture");

    // A plain picture is cut the same way.
    img.sliced = false;
    const auto plain = img.slices({{100, 100}, {300, 100}}, {1, 1});
    ASSERT_EQ(plain.size(), 1u);
    expect_rect(plain[0].rect, {100, 100}, {150, 100}, "cut plain");
    expect_rect(plain[0].uv, {0, 0}, {0.5f, 1}, "cut plain picture");
}

// Border files next to a 64 x 32 PNG, read when a scene names the sprite.
TEST(SpriteBorderFile, GoodFilesSetTheBorderAndBadOnesFailTheSceneWithTheFile) {
    // The wanted border and pixels per unit are read only for cases that load; failing cases leave
    // them empty. A file that gives no pixels_per_unit, or no file at all, means 1.
    struct Case {
        const char* label;
        const char* json;  // null: no file
        const char* want_error;  // null: loads
        Vec4 want_border;
        float want_ppu;
    };
    const Case cases[] = {
        {"no file", nullptr, nullptr, {0, 0, 0, 0}, 1},
        {"borders", R"({ "border": [10, 4, 12, 6] })", nullptr, {10, 4, 12, 6}, 1},
        {"borders at high resolution", R"({ "border": [8, 8, 8, 8], "pixels_per_unit": 2 })", nullptr, {8, 8, 8, 8}, 2},
        {"not JSON", "{ border", "JSON", {}, 0},
        {"not an object", "[1, 2, 3, 4]", "expected an object", {}, 0},
        {"three numbers", R"({ "border": [1, 2, 3] })", "[left, bottom, right, top]", {}, 0},
        {"a negative border", R"({ "border": [1, -2, 3, 4] })", "[left, bottom, right, top]", {}, 0},
        {"text for a number", R"({ "border": [1, "2", 3, 4] })", "[left, bottom, right, top]", {}, 0},
        {"wider than the picture", R"({ "border": [40, 0, 30, 0] })", "wider than the 64 x 32 picture", {}, 0},
        {"taller than the picture", R"({ "border": [0, 20, 0, 20] })", "wider than the 64 x 32 picture", {}, 0},
        {"zero pixels a unit", R"({ "border": [1, 1, 1, 1], "pixels_per_unit": 0 })", "pixels_per_unit", {}, 0},
        {"unknown key", R"({ "border": [1, 1, 1, 1], "slice": true })", "unknown key \"slice\"", {}, 0},
    };
    for (const Case& c : cases) {
        test::UiFixture u({"scenes/menu.json"});
        // The picture's size sets the limit for the borders: left and right of 40 + 30 = 70 exceed
        // 64, and bottom and top of 20 + 20 = 40 exceed 32, though each border alone would fit.
        u.f.content.write("sprites/pill.png", test::png_bytes(64, 32));
        // The border file has the picture's name with another extension, and it must be in place
        // before the scene loads, because that is when it is read.
        if (c.json) u.f.content.write("sprites/pill.json", c.json);
        u.f.content.write("scenes/menu.json", R"({ "objects": [
          { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
            { "name": "Button", "components": [ { "type": "Image", "sprite": "pill" } ] } ] } ] })");
        const bool loaded = u.engine().load_scene_now(0);
        // The last log line is taken as the error; an empty log gives an empty string, which then
        // fails the searches below instead of reading past the end.
        const std::string error = u.engine().log().lines().empty() ? "" : u.engine().log().lines().back();
        if (!c.want_error) {
            ASSERT_TRUE(loaded) << c.label << ": " << error;
            const GameObject* button = u.engine().find_path("/Canvas/Button");
            ASSERT_NE(button, nullptr) << c.label;
            const Sprite* s = button->get_component<Image>()->sprite.get();
            ASSERT_NE(s, nullptr) << c.label;
            EXPECT_EQ(s->border, c.want_border) << c.label;
            EXPECT_EQ(s->pixels_per_unit, c.want_ppu) << c.label;
            continue;
        }
        EXPECT_FALSE(loaded) << c.label;
        // A failure must name the border file, the reason and the object that asked for the
        // sprite, so that a content author can find the mistake from one log line.
        EXPECT_NE(error.find("pill.json"), std::string::npos) << c.label << ": " << error;
        EXPECT_NE(error.find(c.want_error), std::string::npos) << c.label << ": " << error;
        EXPECT_NE(error.find("/Canvas/Button"), std::string::npos) << c.label << ": " << error;
        EXPECT_EQ(u.engine().find_path("/Canvas/Button"), nullptr) << c.label << ": nothing of the scene stays";
    }
}

// The shipped sprites stretched over buttons and panels draw sliced without
// any scene saying so.
TEST(SpriteBorderFile, ShippedStretchedSpritesHaveBorders) {
    // This engine reads the real content folder rather than files written by the test, so editing
    // a shipped border file can change the outcome.
    EngineConfig config;
    config.content_dir = TS_CONTENT_DIR;
    Engine engine(config);
    install_ui_assets(engine);
    for (const char* name : {"ui_round", "ui_pedal", "ui_select_on", "ui_select_off"}) {
        const std::shared_ptr<Sprite> s = engine.assets().get<Sprite>(name);
        ASSERT_TRUE(s) << name;
        Image img;
        img.sprite = {name, s};
        // The image's own settings are left at their defaults, so the sprite's border alone must
        // bring about the slicing.
        EXPECT_TRUE(img.draws_sliced()) << name;
        const auto pieces = img.slices({{0, 0}, {420, 96}}, {1, 1});
        // Nine pieces need room for a middle in both directions: side borders that together fill
        // 420 units, or bottom and top borders that fill 96, would lose a column or a row.
        ASSERT_EQ(pieces.size(), 9u) << name;
        // The wanted width comes from the loaded sprite, so a border can be retuned without
        // changing this test.
        EXPECT_NEAR(pieces[0].rect.size.x, s->border.x / s->pixels_per_unit, 1e-4) << name;
    }
}

}  // namespace
}  // namespace ts
