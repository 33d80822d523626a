#include "platform/ui/ui.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/engine/engine.hpp"
#include "platform/ui/layout.hpp"
#include "platform/ui/ui_system.hpp"

namespace ts {

// ---- layout

namespace ui_layout {

Frame root_frame(Vec2 screen, float scale) {
    Frame f;
    f.layout = {{0, 0}, screen};
    f.scale = scale;
    return f;
}

Frame child_frame(const Frame& parent, const GameObject& object) {
    const Transform& t = object.transform();
    const Vec2 k(t.local_scale().x, t.local_scale().y);
    const Vec2 moved = Vec2(t.local_position().x, t.local_position().y) * parent.scale;
    const UiRect& p = parent.layout;
    Frame f = parent;
    Vec2 pivot_at;
    if (const RectTransform* rt = object.get_component<RectTransform>()) {
        const Vec2 amin = p.min + rt->anchor_min * p.size;
        const Vec2 amax = p.min + rt->anchor_max * p.size;
        const Vec2 size = (amax - amin) + rt->size_delta * parent.scale;
        pivot_at = amin + (amax - amin) * rt->pivot + rt->anchored_position * parent.scale + moved;
        f.layout = {pivot_at - rt->pivot * size, size};
    } else {
        f.layout = {p.min + moved, p.size};
        pivot_at = f.layout.center();
    }
    // Scaling about the pivot: screen = m(pivot + k * (x - pivot)).
    f.offset = parent.offset + parent.factor * pivot_at * (Vec2(1, 1) - k);
    f.factor = parent.factor * k;
    return f;
}

UiRect to_screen(const Frame& f) {
    const Vec2 a = f.offset + f.factor * f.layout.min;
    const Vec2 b = f.offset + f.factor * f.layout.max();
    const Vec2 lo = glm::min(a, b);
    return {lo, glm::max(a, b) - lo};
}

}  // namespace ui_layout

namespace {

// Root to object, starting at the topmost canvas when there is one.
std::vector<const GameObject*> layout_chain(const GameObject& object, const Canvas** root_canvas) {
    std::vector<const GameObject*> chain;
    for (const Transform* t = &object.transform(); t; t = t->parent()) chain.push_back(&t->game_object());
    std::reverse(chain.begin(), chain.end());
    *root_canvas = nullptr;
    for (size_t i = 0; i < chain.size(); ++i)
        if (const Canvas* c = chain[i]->get_component<Canvas>()) {
            *root_canvas = c;
            chain.erase(chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    return chain;
}

}  // namespace

float Canvas::scale_for(Vec2 screen) const {
    if (reference_resolution.x <= 0 || reference_resolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    const float m = std::clamp(match, 0.0f, 1.0f);
    return std::pow(screen.x / reference_resolution.x, 1 - m) * std::pow(screen.y / reference_resolution.y, m);
}

float layout_scale(const GameObject& object, Vec2 screen) {
    const Canvas* canvas = nullptr;
    layout_chain(object, &canvas);
    return canvas ? canvas->scale_for(screen) : 1.0f;
}

UiRect layout_rect(const GameObject& object, Vec2 screen) {
    const Canvas* canvas = nullptr;
    const auto chain = layout_chain(object, &canvas);
    ui_layout::Frame f = ui_layout::root_frame(screen, canvas ? canvas->scale_for(screen) : 1.0f);
    for (size_t i = 1; i < chain.size(); ++i) f = ui_layout::child_frame(f, *chain[i]);
    return ui_layout::to_screen(f);
}

void RectTransform::set_fixed(Vec2 anchor, Vec2 size) {
    anchor_min = anchor_max = anchor;
    size_delta = size;
}

void RectTransform::set_stretch() {
    anchor_min = {0, 0};
    anchor_max = {1, 1};
    size_delta = {0, 0};
    anchored_position = {0, 0};
}

UiRect RectTransform::screen_rect() const {
    const UiSystem* ui = engine().service<UiSystem>();
    return layout_rect(game_object(), ui ? ui->screen_size() : Vec2(1280, 720));
}

// ---- graphics

const std::string& Text::font_name() const {
    static const std::string fallback = Font::default_name;
    return font.name.empty() ? fallback : font.name;
}

void Image::set_fill_amount(float amount) { fill_amount = std::clamp(amount, 0.0f, 1.0f); }

UiRect Image::visible_rect(const UiRect& rect) const {
    UiRect r = rect;
    if (preserve_aspect && sprite && sprite->width > 0 && sprite->height > 0 && r.size.x > 0 && r.size.y > 0) {
        const float aspect = static_cast<float>(sprite->width) / static_cast<float>(sprite->height);
        Vec2 fit = r.size;
        if (fit.x / fit.y > aspect) fit.x = fit.y * aspect;
        else fit.y = fit.x / aspect;
        r = {r.center() - fit * 0.5f, fit};
    }
    const float t = std::clamp(fill_amount, 0.0f, 1.0f);
    const int axis = fill_method == FillMethod::horizontal ? 0 : fill_method == FillMethod::vertical ? 1 : -1;
    if (axis >= 0) {
        const float full = r.size[axis];
        r.size[axis] = full * t;
        if (fill_origin == 1) r.min[axis] += full - r.size[axis];
    }
    return r;
}

// ---- selectables

Color Selectable::tint() const {
    if (!interactable) return disabled_color;
    if (pressed()) return pressed_color;
    return normal_color;
}

Graphic* Selectable::tinted_graphic() const {
    if (Graphic* g = target_graphic.get()) return g;
    return game_object().get_component<Graphic>();
}

void Selectable::report(const char* what, const std::exception& e) { engine().report_exception(*this, what, e); }

void Button::click() {
    // Copies: a binding may well rebuild the button's own lists.
    const auto bindings = on_click;
    for (const auto& b : bindings) b(this);
    const auto listeners = listeners_;
    for (const auto& fn : listeners) {
        try {
            fn();
        } catch (const std::exception& e) {
            report("on_click", e);
        }
    }
}

void Button::pointer_up(UiSystem&, Vec2, bool inside) {
    if (inside && interactable) click();
}

bool Slider::apply(float v) {
    const float lo = std::min(min_value, max_value);
    const float hi = std::max(min_value, max_value);
    v = std::clamp(v, lo, hi);
    if (whole_numbers) v = std::round(v);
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
        try {
            fn(value);
        } catch (const std::exception& e) {
            report("on_value_changed", e);
        }
    }
}

void Slider::set_value_without_notify(float v) { apply(v); }

float Slider::normalized_value() const {
    if (max_value == min_value) return 0;
    return std::clamp((value - min_value) / (max_value - min_value), 0.0f, 1.0f);
}

void Slider::set_normalized_value(float t) {
    set_value(min_value + std::clamp(t, 0.0f, 1.0f) * (max_value - min_value));
}

void Slider::update_visuals() {
    const float t = normalized_value();
    if (RectTransform* f = fill_rect.get()) {
        f->anchor_min.x = 0;
        f->anchor_max.x = t;
    }
    if (RectTransform* h = handle_rect.get()) h->anchor_min.x = h->anchor_max.x = t;
}

void Slider::set_from_pointer(UiSystem& ui, Vec2 at) {
    const GameObject* track = &game_object();
    for (const RectTransform* piece : {handle_rect.get(), fill_rect.get()})
        if (piece && piece->transform().parent()) {
            track = &piece->transform().parent()->game_object();
            break;
        }
    const UiRect r = ui.widget_rect(*track);
    if (r.size.x <= 0) return;
    set_normalized_value((at.x - r.min.x) / r.size.x);
}

void Slider::pointer_down(UiSystem& ui, Vec2 at) {
    if (interactable) set_from_pointer(ui, at);
}

void Slider::pointer_drag(UiSystem& ui, Vec2 at) {
    if (interactable) set_from_pointer(ui, at);
}

// ---- input field

namespace {

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The first `limit` code points (all of them for a limit of 0 or less).
std::string utf8_prefix(const std::string& s, int limit) {
    if (limit <= 0) return s;
    int count = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (is_continuation(static_cast<unsigned char>(s[i]))) continue;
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
    if (text != before) notify_value();
}

void InputField::type(const std::string& utf8) {
    const std::string before = text;
    int length = utf8_length(text);
    for (size_t i = 0; i < utf8.size();) {
        size_t end = i + 1;
        while (end < utf8.size() && is_continuation(static_cast<unsigned char>(utf8[end]))) ++end;
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        // One line only: control characters (new lines, tabs) are dropped.
        const bool control = lead < 0x20 || lead == 0x7F;
        if (!control) {
            if (character_limit > 0 && length >= character_limit) break;
            text.append(utf8, i, end - i);
            ++length;
        }
        i = end;
    }
    if (text == before) return;
    update_visuals();
    notify_value();
}

void InputField::backspace() {
    if (text.empty()) return;
    size_t end = text.size() - 1;
    while (end > 0 && is_continuation(static_cast<unsigned char>(text[end]))) --end;
    text.erase(end);
    update_visuals();
    notify_value();
}

void InputField::notify_value() {
    const auto bindings = on_value_changed;
    for (const auto& b : bindings) b(this);
    const auto listeners = value_listeners_;
    for (const auto& fn : listeners) {
        try {
            fn(text);
        } catch (const std::exception& e) {
            report("on_value_changed", e);
        }
    }
}

void InputField::end_edit() {
    focused_ = false;
    const auto bindings = on_end_edit;
    for (const auto& b : bindings) b(this);
    const auto listeners = end_listeners_;
    for (const auto& fn : listeners) {
        try {
            fn(text);
        } catch (const std::exception& e) {
            report("on_end_edit", e);
        }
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
     .field("match", &Canvas::match);
}

void RectTransform::describe(Describe<RectTransform>& d) {
    d.field("anchor_min", &RectTransform::anchor_min)
     .field("anchor_max", &RectTransform::anchor_max)
     .field("pivot", &RectTransform::pivot)
     .field("anchored_position", &RectTransform::anchored_position)
     .field("size_delta", &RectTransform::size_delta);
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
     .field("preserve_aspect", &Image::preserve_aspect);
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

// Width and height from a PNG's IHDR chunk; zeros when it is not one.
void read_png_size(const std::filesystem::path& file, int& width, int& height) {
    width = height = 0;
    unsigned char h[24] = {};
    std::ifstream in(file, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return;
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!std::equal(signature, signature + 8, h) || !std::equal(h + 12, h + 16, "IHDR")) return;
    auto be32 = [&h](int at) {
        return static_cast<int>((static_cast<unsigned>(h[at]) << 24) | (static_cast<unsigned>(h[at + 1]) << 16) |
                                (static_cast<unsigned>(h[at + 2]) << 8) | static_cast<unsigned>(h[at + 3]));
    };
    width = be32(16);
    height = be32(20);
}

}  // namespace

void install_ui_assets(Engine& engine) {
    const std::filesystem::path sprites = engine.content_dir() / "sprites";
    engine.assets().set_loader<Sprite>([sprites](std::string_view name) -> std::shared_ptr<Sprite> {
        // Names stay inside the sprites folder.
        if (name.empty() || name.front() == '/' || name.find("..") != std::string_view::npos ||
            name.find('\\') != std::string_view::npos)
            return nullptr;
        std::string file(name);
        if (file.size() < 4 || file.compare(file.size() - 4, 4, ".png") != 0) file += ".png";
        const std::filesystem::path path = sprites / file;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
        auto s = std::make_shared<Sprite>();
        s->name = std::string(name);
        s->file = path;
        read_png_size(path, s->width, s->height);
        return s;
    });
    engine.assets().set_loader<Font>([](std::string_view name) -> std::shared_ptr<Font> {
        if (name.empty()) return nullptr;
        auto f = std::make_shared<Font>();
        f->name = std::string(name);
        f->family = std::filesystem::path(std::string(name)).stem().string();
        return f;
    });
}

}  // namespace ts
