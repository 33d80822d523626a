#pragma once
// The widgets a player can press, with their rectangles at a given screen
// size, worked out through the same rect transforms and canvas scaling that
// the UI system uses. For layout checks at phone shapes.

#include <string>
#include <vector>

#include "platform/ui/ui.hpp"

namespace ts::test {

struct PressableWidget {
    std::string path;
    UiRect rect;
};

// Every active, enabled selectable under `root` (root included) that a press
// can reach: one whose own object draws a raycast target, or draws nothing.
std::vector<PressableWidget> pressable_widgets(const GameObject& root, Vec2 screen);

// Overlap with some area in common; rectangles that only touch do not.
bool overlap(const UiRect& a, const UiRect& b);

// "A and B" for every pair of the widgets whose rectangles overlap, and
// "A is off the screen" for every widget that is not wholly on it.
std::vector<std::string> layout_faults(const std::vector<PressableWidget>& widgets, Vec2 screen);

}  // namespace ts::test
