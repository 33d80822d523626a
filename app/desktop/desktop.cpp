/*
 * Runs the game in one SDL window: it sets up the GL context, fonts, renderer, sound and
 * controllers, then turns real time into game frames until something asks to stop. A frame polls
 * events into handle(), advances the app, whose render system calls back into draw_ui() for the
 * interface, and then swaps. Fonts, backend, renderer and painter are built only once the context
 * exists, and the destructor frees them while it is still current. width_ and height_ hold
 * drawable pixels, refreshed by resized(). Scripted runs enter through scenario_frame(), which
 * takes its time step from the script instead of the clock.
 */
#include "app/desktop/desktop.hpp"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "app/desktop/fonts.hpp"
#include "app/desktop/ui_painter.hpp"
#include "app/game_app.hpp"
#include "app/scenario.hpp"
#include "app/scenario_text.hpp"
#include "platform/ads/ad_network.hpp"
#include "platform/audio/audio.hpp"
#include "platform/render/gl_backend.hpp"
#include "platform/render/render_system.hpp"
#include "platform/ui/ui.hpp"
#include "platform/ui/ui_system.hpp"

namespace ts {

namespace {

// Given to the render backend as its picture loader. On failure it returns false before touching
// w, h or rgba; on success rgba holds w * h * 4 bytes with no gaps between rows.
bool decode_png(const std::filesystem::path& file, int& w, int& h, std::vector<unsigned char>& rgba) {
    SDL_Surface* img = IMG_Load(file.c_str());
    if (!img) return false;
    // ABGR8888 names a packed 32-bit value, so on a little-endian machine the bytes lie in memory
    // as R, G, B, A.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(img);
    if (!s) return false;
    w = s->w;
    h = s->h;
    rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // Copied row by row because a surface's pitch may be larger than w * 4; one big copy would
    // then shear the picture.
    for (int y = 0; y < h; ++y)
        std::memcpy(rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 4,
                    static_cast<const unsigned char*>(s->pixels) + y * s->pitch, static_cast<size_t>(w) * 4);
    SDL_FreeSurface(s);
    return true;
}

// Writes the window's back buffer as an RGBA PNG, top row first. A band of
// rows at a time: a whole second copy of the window would be the largest
// thing the game ever holds.
bool save_window_png(const std::filesystem::path& file, int width, int height, std::string& error) {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) {
        error = "cannot write " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    // At 1920 x 1080 the buffer takes 16 * 7680 = 122880 bytes instead of about 8 MB, and the
    // picture goes out as 67 full bands and a last one of 8 rows.
    constexpr int band = 16;
    const size_t stride = static_cast<size_t>(width) * 4;
    // Built before setjmp, so an error jump out of libpng cannot skip its construction or its
    // destructor.
    std::vector<unsigned char> rows(stride * band);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Volatile because it is changed after setjmp: a plain local changed there has no reliable
    // value once longjmp has come back.
    volatile bool written = false;
    // setjmp gives 0 on the way in. A libpng error jumps back here with another value, which skips
    // the block and falls through to the cleanup with `written` still false.
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // GL rows run bottom up: each band is read from the top down and written last row first.
        for (int top = height; top > 0; top -= band) {
            const int n = std::min(band, top);
            // GL counts y from the bottom. A height of 40 reads 16 rows from y = 24, 16 from y =
            // 8, then the last 8 from y = 0.
            glReadPixels(0, top - n, width, n, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
            for (int r = n - 1; r >= 0; --r) {
                unsigned char* row = rows.data() + static_cast<size_t>(r) * stride;
                // The window is opaque.
                for (int x = 0; x < width; ++x) row[x * 4 + 3] = 255;
                png_write_row(png, row);
            }
        }
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    // fclose flushes what stdio still holds, so a full disk may show up only here; its result
    // counts as much as the encoder's.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        error = "cannot write " + file.string() + (written ? ": the file did not close" : ": the PNG encoder failed");
        // No half-written picture left behind.
        std::error_code ec;
        std::filesystem::remove(file, ec);
        return false;
    }
    return true;
}

}  // namespace

// An empty TS_FONT_DIR counts as unset. The folders are listed without a check that they exist.
std::vector<std::filesystem::path> font_search_dirs() {
    std::vector<std::filesystem::path> dirs;
    if (const char* extra = std::getenv("TS_FONT_DIR"); extra && *extra) dirs.emplace_back(extra);
    dirs.emplace_back("/usr/share/fonts");
    dirs.emplace_back("/usr/local/share/fonts");
    return dirs;
}

// The destructor does not run when a constructor throws, so the failures over the display, the
// window and the context each undo the SDL steps taken so far before they throw.
Desktop::Desktop(GameApp& app, const AppOptions& options) : app_(app), options_(options) {
    // Hints are set ahead of SDL_Init, which reads this one. With it SDL leaves SIGINT and SIGTERM
    // alone instead of turning them into quit events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR | SDL_INIT_EVENTS) != 0)
        throw std::runtime_error(std::string("cannot start SDL video: ") + SDL_GetError());
    // With no display SDL may fall back to an invisible window; that is only
    // wanted when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    // Any non-empty SDL_VIDEODRIVER counts as asking, whichever driver it names.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) && !(asked && *asked)) {
        SDL_Quit();
        throw std::runtime_error("no display to open the window on");
    }
    const GlContextRequest& gl = gl_context_request;
    // The GL attributes come before SDL_CreateWindow because the window's pixel format is chosen
    // from them; set later, they would not change this window.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gl.es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, gl.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gl.minor);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The scene is drawn offscreen with its own depth and stencil; the
    // window only takes the finished picture and the flat interface.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    // With high-density drawing allowed, the drawable can have more pixels than the window has
    // points, which is why resized() asks for the drawable's size.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    fullscreen_ = options.fullscreen;
    window_ = SDL_CreateWindow("Tight Spot", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.window_width,
                               options.window_height, flags);
    if (!window_) {
        // The reason is copied first, since the cleanup calls may replace or clear SDL's error
        // text.
        std::string why = SDL_GetError();
        SDL_Quit();
        throw std::runtime_error("cannot open the window: " + why);
    }
    gl_ = SDL_GL_CreateContext(window_);
    if (!gl_) {
        std::string why = SDL_GetError();
        SDL_DestroyWindow(window_);
        SDL_Quit();
        throw std::runtime_error(std::string("no ") + gl.name + " context: " + why);
    }
    // When plain vsync is refused, -1 asks for adaptive vsync, which swaps late frames at once.
    if (SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0 && options.vsync) SDL_GL_SetSwapInterval(-1);
    TTF_Init();
    IMG_Init(IMG_INIT_PNG);

    Engine& engine = app_.engine();
    Log& log = engine.log();
    // Holds a reference to the engine's log, and the fonts, backend and painter are each handed
    // this function, so the app has to outlive the window.
    auto to_log = [&log](const std::string& line) { log.write(line); };
    fonts_ = std::make_unique<FontChain>(engine.content_dir() / "fonts.txt", font_search_dirs(), app_.device().language(),
                                         to_log);
    // The renderer is built on the backend and the painter on the fonts, so each pair is created
    // in this order and released in the opposite one.
    backend_ = std::make_unique<GlRenderBackend>(decode_png, to_log, gl.es);
    render_ = std::make_unique<RenderSystem>(engine, *backend_);
    painter_ = std::make_unique<UiPainter>(*fonts_, to_log, gl.es);
    // A scenario run only records the addresses its buttons open.
    if (options.scenario.empty())
        app_.device().set_url_handler([](const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; });
    render_->set_ui_painter([this] { draw_ui(); });
    // Judged from the game's own interface; the frame-rate readout plays no part in the answer.
    backend_->set_scene_covered([this] { return UiPainter::covers_screen(app_.ui()); });
    if (options.show_fps) make_fps_readout();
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
    // Loaded after the content file because SDL lets a later mapping replace an earlier one for
    // the same controller, so the player's file wins.
    if (const char* file = std::getenv("TS_CONTROLLER_MAPPINGS"); file && *file)
        if (SDL_GameControllerAddMappingsFromFile(file) < 0) log.write(std::string("controller mappings ") + file + ": " + SDL_GetError());
    for (int i = 0; i < SDL_NumJoysticks(); ++i) open_controller(i);
    // The first accelerometer found is used and the search stops there; with none, accelerometer_
    // stays null.
    for (int i = 0; i < SDL_NumSensors(); ++i)
        if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
            accelerometer_ = SDL_SensorOpen(i);
            break;
        }
    // Needs render_ and the UI in place, as it passes the drawable's size on to them.
    resized();
    // The clock starts after the slow setup, so the first frame is not charged for it.
    last_counter_ = SDL_GetPerformanceCounter();
}

// The app outlives this object, so what was hooked into it (URL handler, advert setting, sound,
// render system) is taken back before the things behind those hooks are destroyed.
Desktop::~Desktop() {
    app_.device().set_url_handler(nullptr);
    if (text_input_) SDL_StopTextInput();
    // Both pointers lead into readout_, so they are cleared before it goes.
    readout_text_ = nullptr;
    readout_ui_ = nullptr;
    readout_.reset();
    if (AdNetwork* ads = app_.engine().service<AdNetwork>()) ads->settings().closes_by_itself = ads_closed_by_themselves_;
    // The sound device goes while SDL is still up.
    if (own_audio_) app_.use_audio_backend(make_null_audio());
    app_.engine().remove_system(render_.get());
    // The painter, renderer and backend delete their GL objects in whichever context is current,
    // so ours is made current before the resets.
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

// Takes drawable pixels, not window points: a 1280 x 720 window on a display of scale 2 gives 2560
// x 1440. Renderer, UI, readout and device settings get the same numbers, so drawing and layout
// agree.
void Desktop::resized() {
    SDL_GL_GetDrawableSize(window_, &width_, &height_);
    render_->set_screen_size(width_, height_);
    app_.ui().set_screen_size(width_, height_);
    if (readout_ui_) readout_ui_->set_screen_size(width_, height_);
    app_.device().settings().screen_width = width_;
    app_.device().settings().screen_height = height_;
}

void Desktop::toggle_fullscreen() {
    fullscreen_ = !fullscreen_;
    // The size is read again at once instead of waiting for the resize event to arrive.
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    resized();
}

// A repeated call returns early, which keeps audio_was_paused_ honest: a second pause would
// otherwise record our own pause as the game's. If the game had paused its audio before we did,
// resuming sets false || true and the sound stays paused.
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

bool Desktop::frame() {
    SDL_Event e;
    // What lasted one frame ended with the last one; this frame's events follow.
    app_.engine().input().begin_frame();
    while (SDL_PollEvent(&e)) handle(e);
    if (quit_ || app_.device().quit_requested()) return false;
    const unsigned long long now = SDL_GetPerformanceCounter();
    double dt = static_cast<double>(now - last_counter_) / static_cast<double>(SDL_GetPerformanceFrequency());
    // Moved on even while paused, so the time spent in the background does not arrive as one long
    // step on return.
    last_counter_ = now;
    if (paused_) {
        // In the background: no frames, little CPU, until the window is back.
        SDL_WaitEventTimeout(nullptr, 100);
        return true;
    }
    // A stall of 2 s moves the game on by 0.1 s, so that timers and movement do not leap.
    dt = std::min(dt, 0.1);
    real_time_ += dt;
    played_ += dt;
    update_tilt();
    update_text_input();
    app_.frame(dt);
    // save_screenshot() draws the state again itself, so this frame is not swapped. Either outcome
    // ends the run; a failure is remembered for run()'s exit status.
    if (options_.screenshot_after && played_ >= *options_.screenshot_after) {
        std::string error;
        if (!save_screenshot(options_.screenshot_file, error)) {
            app_.engine().log().write("screenshot: " + error);
            screenshot_failed_ = true;
        }
        return false;
    }
    SDL_GL_SwapWindow(window_);
    note_frame(dt);
    // Asked again because the app's own frame may have requested the quit or met a content fault.
    return !(quit_ || app_.device().quit_requested() || app_.content_fault());
}

// Polled events do not go through handle(), so keys and clicks from the person watching are
// dropped here. quit_ stays set, and later calls fail as well.
bool Desktop::scenario_frame(double dt, std::string& error) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) quit_ = true;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) resized();
    }
    if (quit_) {
        error = "the window was closed";
        return false;
    }
    const unsigned long long now = SDL_GetPerformanceCounter();
    // Measured only for the frame-rate figures; the game itself advances by the script's `dt`.
    const double real = static_cast<double>(now - last_counter_) / static_cast<double>(SDL_GetPerformanceFrequency());
    last_counter_ = now;
    real_time_ += dt;
    app_.frame(dt);
    SDL_GL_SwapWindow(window_);
    note_frame(real);
    return true;
}

void Desktop::note_frame(double seconds) {
    // Written this way round so that NaN is turned away along with zero and negative times, which
    // would spoil the divisions below.
    if (!(seconds > 0)) return;
    frame_times_.add(seconds);
    // A running average in which each new frame weighs 5 percent; the first is taken as it is.
    // After a steady 60, one frame of 1/30 s gives 60 * 0.95 + 0.05 * 30 = 58.5.
    fps_ = fps_ == 0 ? 1 / seconds : fps_ * 0.95 + 0.05 / seconds;
    if (!readout_text_) return;
    // A few times a second: a text that changes every frame cannot be read.
    readout_sum_ += seconds;
    ++readout_frames_;
    readout_age_ += seconds;
    if (readout_age_ < 0.25) return;
    // Frame times are averaged, not rates, so a long frame counts for its full length. At 20 ms a
    // frame the limit is passed on the 13th, at 0.26 s, and the text reads "50 fps  20.0 ms".
    const double mean = readout_sum_ / readout_frames_;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f fps  %.1f ms", 1 / mean, mean * 1000);
    readout_text_->text = buf;
    readout_age_ = readout_sum_ = 0;
    readout_frames_ = 0;
}

void Desktop::make_fps_readout() {
    readout_ = std::make_unique<Engine>();
    register_ui_types(readout_->registry());
    readout_ui_ = &readout_->emplace_service<UiSystem>(*readout_);
    // The constructor calls this before resized(), when width_ and height_ are still 0, so the
    // requested window size stands in until then.
    readout_ui_->set_screen_size(width_ > 0 ? width_ : options_.window_width, height_ > 0 ? height_ : options_.window_height);
    GameObject* canvas = readout_->create_object("FpsCanvas");
    canvas->add_component<Canvas>();
    canvas->add_component<RectTransform>();
    GameObject* box = readout_->create_object("Fps", &canvas->transform());
    auto* rect = box->add_component<RectTransform>();
    // With both anchors and the pivot at (1, 1), the box's top right corner is pinned to the
    // screen's, and size_delta is its whole size.
    rect->anchor_min = rect->anchor_max = rect->pivot = Vec2(1, 1);
    // Flush with the corner and low: the game's own buttons start below it.
    rect->anchored_position = Vec2(0, 0);
    rect->size_delta = Vec2(150, 24);
    Image* back = box->add_component<Image>();
    back->color = Color(0, 0, 0, 0.6f);
    back->raycast_target = false;
    GameObject* label = readout_->create_object("Label", &box->transform());
    label->add_component<RectTransform>()->set_stretch();
    readout_text_ = label->add_component<Text>();
    readout_text_->font_size = 16;
    readout_text_->alignment = TextAnchor::middle_center;
    readout_text_->text = "-- fps";
}

// Runs inside the app's frame, when the renderer asks for the interface. The painter restarts its
// count on each draw, so the readout's calls are added from a second reading. The readout goes
// last to lie on top, with no device or adverts so that the spinner and banners are not drawn
// twice.
void Desktop::draw_ui() {
    painter_->draw(app_.ui(), &app_.device(), app_.engine().service<AdNetwork>(), real_time_);
    ui_draw_calls_ = painter_->last_draw_calls();
    if (readout_ui_) {
        painter_->draw(*readout_ui_, nullptr, nullptr, real_time_);
        ui_draw_calls_ += painter_->last_draw_calls();
    }
}

// An app the host has already started is not started again. The status is 1 if the start, the
// requested screenshot or the shutdown failed, or if the content was at fault.
int Desktop::run() {
    if (!app_.started() && !app_.start(options_.scene)) return 1;
    while (frame()) {
    }
    const bool saved = app_.shutdown();
    return screenshot_failed_ || !saved || app_.content_fault() ? 1 : 0;
}

// Draws again without advancing the game and reads the back buffer before any swap, because its
// contents are undefined after one.
bool Desktop::save_screenshot(const std::filesystem::path& file, std::string& error) {
    SDL_GL_MakeCurrent(window_, gl_);
    // The frame before may still be drawing; drawing another on top of it
    // would make the software renderer hold both at once.
    glFinish();
    render_->render_now();
    glFinish();
    return save_window_png(file, width_, height_, error);
}

int Desktop::scene_draw_calls() const { return backend_->last_draw_calls(); }
int Desktop::ui_draw_calls() const { return ui_draw_calls_; }

// The commands and the frame driver capture this object, so the runner must not use them once it
// is gone.
void Desktop::add_scenario_commands(ScenarioRunner& runner) {
    runner.set_frame_driver([this](double dt, std::string& error) { return scenario_frame(dt, error); });
    runner.add_command("screenshot", [this](ScenarioRunner& r, const std::string& args, std::string& error) {
        if (args.empty()) {
            error = "expected a file name";
            return false;
        }
        return r.ensure_started(error) && save_screenshot(args, error);
    });
    // "tap X Y": a left click at window point (X, Y), top left first like the
    // screenshot, through the same routing as the mouse: press, frame, release, frame.
    runner.add_command("tap", [this](ScenarioRunner& r, const std::string& args, std::string& error) {
        const auto w = scenario::words(args);
        int x = 0, y = 0;
        int win_w = 0, win_h = 0;
        // SDL mouse events count in window points, so the bounds come from here and not from
        // width_ and height_. In a window 1280 wide the last valid X is 1279.
        SDL_GetWindowSize(window_, &win_w, &win_h);
        if (w.size() != 2 || !scenario::parse_int(w[0], x) || !scenario::parse_int(w[1], y) || x < 0 || y < 0 ||
            x >= win_w || y >= win_h) {
            error = "expected X Y inside the " + std::to_string(win_w) + "x" + std::to_string(win_h) + " window";
            return false;
        }
        if (!r.ensure_started(error)) return false;
        SDL_Event e{};
        e.button.which = 0;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        e.type = SDL_MOUSEBUTTONDOWN;
        // Passed straight to handle(), because an event put in SDL's queue would be dropped by
        // scenario_frame().
        handle(e);
        if (!r.run_frames(1, error)) return false;
        e.type = SDL_MOUSEBUTTONUP;
        handle(e);
        return r.run_frames(1, error);
    });
}

}  // namespace ts
