/*
 * Draws a UI tree, the adverts and the busy spinner as coloured or textured quads, in screen
 * pixels with y running up. draw() opens a painter frame and walks the UI's draw list in order;
 * images and texts become quads, and quads() picks a shader through use() and fills one small
 * vertex buffer. Sprites and rendered texts are kept as textures between frames. frame_ and
 * current_ let use() skip repeated GL calls, so draw() has to set them before any quad goes out.
 * The constructor, draw() and the destructor need the GL context current.
 */
#include "app/desktop/ui_painter.hpp"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/device/device.hpp"
#include "platform/render/gl_backend.hpp"
#include "platform/render/gl_texture.hpp"

namespace ts {

namespace {

constexpr size_t max_quads_per_call = 9;  // a nine-slice image in one call
constexpr size_t floats_per_vertex = 6;   // position, texture, place in the picture

// Maps pixels to clip space: on a screen 1280 wide, x = 0 becomes -1, 640 becomes 0 and 1280
// becomes 1. a_local passes through for the radial programs.
const char* ui_vs = R"(
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec2 a_local;
uniform vec2 u_screen;
out vec2 v_uv;
out vec2 v_local;
void main() {
    v_uv = a_uv;
    v_local = a_local;
    gl_Position = vec4(a_pos / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The software renderer runs both sides of every branch for every pixel,
// so each kind of quad has a program of its own: a picture (TEXTURED), a
// text's coverage (ALPHA_ONLY) or a plain colour, and RADIAL for a radial
// fill, where the angle from the origin side, measured in the item's own
// square, decides which fragments stay.
const char* ui_fs = R"(
uniform vec4 u_color;
#if defined(TEXTURED) || defined(ALPHA_ONLY)
uniform sampler2D u_tex;
in vec2 v_uv;
#endif
#ifdef RADIAL
uniform vec3 u_radial_params;
in vec2 v_local;
#endif
out vec4 frag_color;
void main() {
#ifdef RADIAL
    vec2 d = v_local - 0.5;
    float start = u_radial_params.x * 1.5707963 - 1.5707963;
    float a = atan(d.y, d.x);
    float rel = u_radial_params.z > 0.5 ? mod(start - a, 6.2831853) : mod(a - start, 6.2831853);
    if (rel > u_radial_params.y * 6.2831853) discard;
#endif
#if defined(ALPHA_ONLY)
    frag_color = vec4(u_color.rgb, u_color.a * texture(u_tex, v_uv).r);
#elif defined(TEXTURED)
    frag_color = texture(u_tex, v_uv) * u_color;
#else
    frag_color = u_color;
#endif
}
)";

Color scaled_alpha(Color c, float a) {
    c.a *= a;
    return c;
}

UiRect frame_rect(const AdFrame& f) {
    return {Vec2(static_cast<float>(f.x), static_cast<float>(f.y)),
            Vec2(static_cast<float>(f.width), static_cast<float>(f.height))};
}

// A rectangle thinner than twice `by` ends at size 0 instead of going negative: 3 wide, inset by
// 2, would come to -1.
UiRect inset(UiRect r, float by) {
    r.min += Vec2(by, by);
    r.size = glm::max(r.size - Vec2(2 * by, 2 * by), Vec2(0, 0));
    return r;
}

}  // namespace

// Shared by the drawing and the hit test, so the button is pressed where it is seen. At 1920 x
// 1080 the unit is 1.5: a button of 96 pixels with a margin of 30 has its lower left corner at
// (1794, 954), which is the top right of the screen as y runs up.
AdOverlayLayout ad_overlay_layout(Vec2 screen) {
    // Sized like the UI: from a 1280 x 720 reference.
    const float unit = std::max(0.0f, std::min(screen.x / 1280.0f, screen.y / 720.0f));
    const float size = 64.0f * unit, margin = 20.0f * unit;
    AdOverlayLayout l;
    l.panel = {{0, 0}, screen};
    l.close_button = {screen - Vec2(margin + size, margin + size), {size, size}};
    return l;
}

// `point` is in the painter's y-up pixels. While an overlay is up it takes every press, wherever
// it lands, so nothing reaches the banners or the game beneath. A banner hit carries its index in
// `banners`; a miss returns a default AdHit.
AdHit hit_test_ads(const std::optional<AdOverlay>& overlay, const std::vector<AdFrame>& banners, Vec2 point,
                   Vec2 screen) {
    if (overlay) {
        if (overlay->close_button_visible && ad_overlay_layout(screen).close_button.contains(point))
            return {AdTarget::close_button, 0};
        return {AdTarget::overlay, 0};
    }
    // The last banner drawn is the one on top.
    for (size_t i = banners.size(); i-- > 0;)
        if (frame_rect(banners[i]).contains(point)) return {AdTarget::banner, i};
    return {};
}

// Creates only the vertex buffer and its layout. Shaders are compiled when a quad first needs
// them.
UiPainter::UiPainter(FontChain& fonts, std::function<void(const std::string&)> log, bool gles)
    : fonts_(fonts), log_(std::move(log)) {
    gles_ = gles;
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Room for 9 quads of 6 vertices of 6 floats: 324 floats, or 1296 bytes. quads() splits longer
    // lists so that an upload fits.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(float) * max_quads_per_call * 6 * floats_per_vertex), nullptr,
                 GL_DYNAMIC_DRAW);
    // Three pairs of floats at byte offsets 0, 8 and 16, with a stride of 24. The vertex array
    // remembers the buffer bound at this moment, so vbo_ has to be bound first.
    for (GLuint i = 0; i < 3; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, 2, GL_FLOAT, GL_FALSE, sizeof(float) * floats_per_vertex,
                              reinterpret_cast<void*>(sizeof(float) * 2 * i));
    }
    glBindVertexArray(0);
}

UiPainter::~UiPainter() {
    for (auto& [k, t] : sprites_)
        if (t.id) glDeleteTextures(1, &t.id);
    for (auto& [k, t] : texts_) glDeleteTextures(1, &t.tex.id);
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
    for (const Program& p : programs_)
        if (p.id) glDeleteProgram(p.id);
}

// `kind` is a set of bits and also the index into programs_. A program is built on first use, and
// a build failure throws. The returned program is current and knows the screen size, so the caller
// can set its other uniforms straight away.
UiPainter::Program& UiPainter::use(unsigned kind) {
    Program& p = programs_[kind];
    if (!p.id) {
        std::string defines;
        if (kind & textured) defines += "#define TEXTURED\n";
        if (kind & alpha_only) defines += "#define ALPHA_ONLY\n";
        if (kind & radial) defines += "#define RADIAL\n";
        std::string error;
        p.id = build_gl_program((defines + ui_vs).c_str(), (defines + ui_fs).c_str(), gles_, error);
        if (!p.id) throw std::runtime_error("UI shader: " + error);
        p.screen = glGetUniformLocation(p.id, "u_screen");
        p.color = glGetUniformLocation(p.id, "u_color");
        p.radial_params = glGetUniformLocation(p.id, "u_radial_params");
        glUseProgram(p.id);
        // Uniforms belong to the program, so unit 0 is set once and lasts. Where a variant lacks
        // u_tex or u_radial_params the location is -1, which GL ignores.
        glUniform1i(glGetUniformLocation(p.id, "u_tex"), 0);
        current_ = &p;
    }
    if (&p != current_) {
        glUseProgram(p.id);
        current_ = &p;
    }
    // Each program has its own u_screen, so it is refreshed at the program's first use in a frame.
    // The program is already current here, as glUniform2f requires.
    if (p.frame != frame_) {
        glUniform2f(p.screen, screen_.x, screen_.y);
        p.frame = frame_;
    }
    return p;
}

// Cached by name alone, so two sprites with one name share the picture that was loaded first.
const UiPainter::Texture& UiPainter::sprite(const Sprite& s) {
    auto it = sprites_.find(s.name);
    if (it != sprites_.end()) return it->second;
    Texture t;
    SDL_Surface* img = IMG_Load(s.file.c_str());
    SDL_Surface* rgba = img ? SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_ABGR8888, 0) : nullptr;
    if (img) SDL_FreeSurface(img);
    if (rgba) {
        t.id = upload_mipmapped_texture(static_cast<const std::uint8_t*>(rgba->pixels), rgba->w, rgba->h, rgba->pitch);
        // Acts on the bound texture, so it relies on the upload having left the new one bound.
        // Clamping stops filtering at an edge from mixing in the opposite one.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        t.width = rgba->w;
        t.height = rgba->h;
        SDL_FreeSurface(rgba);
    } else if (log_) {
        log_("sprite " + s.file.string() + " cannot be read (" + IMG_GetError() + "); drawn as a plain rectangle");
    }
    // A failed load is cached too, so the file is not tried and the message not logged again on
    // every frame.
    return sprites_[s.name] = t;
}

// Returns the texture and metrics of a text block, rendering it on first use. The string comes
// last in the key, as in "16/150/1/-- fps", so slashes inside it cannot be mistaken for
// separators. The entry is stamped with the current frame, which protects it from the purge while
// it is in use.
UiPainter::CachedText& UiPainter::text(const std::string& s, int px, int max_width, int align) {
    std::string key = std::to_string(px) + "/" + std::to_string(max_width) + "/" + std::to_string(align) + "/" + s;
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        // Texts that have not shown for a while go, so changing counters do not pile up.
        if (texts_.size() > 512) {
            // At frame 100 this drops what was last used at 97 or before. With the readout on, one
            // picture takes two draw() calls, and the margin of 2 still keeps the previous
            // picture's texts.
            for (auto i = texts_.begin(); i != texts_.end();)
                if (i->second.used < frame_ - 2) {
                    glDeleteTextures(1, &i->second.tex.id);
                    i = texts_.erase(i);
                } else {
                    ++i;
                }
        }
        CachedText c;
        c.meta = fonts_.render(s, px, max_width, align);
        glGenTextures(1, &c.tex.id);
        glBindTexture(GL_TEXTURE_2D, c.tex.id);
        // Coverage is one byte per pixel with no padding. Under the default alignment of 4, GL
        // would step 8 bytes for a row 5 pixels wide; the default is put back below for other
        // uploads.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, c.meta.width, c.meta.height, 0, GL_RED, GL_UNSIGNED_BYTE, c.meta.alpha.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // The default minifying filter expects mipmaps, and without them the texture would count
        // as incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        c.tex.width = c.meta.width;
        c.tex.height = c.meta.height;
        // The texture holds the pixels now; the sizes and the caret position in meta are still
        // needed. clear() alone would keep the memory.
        c.meta.alpha.clear();
        c.meta.alpha.shrink_to_fit();
        it = texts_.emplace(std::move(key), std::move(c)).first;
    }
    it->second.used = frame_;
    return it->second;
}

void UiPainter::quad(const Quad& q, unsigned texture, bool alpha_only, const Image* radial) {
    quads(&q, 1, texture, alpha_only, radial);
}

// The quads of one call share the first one's colour, one texture and one fill, as these are set
// once. Corners are turned here on the CPU, so pieces with different pivots still go out together.
// An empty list returns before qs[0] is read, and draw() must have bound vao_.
void UiPainter::quads(const Quad* qs, size_t count, unsigned texture, bool alpha_only, const Image* radial) {
    if (count == 0) return;
    const Color& color = qs[0].color;
    // This binding is not part of the vertex array's state, so binding vao_ does not restore it,
    // and glBufferSubData below writes to whatever is bound.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // A quad without a picture is its colour alone.
    const unsigned kind = (alpha_only ? unsigned{UiPainter::alpha_only} : texture ? unsigned{textured} : 0u) |
                          (radial ? unsigned{UiPainter::radial} : 0u);
    const Program& p = use(kind);
    glUniform4f(p.color, color.r, color.g, color.b, color.a);
    // The origin counts quarter turns from the bottom: 0 bottom, 1 right, 2 top, 3 left. Origin 2
    // with an amount of 0.25, clockwise, keeps the quarter from the top round to the right and
    // discards the rest.
    if (radial)
        glUniform3f(p.radial_params, static_cast<float>(radial->fill_origin), std::clamp(radial->fill_amount, 0.0f, 1.0f),
                    radial->fill_clockwise ? 1.0f : 0.0f);
    if (texture) glBindTexture(GL_TEXTURE_2D, texture);
    float v[max_quads_per_call * 6 * floats_per_vertex];
    // Twenty quads go out as batches of 9, 9 and 2.
    for (size_t first = 0; first < count; first += max_quads_per_call) {
        const size_t n = std::min(max_quads_per_call, count - first);
        for (size_t i = 0; i < n; ++i) {
            const Quad& q = qs[first + i];
            const Vec2 about = q.turn_about_pivot ? q.pivot : q.rect.center();
            const float cs = std::cos(q.rotation), sn = std::sin(q.rotation);
            // Turns counterclockwise by q.rotation radians, as y runs up: at a quarter turn the
            // offset (1, 0) becomes (0, 1).
            auto turned = [&](Vec2 p) {
                const Vec2 d = p - about;
                return about + Vec2(d.x * cs - d.y * sn, d.x * sn + d.y * cs);
            };
            const Vec2 lo = q.rect.min, hi = q.rect.max();
            // The corners run counterclockwise from the lower left. They form the triangles
            // p0-p1-p2 and p0-p2-p3.
            const Vec2 p0 = turned(lo), p1 = turned({hi.x, lo.y}), p2 = turned(hi), p3 = turned({lo.x, hi.y});
            const Vec2 l0 = q.local.min, l1 = q.local.max();
            // Texture rows run top first; screen y runs up.
            const float quad_v[6][floats_per_vertex] = {
                {p0.x, p0.y, q.uv0.x, q.uv1.y, l0.x, l0.y}, {p1.x, p1.y, q.uv1.x, q.uv1.y, l1.x, l0.y},
                {p2.x, p2.y, q.uv1.x, q.uv0.y, l1.x, l1.y}, {p0.x, p0.y, q.uv0.x, q.uv1.y, l0.x, l0.y},
                {p2.x, p2.y, q.uv1.x, q.uv0.y, l1.x, l1.y}, {p3.x, p3.y, q.uv0.x, q.uv0.y, l0.x, l1.y},
            };
            std::copy(&quad_v[0][0], &quad_v[0][0] + 6 * floats_per_vertex, v + i * 6 * floats_per_vertex);
        }
        // Each batch overwrites the buffer from its start. GL carries out commands in order, so a
        // draw already issued still gets its own vertices.
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sizeof(float) * n * 6 * floats_per_vertex), v);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(n * 6));
        ++draw_calls_;
    }
}

void UiPainter::draw_image(const Image& img, const UiDrawItem& item, Vec2 shift) {
    // An image with no fill method ignores fill_amount and is drawn even when that is 0.
    if (img.fill_method != FillMethod::none && img.fill_amount <= 0) return;
    UiRect full = item.rect;
    full.min += shift;
    // A member, so its memory is reused from one image to the next.
    pieces_.clear();
    img.slices(full, item.unit, slices_);
    for (const UiSlice& s : slices_) {
        Quad q;
        q.rect = s.rect;
        // Slices measure v from the picture's bottom, quads from its top. The bottom quarter, v
        // from 0 to 0.25, becomes uv0.y = 0.75 and uv1.y = 1, and quads() puts uv1.y on the lower
        // edge.
        q.uv0 = {s.uv.min.x, 1 - s.uv.max().y};
        q.uv1 = {s.uv.max().x, 1 - s.uv.min.y};
        q.local = s.local;
        q.color = item.color;
        q.rotation = item.rotation;
        q.turn_about_pivot = true;
        // The pieces turn about the whole image's centre; about their own centres, a rotated
        // nine-slice would come apart.
        q.pivot = full.center();
        pieces_.push_back(q);
    }
    unsigned tex = 0;
    if (img.sprite) tex = sprite(*img.sprite.get()).id;
    // Passing the image along selects the radial program and its parameters; for the other fill
    // methods the pieces go out with a plain program.
    quads(pieces_.data(), pieces_.size(), tex, false, img.fill_method == FillMethod::radial360 ? &img : nullptr);
}

// `caret_in` is set only for the text of the focused field. The composition text is appended there
// before rendering, so the caret lands after it. Without a caret, an empty text draws nothing.
void UiPainter::draw_text(const Text& t, const UiDrawItem& item, Vec2 shift, const InputField* caret_in, double time) {
    const int px = std::max(1, static_cast<int>(std::lround(static_cast<float>(t.font_size) * item.scale)));
    // The alignment packs two choices into one number: 5 gives 5 % 3 = 2 and 5 / 3 = 1, right and
    // middle.
    const int a = static_cast<int>(t.alignment);
    const int h_align = a % 3, v_align = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
    // At least 1, because FontChain::render() takes 0 to mean no wrapping.
    const int max_w = std::max(1, static_cast<int>(item.rect.size.x));
    std::string shown = t.text;
    const bool with_caret = caret_in != nullptr;
    if (with_caret && !composition_.empty()) shown += composition_;
    if (shown.empty() && !with_caret) return;
    // An empty field renders a single space, which gives the caret a line height; the space itself
    // is not drawn.
    CachedText& c = text(shown.empty() ? std::string(" ") : shown, px, max_w, h_align);
    UiRect r;
    r.size = Vec2(static_cast<float>(c.tex.width), static_cast<float>(c.tex.height));
    const UiRect box = item.rect;
    r.min.x = h_align == 0 ? box.min.x : h_align == 1 ? box.center().x - r.size.x / 2 : box.max().x - r.size.x;
    r.min.y = v_align == 0 ? box.max().y - r.size.y : v_align == 1 ? box.center().y - r.size.y / 2 : box.min.y;
    // Whole pixels keep an unturned text sharp: 61 pixels centred in a box from 0 to 150 start at
    // 44.5, moved to 44.
    r.min = glm::floor(r.min + shift);
    // A turned label turns with its box, about the box's centre.
    const Vec2 pivot = box.center() + shift;
    if (!shown.empty()) {
        Quad q;
        q.rect = r;
        q.color = item.color;
        q.rotation = item.rotation;
        q.turn_about_pivot = true;
        q.pivot = pivot;
        quad(q, c.tex.id, true);
    }
    // The caret shows for the first 0.6 s of each second: at time 3.2 it is visible, at 3.7 it is
    // not.
    if (with_caret && std::fmod(time, 1.0) < 0.6) {
        Quad caret;
        const float w = std::max(2.0f, static_cast<float>(px) / 12.0f);
        const float x = shown.empty() ? (h_align == 0 ? box.min.x : h_align == 1 ? box.center().x : box.max().x - w)
                                      : r.min.x + static_cast<float>(c.meta.end_x);
        // end_y counts down from the block's top while screen y runs up, hence the subtraction;
        // the caret then hangs one line height below this point.
        const float top = r.max().y - static_cast<float>(c.meta.end_y);
        caret.rect = {{x, top - static_cast<float>(c.meta.line_height)}, {w, static_cast<float>(c.meta.line_height)}};
        caret.color = item.color;
        caret.rotation = item.rotation;
        caret.turn_about_pivot = true;
        caret.pivot = pivot;
        quad(caret, 0, false);
    }
}

void UiPainter::draw_spinner(const UiSystem& ui, const Device& device, double time) {
    const Vec2 s = ui.screen_size();
    const float unit = std::min(s.x / 1280.0f, s.y / 720.0f);
    const bool large = device.busy_style() == BusyStyle::large || device.busy_style() == BusyStyle::inverse_large;
    const bool inverse = device.busy_style() == BusyStyle::inverse_large || device.busy_style() == BusyStyle::inverse_small;
    const float size = (large ? 96.0f : 48.0f) * unit;
    const Color color = inverse ? Color(0.12f, 0.14f, 0.2f, 0.9f) : Color(1, 1, 1, 0.9f);
    // Twelve bars fading round the clock, stepping like a system spinner.
    const int step = static_cast<int>(time * 12.0) % 12;
    for (int i = 0; i < 12; ++i) {
        // Bar 0 stands at the top. For bar 3, dir is (-1, 0), and its rotation of a quarter turn
        // lays the upright bar along that direction.
        const float ang = -static_cast<float>(i) * 3.14159265f / 6.0f;
        Quad q;
        const Vec2 dir(std::sin(ang), std::cos(ang));
        const Vec2 c = s * 0.5f + dir * size * 0.32f;
        q.rect = {c - Vec2(size * 0.04f, size * 0.13f), Vec2(size * 0.08f, size * 0.26f)};
        q.rotation = -ang;
        // Counts the steps since the bar was brightest; adding 12 keeps it from going negative. At
        // step 3, bar 3 has age 0 and full strength, bar 2 has 11/12 and bar 4, at age 11, has
        // 1/12.
        const int age = (step - i + 12) % 12;
        q.color = scaled_alpha(color, 1.0f - static_cast<float>(age) / 12.0f);
        quad(q, 0, false);
    }
}

// Centres the text block on the box both ways. It wraps at the box's width but is not clipped, so
// a tall block sticks out above and below.
void UiPainter::draw_label(const std::string& s, int px, UiRect box, Color color) {
    CachedText& c = text(s, std::max(1, px), std::max(1, static_cast<int>(box.size.x)), 1);
    Quad q;
    q.rect.size = Vec2(static_cast<float>(c.tex.width), static_cast<float>(c.tex.height));
    q.rect.min = glm::floor(box.center() - q.rect.size * 0.5f);
    q.color = color;
    quad(q, c.tex.id, true);
}

// Banners go first, so that a full-screen overlay covers them. The seconds and the close button
// appear only when the network's overlay state calls for them.
void UiPainter::draw_ads(const AdNetwork& ads) {
    const Color frame_color(0.85f, 0.85f, 0.88f, 1), fill(0.16f, 0.18f, 0.24f, 1), ink(1, 1, 1, 1);
    for (const auto& b : ads.banners_on_screen()) {
        const UiRect r = frame_rect(b->frame(static_cast<int>(screen_.x), static_cast<int>(screen_.y)));
        Quad q;
        q.rect = r;
        q.color = frame_color;
        quad(q, 0, false);
        // A second, smaller rectangle over the first leaves a border 2 pixels wide.
        q.rect = inset(r, 2);
        q.color = fill;
        quad(q, 0, false);
        // The letters take 0.4 of the banner's height within 10 to 32 pixels: a banner 50 high
        // gets 20, and from 80 upwards it stays at 32.
        draw_label("Ad", static_cast<int>(std::clamp(r.size.y * 0.4f, 10.0f, 32.0f)), r, ink);
    }
    const std::optional<AdOverlay> o = ads.overlay();
    if (!o) return;
    const AdOverlayLayout l = ad_overlay_layout(screen_);
    const float unit = std::min(screen_.x / 1280.0f, screen_.y / 720.0f);
    Quad panel;
    panel.rect = l.panel;
    panel.color = Color(0.05f, 0.05f, 0.07f, 1);
    quad(panel, 0, false);
    // Title just above the middle, the seconds left below it.
    const UiRect title{{0, l.panel.center().y + 10 * unit}, {l.panel.size.x, 70 * unit}};
    // On a 720-high screen of unit 1 the title spans y 370 to 440 and this box 300 to 350, either
    // side of the middle at 360.
    const UiRect count{{0, l.panel.center().y - 60 * unit}, {l.panel.size.x, 50 * unit}};
    draw_label("Advertisement", static_cast<int>(48 * unit), title, ink);
    // Rounded up, so 4.2 s left shows 5 and a 0 is not shown: once the time is over the number
    // disappears.
    if (const double left = o->remaining_seconds(); left > 0)
        draw_label(std::to_string(static_cast<int>(std::ceil(left))), static_cast<int>(32 * unit), count,
                   Color(0.8f, 0.8f, 0.85f, 1));
    if (o->close_button_visible) {
        Quad q;
        q.rect = l.close_button;
        q.color = frame_color;
        quad(q, 0, false);
        q.rect = inset(l.close_button, std::max(1.0f, 2 * unit));
        q.color = fill;
        quad(q, 0, false);
        draw_label("X", static_cast<int>(l.close_button.size.y * 0.55f), l.close_button, ink);
    }
}

// Only the first item is examined: it is drawn first, so if it hides the scene, whatever follows
// merely lies on top. It answers true only for a plain, opaque, unturned image reaching all four
// edges. It makes no GL calls.
bool UiPainter::covers_screen(const UiSystem& ui) {
    const std::vector<UiDrawItem> items = ui.draw_list();
    if (items.empty()) return false;
    const UiDrawItem& first = items.front();
    const auto* img = dynamic_cast<const Image*>(first.graphic);
    // A sprite may have transparent pixels and a fill may leave part of the rectangle open, so
    // neither counts as covering.
    if (!img || img->sprite || img->fill_method != FillMethod::none || first.color.a < 1.0f) return false;
    // Turned a little, its corners would leave the screen's open.
    if (std::abs(first.rotation) > 1e-6f) return false;
    const Vec2 screen = ui.screen_size();
    return first.rect.min.x <= 0 && first.rect.min.y <= 0 && first.rect.max().x >= screen.x &&
           first.rect.max().y >= screen.y;
}

// `device` and `ads` may be null, which leaves out the spinner and the adverts. The order of
// drawing is the only depth there is: interface, adverts, then the spinner.
void UiPainter::draw(const UiSystem& ui, const Device* device, const AdNetwork* ads, double time) {
    ++frame_;
    draw_calls_ = 0;
    screen_ = ui.screen_size();
    // Other drawing may have changed the GL program since the last call, so the first quad has to
    // select its program again.
    current_ = nullptr;
    glBindVertexArray(vao_);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    // Alpha is blended with a source factor of one so that an opaque target stays opaque: 0.5 over
    // 1 gives 0.5 + 0.5 = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);

    const InputField* focused = ui.focused_field();
    const Text* caret_text = focused && focused->text_component ? focused->text_component.get() : nullptr;
    for (const UiDrawItem& item : ui.draw_list()) {
        // A held button sinks a little, with everything on it.
        Vec2 shift(0, 0);
        for (const Transform* t = &item.graphic->transform(); t; t = t->parent()) {
            const auto* sel = t->game_object().get_component<Selectable>();
            // Selectables that are not buttons do not sink, and the walk goes on past them to
            // their parents.
            if (sel && sel->pressed() && sel->interactable && dynamic_cast<const Button*>(sel)) {
                shift.y = -2.0f * item.scale;
                break;
            }
        }
        if (const auto* img = dynamic_cast<const Image*>(item.graphic)) draw_image(*img, item, shift);
        else if (const auto* txt = dynamic_cast<const Text*>(item.graphic))
            draw_text(*txt, item, shift, txt == caret_text ? focused : nullptr, time);
    }
    if (ads) draw_ads(*ads);
    if (device && device->busy_shown()) draw_spinner(ui, *device, time);
    // Blending and the vertex array are put back to off; depth testing and culling are left
    // disabled after this call.
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

}  // namespace ts
