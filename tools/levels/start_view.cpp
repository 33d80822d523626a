/*
 * Finds the screen areas the driving controls cover and gives the geometry to test a level's view
 * against them. read_hud plays the scene once for each entry of runs and collects pixel boxes for
 * each screen shape. to_screen turns world points into pixels with the same origin, convex_hull
 * outlines them, and overlaps compares the outline with a box. The geometry functions keep no
 * state, but overlaps needs its points in outline order, as convex_hull returns them.
 */
#include "tools/levels/start_view.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/game_app.hpp"
#include "game/play/game_manager.hpp"
#include "game/progress/keys.hpp"
#include "platform/render/render.hpp"
#include "platform/ui/ui_system.hpp"
#include "platform/vehicle/controls.hpp"

namespace fs = std::filesystem;

namespace ts::levels {

namespace {

constexpr int gameplay_scene = 2;
constexpr double longest_start = 30;  // seconds of play before the controls must show

struct StyleRun {
    const char* name;
    std::string_view mode;
    int control_select;
    int level;
};
// The four styles of the classic and challenge modes, and the Touch
// Steering mode, which has its own whatever the saved style.
const StyleRun runs[] = {{"arrows", modes::classicmode, 0, 1},
                         {"steering wheel", modes::classicmode, 1, 1},
                         {"tilt", modes::classicmode, 2, 1},
                         {"joystick", modes::classicmode, 3, 1},
                         {"Touch Steering", modes::SteeringParking, 0, 2}};

// What a thumb presses: every shown selectable, and the gear lever.
bool is_control(const GameObject& o) {
    if (!o.active_in_hierarchy()) return false;
    for (const Selectable* s : o.get_components<Selectable>())
        if (s->enabled()) return true;
    // Reached when no Selectable here is enabled, so a lever beside a disabled one still counts.
    const GearLever* lever = o.get_component<GearLever>();
    return lever && lever->enabled();
}

bool under_canvas(const GameObject& o) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (t->game_object().get_component<Canvas>()) return true;
    return false;
}

}  // namespace

// On a failure the result has problem set but still holds the styles of the runs that finished
// before it, so look at problem before using styles.
Hud read_hud(const fs::path& content_dir, const fs::path& scratch) {
    Hud hud;
    if (!fs::is_regular_file(content_dir / "scenes" / "gameplay.json")) {
        hud.problem = "no gameplay scene in " + content_dir.string() + " to take the controls from";
        return hud;
    }
    int n = 0;
    for (const StyleRun& run : runs) {
        AppOptions options;
        options.headless = true;
        options.content_dir = content_dir;
        // Each run saves in its own folder, hud0 to hud4, so the mode, level and style stored for
        // one can't reach the next.
        options.data_dir = scratch / ("hud" + std::to_string(n++));
        fs::create_directories(options.data_dir);
        GameApp app(options);
        app.prefs().set_string(keys::levelmode, run.mode);
        app.prefs().set_int(keys::currentlevel, run.level);
        app.prefs().set_int(keys::ControlSelect, run.control_select);
        if (!app.start(gameplay_scene)) {
            hud.problem = "the gameplay scene does not load";
            return hud;
        }
        // Cleared at the end of each frame in which the panel isn't showing, so a null after the
        // loop means the time ran out.
        GameManager* gm = nullptr;
        for (int frame = 0; frame < static_cast<int>(longest_start / GameApp::headless_frame_time); ++frame) {
            app.frame();
            gm = app.engine().find_object_of_type<GameManager>();
            const GameObject* panel = gm ? gm->ControlsBTnPanel.get() : nullptr;
            if (panel && panel->active_in_hierarchy()) break;
            gm = nullptr;
        }
        if (!gm) {
            hud.problem = std::string("the driving controls never show in the gameplay scene (") + run.name + " controls)";
            return hud;
        }
        // Filled once, by the first run that finds level names. A level named in two lists keeps
        // the mode written last.
        if (hud.level_mode.empty()) {
            for (const std::string& l : gm->freeparkinglevel) hud.level_mode[l] = std::string(modes::classicmode);
            for (const std::string& l : gm->impossiblelevel) hud.level_mode[l] = std::string(modes::impossible);
            for (const std::string& l : gm->SteeringLevels) hud.level_mode[l] = std::string(modes::SteeringParking);
            if (!gm->tutorialLevel.empty()) hud.level_mode[gm->tutorialLevel] = std::string(modes::SteeringParking);
            hud.level_mode.erase("");
            if (const Camera* c = gm->levelstartcam.get()) {
                hud.field_of_view = c->field_of_view;
                hud.near_clip = c->near_clip_plane;
            }
        }
        ControlStyle style{run.name, run.mode == modes::SteeringParking, {}};
        for (const ScreenShape& s : screen_shapes) {
            // A frame at the shape, for anything that lays itself out by it.
            app.ui().set_screen_size(s.w, s.h);
            app.frame();
            std::vector<Control> controls;
            const Vec2 screen(static_cast<float>(s.w), static_cast<float>(s.h));
            const auto add = [&](const GameObject& o) {
                const UiRect r = layout_box(o, screen).bounds();
                if (r.size.x > 0 && r.size.y > 0) controls.push_back({o.path(), r});
            };
            for (const auto& o : app.engine().objects())
                if (is_control(*o) && under_canvas(*o)) add(*o);
            // What the player reads at a glance covers the view as much.
            const GameObject* read[] = {gm->ModeText ? &gm->ModeText->game_object() : nullptr,
                                        gm->LevelCounterText ? &gm->LevelCounterText->game_object() : nullptr,
                                        gm->hitPanel.get()};
            for (const GameObject* o : read)
                if (o && o->active_in_hierarchy()) add(*o);
            // Pushed even when empty, so that an index into per_shape matches screen_shapes.
            style.per_shape.push_back(std::move(controls));
        }
        hud.styles.push_back(std::move(style));
    }
    return hud;
}

std::optional<Vec2> to_screen(const View& v, const ScreenShape& s, const Vec3& p) {
    // The world is left-handed with +Z forward, as the renderer's cameras.
    const Vec3 q = glm::inverse(v.rotation) * (p - v.position);
    // The 0.01 floor keeps the divisions by q.z away from zero when the near clip is 0.
    if (q.z <= std::max(v.near_clip, 0.01f)) return std::nullopt;
    const float ty = std::tan(v.field_of_view * 0.5f * deg_to_rad);
    const float tx = ty * static_cast<float>(s.w) / static_cast<float>(s.h);
    const float x = q.x / (q.z * tx), y = q.y / (q.z * ty);
    // Maps -1..1 to the full width and height without clipping: an x of 1.5 on a 1280 wide screen
    // gives 1600, so outlines can reach past the edge.
    return Vec2((x + 1) * 0.5f * static_cast<float>(s.w), (y + 1) * 0.5f * static_cast<float>(s.h));
}

// Builds the lower chain from left to right, then the upper one back. Corners (0,0), (2,0), (2,2),
// (0,2) with (1,1) inside give the four corners in that order; the middle point is popped.
std::vector<Vec2> convex_hull(std::vector<Vec2> p) {
    std::sort(p.begin(), p.end(), [](const Vec2& a, const Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (p.size() < 3) return p;
    const auto cross = [](const Vec2& o, const Vec2& a, const Vec2& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<Vec2> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    // Starts at the last point but one, since the rightmost already ends the lower chain; t stops
    // the pops from eating into that chain.
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    // The upper chain ends on the starting point again, so the repeat is dropped.
    h.resize(k - 1);
    return h;
}

bool overlaps(const std::vector<Vec2>& hull, const UiRect& r) {
    if (hull.empty()) return false;
    // Separating axes: the rectangle's two and each edge's normal.
    const auto apart = [&](const Vec2& axis) {
        float h0 = 1e30f, h1 = -1e30f;
        for (const Vec2& p : hull) {
            const float d = glm::dot(p, axis);
            h0 = std::min(h0, d), h1 = std::max(h1, d);
        }
        float r0 = 1e30f, r1 = -1e30f;
        for (int i = 0; i < 4; ++i) {
            const Vec2 c = r.min + r.size * Vec2(static_cast<float>(i & 1), static_cast<float>(i >> 1));
            const float d = glm::dot(c, axis);
            r0 = std::min(r0, d), r1 = std::max(r1, d);
        }
        // Equal ends count as apart: an outline ending at 10 doesn't overlap a rectangle that
        // starts at 10.
        return h1 <= r0 || r1 <= h0;
    };
    if (apart(Vec2(1, 0)) || apart(Vec2(0, 1))) return false;
    for (size_t i = 0; i < hull.size(); ++i) {
        const Vec2 e = hull[(i + 1) % hull.size()] - hull[i];
        // Repeated points give a zero axis, on which both shapes project to 0 and would look
        // apart, so such edges are skipped.
        if (glm::length(e) > 0 && apart(Vec2(-e.y, e.x))) return false;
    }
    return true;
}

}  // namespace ts::levels
