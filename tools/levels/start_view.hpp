#pragma once
// What the level checker needs to judge a level's start view: the screen
// rectangles the gameplay scene's controls (and the mode, level and hit
// texts at the top) take at each phone shape and control style (read by playing the real gameplay scene headless until its
// driving controls show), and the projection of world points into a view.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/math.hpp"
#include "platform/ui/ui.hpp"

namespace ts::levels {

struct ScreenShape {
    int w, h;
    std::string name() const { return std::to_string(w) + "x" + std::to_string(h); }
};
// Landscape phone, a long 20:9 phone, a big 20:9 phone and one held upright.
inline const ScreenShape screen_shapes[] = {{1280, 720}, {800, 360}, {2400, 1080}, {720, 1280}};

struct Control {
    std::string path;
    UiRect rect;  // screen pixels, origin bottom left, around any turn
};

struct ControlStyle {
    std::string name;           // "arrows", ..., "Touch Steering"
    bool touch_steering = false;  // the Touch Steering mode's own set
    std::vector<std::vector<Control>> per_shape;  // in screen_shapes order
};

struct Hud {
    std::vector<ControlStyle> styles;
    float field_of_view = 55;  // the level-start camera's, vertical degrees
    float near_clip = 0.3f;
    // Level scene name to the saved mode that lists it.
    std::map<std::string, std::string> level_mode;
    std::string problem;  // why no controls could be read; empty when they were
};

// Plays the gameplay scene of `content_dir` once per control style. Needs
// a scratch folder for the saved games.
Hud read_hud(const std::filesystem::path& content_dir, const std::filesystem::path& scratch);

struct View {
    Vec3 position;
    Quat rotation;
    float field_of_view, near_clip;
};

// A world point on the screen in pixels (origin bottom left), or nothing
// when it is behind the camera or nearer than its near plane.
std::optional<Vec2> to_screen(const View& v, const ScreenShape& s, const Vec3& p);

// The convex outline of points, anticlockwise.
std::vector<Vec2> convex_hull(std::vector<Vec2> points);
// Whether a convex outline and a rectangle share more than an edge.
bool overlaps(const std::vector<Vec2>& hull, const UiRect& r);

}  // namespace ts::levels
