/*
 * Collects the widgets a press can reach by walking the object tree, then compares their
 * rectangles with the screen and with one another to list the layout faults.
 */
#include "tests/support/widget_layout.hpp"

#include <cmath>

namespace ts::test {

namespace {

// Less than a hundredth of a pixel is rounding, not overlap.
constexpr float slack = 0.01f;

bool reachable(const GameObject& o) {
    bool any_graphic = false;
    for (const Graphic* g : o.get_components<Graphic>()) {
        any_graphic = true;
        if (g->enabled() && g->raycast_target) return true;
    }
    return !any_graphic;
}

void collect(const GameObject& o, Vec2 screen, std::vector<PressableWidget>& out) {
    // Ends the walk for the whole branch, children included.
    if (!o.active_in_hierarchy()) return;
    for (const Selectable* s : o.get_components<Selectable>()) {
        if (!s->enabled() || !reachable(o)) continue;
        out.push_back({o.path(), layout_rect(o, screen)});
        // One entry per object: a second selectable on it would give the same rectangle and count
        // as an overlap.
        break;
    }
    for (const Transform* child : o.transform().children()) collect(child->game_object(), screen, out);
}

}  // namespace

std::vector<PressableWidget> pressable_widgets(const GameObject& root, Vec2 screen) {
    std::vector<PressableWidget> out;
    collect(root, screen, out);
    return out;
}

bool overlap(const UiRect& a, const UiRect& b) {
    // The shared area runs from lo to hi: spans 0..10 and 8..20 give 8..10, so 2 wide; a gap gives
    // a negative width.
    const Vec2 lo = glm::max(a.min, b.min);
    const Vec2 hi = glm::min(a.max(), b.max());
    return hi.x - lo.x > slack && hi.y - lo.y > slack;
}

std::vector<std::string> layout_faults(const std::vector<PressableWidget>& widgets, Vec2 screen) {
    std::vector<std::string> faults;
    for (size_t i = 0; i < widgets.size(); ++i) {
        const UiRect& r = widgets[i].rect;
        if (r.min.x < -slack || r.min.y < -slack || r.max().x > screen.x + slack || r.max().y > screen.y + slack)
            faults.push_back(widgets[i].path + " is off the screen");
        // Starting after i names each pair once and keeps a widget from being compared with
        // itself.
        for (size_t j = i + 1; j < widgets.size(); ++j)
            if (overlap(r, widgets[j].rect)) faults.push_back(widgets[i].path + " and " + widgets[j].path);
    }
    return faults;
}

}  // namespace ts::test
