#pragma once
// Layout steps shared by one-off rectangle queries and the UI system's walk
// over whole trees.

#include "platform/ui/ui.hpp"

namespace ts::ui_layout {

// One object's rectangle in its parent's layout space, and how that space
// maps to the screen: screen = offset + m * layout. The mapping carries the
// transform scales and turns of the object and its parents.
struct Frame {
    UiRect layout;
    Vec2 offset{0, 0};
    glm::mat2 m{1.0f};
    float scale = 1;  // canvas reference units to pixels
    bool portrait = false;  // PortraitRects apply
};

Frame root_frame(Vec2 screen, float scale);
Frame child_frame(const Frame& parent, const GameObject& object);
UiBox to_box(const Frame& f);
// Screen pixels per canvas reference unit along the widget's own axes.
Vec2 unit_size(const Frame& f);

}  // namespace ts::ui_layout
