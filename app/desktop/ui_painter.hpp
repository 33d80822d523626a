#pragma once
// Draws the widget tree's draw list over the 3D views with OpenGL (the same
// ES 3.0 subset as the scene renderer): sprites with tint, nine slices for
// sprites with borders, turned widgets, horizontal, vertical and radial
// fills, text from the font chain, the pressed look of buttons, the input
// field's caret and IME text, the adverts' banners and full-screen overlay,
// and the busy spinner.

#include <filesystem>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/desktop/fonts.hpp"
#include "platform/ads/ad_network.hpp"
#include "platform/engine/color.hpp"
#include "platform/ui/ui_system.hpp"

namespace ts {

class Device;

// Where the full-screen advert's parts sit on a screen of `screen` pixels
// (y up, like the UI). Drawing and hit-testing share it.
struct AdOverlayLayout {
    UiRect panel;
    UiRect close_button;
};
AdOverlayLayout ad_overlay_layout(Vec2 screen);

// What a press lands on among the adverts on screen. An overlay takes every
// press on the screen; its close button counts only while it shows.
enum class AdTarget { none, close_button, overlay, banner };
struct AdHit {
    AdTarget target = AdTarget::none;
    size_t banner = 0;  // index into `banners` for AdTarget::banner
};
AdHit hit_test_ads(const std::optional<AdOverlay>& overlay, const std::vector<AdFrame>& banners, Vec2 point,
                   Vec2 screen);

class UiPainter {
public:
    // Needs a current GL context from construction to destruction.
    UiPainter(FontChain& fonts, std::function<void(const std::string&)> log, bool gles = false);
    ~UiPainter();
    UiPainter(const UiPainter&) = delete;
    UiPainter& operator=(const UiPainter&) = delete;

    // Text being composed in an input method, shown at the caret.
    void set_composition(std::string text) { composition_ = std::move(text); }
    // The UI, then the adverts of `ads` over it, then the busy spinner.
    void draw(const UiSystem& ui, const Device* device, const AdNetwork* ads, double time);
    // Whether the first thing `ui` draws is a plain opaque rectangle over
    // the whole screen, as the menu's backdrop: nothing under it shows.
    static bool covers_screen(const UiSystem& ui);
    int last_draw_calls() const { return draw_calls_; }

private:
    struct Texture {
        unsigned id = 0;
        int width = 0, height = 0;
    };
    struct CachedText {
        Texture tex;
        TextBitmap meta;
        long long used = 0;
    };
    struct Quad {
        UiRect rect;
        Vec2 uv0{0, 0}, uv1{1, 1};  // texture rows run top first
        Color color;
        float rotation = 0;         // radians, counter-clockwise about `pivot` (or the centre)
        bool turn_about_pivot = false;
        Vec2 pivot{0, 0};
        UiRect local{{0, 0}, {1, 1}};  // where in the whole picture, for the radial fill
    };
    const Texture& sprite(const Sprite& s);
    CachedText& text(const std::string& s, int px, int max_width, int align);
    void quad(const Quad& q, unsigned texture, bool alpha_only, const Image* radial = nullptr);
    // Pieces of one picture in as few draw calls as fit the buffer; colour from the first.
    void quads(const Quad* q, size_t n, unsigned texture, bool alpha_only, const Image* radial = nullptr);
    void draw_image(const Image& img, const UiDrawItem& item, Vec2 shift);
    void draw_text(const Text& t, const UiDrawItem& item, Vec2 shift, const InputField* caret_in, double time);
    void draw_spinner(const UiSystem& ui, const Device& device, double time);
    void draw_ads(const AdNetwork& ads);
    void draw_label(const std::string& s, int px, UiRect box, Color color);

    FontChain& fonts_;
    std::function<void(const std::string&)> log_;
    // One program per kind of quad, built when first drawn.
    enum Kind : unsigned { textured = 1, alpha_only = 2, radial = 4 };
    struct Program {
        unsigned id = 0;
        int screen = -1, color = -1, radial_params = -1;
        long long frame = -1;  // the frame whose screen size it holds
    };
    Program& use(unsigned kind);
    bool gles_ = false;
    Program programs_[8];
    const Program* current_ = nullptr;
    unsigned vao_ = 0, vbo_ = 0;
    Vec2 screen_{1280, 720};
    std::unordered_map<std::string, Texture> sprites_;
    std::unordered_map<std::string, CachedText> texts_;
    long long frame_ = 0;
    int draw_calls_ = 0;
    std::string composition_;
    // Kept between images, so drawing them allocates nothing.
    std::vector<UiSlice> slices_;
    std::vector<Quad> pieces_;
};

}  // namespace ts
