#include "app/desktop/desktop.hpp"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "app/desktop/fonts.hpp"
#include "app/desktop/ui_painter.hpp"
#include "app/game_app.hpp"
#include "app/scenario.hpp"
#include "platform/ads/ad_network.hpp"
#include "platform/audio/audio.hpp"
#include "platform/render/gl_backend.hpp"
#include "platform/render/render_system.hpp"
#include "platform/ui/ui_system.hpp"

namespace ts {

namespace {

constexpr int from_keyboard = 1, from_controller = 2;

bool key_for(SDL_Keycode k, Key& out) {
    switch (k) {
    case SDLK_ESCAPE: case SDLK_AC_BACK: out = Key::escape; return true;
    case SDLK_RETURN: case SDLK_KP_ENTER: out = Key::enter; return true;
    case SDLK_SPACE: out = Key::space; return true;
    case SDLK_TAB: out = Key::tab; return true;
    case SDLK_BACKSPACE: out = Key::backspace; return true;
    case SDLK_LEFT: out = Key::left; return true;
    case SDLK_RIGHT: out = Key::right; return true;
    case SDLK_UP: out = Key::up; return true;
    case SDLK_DOWN: out = Key::down; return true;
    case SDLK_w: out = Key::w; return true;
    case SDLK_a: out = Key::a; return true;
    case SDLK_s: out = Key::s; return true;
    case SDLK_d: out = Key::d; return true;
    case SDLK_q: out = Key::q; return true;
    case SDLK_e: out = Key::e; return true;
    case SDLK_r: out = Key::r; return true;
    case SDLK_c: out = Key::c; return true;
    case SDLK_v: out = Key::v; return true;
    case SDLK_f: out = Key::f; return true;
    case SDLK_g: out = Key::g; return true;
    case SDLK_h: out = Key::h; return true;
    case SDLK_p: out = Key::p; return true;
    case SDLK_LSHIFT: case SDLK_RSHIFT: out = Key::shift; return true;
    case SDLK_LCTRL: case SDLK_RCTRL: out = Key::ctrl; return true;
    default: return false;
    }
}

bool decode_png(const std::filesystem::path& file, int& w, int& h, std::vector<unsigned char>& rgba) {
    SDL_Surface* img = IMG_Load(file.c_str());
    if (!img) return false;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(img);
    if (!s) return false;
    w = s->w;
    h = s->h;
    rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int y = 0; y < h; ++y)
        std::memcpy(rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 4,
                    static_cast<const unsigned char*>(s->pixels) + y * s->pitch, static_cast<size_t>(w) * 4);
    SDL_FreeSurface(s);
    return true;
}

}  // namespace

std::vector<std::filesystem::path> font_search_dirs() {
    std::vector<std::filesystem::path> dirs;
    if (const char* extra = std::getenv("TS_FONT_DIR"); extra && *extra) dirs.emplace_back(extra);
    dirs.emplace_back("/usr/share/fonts");
    dirs.emplace_back("/usr/local/share/fonts");
    return dirs;
}

Desktop::Desktop(GameApp& app, const AppOptions& options) : app_(app), options_(options) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR | SDL_INIT_EVENTS) != 0)
        throw std::runtime_error(std::string("cannot start SDL video: ") + SDL_GetError());
    // With no display SDL may fall back to an invisible window; that is only
    // wanted when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) && !(asked && *asked)) {
        SDL_Quit();
        throw std::runtime_error("no display to open the window on");
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    fullscreen_ = options.fullscreen;
    window_ = SDL_CreateWindow("Tight Spot", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.window_width,
                               options.window_height, flags);
    if (!window_) {
        std::string why = SDL_GetError();
        SDL_Quit();
        throw std::runtime_error("cannot open the window: " + why);
    }
    gl_ = SDL_GL_CreateContext(window_);
    if (!gl_) {
        std::string why = SDL_GetError();
        SDL_DestroyWindow(window_);
        SDL_Quit();
        throw std::runtime_error("no OpenGL 3.3 core context: " + why);
    }
    if (SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0 && options.vsync) SDL_GL_SetSwapInterval(-1);
    TTF_Init();
    IMG_Init(IMG_INIT_PNG);

    Engine& engine = app_.engine();
    Log& log = engine.log();
    auto to_log = [&log](const std::string& line) { log.write(line); };
    fonts_ = std::make_unique<FontChain>(engine.content_dir() / "fonts.txt", font_search_dirs(), app_.device().language(),
                                         to_log);
    backend_ = std::make_unique<GlRenderBackend>(decode_png, to_log);
    render_ = std::make_unique<RenderSystem>(engine, *backend_);
    painter_ = std::make_unique<UiPainter>(*fonts_, to_log);
    // A scenario run only records the addresses its buttons open.
    if (options.scenario.empty())
        app_.device().set_url_handler([](const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; });
    render_->set_ui_painter(
        [this] { painter_->draw(app_.ui(), &app_.device(), app_.engine().service<AdNetwork>(), real_time_); });
    engine.add_system(render_.get());

    // A player can hear: the sound device, or silence when there is none.
    std::string no_sound;
    if (auto sound = make_sdl_audio(&no_sound)) {
        app_.use_audio_backend(std::move(sound));
        own_audio_ = true;
    } else {
        log.write("no sound device (" + no_sound + "); the game plays silent");
    }
    // Here someone can press the close button, so full-screen adverts wait for it.
    if (AdNetwork* ads = engine.service<AdNetwork>()) {
        ads_closed_by_themselves_ = ads->settings().closes_by_itself;
        ads->settings().closes_by_itself = false;
    }

    // Controller mappings: SDL's own variable, then ours in content/.
    const auto mappings = engine.content_dir() / "gamecontrollerdb.txt";
    if (std::filesystem::exists(mappings)) SDL_GameControllerAddMappingsFromFile(mappings.c_str());
    if (const char* file = std::getenv("TS_CONTROLLER_MAPPINGS"); file && *file)
        if (SDL_GameControllerAddMappingsFromFile(file) < 0) log.write(std::string("controller mappings ") + file + ": " + SDL_GetError());
    for (int i = 0; i < SDL_NumJoysticks(); ++i) open_controller(i);
    for (int i = 0; i < SDL_NumSensors(); ++i)
        if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
            accelerometer_ = SDL_SensorOpen(i);
            break;
        }
    resized();
    last_counter_ = SDL_GetPerformanceCounter();
}

Desktop::~Desktop() {
    app_.device().set_url_handler(nullptr);
    if (text_input_) SDL_StopTextInput();
    if (AdNetwork* ads = app_.engine().service<AdNetwork>()) ads->settings().closes_by_itself = ads_closed_by_themselves_;
    // The sound device goes while SDL is still up.
    if (own_audio_) app_.use_audio_backend(make_null_audio());
    app_.engine().remove_system(render_.get());
    SDL_GL_MakeCurrent(window_, gl_);
    painter_.reset();
    render_.reset();
    backend_.reset();
    fonts_.reset();
    for (auto& [id, c] : controllers_) SDL_GameControllerClose(c);
    if (accelerometer_) SDL_SensorClose(accelerometer_);
    SDL_GL_DeleteContext(gl_);
    SDL_DestroyWindow(window_);
    IMG_Quit();
    TTF_Quit();
    SDL_Quit();
}

void Desktop::open_controller(int index) {
    if (!SDL_IsGameController(index)) return;
    if (SDL_GameController* c = SDL_GameControllerOpen(index))
        controllers_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))] = c;
}

void Desktop::resized() {
    SDL_GL_GetDrawableSize(window_, &width_, &height_);
    render_->set_screen_size(width_, height_);
    app_.ui().set_screen_size(width_, height_);
    app_.device().settings().screen_width = width_;
    app_.device().settings().screen_height = height_;
}

void Desktop::toggle_fullscreen() {
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    resized();
}

void Desktop::set_paused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    app_.set_paused(paused);
    if (Audio* audio = app_.engine().service<Audio>()) {
        if (paused) audio_was_paused_ = audio->paused();
        audio->set_paused(paused || audio_was_paused_);
        // No frames run in the background, so the voices hear of it now.
        audio->update(0);
    }
}

bool Desktop::ad_overlay_up() const {
    const AdNetwork* ads = app_.engine().service<AdNetwork>();
    return ads && ads->overlay().has_value();
}

bool Desktop::press_ads(float x, float y) {
    AdNetwork* ads = app_.engine().service<AdNetwork>();
    if (!ads) return false;
    const Vec2 screen = app_.ui().screen_size();
    const auto banners = ads->banners_on_screen();
    std::vector<AdFrame> frames;
    for (const auto& b : banners) frames.push_back(b->frame(static_cast<int>(screen.x), static_cast<int>(screen.y)));
    const AdHit hit = hit_test_ads(ads->overlay(), frames, Vec2(x, y), screen);
    switch (hit.target) {
    case AdTarget::close_button: ads->close_overlay(); return true;
    case AdTarget::overlay: ads->click_overlay(); return true;
    case AdTarget::banner:
        // The network's own banner, handed out read-only for drawing.
        ads->click_banner(const_cast<BannerView&>(*banners[hit.banner]));
        return true;
    case AdTarget::none: break;
    }
    return false;
}

void Desktop::feed_key(Key k, int source, bool down) {
    unsigned& s = key_sources_[static_cast<int>(k)];
    const bool before = s != 0;
    s = down ? (s | static_cast<unsigned>(source)) : (s & ~static_cast<unsigned>(source));
    if ((s != 0) != before) app_.engine().input().set_key(k, s != 0);
}

int Desktop::touch_id(long long finger, bool create) {
    auto it = fingers_.find(finger);
    if (it != fingers_.end()) return it->second;
    if (!create) return -1;
    // Fingers take the smallest free id from 1; the mouse is 0.
    int id = 1;
    for (bool taken = true; taken; ++id) {
        taken = false;
        for (auto& [f, i] : fingers_) taken |= i == id;
        if (!taken) break;
    }
    fingers_[finger] = id;
    return id;
}

void Desktop::handle(const SDL_Event& e) {
    InputState& in = app_.engine().input();
    int win_w = 1, win_h = 1;
    SDL_GetWindowSize(window_, &win_w, &win_h);
    // Window points to drawable pixels, y up from the bottom.
    auto to_pixels = [&](float x, float y) {
        const float sx = static_cast<float>(width_) / static_cast<float>(std::max(win_w, 1));
        const float sy = static_cast<float>(height_) / static_cast<float>(std::max(win_h, 1));
        return Vec2(x * sx, static_cast<float>(height_) - y * sy);
    };
    // A press the game had when a full-screen advert opened ends off screen,
    // so it lets go of what it held without clicking what lies under the advert.
    auto release_point = [this](Vec2 p) { return ad_overlay_up() ? Vec2(-1, -1) : p; };
    switch (e.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
        quit_ = true;
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        set_paused(true);
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        set_paused(false);
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: resized(); break;
        case SDL_WINDOWEVENT_MINIMIZED: minimised_ = true; set_paused(true); break;
        case SDL_WINDOWEVENT_RESTORED: minimised_ = false; set_paused(false); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: set_paused(true); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: if (!minimised_) set_paused(false); break;
        default: break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
            const Vec2 p = to_pixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            mouse_on_ad_ = press_ads(p.x, p.y);
            if (!mouse_on_ad_) in.press_pointer(p, 0);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
            in.move_pointer(release_point(to_pixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y))), 0);
            if (!mouse_on_ad_) in.release_pointer(0);
            mouse_on_ad_ = false;
        }
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID)
            in.move_pointer(to_pixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)), 0);
        break;
    case SDL_FINGERDOWN: {
        // A finger on an advert gets no id, so its moves and lift stay away from the game.
        const Vec2 p = to_pixels(e.tfinger.x * static_cast<float>(win_w), e.tfinger.y * static_cast<float>(win_h));
        if (!press_ads(p.x, p.y)) in.press_pointer(p, touch_id(e.tfinger.fingerId, true));
        break;
    }
    case SDL_FINGERMOTION:
        if (int id = touch_id(e.tfinger.fingerId, false); id > 0)
            in.move_pointer(to_pixels(e.tfinger.x * static_cast<float>(win_w), e.tfinger.y * static_cast<float>(win_h)), id);
        break;
    case SDL_FINGERUP:
        if (int id = touch_id(e.tfinger.fingerId, false); id > 0) {
            in.move_pointer(
                release_point(to_pixels(e.tfinger.x * static_cast<float>(win_w), e.tfinger.y * static_cast<float>(win_h))), id);
            in.release_pointer(id);
            fingers_.erase(e.tfinger.fingerId);
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool down = e.type == SDL_KEYDOWN;
        if (down && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
            toggle_fullscreen();
            break;
        }
        // A full-screen advert is modal; releases still pass so no key sticks.
        if (down && ad_overlay_up()) break;
        UiSystem& ui = app_.ui();
        if (down && ui.focused_field()) {
            if (e.key.keysym.sym == SDLK_BACKSPACE) ui.press_backspace();
            if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) ui.submit_text();
        }
        Key k;
        if (!e.key.repeat && key_for(e.key.keysym.sym, k)) feed_key(k, from_keyboard, down);
        break;
    }
    case SDL_TEXTINPUT:
        if (app_.ui().focused_field() && !ad_overlay_up()) app_.ui().type_text(e.text.text);
        painter_->set_composition({});
        break;
    case SDL_TEXTEDITING:
        painter_->set_composition(e.edit.text);
        break;
    case SDL_CONTROLLERDEVICEADDED:
        open_controller(e.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (auto it = controllers_.find(e.cdevice.which); it != controllers_.end()) {
            SDL_GameControllerClose(it->second);
            controllers_.erase(it);
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
        if (down && ad_overlay_up()) break;
        switch (e.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: feed_key(Key::left, from_controller, down); break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: feed_key(Key::right, from_controller, down); break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: feed_key(Key::up, from_controller, down); break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: feed_key(Key::down, from_controller, down); break;
        case SDL_CONTROLLER_BUTTON_A: feed_key(Key::enter, from_controller, down); break;
        case SDL_CONTROLLER_BUTTON_B: case SDL_CONTROLLER_BUTTON_BACK: feed_key(Key::escape, from_controller, down); break;
        case SDL_CONTROLLER_BUTTON_X: feed_key(Key::space, from_controller, down); break;
        case SDL_CONTROLLER_BUTTON_START: feed_key(Key::p, from_controller, down); break;
        case SDL_CONTROLLER_BUTTON_Y: feed_key(Key::c, from_controller, down); break;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: feed_key(Key::g, from_controller, down); break;
        default: break;
        }
        break;
    }
    case SDL_CONTROLLERAXISMOTION: {
        // Sticks and triggers act as the arrow keys: gas, brake, steering.
        const float v = static_cast<float>(e.caxis.value) / 32767.0f;
        // Under a full-screen advert a stick can only let go.
        const bool free = !ad_overlay_up();
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
            feed_key(Key::left, from_controller << 2, free && v < -0.4f);
            feed_key(Key::right, from_controller << 2, free && v > 0.4f);
        } else if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
            feed_key(Key::up, from_controller << 3, free && v > 0.3f);
        } else if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT) {
            feed_key(Key::down, from_controller << 3, free && v > 0.3f);
        }
        break;
    }
    case SDL_SENSORUPDATE:
        if (accelerometer_ && e.sensor.which == SDL_SensorGetInstanceID(accelerometer_)) {
            // SDL gives m/s^2 with gravity pointing away from the ground;
            // the game reads g towards it, (0, 0, -1) lying face up.
            in.tilt = Vec3(-e.sensor.data[0], -e.sensor.data[1], -e.sensor.data[2]) / SDL_STANDARD_GRAVITY;
        }
        break;
    default:
        break;
    }
}

void Desktop::update_tilt() {
    if (accelerometer_) return;
    // No sensor: the steering keys tip the "device" up to about 30 degrees.
    const float h = app_.engine().input().axis("Horizontal");
    Vec3& t = app_.engine().input().tilt;
    const float target = h * 0.5f;
    t.x += (target - t.x) * 0.2f;
    t.y = 0;
    t.z = -std::sqrt(std::max(0.0f, 1.0f - t.x * t.x));
}

void Desktop::update_text_input() {
    const InputField* f = app_.ui().focused_field();
    if (f && !text_input_) {
        const UiRect r = app_.ui().widget_rect(f->game_object());
        int win_w = 1, win_h = 1;
        SDL_GetWindowSize(window_, &win_w, &win_h);
        const float s = static_cast<float>(win_w) / static_cast<float>(std::max(width_, 1));
        SDL_Rect rect{static_cast<int>(r.min.x * s), static_cast<int>((static_cast<float>(height_) - r.max().y) * s),
                      static_cast<int>(r.size.x * s), static_cast<int>(r.size.y * s)};
        SDL_SetTextInputRect(&rect);
        SDL_StartTextInput();
        text_input_ = true;
    } else if (!f && text_input_) {
        SDL_StopTextInput();
        painter_->set_composition({});
        text_input_ = false;
    }
}

bool Desktop::frame() {
    SDL_Event e;
    // What lasted one frame ended with the last one; this frame's events follow.
    app_.engine().input().begin_frame();
    while (SDL_PollEvent(&e)) handle(e);
    if (quit_ || app_.device().quit_requested()) return false;
    const unsigned long long now = SDL_GetPerformanceCounter();
    double dt = static_cast<double>(now - last_counter_) / static_cast<double>(SDL_GetPerformanceFrequency());
    last_counter_ = now;
    if (paused_) {
        // In the background: no frames, little CPU, until the window is back.
        SDL_WaitEventTimeout(nullptr, 100);
        return true;
    }
    dt = std::min(dt, 0.1);
    real_time_ += dt;
    played_ += dt;
    update_tilt();
    update_text_input();
    app_.frame(dt);
    if (options_.screenshot_after && played_ >= *options_.screenshot_after) {
        std::string error;
        if (!save_screenshot(options_.screenshot_file, error)) {
            app_.engine().log().write("screenshot: " + error);
            screenshot_failed_ = true;
        }
        return false;
    }
    SDL_GL_SwapWindow(window_);
    if (dt > 0) fps_ = fps_ == 0 ? 1 / dt : fps_ * 0.95 + 0.05 / dt;
    return !(quit_ || app_.device().quit_requested());
}

int Desktop::run() {
    if (!app_.started() && !app_.start(options_.scene)) return 1;
    while (frame()) {
    }
    app_.shutdown();
    return screenshot_failed_ ? 1 : 0;
}

bool Desktop::save_screenshot(const std::filesystem::path& file, std::string& error) {
    SDL_GL_MakeCurrent(window_, gl_);
    render_->render_now();
    glFinish();
    std::vector<unsigned char> pixels(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!s) {
        error = SDL_GetError();
        return false;
    }
    // GL rows run bottom up; files run top down. The window is opaque.
    for (int y = 0; y < height_; ++y) {
        auto* row = static_cast<unsigned char*>(s->pixels) + y * s->pitch;
        std::memcpy(row, pixels.data() + static_cast<size_t>(height_ - 1 - y) * static_cast<size_t>(width_) * 4,
                    static_cast<size_t>(width_) * 4);
        for (int x = 0; x < width_; ++x) row[x * 4 + 3] = 255;
    }
    const int rc = IMG_SavePNG(s, file.c_str());
    SDL_FreeSurface(s);
    if (rc != 0) {
        error = "cannot write " + file.string() + ": " + IMG_GetError();
        return false;
    }
    return true;
}

int Desktop::scene_draw_calls() const { return backend_->last_draw_calls(); }
int Desktop::ui_draw_calls() const { return painter_->last_draw_calls(); }

void Desktop::add_scenario_commands(ScenarioRunner& runner) {
    runner.add_command("screenshot", [this](GameApp&, const std::string& args, std::string& error) {
        if (args.empty()) {
            error = "expected a file name";
            return false;
        }
        return save_screenshot(args, error);
    });
    // "tap X Y": a left click at window point (X, Y), top left first like the
    // screenshot, through the same routing as the mouse: press, frame, release, frame.
    runner.add_command("tap", [this](GameApp& app, const std::string& args, std::string& error) {
        std::istringstream in(args);
        int x = 0, y = 0;
        std::string rest;
        int win_w = 0, win_h = 0;
        SDL_GetWindowSize(window_, &win_w, &win_h);
        if (!(in >> x >> y) || (in >> rest) || x < 0 || y < 0 || x >= win_w || y >= win_h) {
            error = "expected X Y inside the " + std::to_string(win_w) + "x" + std::to_string(win_h) + " window";
            return false;
        }
        if (!app.started()) app.start(0);
        SDL_Event e{};
        e.button.which = 0;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        e.type = SDL_MOUSEBUTTONDOWN;
        handle(e);
        app.frame(GameApp::headless_frame_time);
        e.type = SDL_MOUSEBUTTONUP;
        handle(e);
        app.frame(GameApp::headless_frame_time);
        return true;
    });
}

}  // namespace ts
