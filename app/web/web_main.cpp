// The browser front end: the desktop front end's window, drawing, sound and
// input, driven one frame at a time by the browser, with the browser's own
// facts fed in: its language as the device language, the page's address
// (?args=...) as the command line, the back button as the back key, the page
// going hidden as focus loss, and the save on IndexedDB (pre.js), synced
// after every frame that wrote to it.

#include <emscripten.h>
#include <emscripten/html5.h>
#include <GLES3/gl3.h>
#include <SDL.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/desktop.hpp"
#include "app/game_app.hpp"
#include "app/options.hpp"
#include "app/scenario_text.hpp"
#include "app/web/web_probe.hpp"
#include "platform/device/device.hpp"
#include "platform/prefs/pref_store.hpp"

namespace {

// clang-format off
EM_JS(char*, browser_language, (), {
    return stringToNewUTF8((navigator.languages && navigator.languages[0]) || navigator.language || "");
});
EM_JS(char*, page_arguments, (), {
    return stringToNewUTF8(new URLSearchParams(location.search).get("args") || "");
});
EM_JS(int, page_width, (), { return Math.max(1, Math.round(window.innerWidth)); });
EM_JS(int, page_height, (), { return Math.max(1, Math.round(window.innerHeight)); });
EM_JS(void, sync_save, (), { Module.tsSave.sync(); });
EM_JS(void, page_started, (), { Module.tsStarted(); });
EM_JS(void, first_frame_shown, (), { Module.tsFirstFrame = performance.now(); });
EM_JS(void, page_stopped, (const char* why), { Module.tsStopped(UTF8ToString(why)); });
// clang-format on

std::string take(char* s) {
    std::string out = s ? s : "";
    std::free(s);
    return out;
}

struct Web {
    std::unique_ptr<ts::GameApp> app;
    std::unique_ptr<ts::Desktop> desktop;
    int back_presses = 0;  // from the browser's back button, not yet fed
    bool back_down = false;
    bool hidden = false;
    bool shown = false;
    // --no-vsync: each frame waits for its drawing, so the frame rate counts
    // finished frames and not just queued ones.
    bool finish_frames = false;
};

Web* g_web = nullptr;

void push_key(SDL_Keycode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}

// The browser's blur comes with every click outside the page; only the page
// going hidden (pre.js) counts as losing focus.
int drop_window_focus(void*, SDL_Event* e) {
    return !(e->type == SDL_WINDOWEVENT &&
             (e->window.event == SDL_WINDOWEVENT_FOCUS_LOST || e->window.event == SDL_WINDOWEVENT_FOCUS_GAINED));
}

void stop(Web& w, const char* why) {
    emscripten_cancel_main_loop();
    ts::set_probe_targets(nullptr, nullptr);
    w.app->shutdown();
    sync_save();
    page_stopped(why);
}

void tick(void* p) {
    Web& w = *static_cast<Web*>(p);
    // One back press is down for one frame, then up for one.
    if (w.back_down) {
        push_key(SDLK_AC_BACK, false);
        w.back_down = false;
    } else if (w.back_presses > 0) {
        --w.back_presses;
        push_key(SDLK_AC_BACK, true);
        w.back_down = true;
    }
    bool go_on = false;
    try {
        go_on = w.desktop->frame();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tightspot: %s\n", e.what());
        stop(w, e.what());
        return;
    }
    if (w.finish_frames) glFinish();
    if (!w.shown) {
        w.shown = true;
        first_frame_shown();
    }
    // Whatever this frame committed goes on to IndexedDB now.
    sync_save();
    if (!go_on) stop(w, "");
}

}  // namespace

extern "C" {

// The page went hidden or came back (pre.js). Hidden pages get no frames,
// so the pause, and the save it makes, happen here and now.
EMSCRIPTEN_KEEPALIVE void ts_web_visibility(int hidden) {
    if (!g_web || g_web->hidden == (hidden != 0)) return;
    g_web->hidden = hidden != 0;
    g_web->desktop->set_paused(g_web->hidden);
    sync_save();
}

EMSCRIPTEN_KEEPALIVE void ts_web_back() {
    if (g_web) ++g_web->back_presses;
}

// The page is going away: what is pending is committed with a full sync and
// handed to IndexedDB, which may or may not finish before the page ends.
EMSCRIPTEN_KEEPALIVE void ts_web_flush() {
    if (!g_web) return;
    g_web->app->prefs().flush();
    sync_save();
}
}

int main() {
    std::vector<std::string> args = ts::scenario::words(take(page_arguments()));
    std::string error;
    auto options = ts::parse_options(args, error);
    if (!options) {
        std::fprintf(stderr, "tightspot: %s (see --help)\n", error.c_str());
        page_stopped(error.c_str());
        return 2;
    }
    // The page is the window; the save lives on IndexedDB (pre.js mounts it).
    if (options->data_dir.empty()) options->data_dir = "/save";
    if (options->content_dir.empty()) options->content_dir = "/content";
    options->window_width = page_width();
    options->window_height = page_height();
    options->headless = false;
    if (!options->scenario.empty() || options->help || options->version) {
        error = "scenarios, --help and --version are for the desktop build";
        std::fprintf(stderr, "tightspot: %s\n", error.c_str());
        page_stopped(error.c_str());
        return 2;
    }
    const std::string locale = take(browser_language());
    if (!locale.empty()) options->device.language = ts::language_for_locale(locale);
    if (!ts::check_options(*options, error)) {
        std::fprintf(stderr, "tightspot: %s\n", error.c_str());
        page_stopped(error.c_str());
        return 2;
    }
    auto* w = new Web;
    try {
        w->app = std::make_unique<ts::GameApp>(*options);
        if (!w->app->prefs().notice().empty()) std::fprintf(stderr, "tightspot: %s\n", w->app->prefs().notice().c_str());
        ts::apply_level_start(*options, w->app->prefs());
        w->app->engine().log().set_echo(true);
        w->desktop = std::make_unique<ts::Desktop>(*w->app, *options);
        if (!w->app->start(options->scene)) {
            page_stopped("the first scene does not load");
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tightspot: %s\n", e.what());
        page_stopped(e.what());
        return 1;
    }
    SDL_SetEventFilter(drop_window_focus, nullptr);
    g_web = w;
    ts::set_probe_targets(w->app.get(), w->desktop.get());
    page_started();
    // No frame rate given: the browser's display rate (requestAnimationFrame).
    emscripten_set_main_loop_arg(tick, w, 0, false);
    // --no-vsync: as fast as the page can go, as on a desktop.
    if (!options->vsync) {
        emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
        w->finish_frames = true;
    }
    return 0;
}
