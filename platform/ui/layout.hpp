#pragma once
// Layout steps shared by one-off rectangle queries and the UI system's walk
// over whole trees.

#include "platform/ui/ui.hpp"

namespace ts::ui_layout {

// One object's rectangle in its parent's layout space, and how that space
// maps to the screen (per axis: screen = offset + factor * layout). The
// mapping carries the transform scales of the object and its parents.
struct Frame {
    UiRect layout;
    Vec2 offset{0, 0};
    Vec2 factor{1, 1};
    float scale = 1;  // canvas reference units to pixels
};

Frame root_frame(Vec2 screen, float scale);
Frame child_frame(const Frame& parent, const GameObject& object);
UiRect to_screen(const Frame& f);

}  // namespace ts::ui_layout
