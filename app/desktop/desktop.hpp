#pragma once
// The desktop front end: one SDL2 window with an OpenGL 3.3 core context,
// the game's frames driven from real time, SDL input fed into the engine
// (desktop_input.cpp), the application-pause moments, screenshots, the sound
// device, the adverts' overlay and banners, and the frame-rate readout.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/frame_times.hpp"
#include "app/options.hpp"

struct SDL_Window;
typedef struct _SDL_GameController SDL_GameController;
typedef struct _SDL_Sensor SDL_Sensor;
union SDL_Event;

namespace ts {

class Engine;
class GameApp;
class ScenarioRunner;
class Text;
class UiSystem;
class FontChain;
class GlRenderBackend;
class RenderSystem;
class UiPainter;
enum class Key;

// The folders searched for the font chain's files.
std::vector<std::filesystem::path> font_search_dirs();

class Desktop {
public:
    // Opens the window. Throws std::runtime_error (with SDL's reason) when
    // there is no display or no OpenGL 3.3.
    Desktop(GameApp& app, const AppOptions& options);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Runs until the window closes, the game quits or a requested
    // screenshot is saved; returns the exit status.
    int run();
    // One frame: events, the game's frame (which draws), the swap. False
    // once the player or the game has asked to quit. A host may drive this.
    bool frame();
    // Draws the current state and saves it as a PNG.
    bool save_screenshot(const std::filesystem::path& file, std::string& error);
    // Adds "screenshot FILE" and "tap X Y", and has the runner show every
    // frame it runs in the window.
    void add_scenario_commands(ScenarioRunner& runner);
    // One scenario frame of `dt` game seconds, drawn and shown. The person
    // watching cannot steer the script: only closing the window (which stops
    // it, false with `error` set) and resizing are taken from SDL.
    bool scenario_frame(double dt, std::string& error);

    void set_paused(bool paused);
    bool paused() const { return paused_; }
    bool fullscreen() const { return fullscreen_; }
    void toggle_fullscreen();
    FontChain& fonts() { return *fonts_; }
    RenderSystem& render() { return *render_; }
    GlRenderBackend& backend() { return *backend_; }
    double fps() const { return fps_; }
    // Real time between shown frames, from the first frame on.
    const FrameTimes& frame_times() const { return frame_times_; }
    // Draw calls of the last frame: scene (shadow pass included) and UI.
    int scene_draw_calls() const;
    int ui_draw_calls() const;

private:
    void handle(const SDL_Event& e);
    void resized();
    void feed_key(Key k, unsigned source, bool down);
    void update_text_input();
    void update_tilt();
    void open_controller(int index);
    int touch_id(long long finger, bool create);
    // Hands a press at (x, y) in UI pixels to the advert under it; false when it is the game's.
    bool press_ads(float x, float y);
    bool ad_overlay_up() const;
    void make_fps_readout();
    // Counts a shown frame of `seconds` real time and refreshes the readout.
    void note_frame(double seconds);
    void draw_ui();

    GameApp& app_;
    AppOptions options_;
    SDL_Window* window_ = nullptr;
    void* gl_ = nullptr;
    std::unique_ptr<FontChain> fonts_;
    std::unique_ptr<GlRenderBackend> backend_;
    std::unique_ptr<RenderSystem> render_;
    std::unique_ptr<UiPainter> painter_;
    // The readout is a widget tree of its own, so the game's scenes never see it.
    std::unique_ptr<Engine> readout_;
    UiSystem* readout_ui_ = nullptr;  // the readout engine's service
    Text* readout_text_ = nullptr;
    double readout_age_ = 0;
    double readout_sum_ = 0;
    int readout_frames_ = 0;
    int ui_draw_calls_ = 0;
    FrameTimes frame_times_;
    std::map<int, SDL_GameController*> controllers_;
    SDL_Sensor* accelerometer_ = nullptr;
    std::map<long long, int> fingers_;
    unsigned key_sources_[32] = {};  // per key: bit 0 keyboard, bit 1 controller
    bool quit_ = false;
    bool paused_ = false;
    bool minimised_ = false;
    bool fullscreen_ = false;
    bool text_input_ = false;
    bool screenshot_failed_ = false;
    bool own_audio_ = false;        // the sound device is ours to hand back
    bool audio_was_paused_ = false;  // the game's own audio pause, kept across ours
    bool ads_closed_by_themselves_ = true;
    bool mouse_on_ad_ = false;      // the mouse press went to an advert: so does its release
    unsigned long long last_counter_ = 0;
    double played_ = 0;
    double real_time_ = 0;
    double fps_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace ts
