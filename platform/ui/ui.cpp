/*
 * Places interface widgets on the screen and reacts when they are pressed, dragged or typed into.
 * Layout starts at the topmost canvas with a frame covering the whole screen and goes down parent
 * by parent, each step turning anchors and transforms into a rectangle plus a mapping to pixels,
 * and ends in a box that may be turned. A slider only writes anchors, and layout later turns those
 * into positions. In sliders and input fields a change goes in a fixed order: the value, the
 * visuals, the bindings, then the listeners. The rest registers the components' fields and
 * installs the loaders for sprites and fonts.
 */
#include "platform/ui/ui.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/png_file.hpp"
#include "platform/ui/layout.hpp"
#include "platform/ui/ui_system.hpp"

namespace ts {

// ---- layout

namespace ui_layout {

Frame root_frame(Vec2 screen, float scale) {
    Frame f;
    // Layout space is already in pixels: the canvas scale is applied to sizes and positions on the
    // way down, not to this rectangle.
    f.layout = {{0, 0}, screen};
    f.scale = scale;
    f.portrait = is_portrait(screen);
    return f;
}

namespace {

// The anchors, pivot, position and size of a rectangle, from either kind of rect component.
struct Placement {
    Vec2 anchor_min, anchor_max, pivot, anchored_position, size_delta;
};

template <class R>
Placement placement_of(const R& r) {
    // Filled by position, and all five are Vec2, so a change of order here or in Placement would
    // compile and swap values silently.
    return {r.anchor_min, r.anchor_max, r.pivot, r.anchored_position, r.size_delta};
}

}  // namespace

// Anchors are fractions of the parent's rectangle; size_delta is added to the span between them.
// With a parent 800 wide, anchors 0.25 and 0.75, size_delta 20 and scale 2, the width is 400 + 40
// = 440. With the pivot at 0.5 and no offsets, the pivot lands at 400 and the left edge at 180.
Frame child_frame(const Frame& parent, const GameObject& object) {
    const Transform& t = object.transform();
    const Vec2 k(t.local_scale().x, t.local_scale().y);
    const Vec2 moved = Vec2(t.local_position().x, t.local_position().y) * parent.scale;
    const UiRect& p = parent.layout;
    // Copies the parent so that scale and portrait pass down unchanged; layout, offset and m are
    // replaced below.
    Frame f = parent;
    Vec2 pivot_at;
    if (const RectTransform* rect = object.get_component<RectTransform>()) {
        // A PortraitRect counts only beside a RectTransform, and then replaces all five of its
        // values, not just some.
        const PortraitRect* upright = parent.portrait ? object.get_component<PortraitRect>() : nullptr;
        const Placement rt = upright ? placement_of(*upright) : placement_of(*rect);
        const Vec2 amin = p.min + rt.anchor_min * p.size;
        const Vec2 amax = p.min + rt.anchor_max * p.size;
        const Vec2 size = (amax - amin) + rt.size_delta * parent.scale;
        pivot_at = amin + (amax - amin) * rt.pivot + rt.anchored_position * parent.scale + moved;
        f.layout = {pivot_at - rt.pivot * size, size};
    } else {
        // An object without a RectTransform takes its parent's size, shifted by its local
        // position, and turns about its centre, so plain grouping objects do not disturb the
        // layout below them.
        f.layout = {p.min + moved, p.size};
        pivot_at = f.layout.center();
    }
    // Scaling, then turning, about the pivot: screen = M(pivot + R K (x - pivot)).
    // A turn out of the screen's plane shows foreshortened, as seen from the front.
    const glm::mat3 r = glm::mat3_cast(t.local_rotation());
    // The x and y columns of the rotation without their z part, which is what flattens a turn out
    // of the plane.
    const glm::mat2 turn{Vec2(r[0]), Vec2(r[1])};
    const glm::mat2 local = turn * glm::mat2(k.x, 0, 0, k.y);
    // The constant part of the formula above, passed through the parent's mapping; it keeps the
    // pivot where it is. With the pivot at 100 and a scale of 2 the offset is 100 - 200 = -100, so
    // 100 still maps to 100 while 110 maps to 120.
    f.offset = parent.offset + parent.m * (pivot_at - local * pivot_at);
    f.m = parent.m * local;
    return f;
}

// Reduces the mapping to a rectangle and one angle. The angle comes from the x axis alone; the y
// axis gives only its length and, through the determinant, whether the picture is mirrored.
UiBox to_box(const Frame& f) {
    const Vec2 x_axis = f.m[0], y_axis = f.m[1];
    // Negative when exactly one axis is mirrored. A half turn flips both axes and leaves it
    // positive, so it is still reported as a turn.
    const float det = x_axis.x * y_axis.y - x_axis.y * y_axis.x;
    // A mirrored axis keeps the picture upright rather than turning it over.
    const Vec2 heading = det < 0 && x_axis.x < 0 ? -x_axis : x_axis;
    UiBox b;
    // The tolerance is relative to the axis length, so rounding left over from a rotation does not
    // make a straight widget count as turned. The second test catches the half turn, whose y part
    // is zero.
    const bool turned = std::fabs(heading.y) > 1e-6f * std::fabs(heading.x) || heading.x < 0;
    b.rotation = turned && glm::length(heading) > 0 ? std::atan2(heading.y, heading.x) : 0.0f;
    const Vec2 size = f.layout.size * Vec2(glm::length(x_axis), glm::length(y_axis));
    const Vec2 centre = f.offset + f.m * f.layout.center();
    b.rect = {centre - size * 0.5f, size};
    if (!turned) {
        // Exactly the corners, so touching widgets still touch.
        const Vec2 a = f.offset + f.m * f.layout.min, c = f.offset + f.m * f.layout.max();
        // A mirrored axis puts the mapped minimum past the maximum, hence min and abs rather than
        // c - a.
        b.rect = {glm::min(a, c), glm::abs(c - a)};
    }
    return b;
}

// The matrix holds only the transforms' scales, so the canvas scale has to be multiplied in here.
Vec2 unit_size(const Frame& f) { return f.scale * Vec2(glm::length(f.m[0]), glm::length(f.m[1])); }

}  // namespace ui_layout

namespace {

// Root to object, starting at the topmost canvas when there is one.
std::vector<const GameObject*> layout_chain(const GameObject& object, const Canvas** root_canvas) {
    std::vector<const GameObject*> chain;
    // Collected from the object upwards, then reversed, so that the search below meets the
    // outermost canvas first.
    for (const Transform* t = &object.transform(); t; t = t->parent()) chain.push_back(&t->game_object());
    std::reverse(chain.begin(), chain.end());
    *root_canvas = nullptr;
    for (size_t i = 0; i < chain.size(); ++i)
        if (const Canvas* c = chain[i]->get_component<Canvas>()) {
            *root_canvas = c;
            // Drops everything above the canvas, which makes it element 0. A canvas nested further
            // down stays in the chain as an ordinary object and does not restart the layout.
            chain.erase(chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    return chain;
}

}  // namespace

// Blends the width and height ratios by their powers. For a 1280 x 720 reference on a 2560 x 720
// screen, match 0 gives 2, match 1 gives 1 and match 0.5 gives about 1.41.
float Canvas::scale_for(Vec2 screen) const {
    // Without a usable portrait reference an upright screen falls back to the ordinary reference
    // and its own match; the two are chosen together.
    const bool upright = is_portrait(screen) && portrait_reference_resolution.x > 0 && portrait_reference_resolution.y > 0;
    const Vec2 ref = upright ? portrait_reference_resolution : reference_resolution;
    // Keeps zero sizes out of the divisions and negative ratios out of pow.
    if (ref.x <= 0 || ref.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    const float m = std::clamp(upright ? portrait_match : match, 0.0f, 1.0f);
    return std::pow(screen.x / ref.x, 1 - m) * std::pow(screen.y / ref.y, m);
}

float layout_scale(const GameObject& object, Vec2 screen) {
    const Canvas* canvas = nullptr;
    layout_chain(object, &canvas);
    return canvas ? canvas->scale_for(screen) : 1.0f;
}

UiBox layout_box(const GameObject& object, Vec2 screen) {
    const Canvas* canvas = nullptr;
    const auto chain = layout_chain(object, &canvas);
    ui_layout::Frame f = ui_layout::root_frame(screen, canvas ? canvas->scale_for(screen) : 1.0f);
    // Starts at 1 because element 0 is the root frame itself: the topmost canvas fills the screen
    // whatever its own transform says. Without a canvas the outermost parent takes that place, at
    // scale 1.
    for (size_t i = 1; i < chain.size(); ++i) f = ui_layout::child_frame(f, *chain[i]);
    return ui_layout::to_box(f);
}

UiRect layout_rect(const GameObject& object, Vec2 screen) { return layout_box(object, screen).rect; }

// Turns a screen point back by the box's angle about its centre, so it can be compared with the
// unturned rect. At a quarter turn a point 10 above the centre comes out 10 to its right.
// to_screen is the inverse, and both must use the same centre.
Vec2 UiBox::to_unturned(Vec2 p) const {
    if (rotation == 0) return p;
    const Vec2 c = rect.center(), d = p - c;
    const float cs = std::cos(rotation), sn = std::sin(rotation);
    return c + Vec2(d.x * cs + d.y * sn, -d.x * sn + d.y * cs);
}

Vec2 UiBox::to_screen(Vec2 p) const {
    if (rotation == 0) return p;
    const Vec2 c = rect.center(), d = p - c;
    const float cs = std::cos(rotation), sn = std::sin(rotation);
    return c + Vec2(d.x * cs - d.y * sn, d.x * sn + d.y * cs);
}

UiRect UiBox::bounds() const {
    if (rotation == 0) return rect;
    Vec2 lo(0, 0), hi(0, 0);
    for (int i = 0; i < 4; ++i) {
        // The two bits of i pick the corner: 0 is (0, 0), 1 is (1, 0), 2 is (0, 1) and 3 is (1,
        // 1).
        const Vec2 corner = to_screen(rect.min + rect.size * Vec2(static_cast<float>(i & 1), static_cast<float>(i >> 1)));
        // The first corner seeds both bounds; starting from (0, 0) would stretch the result to the
        // screen's origin.
        lo = i == 0 ? corner : glm::min(lo, corner);
        hi = i == 0 ? corner : glm::max(hi, corner);
    }
    return {lo, hi - lo};
}

void RectTransform::set_fixed(Vec2 anchor, Vec2 size) {
    // With both anchors on one point the span between them is zero, so size_delta becomes the
    // whole size. Pivot and anchored_position keep their values.
    anchor_min = anchor_max = anchor;
    size_delta = size;
}

void RectTransform::set_stretch() {
    anchor_min = {0, 0};
    anchor_max = {1, 1};
    size_delta = {0, 0};
    anchored_position = {0, 0};
}

UiBox RectTransform::screen_box() const {
    const UiSystem* ui = engine().service<UiSystem>();
    // Without a UiSystem service the box is worked out for a 1280 x 720 screen.
    return layout_box(game_object(), ui ? ui->screen_size() : Vec2(1280, 720));
}

UiRect RectTransform::screen_rect() const { return screen_box().rect; }

// ---- graphics

const std::string& Text::font_name() const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string fallback = Font::default_name;
    return font.name.empty() ? fallback : font.name;
}

void Image::set_fill_amount(float amount) { fill_amount = std::clamp(amount, 0.0f, 1.0f); }

namespace {

// The whole picture's rectangle in `rect`: shrunk to the sprite's aspect when asked.
UiRect fitted_rect(const Image& img, const UiRect& rect) {
    const Sprite* s = img.sprite.get();
    if (!img.preserve_aspect || !s || s->width <= 0 || s->height <= 0 || rect.size.x <= 0 || rect.size.y <= 0)
        return rect;
    const float aspect = static_cast<float>(s->width) / static_cast<float>(s->height);
    Vec2 fit = rect.size;
    // Shrinks the side that is too long, never enlarges. A 200 x 100 sprite (aspect 2) in a 300 x
    // 300 rectangle keeps the width and gets a height of 150, centred.
    if (fit.x / fit.y > aspect) fit.x = fit.y * aspect;
    else fit.y = fit.x / aspect;
    return {rect.center() - fit * 0.5f, fit};
}

}  // namespace

UiRect Image::visible_rect(const UiRect& rect) const {
    UiRect r = fitted_rect(*this, rect);
    // Clamped again because fill_amount is also a registered field and can be written without
    // set_fill_amount.
    const float t = std::clamp(fill_amount, 0.0f, 1.0f);
    // Other fill methods give -1 and keep the whole rectangle here.
    const int axis = fill_method == FillMethod::horizontal ? 0 : fill_method == FillMethod::vertical ? 1 : -1;
    if (axis >= 0) {
        const float full = r.size[axis];
        r.size[axis] = full * t;
        // Origin 1 keeps the far edge in place: a length of 200 filled to 0.25 becomes 50 long and
        // starts 150 further on.
        if (fill_origin == 1) r.min[axis] += full - r.size[axis];
    }
    return r;
}

bool Image::draws_sliced() const {
    const Sprite* s = sprite.get();
    // Fitting to the aspect wins over slicing. The size checks matter to bands(), which divides by
    // the picture's width and height.
    return sliced && !preserve_aspect && s && s->has_border() && s->width > 0 && s->height > 0;
}

namespace {

// Cuts a piece to `keep`, taking the same share off its picture and place.
bool clip_slice(UiSlice& piece, const UiRect& keep) {
    const Vec2 lo = glm::max(piece.rect.min, keep.min), hi = glm::min(piece.rect.max(), keep.max());
    // Pieces that merely touch the kept part are dropped too. Past this line the piece has a
    // positive size, so the divisions below hold.
    if (hi.x <= lo.x || hi.y <= lo.y) return false;
    // Where the cut starts and ends as fractions of the piece. A piece from 0 to 100 cut to
    // 25..100 gives 0.25 and 1, so its uv also loses its first quarter.
    const Vec2 a = (lo - piece.rect.min) / piece.rect.size, b = (hi - piece.rect.min) / piece.rect.size;
    auto part = [&](const UiRect& r) { return UiRect{r.min + r.size * a, r.size * (b - a)}; };
    piece.uv = part(piece.uv);
    piece.local = part(piece.local);
    piece.rect = {lo, hi - lo};
    return true;
}

// Band edges along one axis: the screen positions and the picture fractions
// of the near border, the middle and the far border.
void bands(float at, float length, float near_px, float far_px, float file_px, float px_per_file_px, float out_pos[4],
           float out_uv[4]) {
    float near_len = near_px * px_per_file_px, far_len = far_px * px_per_file_px;
    // Borders too long for the space shrink together. Two of 40 in a length of 60 get k = 0.75 and
    // become 30 each, with nothing left for the middle. The picture fractions stay as they are, so
    // corners are squeezed, not cropped.
    if (near_len + far_len > length && near_len + far_len > 0) {
        const float k = length / (near_len + far_len);
        near_len *= k;
        far_len *= k;
    }
    out_pos[0] = at;
    out_pos[1] = at + near_len;
    out_pos[2] = at + length - far_len;
    out_pos[3] = at + length;
    out_uv[0] = 0;
    out_uv[1] = near_px / file_px;
    out_uv[2] = 1 - far_px / file_px;
    out_uv[3] = 1;
}

}  // namespace

std::vector<UiSlice> Image::slices(const UiRect& rect, Vec2 unit) const {
    std::vector<UiSlice> out;
    slices(rect, unit, out);
    return out;
}

void Image::slices(const UiRect& rect, Vec2 unit, std::vector<UiSlice>& out) const {
    // Cleared before any early return, so a caller reusing its list never sees the pieces of an
    // earlier call.
    out.clear();
    const UiRect fitted = fitted_rect(*this, rect);
    if (fitted.size.x <= 0 || fitted.size.y <= 0) return;
    const bool cut = fill_method == FillMethod::horizontal || fill_method == FillMethod::vertical;
    const UiRect keep = visible_rect(rect);
    // Only horizontal and vertical fills are cut here; at a fill of 0 they give no pieces at all.
    if (cut && (keep.size.x <= 0 || keep.size.y <= 0)) return;
    if (!draws_sliced()) {
        UiSlice piece;
        piece.rect = fitted;
        if (!cut || clip_slice(piece, keep)) out.push_back(piece);
        return;
    }
    const Sprite& s = *sprite.get();
    const float ppu = s.pixels_per_unit > 0 ? s.pixels_per_unit : 1.0f;
    float x[4], u[4], y[4], v[4];
    // Border pixels become screen pixels through unit / ppu: a border of 16 at 2 pixels per unit
    // and 1.5 screen pixels per unit is 12 wide. The border's x and z are left and right, y and w
    // bottom and top, so the y bands run upwards.
    bands(fitted.min.x, fitted.size.x, s.border.x, s.border.z, static_cast<float>(s.width), unit.x / ppu, x, u);
    bands(fitted.min.y, fitted.size.y, s.border.y, s.border.w, static_cast<float>(s.height), unit.y / ppu, y, v);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            UiSlice piece;
            piece.rect = {{x[col], y[row]}, {x[col + 1] - x[col], y[row + 1] - y[row]}};
            // Skips bands without a border and a middle that the borders have squeezed out.
            if (piece.rect.size.x <= 0 || piece.rect.size.y <= 0) continue;
            piece.uv = {{u[col], v[row]}, {u[col + 1] - u[col], v[row + 1] - v[row]}};
            // The piece's place within the whole fitted picture, from 0 to 1, as opposed to uv,
            // which is its place in the sprite.
            piece.local = {(piece.rect.min - fitted.min) / fitted.size, piece.rect.size / fitted.size};
            if (!cut || clip_slice(piece, keep)) out.push_back(piece);
        }
}

// ---- selectables

Color Selectable::tint() const {
    // Checked first, so a button disabled while held down shows the disabled colour.
    if (!interactable) return disabled_color;
    if (pressed()) return pressed_color;
    return normal_color;
}

Graphic* Selectable::tinted_graphic() const {
    if (Graphic* g = target_graphic.get()) return g;
    return game_object().get_component<Graphic>();
}

void Button::click() {
    // Copies: a binding may well rebuild the button's own lists.
    const auto bindings = on_click;
    for (const auto& b : bindings) b(this);
    // Copied only after the bindings have run, so a listener added by a binding already takes part
    // in this click, while one added by a listener waits for the next.
    const auto listeners = listeners_;
    for (const auto& fn : listeners) {
        engine().call_moment(*this, "on_click", [&] { fn(); });
    }
}

void Button::pointer_up(UiSystem&, Vec2, bool inside) {
    // A press that is dragged off the button and released outside does not click. The interactable
    // check is made here, not in click(), which fires whenever it is called.
    if (inside && interactable) click();
}

bool Slider::apply(float v) {
    // std::clamp needs its bounds in order, and a slider may run backwards with min_value above
    // max_value.
    const float lo = std::min(min_value, max_value);
    const float hi = std::max(min_value, max_value);
    v = std::clamp(v, lo, hi);
    if (whole_numbers) v = std::round(v);
    // Compared after clamping and rounding: 3.2 on a whole-number slider standing at 3 is no
    // change, so nobody is told. This also ends the loop when a callback sets the same value
    // again.
    if (v == value) return false;
    value = v;
    update_visuals();
    return true;
}

void Slider::set_value(float v) {
    if (!apply(v)) return;
    const auto bindings = on_value_changed;
    for (const auto& b : bindings) b(this);
    const auto listeners = listeners_;
    for (const auto& fn : listeners) {
        // Reads the member at the time of the call, so if an earlier callback has moved the
        // slider, later listeners get the newer value.
        engine().call_moment(*this, "on_value_changed", [&] { fn(value); });
    }
}

void Slider::set_value_without_notify(float v) { apply(v); }

float Slider::normalized_value() const {
    // An empty range would divide by zero.
    if (max_value == min_value) return 0;
    // Works for a backwards range too: from 10 down to 0, a value of 2.5 gives -7.5 / -10 = 0.75.
    return std::clamp((value - min_value) / (max_value - min_value), 0.0f, 1.0f);
}

void Slider::set_normalized_value(float t) {
    // For a range of 10 to 20, 0.25 gives 12.5, which apply() rounds to 13 when whole_numbers is
    // set.
    set_value(min_value + std::clamp(t, 0.0f, 1.0f) * (max_value - min_value));
}

void Slider::update_visuals() {
    const float t = normalized_value();
    if (RectTransform* f = fill_rect.get()) {
        f->anchor_min.x = 0;
        f->anchor_max.x = t;
    }
    // Both x anchors on one point: the handle keeps its own width and only its position follows
    // the value.
    if (RectTransform* h = handle_rect.get()) h->anchor_min.x = h->anchor_max.x = t;
}

// Anchors are fractions of the parent's rectangle, so the pointer is measured against the parent
// of the handle, or else of the fill. Against the slider's own box the handle would drift from the
// finger whenever that parent is inset. With neither piece the slider itself is the track.
void Slider::set_from_pointer(UiSystem& ui, Vec2 at) {
    const GameObject* track = &game_object();
    for (const RectTransform* piece : {handle_rect.get(), fill_rect.get()})
        if (piece && piece->transform().parent()) {
            track = &piece->transform().parent()->game_object();
            break;
        }
    // Along the track's own axis, so a turned slider still follows the finger.
    const UiBox box = ui.widget_box(*track);
    const UiRect& r = box.rect;
    if (r.size.x <= 0) return;
    // The pointer's place is absolute, so nothing is carried from press to drag. At 150 on a track
    // from 100 to 300 this is 0.25; places beyond the ends are clamped by set_normalized_value.
    set_normalized_value((box.to_unturned(at).x - r.min.x) / r.size.x);
}

void Slider::pointer_down(UiSystem& ui, Vec2 at) {
    if (interactable) set_from_pointer(ui, at);
}

void Slider::pointer_drag(UiSystem& ui, Vec2 at) {
    if (interactable) set_from_pointer(ui, at);
}

// ---- input field

namespace {

// In UTF-8 each byte of a character after the first has the top bits 10, so skipping those bytes
// counts code points.
bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The first `limit` code points (all of them for a limit of 0 or less).
std::string utf8_prefix(const std::string& s, int limit) {
    if (limit <= 0) return s;
    int count = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (is_continuation(static_cast<unsigned char>(s[i]))) continue;
        // Cuts where the next code point begins, never inside one. For "aéb" and a limit of 2 the
        // cut comes at byte 3, after both bytes of the é.
        if (count == limit) return s.substr(0, i);
        ++count;
    }
    return s;
}

}  // namespace

int utf8_length(const std::string& s) {
    int n = 0;
    for (char c : s)
        if (!is_continuation(static_cast<unsigned char>(c))) ++n;
    return n;
}

void InputField::set_text_without_notify(const std::string& t) {
    text = utf8_prefix(t, character_limit);
    update_visuals();
}

void InputField::set_text(const std::string& t) {
    const std::string before = text;
    set_text_without_notify(t);
    // Compared after the limit is applied, so text that differs only beyond the limit notifies
    // nobody.
    if (text != before) notify_value();
}

void InputField::type(const std::string& utf8) {
    const std::string before = text;
    // Kept up to date in the loop, so the whole text is not counted again for each character.
    int length = utf8_length(text);
    for (size_t i = 0; i < utf8.size();) {
        size_t end = i + 1;
        while (end < utf8.size() && is_continuation(static_cast<unsigned char>(utf8[end]))) ++end;
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        // One line only: control characters (new lines, tabs) are dropped.
        const bool control = lead < 0x20 || lead == 0x7F;
        if (!control) {
            // At the limit the rest of the input is dropped. With a limit of 5 and "abc" in the
            // field, typing "d", a new line and "ef" gives "abcde".
            if (character_limit > 0 && length >= character_limit) break;
            text.append(utf8, i, end - i);
            ++length;
        }
        i = end;
    }
    // Input of nothing but dropped characters ends here; otherwise one notification covers the
    // whole string.
    if (text == before) return;
    update_visuals();
    notify_value();
}

void InputField::backspace() {
    if (text.empty()) return;
    size_t end = text.size() - 1;
    while (end > 0 && is_continuation(static_cast<unsigned char>(text[end]))) --end;
    // The loop has stepped back to the character's first byte, so all its bytes go together and
    // the text stays valid UTF-8.
    text.erase(end);
    update_visuals();
    notify_value();
}

void InputField::notify_value() {
    const auto bindings = on_value_changed;
    for (const auto& b : bindings) b(this);
    const auto listeners = value_listeners_;
    for (const auto& fn : listeners) {
        engine().call_moment(*this, "on_value_changed", [&] { fn(text); });
    }
}

void InputField::end_edit() {
    // Cleared first, so the callbacks already find the field out of focus.
    focused_ = false;
    const auto bindings = on_end_edit;
    for (const auto& b : bindings) b(this);
    const auto listeners = end_listeners_;
    for (const auto& fn : listeners) {
        engine().call_moment(*this, "on_end_edit", [&] { fn(text); });
    }
}

void InputField::update_visuals() {
    if (Text* t = text_component.get()) t->text = text;
    if (Graphic* p = placeholder.get()) p->set_enabled(text.empty());
}

void InputField::pointer_up(UiSystem& ui, Vec2, bool inside) {
    if (inside && interactable) ui.focus(*this);
}

// ---- registration

void Canvas::describe(Describe<Canvas>& d) {
    d.field("sort_order", &Canvas::sort_order)
     .field("reference_resolution", &Canvas::reference_resolution)
     .field("match", &Canvas::match)
     .field("portrait_reference_resolution", &Canvas::portrait_reference_resolution)
     .field("portrait_match", &Canvas::portrait_match);
}

void RectTransform::describe(Describe<RectTransform>& d) {
    d.field("anchor_min", &RectTransform::anchor_min)
     .field("anchor_max", &RectTransform::anchor_max)
     .field("pivot", &RectTransform::pivot)
     .field("anchored_position", &RectTransform::anchored_position)
     .field("size_delta", &RectTransform::size_delta);
}

// The same five names as in RectTransform, which placement_of relies on to read either one.
void PortraitRect::describe(Describe<PortraitRect>& d) {
    d.field("anchor_min", &PortraitRect::anchor_min)
     .field("anchor_max", &PortraitRect::anchor_max)
     .field("pivot", &PortraitRect::pivot)
     .field("anchored_position", &PortraitRect::anchored_position)
     .field("size_delta", &PortraitRect::size_delta);
}

void Graphic::describe(Describe<Graphic>& d) {
    d.field("color", &Graphic::color).field("raycast_target", &Graphic::raycast_target);
}

void Text::describe(Describe<Text>& d) {
    d.inherit<Graphic>()
     .field("text", &Text::text)
     .field("font", &Text::font)
     .field("font_size", &Text::font_size)
     .field("alignment", &Text::alignment);
}

void Image::describe(Describe<Image>& d) {
    d.inherit<Graphic>()
     .field("sprite", &Image::sprite)
     .field("fill_method", &Image::fill_method)
     .field("fill_origin", &Image::fill_origin)
     .field("fill_amount", &Image::fill_amount)
     .field("fill_clockwise", &Image::fill_clockwise)
     .field("preserve_aspect", &Image::preserve_aspect)
     .field("sliced", &Image::sliced);
}

void Selectable::describe(Describe<Selectable>& d) {
    d.field("interactable", &Selectable::interactable)
     .field("normal_color", &Selectable::normal_color)
     .field("pressed_color", &Selectable::pressed_color)
     .field("disabled_color", &Selectable::disabled_color)
     .field("target_graphic", &Selectable::target_graphic);
}

void Button::describe(Describe<Button>& d) { d.inherit<Selectable>().field("on_click", &Button::on_click); }

void Slider::describe(Describe<Slider>& d) {
    d.inherit<Selectable>()
     .field("min_value", &Slider::min_value)
     .field("max_value", &Slider::max_value)
     .field("whole_numbers", &Slider::whole_numbers)
     .field("value", &Slider::value)
     .field("on_value_changed", &Slider::on_value_changed)
     .field("fill_rect", &Slider::fill_rect)
     .field("handle_rect", &Slider::handle_rect);
}

void InputField::describe(Describe<InputField>& d) {
    d.inherit<Selectable>()
     .field("text", &InputField::text)
     .field("character_limit", &InputField::character_limit)
     .field("content_type", &InputField::content_type)
     .field("on_value_changed", &InputField::on_value_changed)
     .field("on_end_edit", &InputField::on_end_edit)
     .field("text_component", &InputField::text_component)
     .field("placeholder", &InputField::placeholder);
}

void register_ui_types(Registry& r) {
    r.add<Canvas>("Canvas");
    r.add<RectTransform>("RectTransform");
    r.add<PortraitRect>("PortraitRect");
    r.add<Graphic>("Graphic");
    r.add<Text>("Text");
    r.add<Image>("Image");
    r.add<Selectable>("Selectable");
    r.add<Button>("Button");
    r.add<Slider>("Slider");
    r.add<InputField>("InputField");
}

// ---- assets

namespace {

bool border_number(const nlohmann::json& j, float& out) {
    if (!j.is_number()) return false;
    const double d = j.get<double>();
    // Checked as a double before narrowing, so the cast to float stays in range. Zero passes;
    // pixels_per_unit, which also comes through here, refuses it separately.
    if (!std::isfinite(d) || d < 0 || d > 1e6) return false;
    out = static_cast<float>(d);
    return true;
}

}  // namespace

// A missing file is no error and leaves the sprite as it was. On failure the sprite is also
// unchanged, because results are gathered in locals and stored only after the last check.
bool read_sprite_border(const std::filesystem::path& file, Sprite& sprite, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return true;
    auto fail = [&](const std::string& what) {
        error = file.string() + ": " + what;
        return false;
    };
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("cannot be read");
    nlohmann::json j;
    try {
        in >> j;
    } catch (const nlohmann::json::exception& e) {
        return fail(std::string("JSON: ") + e.what());
    }
    if (!j.is_object()) return fail("expected an object with \"border\"");
    Vec4 border{0, 0, 0, 0};
    float ppu = 1;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == "border") {
            const auto& b = *it;
            if (!b.is_array() || b.size() != 4 || !border_number(b[0], border.x) || !border_number(b[1], border.y) ||
                !border_number(b[2], border.z) || !border_number(b[3], border.w))
                return fail("\"border\" is [left, bottom, right, top], four pixel counts of 0 or more");
        } else if (it.key() == "pixels_per_unit") {
            if (!border_number(*it, ppu) || ppu <= 0) return fail("\"pixels_per_unit\" is a number above 0");
        } else {
            // A misspelt key is reported rather than ignored. Both known keys may be left out,
            // which means no border and 1 pixel per unit.
            return fail("unknown key \"" + it.key() + "\"");
        }
    }
    // Needs the picture's size, so the loader fills in width and height before calling this. On a
    // 64 pixel wide sprite, 32 + 32 passes and 40 + 30 is refused.
    if (sprite.width > 0 && sprite.height > 0 &&
        (border.x + border.z > static_cast<float>(sprite.width) || border.y + border.w > static_cast<float>(sprite.height)))
        return fail("the borders are wider than the " + std::to_string(sprite.width) + " x " +
                    std::to_string(sprite.height) + " picture");
    sprite.border = border;
    sprite.pixels_per_unit = ppu;
    return true;
}

void install_ui_assets(Engine& engine) {
    const std::filesystem::path sprites = engine.content_dir() / "sprites";
    // The folder is captured by value because the loader runs after this function has returned.
    engine.assets().set_loader<Sprite>([sprites](std::string_view name) -> std::shared_ptr<Sprite> {
        // Names stay inside the sprites folder.
        if (name.empty() || name.front() == '/' || name.find("..") != std::string_view::npos ||
            name.find('\\') != std::string_view::npos)
            return nullptr;
        std::string file(name);
        // The extension is optional: "panel" and "panel.png" reach the same file. The size test
        // comes first because size() - 4 would wrap round on a shorter name.
        if (file.size() < 4 || file.compare(file.size() - 4, 4, ".png") != 0) file += ".png";
        const std::filesystem::path path = sprites / file;
        std::error_code ec;
        // A picture that is not there gives null, while one that is there but damaged throws
        // below.
        if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
        auto s = std::make_shared<Sprite>();
        s->name = std::string(name);
        s->file = path;
        // A damaged picture or border file is a content error of that file, reported
        // when the scene that names the sprite loads, not later by the picture decoder.
        std::string error;
        PngInfo png;
        if (!check_png_file(path, png, error)) throw LoadError(std::string(name), error, path.string());
        s->width = png.width;
        s->height = png.height;
        // The border file lies beside the picture under the same name: panel.png goes with
        // panel.json.
        const std::filesystem::path border = std::filesystem::path(path).replace_extension(".json");
        if (!read_sprite_border(border, *s, error)) throw LoadError(std::string(name), error, border.string());
        return s;
    });
    engine.assets().set_loader<Font>([](std::string_view name) -> std::shared_ptr<Font> {
        if (name.empty()) return nullptr;
        auto f = std::make_shared<Font>();
        f->name = std::string(name);
        // No font file is opened here; the family is the name without folder and extension, so
        // "fonts/body.ttf" gives "body".
        f->family = std::filesystem::path(std::string(name)).stem().string();
        return f;
    });
}

}  // namespace ts
