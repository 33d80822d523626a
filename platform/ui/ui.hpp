#pragma once
// The widget tree: canvases, rect transforms, text, images, buttons, sliders
// and input fields. Widgets are components, so showing and hiding a widget is
// activating its object. Layout is computed on demand from the parent chain,
// so it is always current after anything moves. Drawing is the renderer's
// job; it reads `UiSystem::draw_list()`.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/assets.hpp"
#include "platform/engine/color.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/registry.hpp"

namespace ts {

class UiSystem;

// An axis-aligned rectangle in screen pixels, origin at the bottom left
// (the same space as InputState's pointer positions).
struct UiRect {
    Vec2 min{0, 0};
    Vec2 size{0, 0};

    Vec2 max() const { return min + size; }
    Vec2 center() const { return min + size * 0.5f; }
    // Half-open, so two touching widgets never both contain a point.
    bool contains(Vec2 p) const {
        return size.x > 0 && size.y > 0 && p.x >= min.x && p.x < min.x + size.x && p.y >= min.y && p.y < min.y + size.y;
    }
};

// A widget's rectangle as it shows: `rect` is where it would be unturned
// (its true centre and size, in screen pixels), and the widget turns by
// `rotation` radians, counter-clockwise, about that centre. Drawing and
// hit-testing both go through it, so a press lands on what is drawn.
struct UiBox {
    UiRect rect;
    float rotation = 0;

    // A screen point in the unturned rectangle's frame, and back.
    Vec2 to_unturned(Vec2 screen_point) const;
    Vec2 to_screen(Vec2 unturned_point) const;
    bool contains(Vec2 screen_point) const { return rect.contains(to_unturned(screen_point)); }
    // The axis-aligned rectangle around the turned corners.
    UiRect bounds() const;
};

// A picture under content/sprites/. The pixel size comes from the PNG header
// (0 x 0 when the file is not a PNG we can read). A sprite may carry borders
// in NAME.json beside the PNG:
//   { "border": [left, bottom, right, top], "pixels_per_unit": 2 }
// The borders (file pixels) keep their size when the picture is stretched,
// so round ends stay round; pixels_per_unit (default 1) is how many file
// pixels make one canvas reference unit, for sprites drawn at high resolution.
struct Sprite {
    std::string name;
    std::filesystem::path file;
    int width = 0;
    int height = 0;
    Vec4 border{0, 0, 0, 0};  // left, bottom, right, top
    float pixels_per_unit = 1;

    bool has_border() const { return border.x > 0 || border.y > 0 || border.z > 0 || border.w > 0; }
};

// Reads a sprite's border file into `sprite`; an absent file leaves it
// without borders. False with a message naming the file when the file is
// there but wrong.
bool read_sprite_border(const std::filesystem::path& file, Sprite& sprite, std::string& error);

// A font by name; the front end maps the family to a real font file.
struct Font {
    static constexpr const char* default_name = "Arial.ttf";
    std::string name;
    std::string family;  // the name without its extension
};

// The root of a widget tree. It covers the whole screen; its children are
// laid out in reference units scaled to the screen by
//   scale = (w / ref_w)^(1 - match) * (h / ref_h)^match
// so match 0 follows the width, 1 the height, 0.5 a geometric blend of both.
// A screen taller than wide (a phone held upright) uses the portrait
// reference and match instead, when a portrait reference is set.
// A canvas inside another canvas is laid out like any other child and draws
// in hierarchy order; only root canvases sort.
class Canvas : public Behaviour {
public:
    int sort_order = 0;  // higher draws on top
    Vec2 reference_resolution{1280, 720};
    float match = 0.5f;
    Vec2 portrait_reference_resolution{0, 0};  // 0 x 0: the landscape reference serves both
    float portrait_match = 0;

    float scale_for(Vec2 screen) const;

    static void describe(Describe<Canvas>& d);
};

// Where a widget sits inside its parent's rectangle. Anchors are fractions of
// the parent rectangle; the pivot is a fraction of this rectangle; the
// anchored position (pivot relative to the anchor point) and the size delta
// (size beyond the anchors' span) are in canvas reference units.
// The object's Transform adds its local x/y position (reference units) and
// scales and turns (its rotation about z, counter-clockwise positive) about
// the pivot, so animating a transform moves, scales and turns its widgets and
// their children too.
class RectTransform : public Component {
public:
    Vec2 anchor_min{0.5f, 0.5f};
    Vec2 anchor_max{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchored_position{0, 0};
    Vec2 size_delta{100, 100};

    // Pins both anchors to one point of the parent and sets the size.
    void set_fixed(Vec2 anchor, Vec2 size);
    // Stretches over the whole parent.
    void set_stretch();

    // This widget's rectangle on screen now, with the UI system's screen size
    // (the reference resolution when there is no UI system); unturned, as
    // UiBox::rect.
    UiRect screen_rect() const;
    UiBox screen_box() const;

    static void describe(Describe<RectTransform>& d);
};

// True for a screen taller than wide: there a PortraitRect replaces its
// object's RectTransform values.
inline bool is_portrait(Vec2 screen) { return screen.y > screen.x; }

// Where a widget sits on a portrait screen, in place of the values of the
// RectTransform beside it, so a phone held upright gets a layout of its own
// rather than the landscape one shrunk. Same fields, same meaning; without
// a RectTransform on the object it does nothing.
class PortraitRect : public Component {
public:
    Vec2 anchor_min{0.5f, 0.5f};
    Vec2 anchor_max{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchored_position{0, 0};
    Vec2 size_delta{100, 100};

    static void describe(Describe<PortraitRect>& d);
};

// The rectangle of any object in a widget tree for a given screen size. An
// object without a RectTransform covers its parent; objects above the root
// canvas do not count. Works on inactive objects too. The rect is unturned
// (UiBox::rect); layout_box adds the turn.
UiRect layout_rect(const GameObject& object, Vec2 screen);
UiBox layout_box(const GameObject& object, Vec2 screen);
// The scale of the root canvas above `object` (1 without one).
float layout_scale(const GameObject& object, Vec2 screen);

// What draws: text and images.
class Graphic : public Behaviour {
public:
    Color color = Color::white();
    bool raycast_target = true;

    static void describe(Describe<Graphic>& d);

protected:
    Graphic() = default;
};

enum class TextAnchor {
    upper_left, upper_center, upper_right,
    middle_left, middle_center, middle_right,
    lower_left, lower_center, lower_right
};

class Text : public Graphic {
public:
    std::string text;
    Asset<Font> font;  // empty = the default font
    int font_size = 14;
    TextAnchor alignment = TextAnchor::upper_left;

    Text() { raycast_target = false; }
    const std::string& font_name() const;

    static void describe(Describe<Text>& d);
};

enum class FillMethod { none, horizontal, vertical, radial360 };

// One piece of an image as drawn: where on screen (before the widget's turn)
// and which part of the picture, both with y up; `local` is where the piece
// sits in the whole picture's rectangle (0..1), for the radial fill.
struct UiSlice {
    UiRect rect;
    UiRect uv{{0, 0}, {1, 1}};
    UiRect local{{0, 0}, {1, 1}};
};

class Image : public Graphic {
public:
    Asset<Sprite> sprite;  // empty = a plain rectangle of `color`
    FillMethod fill_method = FillMethod::none;
    // horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top;
    // radial360: 0 bottom, 1 right, 2 top, 3 left.
    int fill_origin = 0;
    float fill_amount = 1;
    bool fill_clockwise = true;
    bool preserve_aspect = false;
    // A sprite with borders draws as nine slices (corners kept, edges and
    // middle stretched); false stretches the whole picture instead.
    bool sliced = true;

    void set_fill_amount(float amount);
    // What of `rect` the picture covers: shrunk to the sprite's aspect
    // when asked, and cut by a horizontal or vertical fill.
    UiRect visible_rect(const UiRect& rect) const;
    // Whether this image draws its sprite as nine slices.
    bool draws_sliced() const;
    // The pieces that draw the image over `rect`: one, or up to nine for a
    // sliced sprite, cut by a horizontal or vertical fill. `unit` is screen
    // pixels per canvas reference unit (UiDrawItem::unit); borders shrink
    // evenly when the rectangle is too small for them.
    std::vector<UiSlice> slices(const UiRect& rect, Vec2 unit) const;
    // The same into `out` (cleared first), for drawing every frame without allocating.
    void slices(const UiRect& rect, Vec2 unit, std::vector<UiSlice>& out) const;

    static void describe(Describe<Image>& d);
};

// What takes pointer input. A press is routed to the nearest selectable on
// the hit object or above it; a selectable that is not interactable still
// swallows the press so nothing below reacts.
class Selectable : public Behaviour {
public:
    bool interactable = true;
    Color normal_color = Color::white();
    Color pressed_color{0.78f, 0.78f, 0.78f, 1};
    Color disabled_color{0.78f, 0.78f, 0.78f, 0.5f};
    // The graphic tinted by the state colours; empty = the first graphic on
    // this object.
    Ref<Graphic> target_graphic;

    // True while any pointer that went down on it is held, wherever it is now.
    bool pressed() const { return held_ > 0 && is_active_and_enabled(); }
    int pressed_pointer_count() const { return held_; }
    Color tint() const;
    Graphic* tinted_graphic() const;

    static void describe(Describe<Selectable>& d);

protected:
    Selectable() = default;
    friend class UiSystem;
    virtual void pointer_down(UiSystem&, Vec2) {}
    virtual void pointer_drag(UiSystem&, Vec2) {}
    // `inside`: the pointer came up over this selectable, which makes a click.
    virtual void pointer_up(UiSystem&, Vec2, bool /*inside*/) {}

private:
    int held_ = 0;
};

class Button : public Selectable {
public:
    std::vector<MethodCall> on_click;

    // Runs the bindings, then the code listeners, as a click does.
    void click();
    void add_listener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }

    static void describe(Describe<Button>& d);

protected:
    void pointer_up(UiSystem&, Vec2, bool inside) override;

private:
    std::vector<std::function<void()>> listeners_;
};

// A horizontal slider, minimum on the left. Pressing sets the value from the
// pointer, dragging follows it. The track is the parent of the handle (or of
// the fill) when those are set, else the slider's own rectangle.
class Slider : public Selectable {
public:
    float min_value = 0;
    float max_value = 1;
    bool whole_numbers = false;
    float value = 0;
    // Each binding gets the slider itself as its widget argument.
    std::vector<MethodCall> on_value_changed;
    Ref<RectTransform> fill_rect;    // stretched from the left to the value
    Ref<RectTransform> handle_rect;  // anchored at the value

    void set_value(float v);
    void set_value_without_notify(float v);
    float normalized_value() const;
    void set_normalized_value(float t);
    void add_listener(std::function<void(float)> fn) { listeners_.push_back(std::move(fn)); }

    void on_enable() override { update_visuals(); }
    static void describe(Describe<Slider>& d);

protected:
    void pointer_down(UiSystem& ui, Vec2 at) override;
    void pointer_drag(UiSystem& ui, Vec2 at) override;

private:
    bool apply(float v);  // true when the value changed
    void update_visuals();
    void set_from_pointer(UiSystem& ui, Vec2 at);
    std::vector<std::function<void(float)>> listeners_;
};

enum class ContentType { standard };

// A one-line text entry. A click focuses it; typed text (from the UI
// system's queue) goes into the focused field; submitting, or pressing
// anywhere else, ends the edit. Limits count characters, not bytes.
class InputField : public Selectable {
public:
    std::string text;
    int character_limit = 0;  // 0 = no limit
    ContentType content_type = ContentType::standard;
    // Each binding gets the field itself as its widget argument.
    std::vector<MethodCall> on_value_changed;
    std::vector<MethodCall> on_end_edit;
    Ref<Text> text_component;  // shows `text`
    Ref<Graphic> placeholder;  // shown while `text` is empty

    bool focused() const { return focused_; }
    void set_text(const std::string& t);
    void set_text_without_notify(const std::string& t);
    void add_value_listener(std::function<void(const std::string&)> fn) { value_listeners_.push_back(std::move(fn)); }
    void add_end_listener(std::function<void(const std::string&)> fn) { end_listeners_.push_back(std::move(fn)); }

    void on_enable() override { update_visuals(); }
    static void describe(Describe<InputField>& d);

protected:
    void pointer_up(UiSystem& ui, Vec2 at, bool inside) override;

private:
    friend class UiSystem;
    void type(const std::string& utf8);
    void backspace();
    void end_edit();
    void notify_value();
    void update_visuals();
    bool focused_ = false;
    std::vector<std::function<void(const std::string&)>> value_listeners_;
    std::vector<std::function<void(const std::string&)>> end_listeners_;
};

// Characters (code points) in UTF-8 text.
int utf8_length(const std::string& s);

// Registers Canvas, RectTransform, PortraitRect, Graphic, Text, Image,
// Selectable, Button, Slider and InputField under those names.
void register_ui_types(Registry& registry);
// Asset loaders: a Sprite name is accepted when content/sprites/NAME.png
// exists; any Font name is accepted.
void install_ui_assets(Engine& engine);

}  // namespace ts
