#pragma once
// What the player does this frame. The front end fills it before the frame;
// tests fill it by hand.

#include <string_view>
#include <vector>

#include "platform/engine/math.hpp"

namespace ts {

enum class Key {
    escape, enter, space, tab, backspace,
    left, right, up, down,
    w, a, s, d, q, e, r, c, v, f, g, h, p,
    shift, ctrl,
    count
};

struct Touch {
    int id = 0;
    Vec2 position{0, 0};
    bool pressed = false;   // went down this frame
    bool released = false;  // went up this frame
};

struct InputState {
    // The primary pointer (mouse, or the first finger), in screen pixels with
    // the origin at the bottom left.
    Vec2 pointer_position{0, 0};
    Vec2 pointer_delta{0, 0};  // pixels moved this frame
    bool pointer_held = false;
    bool pointer_pressed = false;
    bool pointer_released = false;
    // Every finger (the mouse is finger 0); ended ones stay for the frame
    // they were released in.
    std::vector<Touch> touches;

    bool back_pressed = false;  // Escape or the phone's back key, this frame
    // Device tilt as acceleration in g: (0, 0, -1) lying flat face up,
    // (0, -1, 0) held upright.
    Vec3 tilt{0, 0, -1};

    bool key_held[static_cast<int>(Key::count)] = {};
    bool key_pressed[static_cast<int>(Key::count)] = {};

    // "Mouse X" and "Mouse Y": pointer movement, a tenth of a unit per pixel.
    // "Horizontal" and "Vertical": arrow keys and WASD, -1..1.
    float axis(std::string_view name) const;
    bool held(Key k) const { return key_held[static_cast<int>(k)]; }
    bool pressed(Key k) const { return key_pressed[static_cast<int>(k)]; }

    // Clears what lasts one frame only. The front end calls it before it
    // feeds the frame's events.
    void begin_frame();

    // Helpers for front ends and tests.
    void press_pointer(Vec2 at, int id = 0);
    void move_pointer(Vec2 to, int id = 0);
    void release_pointer(int id = 0);
    void set_key(Key k, bool down);
    Touch* find_touch(int id);
};

}  // namespace ts
