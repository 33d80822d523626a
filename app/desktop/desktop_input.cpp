// The desktop front end's input: SDL's keyboard, mouse, touch, game
// controller and accelerometer events fed into the engine's input state and
// the UI, with presses on adverts kept away from the game.

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "app/desktop/desktop_input.hpp"

#include "app/desktop/desktop.hpp"
#include "app/desktop/ui_painter.hpp"
#include "app/game_app.hpp"
#include "platform/ads/ad_network.hpp"
#include "platform/ui/ui_system.hpp"

namespace ts {

namespace {

// Each way of holding a key has a bit of its own in key_sources_. The shifts used further down
// make the left stick 8, the triggers 16 and Start 32, so letting go of one does not release a key
// another still holds.
constexpr unsigned from_keyboard = 1, from_controller = 2;

// Goes by the symbol the layout gives, not the key's physical place. For a key the game does not
// use it returns false and leaves out untouched, so out may be read only after true.
bool key_for(SDL_Keycode k, Key& out) {
    switch (k) {
    // The back button of Android devices acts as escape.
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

}  // namespace

// Pairs a button with the engine key it stands for and the source bit to hold it under. Buttons
// without a meaning give nullopt, and handle() then feeds nothing.
std::optional<ControllerKey> controller_button_key(int button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return ControllerKey{Key::left, from_controller};
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return ControllerKey{Key::right, from_controller};
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return ControllerKey{Key::up, from_controller};
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return ControllerKey{Key::down, from_controller};
    case SDL_CONTROLLER_BUTTON_A: return ControllerKey{Key::enter, from_controller};
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_BACK: return ControllerKey{Key::escape, from_controller};
    // Start is the back key too (it opens and closes the pause panel); its own
    // source bit, so letting go of B while Start is down keeps the key down.
    case SDL_CONTROLLER_BUTTON_START: return ControllerKey{Key::escape, from_controller << 4};
    case SDL_CONTROLLER_BUTTON_X: return ControllerKey{Key::space, from_controller};
    case SDL_CONTROLLER_BUTTON_Y: return ControllerKey{Key::c, from_controller};
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return ControllerKey{Key::g, from_controller};
    default: return std::nullopt;
    }
}

void Desktop::open_controller(int index) {
    if (!SDL_IsGameController(index)) return;
    // Stored under the joystick's instance id, because removal events name that id while index is
    // only a position in the current device list.
    if (SDL_GameController* c = SDL_GameControllerOpen(index))
        controllers_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))] = c;
}

// Without an advert network there is no overlay, so input flows to the game as usual.
bool Desktop::ad_overlay_up() const {
    const AdNetwork* ads = app_.engine().service<AdNetwork>();
    return ads && ads->overlay().has_value();
}

// Only presses come through here. True means an advert took the press and the caller must keep it
// from the game.
bool Desktop::press_ads(float x, float y) {
    AdNetwork* ads = app_.engine().service<AdNetwork>();
    if (!ads) return false;
    const Vec2 screen = app_.ui().screen_size();
    const auto banners = ads->banners_on_screen();
    std::vector<AdFrame> frames;
    // Frames are built in the order of banners, so the index in the hit result picks the matching
    // banner below.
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

// A key counts as down while at least one source holds it, and the engine hears only of changes.
// Left on the keyboard gives 1 and the stick added makes 9; lifting the keyboard key leaves 8 and
// reports nothing, and centring the stick gives 0 and reports the release. Feeding the same state
// twice is harmless, which the stream of axis events relies on.
void Desktop::feed_key(Key k, unsigned source, bool down) {
    unsigned& s = key_sources_[static_cast<int>(k)];
    const bool before = s != 0;
    s = down ? (s | static_cast<unsigned>(source)) : (s & ~static_cast<unsigned>(source));
    if ((s != 0) != before) app_.engine().input().set_key(k, s != 0);
}

// Maps SDL's finger ids, which can be large, to small pointer ids. With create false an unknown
// finger gives -1, which is how moves and lifts of a finger that pressed an advert are recognised
// and dropped.
int Desktop::touch_id(long long finger, bool create) {
    auto it = fingers_.find(finger);
    if (it != fingers_.end()) return it->second;
    if (!create) return -1;
    // Fingers take the smallest free id from 1; the mouse is 0.
    int id = 1;
    // Tries ids upwards until no finger holds the one in hand; the break leaves before the
    // increment, so id is the free one. With fingers on 1 and 2, lifting the first makes the next
    // touch 1 again.
    for (bool taken = true; taken; ++id) {
        taken = false;
        for (auto& [f, i] : fingers_) taken |= i == id;
        if (!taken) break;
    }
    fingers_[finger] = id;
    return id;
}

// Takes events from the SDL queue and also the made-up mouse events of the scenario "tap" command,
// so both follow the same rules.
void Desktop::handle(const SDL_Event& e) {
    InputState& in = app_.engine().input();
    int win_w = 1, win_h = 1;
    SDL_GetWindowSize(window_, &win_w, &win_h);
    // Window points to drawable pixels, y up from the bottom.
    auto to_pixels = [&](float x, float y) {
        // The max guards the division when the window reports a zero size.
        const float sx = static_cast<float>(width_) / static_cast<float>(std::max(win_w, 1));
        const float sy = static_cast<float>(height_) / static_cast<float>(std::max(win_h, 1));
        // With a 1000x600 point window and a 2000x1200 drawable, a click at (250, 150) becomes
        // (500, 900).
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
        // A minimised window can still be given focus, so the flag keeps the focus-gained case
        // from resuming a game nobody can see.
        case SDL_WINDOWEVENT_MINIMIZED: minimised_ = true; set_paused(true); break;
        case SDL_WINDOWEVENT_RESTORED: minimised_ = false; set_paused(false); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: set_paused(true); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: if (!minimised_) set_paused(false); break;
        default: break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        // SDL also sends mouse events made from touches. They are skipped here because the finger
        // cases handle the same touch, which would otherwise press twice.
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
            const Vec2 p = to_pixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            // Adverts get the first say. The answer is kept until the release, so the game is not
            // sent the end of a press it never received.
            mouse_on_ad_ = press_ads(p.x, p.y);
            if (!mouse_on_ad_) in.press_pointer(p, 0);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
            // The pointer is moved before it is released, so the release happens where the button
            // came up and not at the last motion event.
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
        // SDL gives finger positions as fractions from 0 to 1, hence the scaling to window points
        // before to_pixels. The id is made only when no advert took the press, because touch_id()
        // sits behind the test.
        if (!press_ads(p.x, p.y)) in.press_pointer(p, touch_id(e.tfinger.fingerId, true));
        break;
    }
    case SDL_FINGERMOTION:
        // Valid ids start at 1, so this passes over the -1 of a finger the game does not know.
        if (int id = touch_id(e.tfinger.fingerId, false); id > 0)
            in.move_pointer(to_pixels(e.tfinger.x * static_cast<float>(win_w), e.tfinger.y * static_cast<float>(win_h)), id);
        break;
    case SDL_FINGERUP:
        if (int id = touch_id(e.tfinger.fingerId, false); id > 0) {
            in.move_pointer(
                release_point(to_pixels(e.tfinger.x * static_cast<float>(win_w), e.tfinger.y * static_cast<float>(win_h))), id);
            in.release_pointer(id);
            // Forgetting the finger frees its id for the next touch.
            fingers_.erase(e.tfinger.fingerId);
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool down = e.type == SDL_KEYDOWN;
        // Stands ahead of the overlay check, so full screen can be switched during an advert too.
        // Repeats are ignored, or holding the key would flip back and forth.
        if (down && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
            toggle_fullscreen();
            break;
        }
        // A full-screen advert is modal; releases still pass so no key sticks.
        if (down && ad_overlay_up()) break;
        UiSystem& ui = app_.ui();
        // Repeats count here, so holding backspace goes on deleting in a focused field. The same
        // key is also fed to the game below, but only on its first press.
        if (down && ui.focused_field()) {
            if (e.key.keysym.sym == SDLK_BACKSPACE) ui.press_backspace();
            if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) ui.submit_text();
        }
        Key k;
        // Key repeats change nothing about what is held. The test for key_for() comes second and
        // guards k, which is unset when it fails.
        if (!e.key.repeat && key_for(e.key.keysym.sym, k)) feed_key(k, from_keyboard, down);
        break;
    }
    case SDL_TEXTINPUT:
        // Typed text needs a focused field and no full-screen advert; otherwise it is dropped.
        if (app_.ui().focused_field() && !ad_overlay_up()) app_.ui().type_text(e.text.text);
        // Finished text replaces what the input method was composing, so the preview is cleared
        // even when the text itself was dropped.
        painter_->set_composition({});
        break;
    case SDL_TEXTEDITING:
        // Text still being composed goes only to the painter for display; the field receives it
        // once SDL sends it as finished text.
        painter_->set_composition(e.edit.text);
        break;
    case SDL_CONTROLLERDEVICEADDED:
        // Here which is a device index, unlike in the removal event below, where it is the
        // instance id used as the map's key.
        open_controller(e.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        // The removed device may be one that was never opened, so an unknown id is passed over.
        if (auto it = controllers_.find(e.cdevice.which); it != controllers_.end()) {
            SDL_GameControllerClose(it->second);
            controllers_.erase(it);
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
        // Only presses are held back by an advert. Releases go through, so a button held when the
        // advert opened does not leave its key stuck down.
        if (down && ad_overlay_up()) break;
        if (const auto k = controller_button_key(e.cbutton.button)) feed_key(k->key, k->source, down);
        break;
    }
    case SDL_CONTROLLERAXISMOTION: {
        // Sticks and triggers act as the arrow keys: gas, brake, steering.
        const float v = static_cast<float>(e.caxis.value) / 32767.0f;
        // Under a full-screen advert a stick can only let go.
        const bool free = !ad_overlay_up();
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
            // Both directions are fed on every event, so a swing straight from left to right
            // releases the left key as it presses the right one.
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
        // Other sensors can report through the same event, so only readings from the one opened at
        // the start become tilt.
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

// Does nothing with a real sensor, whose events set the tilt directly. Otherwise it runs once per
// frame() after the events, so it sees the keys as they are now.
void Desktop::update_tilt() {
    if (accelerometer_) return;
    // No sensor: the steering keys tip the "device" up to about 30 degrees.
    const float h = app_.engine().input().axis("Horizontal");
    Vec3& t = app_.engine().input().tilt;
    // Full steering aims for 0.5 g sideways, the sine of 30 degrees.
    const float target = h * 0.5f;
    // Each call covers a fifth of the remaining way, which makes the tip gradual: from level with
    // full steering, x goes 0, 0.1, 0.18, and falls back the same way once the keys are let go.
    t.x += (target - t.x) * 0.2f;
    t.y = 0;
    // Keeps the vector one g long, as gravity would be: x of 0.5 gives z of about -0.87. The max
    // keeps rounding or a large x from putting a negative number under the root.
    t.z = -std::sqrt(std::max(0.0f, 1.0f - t.x * t.x));
}

// Compares the focused field with text_input_ and acts only when focus appears or goes, so SDL's
// text input is started and stopped once for each.
void Desktop::update_text_input() {
    const InputField* f = app_.ui().focused_field();
    if (f && !text_input_) {
        const UiRect r = app_.ui().widget_rect(f->game_object());
        int win_w = 1, win_h = 1;
        SDL_GetWindowSize(window_, &win_w, &win_h);
        // Converts UI pixels back to window points, the reverse of what handle() does: a 1000
        // point window with 2000 pixels gives 0.5.
        const float s = static_cast<float>(win_w) / static_cast<float>(std::max(width_, 1));
        // SDL measures from the top, so the field's upper edge is what is flipped. In a drawable
        // 1200 high, an upper edge at 400 lies 800 pixels down, or 400 points at a scale of 0.5.
        SDL_Rect rect{static_cast<int>(r.min.x * s), static_cast<int>((static_cast<float>(height_) - r.max().y) * s),
                      static_cast<int>(r.size.x * s), static_cast<int>(r.size.y * s)};
        // Tells the system where the field is, so an on-screen keyboard or candidate list can keep
        // clear of it; set before text input starts so it applies from the beginning.
        SDL_SetTextInputRect(&rect);
        SDL_StartTextInput();
        text_input_ = true;
    } else if (!f && text_input_) {
        SDL_StopTextInput();
        // Text left half composed when focus went would otherwise stay on display.
        painter_->set_composition({});
        text_input_ = false;
    }
}

}  // namespace ts
