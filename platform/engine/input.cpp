/*
 * Turns pointer, touch and key events into state that can be polled once a frame. Held flags last
 * until the matching release, while presses, releases and movement gather until begin_frame clears
 * them, so it must run before a frame's new events arrive.
 */
#include "platform/engine/input.hpp"

#include <algorithm>

namespace ts {

float InputState::axis(std::string_view name) const {
    if (name == "Mouse X") return pointer_delta.x * 0.1f;
    if (name == "Mouse Y") return pointer_delta.y * 0.1f;
    // Opposite keys cancel out: holding left and right together gives 0.
    if (name == "Horizontal")
        return (held(Key::right) || held(Key::d) ? 1.0f : 0.0f) - (held(Key::left) || held(Key::a) ? 1.0f : 0.0f);
    if (name == "Vertical")
        return (held(Key::up) || held(Key::w) ? 1.0f : 0.0f) - (held(Key::down) || held(Key::s) ? 1.0f : 0.0f);
    return 0.0f;
}

void InputState::begin_frame() {
    pointer_delta = {0, 0};
    pointer_pressed = false;
    pointer_released = false;
    back_pressed = false;
    // A released touch stays listed until this point, so that its release can still be seen.
    touches.erase(std::remove_if(touches.begin(), touches.end(), [](const Touch& t) { return t.released; }),
                  touches.end());
    for (auto& t : touches) t.pressed = false;
    std::fill(std::begin(key_pressed), std::end(key_pressed), false);
}

Touch* InputState::find_touch(int id) {
    for (auto& t : touches)
        if (t.id == id) return &t;
    return nullptr;
}

void InputState::press_pointer(Vec2 at, int id) {
    Touch* t = find_touch(id);
    if (!t) {
        touches.push_back({id, at, true, false});
    } else {
        t->position = at;
        t->pressed = true;
        t->released = false;
    }
    if (id == 0 || touches.size() == 1) {
        pointer_delta += at - pointer_position;
        pointer_position = at;
        pointer_held = true;
        pointer_pressed = true;
    }
}

void InputState::move_pointer(Vec2 to, int id) {
    if (Touch* t = find_touch(id)) t->position = to;
    if (id == 0 || touches.size() <= 1) {
        // Moves add up within a frame: going from 10 to 14 and then to 20 gives a delta of 10.
        pointer_delta += to - pointer_position;
        pointer_position = to;
    }
}

void InputState::release_pointer(int id) {
    if (Touch* t = find_touch(id)) t->released = true;
    if (id == 0 || touches.size() <= 1) {
        pointer_held = false;
        pointer_released = true;
    }
}

void InputState::set_key(Key k, bool down) {
    const int i = static_cast<int>(k);
    // Only a change from up to down counts, so repeated down events for a held key give no new
    // press.
    if (down && !key_held[i]) key_pressed[i] = true;
    key_held[i] = down;
    if (down && k == Key::escape) back_pressed = true;
}

}  // namespace ts
