// tightspot-levels: checks level scene files before they ship. Each file is
// built in a fresh engine without running any moment, then read.

#include "app/game_app.hpp"
#include "game/play/level_script.hpp"
#include "game/world/props.hpp"
#include "game/world/traffic.hpp"
#include "platform/engine/animator.hpp"
#include "platform/physics/collider.hpp"
#include "platform/render/render.hpp"
#include "tools/levels/start_view.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <deque>
#include <fstream>
#include <optional>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace ts;

namespace {

constexpr const char* usage_line =
    "usage: tightspot-levels [--content-dir DIR] [--hud-from DIR] [--routes DIR] [--show-controls] [--skip-start-views] [FILE...]";

// Prints the problem and the usage line to stderr and returns 2, so main can end with `return
// usage_error(...)`. The value differs from the 1 that main returns when a level has faults or the
// run itself cannot go on.
int usage_error(const std::string& problem) {
    std::cerr << "tightspot-levels: " << problem << "\n" << usage_line << "\n";
    return 2;
}

// One finding about a level. `object` holds an object's path where there is one, otherwise a tag
// or a label such as "(file)"; main prints the two strings after the file name, separated by
// colons.
struct Fault {
    std::string object;
    std::string what;
};

// The shortest text that reads back as the same float, so 0.1f prints as 0.1 and not as
// 0.100000001. to_chars writes no terminating zero, which is why the string is cut at `r.ptr`.
std::string number(float f) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, r.ptr);
}

std::string point_text(const Vec3& v) { return "(" + number(v.x) + ", " + number(v.y) + ", " + number(v.z) + ")"; }

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Nothing is live in a checked file, so the active flags are walked by hand.
bool active_in_file(const GameObject& o) {
    // The walk starts at the object itself and climbs through its parents, because one inactive
    // ancestor switches off everything below it.
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (!t->game_object().active_self()) return false;
    return true;
}

// Sizes and scales may be negative in a mirrored object. The shape tests compare against half
// extents, which must be positive, so signs are dropped before use.
Vec3 abs3(const Vec3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// The physics world's smallest extent, so a flat shape is still a shape.
constexpr float min_size = 1e-3f;

// The larger of the two scale factors at right angles to the axis, used to scale a capsule's or
// cylinder's radius. For scale (2, 3, 4) and axis 1 this is max(2, 4) = 4, while along() gives 3
// for the height.
float across(const Vec3& s, int axis) {
    return axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
}
float along(const Vec3& s, int axis) { return axis == 0 ? s.x : axis == 1 ? s.y : s.z; }

// Distance from the axis line, built from the two coordinates that are not on it: y and z for axis
// 0, x and z for axis 1, x and y for axis 2.
float radial(const Vec3& q, int axis) {
    const float a = axis == 0 ? q.y : q.x, b = axis == 2 ? q.y : q.z;
    return std::sqrt(a * a + b * b);
}

// Whether `p` lies strictly inside the shape, posed and scaled as the physics
// world builds it: a point on the surface (a car standing on the ground) is not.
bool inside(const Collider& c, const Vec3& p) {
    // The point is moved into a frame that sits on the collider's centre and turns with the
    // object, but is not scaled. `q` is therefore in world units, and each shape's sizes are
    // multiplied by `s` before they are compared with it.
    const Transform& t = c.transform();
    const Vec3 s = abs3(t.lossy_scale());
    const Vec3 q = glm::inverse(t.rotation()) * (p - t.transform_point(c.center));
    if (const auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        // A box with size.y = 0 gets a half height of min_size, 0.001, instead of zero. Without
        // that floor the strict comparison below could hold for no point at all.
        const Vec3 half = glm::max(abs3(box->size * s) * 0.5f, Vec3(min_size));
        return std::fabs(q.x) < half.x && std::fabs(q.y) < half.y && std::fabs(q.z) < half.z;
    }
    if (const auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
        // A sphere stays round under uneven scale by taking the largest factor: radius 0.5 under
        // scale (1, 2, 1) counts as radius 1.
        const float r = std::max(std::fabs(sphere->radius) * std::max({s.x, s.y, s.z}), min_size);
        return glm::length(q) < r;
    }
    if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
        // `direction` comes from the level data and is used as an index into the vectors below, so
        // it is clamped to 0..2 first.
        const int axis = std::clamp(static_cast<int>(capsule->direction), 0, 2);
        const float r = std::max(std::fabs(capsule->radius) * across(s, axis), min_size);
        // The height includes both round caps, so the straight part is what is left after two
        // radii. Height 2 and radius 0.5 leave 1, half of it 0.5; a capsule shorter than its two
        // caps gets 0 and behaves as a sphere.
        const float half_straight = std::max(std::fabs(capsule->height) * along(s, axis) - 2 * r, 0.0f) * 0.5f;
        Vec3 d = q;
        // Taking away the clamped coordinate leaves the offset from the nearest point of the
        // capsule's middle line. With half_straight 0.5, q[axis] = 0.8 becomes 0.3, inside a cap,
        // and 0.2 becomes 0, beside the straight part.
        d[axis] -= std::clamp(q[axis], -half_straight, half_straight);
        return glm::length(d) < r;
    }
    if (const auto* cylinder = dynamic_cast<const CylinderCollider*>(&c)) {
        const int axis = std::clamp(static_cast<int>(cylinder->direction), 0, 2);
        const float r = std::max(std::fabs(cylinder->radius) * across(s, axis), min_size);
        // Unlike the capsule, a cylinder's height has no caps to take off, so half of it is the
        // limit along the axis and the radius is tested separately.
        const float h = std::max(std::fabs(cylinder->height) * along(s, axis) * 0.5f, min_size);
        return std::fabs(q[axis]) < h && radial(q, axis) < r;
    }
    if (const auto* mesh = dynamic_cast<const MeshCollider*>(&c)) {
        // By its bounding box: meshes need not be closed.
        const TriangleMesh* m = mesh->mesh.get();
        // A mesh without data, or with too few indices for one triangle, encloses nothing. The
        // early return also keeps front() off an empty vertex list.
        if (!m || m->vertices.empty() || m->indices.size() < 3) return false;
        Vec3 lo = m->vertices.front() * s, hi = lo;
        for (const Vec3& v : m->vertices) {
            lo = glm::min(lo, v * s);
            hi = glm::max(hi, v * s);
        }
        return q.x > lo.x && q.x < hi.x && q.y > lo.y && q.y < hi.y && q.z > lo.z && q.z < hi.z;
    }
    // A collider of some other type counts as not containing the point, so a new shape needs its
    // own branch above before the spawn and zone checks can see it.
    return false;
}

// A yaw window as the parking check reads it: min <= yaw <= max, with the
// yaw mapped to -180..180.
struct Window {
    // Both ends belong to the window, so lo == hi still holds one heading. Only lo > hi is empty,
    // and clipping in reachable() or intersecting two windows can produce exactly that.
    float lo, hi;
    bool empty() const { return lo > hi; }
};
// Cuts a window down to the yaws a car can have. 170..200 becomes 170..180, while 190..200 becomes
// 190..180, which is empty because no wrapped yaw falls in it.
Window reachable(float min, float max) { return {std::max(min, -180.0f), std::min(max, 180.0f)}; }
// Prints the numbers as they are passed in. The checks hand it the level's own fields for naming a
// window, so the message shows what stands in the scene file and not the clipped range.
std::string window_text(float min, float max) { return number(min) + ".." + number(max); }

// A yaw in -180..180, as the parking check reads it.
float wrapped(float yaw) {
    // fmod keeps the sign and leaves a value strictly between -360 and 360, so one correction by a
    // full turn is enough: 270 becomes -90 and -190 becomes 170. Both 180 and -180 stay as they
    // are, although they are the same heading.
    yaw = std::fmod(yaw, 360.0f);
    if (yaw > 180) yaw -= 360;
    if (yaw < -180) yaw += 360;
    return yaw;
}
// Degrees from `heading` to the nearest heading the window holds.
float degrees_off(const Window& w, float heading) {
    // Outside the window the answer is the shorter way round the circle to one of its ends. For
    // the window 170..180 and heading -175 the distances are 15 and 5, so the result is 5, not
    // 355. The window must not be empty; check_headings returns before calling this on one that
    // is.
    const float h = wrapped(heading);
    if (h >= w.lo && h <= w.hi) return 0;
    const auto apart = [](float a, float b) {
        const float d = std::fabs(wrapped(a - b));
        return d;
    };
    return std::min(apart(h, w.lo), apart(h, w.hi));
}
// The heading of a flat direction: 0 along +z, 90 along +x.
float heading_of(const Vec3& d) { return glm::degrees(std::atan2(d.x, d.z)); }

// Gives x and z only, rounded to a tenth of a metre, because the messages that use it talk about
// places on the map.
std::string ground_point(const Vec3& v) { return "(" + number(std::round(v.x * 10) / 10) + ", " + number(std::round(v.z * 10) / 10) + ")"; }

// What a car cannot drive through: a solid shape that stays put, seen from
// above, with the heights it spans.
struct Obstacle {
    // Points at an object the engine owns, so an Obstacle must not be used after its engine is
    // gone.
    const GameObject* object = nullptr;
    float y0 = 0, y1 = 0;
    // A box standing upright: its centre, its two flat axes and half sizes.
    bool oriented = false;
    // Meant for use when `oriented` is set. The axes are unit vectors lying flat, so a dot product
    // with them gives metres along the box's side.
    Vec3 centre{0}, axis_x{1, 0, 0}, axis_z{0, 0, 1};
    // Half sizes are in world units, scale included. obstacle_of fills the min and max fields
    // below for oriented boxes too, and check_reachable uses them to choose the grid cells worth
    // testing.
    float half_x = 0, half_z = 0;
    // Otherwise the box around it.
    float min_x = 0, max_x = 0, min_z = 0, max_z = 0;

    // How far a ground point is from it, seen from above (0 on or in it).
    float distance(float x, float z) const {
        // For a turned box the offset is split along its two axes and the part inside the half
        // size is dropped. With half sizes 2 and 1, a point 5 and 5 along the axes is 3 and 4
        // outside, which makes a distance of 5. Height plays no part; callers test it through
        // spans().
        if (oriented) {
            const Vec3 d(x - centre.x, 0, z - centre.z);
            const float ex = std::max(std::fabs(glm::dot(d, axis_x)) - half_x, 0.0f);
            const float ez = std::max(std::fabs(glm::dot(d, axis_z)) - half_z, 0.0f);
            return std::hypot(ex, ez);
        }
        const float ex = std::max({min_x - x, x - max_x, 0.0f});
        const float ez = std::max({min_z - z, z - max_z, 0.0f});
        return std::hypot(ex, ez);
    }
    // Strict on both sides, so shapes that merely touch the band do not count: a kerb from 0 to
    // 0.3 does not span a band that starts at 0.3.
    bool spans(float lo, float hi) const { return y1 > lo && y0 < hi; }
};

// The corners of a collider's shape in its object's space, before the
// transform (a box around curved shapes).
std::array<Vec3, 8> local_corners(const Collider& c) {
    // Half sizes stay unscaled here, since obstacle_of passes the corners through transform_point,
    // which applies the scale. A shape with no branch below keeps a zero half, and its eight
    // corners all fall on the collider's centre.
    Vec3 half(0);
    if (const auto* box = dynamic_cast<const BoxCollider*>(&c)) half = glm::max(abs3(box->size) * 0.5f, Vec3(min_size));
    else if (const auto* sphere = dynamic_cast<const SphereCollider*>(&c)) half = Vec3(std::fabs(sphere->radius));
    else if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
        // The radius goes across and half the height along the chosen axis. The height already
        // includes the caps, and a capsule is never shorter than its own sphere, hence the maximum
        // with the radius.
        half = Vec3(std::fabs(capsule->radius));
        half[std::clamp(static_cast<int>(capsule->direction), 0, 2)] =
            std::max(std::fabs(capsule->height) * 0.5f, std::fabs(capsule->radius));
    } else if (const auto* cylinder = dynamic_cast<const CylinderCollider*>(&c)) {
        half = Vec3(std::fabs(cylinder->radius));
        half[std::clamp(static_cast<int>(cylinder->direction), 0, 2)] = std::fabs(cylinder->height) * 0.5f;
    } else if (const auto* mesh = dynamic_cast<const MeshCollider*>(&c)) {
        const TriangleMesh* m = mesh->mesh.get();
        // A mesh uses the bounds of its vertices. Bit 0 of the corner number picks x, bit 1 y and
        // bit 2 z, so corner 5 is (hi.x, lo.y, hi.z). A missing or empty mesh falls through and
        // becomes a single point at the centre.
        if (m && !m->vertices.empty()) {
            Vec3 lo = m->vertices.front(), hi = lo;
            for (const Vec3& v : m->vertices) lo = glm::min(lo, v), hi = glm::max(hi, v);
            std::array<Vec3, 8> out;
            for (int i = 0; i < 8; ++i) out[i] = Vec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
            return out;
        }
    }
    std::array<Vec3, 8> out;
    for (int i = 0; i < 8; ++i)
        out[i] = c.center + Vec3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
    return out;
}

// Takes the shape's corners into the world and keeps their bounds, then adds the exact outline for
// an upright box. A square box of 2 by 2 turned by 45 degrees has bounds about 2.83 wide with
// empty corners, and the oriented form keeps those corners from closing a way. Triggers are
// accepted as well, which lets zone_of measure zones with it.
Obstacle obstacle_of(const Collider& c) {
    Obstacle o;
    o.object = &c.game_object();
    const Transform& t = c.transform();
    // The bounds are seeded from the first corner. Starting from the zeros of a new Obstacle would
    // stretch each box to include the world's origin.
    bool first = true;
    for (const Vec3& corner : local_corners(c)) {
        const Vec3 w = t.transform_point(corner);
        if (first) {
            o.min_x = o.max_x = w.x, o.min_z = o.max_z = w.z, o.y0 = o.y1 = w.y;
            first = false;
        }
        o.min_x = std::min(o.min_x, w.x), o.max_x = std::max(o.max_x, w.x);
        o.min_z = std::min(o.min_z, w.z), o.max_z = std::max(o.max_z, w.z);
        o.y0 = std::min(o.y0, w.y), o.y1 = std::max(o.y1, w.y);
    }
    const auto* box = dynamic_cast<const BoxCollider*>(&c);
    const Vec3 up = t.up();
    // An up axis with y above 0.999 is within about 2.5 degrees of vertical. A box tipped further
    // has an outline from above that is no longer its own rectangle, so it keeps the bounds.
    if (box && up.y > 0.999f) {
        const Vec3 half = abs3(box->size * t.lossy_scale()) * 0.5f;
        o.oriented = true;
        o.centre = t.transform_point(box->center);
        // The side axes are flattened to the ground and brought back to length 1. With the up axis
        // nearly vertical they are nearly flat already, so normalize does not meet a zero vector.
        o.axis_x = glm::normalize(Vec3(t.right().x, 0, t.right().z));
        o.axis_z = glm::normalize(Vec3(t.forward().x, 0, t.forward().z));
        o.half_x = half.x, o.half_z = half.z;
    }
    return o;
}

// Checks one loaded level and collects its faults. The early checks find the LevelScript and
// whether the spawn point is blocked, check_templates then measures the garage cars, and the later
// checks read those results, so the order in run() matters. The objects belong to the engine and
// the HUD is held by reference; both must outlive the checker. An instance is meant for a single
// run, as run() moves the fault list out.
class LevelChecker {
public:
    // `hud`: the controls the start view must keep clear of; `level`: the
    // level's scene name; `first_move`: "forward" or "reverse" when its
    // route says which way the car drives first.
    LevelChecker(Engine& e, std::vector<GameObject*> objects, const levels::Hud& hud, std::string level,
                 std::optional<std::string> first_move)
        : engine_(e), objects_(std::move(objects)), hud_(hud), level_name_(std::move(level)),
          first_move_(std::move(first_move)) {}

    // check_level_script must come first: it sets level_, which the checks inside the `if` use
    // without testing it, and through check_spawn it sets spawn_inside_. The template cars never
    // join objects_, because that list was taken before they were built. Traffic ways need no
    // LevelScript and are checked even when there is none.
    std::vector<Fault> run() {
        check_level_script();
        check_zones();
        check_gate();
        check_trigger_tags();
        check_traffic();
        check_platforms();
        check_props();
        check_blockers();
        // Building the templates adds objects to the engine; the checks after
        // it need the cars' sizes.
        if (level_) {
            check_templates();
            check_spawn_zones();
            check_headings();
            check_spot_zones();
            check_reachable();
            check_start_view();
            check_traffic_at_start();
            check_drive_off_room();
            check_first_move();
        }
        check_traffic_ways();
        return std::move(faults_);
    }

private:
    void fault(std::string object, std::string what) { faults_.push_back({std::move(object), std::move(what)}); }

    // Keeps the order of objects_, which check_gate depends on to find the first gate. Inactive
    // objects are included, so a caller that cares has to ask active_in_file itself.
    std::vector<GameObject*> tagged(std::string_view tag) const {
        std::vector<GameObject*> out;
        for (GameObject* o : objects_)
            if (o->tag == tag) out.push_back(o);
        return out;
    }

    // Puts the ten separate fields in order, so that entry i is Car_Template_(i + 1), the name
    // used in messages. Needs level_ to be set, and the pointers lead into that script.
    std::array<const Asset<Prefab>*, 10> templates() const {
        const LevelScript& l = *level_;
        return {&l.Car_Template_1, &l.Car_Template_2, &l.Car_Template_3, &l.Car_Template_4, &l.Car_Template_5,
                &l.Car_Template_6, &l.Car_Template_7, &l.Car_Template_8, &l.Car_Template_9, &l.Car_Template_10};
    }

    void check_level_script() {
        for (GameObject* o : objects_)
            for (LevelScript* s : o->get_components<LevelScript>()) {
                // The first script in object order becomes the one the other checks read. Later
                // ones are reported but otherwise ignored.
                if (!level_) {
                    level_ = s;
                    continue;
                }
                // Each one spawns a car and claims the level controller.
                fault(o->path(), "a second LevelScript (the first is on " + level_->game_object().path() +
                                     "); a level holds one");
            }
        if (!level_) {
            fault("LevelScript", "no object holds a LevelScript, so the level never starts");
            return;
        }
        const std::string where = level_->game_object().path();
        // At most one of these two faults is given: on an inactive object the script's own switch
        // makes no difference yet.
        if (!active_in_file(level_->game_object()))
            fault(where, "the LevelScript's object is inactive, so the level never starts");
        else if (!level_->enabled())
            fault(where, "the LevelScript is disabled, so the car is never spawned");

        // Each field is paired with its name as the scene file spells it, odd spelling included,
        // so that the message can be searched for in the file.
        const std::pair<const char*, const Ref<GameObject>*> refs[] = {
            {"parkingArrow", &level_->parkingArrow},         {"groundArrow", &level_->groundArrow},
            {"IntanstiatePoint", &level_->IntanstiatePoint}, {"_GroundMat_Env_1", &level_->_GroundMat_Env_1},
            {"Startcam", &level_->Startcam}};
        for (const auto& [name, ref] : refs)
            if (!ref->get()) fault(where, std::string("LevelScript.") + name + " is not set");
        // Written as a negated test so that zero, negative values and a NaN are caught alike.
        if (!(level_->camspeed > 0))
            fault(where, "LevelScript.camspeed is " + number(level_->camspeed) +
                             ", so the start camera never reaches the car and the controls never appear");
        for (int i = 0; i < 10; ++i)
            if (!*templates()[static_cast<size_t>(i)])
                fault(where, "LevelScript.Car_Template_" + std::to_string(i + 1) + " is not set");

        check_windows(where);
        check_spawn();
    }

    // Clips both windows to real headings and intersects them. Forward -30..30 and reverse 20..60
    // share 20..30, which is a fault; windows that meet in one heading, such as -30..30 and
    // 30..60, overlap as well. Only the window chosen by `forwardparking` has to be non-empty,
    // since the other may be left unusable on purpose without stopping the car from parking.
    void check_windows(const std::string& where) {
        const LevelScript& l = *level_;
        const std::string fwd = "forward window " + window_text(l.minianglefrwd, l.Maxanglefrwd);
        const std::string rev = "reverse window " + window_text(l.miniangleRev, l.MaxangleRev);
        const Window f = reachable(l.minianglefrwd, l.Maxanglefrwd);
        const Window r = reachable(l.miniangleRev, l.MaxangleRev);
        const Window both{std::max(f.lo, r.lo), std::min(f.hi, r.hi)};
        if (!f.empty() && !r.empty() && !both.empty())
            fault(where, "the " + fwd + " and the " + rev + " overlap at " + window_text(both.lo, both.hi) +
                             ", so a parked car also gets the wrong-way warning");
        // The window the level asks for must hold some heading in -180..180.
        if ((l.forwardparking ? f : r).empty())
            fault(where, "the " + (l.forwardparking ? fwd : rev) +
                             " holds no heading between -180 and 180, so the car can never park");
    }

    // Tests the spawn point alone, not the car's whole body, against the solid colliders that are
    // on. A missing point returns quietly because check_level_script has already named it. Several
    // colliders around the point give one fault each.
    void check_spawn() {
        const GameObject* spawn = level_->IntanstiatePoint.get();
        if (!spawn) return;
        const Vec3 p = spawn->transform().position();
        for (GameObject* o : objects_) {
            // Colliders that are off when the car appears are not in the world yet.
            if (!active_in_file(*o)) continue;
            for (const Collider* c : o->get_components<Collider>())
                if (!c->is_trigger && c->enabled() && inside(*c, p)) {
                    fault(spawn->path(), "the spawn point " + point_text(p) + " is inside the " +
                                             std::string(c->type_name()) + " of " + o->path());
                    // Remembered so that check_reachable and check_drive_off_room stay silent.
                    // From inside a solid shape both would report the same mistake again in other
                    // words.
                    spawn_inside_ = true;
                }
        }
    }

    // Needs at least one object for each of the two tags, and among them at least one with an
    // enabled trigger of its own. A trigger on a child does not count. When none qualifies, the
    // fault is put on the first tagged object.
    void check_zones() {
        for (const char* tag : {"ParkF", "ParkB"}) {
            const auto zones = tagged(tag);
            if (zones.empty()) {
                fault(tag, "no parking zone is tagged " + quoted(tag));
                continue;
            }
            // The car senses a zone through a trigger on the tagged object itself.
            const bool usable = std::any_of(zones.begin(), zones.end(), [](const GameObject* z) {
                const auto cs = z->get_components<Collider>();
                return std::any_of(cs.begin(), cs.end(), [](const Collider* c) { return c->is_trigger && c->enabled(); });
            });
            if (!usable)
                fault(zones.front()->path(),
                      "tagged " + quoted(tag) + " but has no enabled trigger collider, so the car never enters it");
        }
    }

    // A level without GateTracker zones needs no gate, so nothing is reported for one. Otherwise
    // the chain is followed link by link, from zone to active gate to Animator to its parameters,
    // and stops at the first missing link, as the later ones cannot be judged without it.
    void check_gate() {
        const auto trackers = tagged("GateTracker");
        if (trackers.empty()) return;
        // The car takes the first active "Gate" when it is spawned.
        const GameObject* gate = nullptr;
        // Serves the message only: it separates a level with no gate at all from one whose gates
        // are all switched off.
        bool inactive_gate = false;
        for (const GameObject* g : tagged("Gate")) {
            if (active_in_file(*g)) {
                gate = g;
                break;
            }
            inactive_gate = true;
        }
        if (!gate) {
            fault("Gate", "the GateTracker zone " + trackers.front()->path() + " needs an active object tagged \"Gate\"" +
                              (inactive_gate ? " (every one is inactive)" : ""));
            return;
        }
        const Animator* anim = gate->get_component<Animator>();
        if (!anim) {
            fault(gate->path(), "the gate has no Animator for its GateTracker zones to drive");
            return;
        }
        for (const char* p : {"Up", "down"})
            if (!anim->has_parameter(p)) fault(gate->path(), "the gate's Animator has no " + quoted(p) + " parameter");
    }

    // Looks at the object's own colliders, not those of its children, and ignores triggers that
    // are disabled.
    static bool has_trigger(const GameObject& o) {
        for (const Collider* c : o.get_components<Collider>())
            if (c->is_trigger && c->enabled()) return true;
        return false;
    }

    // A zone whose tag nothing reacts to is a typing slip that plays as
    // nothing at all.
    void check_trigger_tags() {
        // Kept by hand and compared as exact text. A new kind of zone has to be added here as
        // well, or each trigger that carries its tag is reported.
        static const char* const known[] = {"ParkF",      "ParkB",      "Parking1",     "Parking2", "failed",
                                            "TranON",     "TranOFF",    "GateTracker",  "StartAi",  "SliderGo",
                                            "SliderExit", "tirekillerOn", "Increase",   "waypoint"};
        for (const GameObject* o : objects_) {
            if (!has_trigger(*o)) continue;
            if (std::find(std::begin(known), std::end(known), o->tag) != std::end(known)) continue;
            fault(o->path(), "a trigger tagged " + (quoted)(o->tag) + ", a tag no zone of the game reacts to");
        }
    }

    // Goes through the drivers, then the zones that start them, then the wheels. The tests on one
    // driver do not depend on each other, so a half-filled car gets all its faults in one run. The
    // path is the exception: its points can be counted only when PathGroup is set.
    void check_traffic() {
        for (GameObject* o : objects_)
            for (const AICarScript* d : o->get_components<AICarScript>()) {
                const std::string where = o->path();
                if (!d->PathGroup) {
                    fault(where, "AICarScript.PathGroup is not set, so the car has no path");
                } else {
                    // One point is a path: the car drives to it and loops or stops there.
                    if (waypoints_below(*d->PathGroup.get()).empty())
                        fault(where, "the traffic path " + d->PathGroup->game_object().path() +
                                         " has no points, so the car never steers");
                }
                // Name and reference travel together so that one loop can test the four wheels and
                // still say which is missing.
                const std::pair<const char*, const Ref<WheelCollider>*> wheels[] = {
                    {"wheelFL", &d->wheelFL}, {"wheelFR", &d->wheelFR}, {"wheelRL", &d->wheelRL}, {"wheelRR", &d->wheelRR}};
                for (const auto& [name, wheel] : wheels)
                    if (!wheel->get()) fault(where, std::string("AICarScript.") + name + " is not set");
                if (!o->get_component<Rigidbody>()) fault(where, "the traffic car has no Rigidbody to drive");
                // Waypoints are reached within this distance; none is ever hit dead on.
                if (!(d->distFrompath > 0))
                    fault(where, "AICarScript.distFrompath is " + number(d->distFrompath) +
                                     ", so the car never reaches a waypoint");
                // The reset point matters only to a looping car. check_reset_heading runs next
                // even when it is missing, and returns at once in that case.
                if (d->CarInLoopBool && !d->ResetPoint)
                    fault(where, "AICarScript.CarInLoopBool is set but ResetPoint is not, so the car cannot loop");
                if (d->CarInLoopBool) check_reset_heading(*d);
                if (o->tag != "Traffic")
                    fault(where, "the traffic car is tagged " + (quoted)(o->tag) + ", not \"Traffic\"");
            }
        for (const GameObject* zone : tagged("StartAi")) {
            const AIStartScript* start = zone->get_component<AIStartScript>();
            if (!start || !start->AICarScriptScript)
                fault(zone->path(), "the start zone names no traffic driver (AIStartScript.AICarScriptScript)");
        }
        for (GameObject* o : objects_)
            for (const AIWheelScript* w : o->get_components<AIWheelScript>())
                if (!w->mywheelCollider) fault(o->path(), "AIWheelScript.mywheelCollider is not set");
    }

    // A looping car is put back on its reset point, facing the way the point
    // faces, and steers for its first waypoint from there: facing away, it
    // turns across the road or drives off the other way.
    void check_reset_heading(const AICarScript& d) {
        // Finds the first waypoint beyond the car's reach, compares the direction to it with the
        // way the reset point faces, and looks no further along the path. If each waypoint lies
        // within reach, there is nothing to compare and no fault.
        const GameObject* reset = d.ResetPoint.get();
        if (!reset || !d.PathGroup) return;
        const Transform& t = reset->transform();
        for (const Ref<Transform>& w : waypoints_below(*d.PathGroup.get())) {
            // Height is dropped before measuring, so a waypoint placed above or below the road
            // neither looks farther away nor changes the heading.
            const Vec3 to = w->position() - t.position();
            const Vec3 flat(to.x, 0, to.z);
            // One it reaches at once is not the one it turns to.
            if (glm::length(flat) <= d.distFrompath) continue;
            // The difference is wrapped before its size is taken. Headings of 170 and -170 are 20
            // degrees apart, where plain subtraction would give 340 and a false fault.
            const float off = std::fabs(wrapped(heading_of(flat) - heading_of(t.forward())));
            if (off > max_reset_off)
                fault(reset->path(), "the reset point faces " + number(std::round(off)) + " degrees away from " +
                                         w->game_object().path() + ", the waypoint the looping car " +
                                         d.game_object().path() + " drives to from there");
            return;
        }
    }
    // Degrees. A reset point turned by exactly this much still passes, and so does a car that has
    // to bend gently towards its first waypoint.
    static constexpr float max_reset_off = 45;

    // A road blocker must get below the road at the bottom of its cycle,
    // or the way it closes is never open.
    void check_blockers() {
        // Works out how high the blocker stands at its lowest, without playing its movement. It
        // takes the top of the solid shapes as placed in the file, lowers it by the difference
        // between the placed height and `endpos`, and compares the result with the ground below. A
        // top of 1 m, placed at 0 with endpos -1.2 on ground at 0, ends at -0.2 and opens; with
        // endpos -0.5 it stays 0.5 m up and is reported.
        for (GameObject* o : objects_)
            for (const Roadblocker* b : o->get_components<Roadblocker>()) {
                // Minus infinity marks that no solid collider has been found. Such a blocker
                // closes nothing, and the isfinite test below skips it.
                float top = -std::numeric_limits<float>::infinity();
                for (const Collider* c : o->get_components<Collider>())
                    if (!c->is_trigger) top = std::max(top, obstacle_of(*c).y1);
                if (!std::isfinite(top)) continue;
                const float now = o->transform().local_position().y;
                // A blocker that is off, or has neither animation flag set, stays where it was
                // placed, so its present height is then also its lowest.
                const bool moves = active_in_file(*o) && b->enabled() && (b->upanim || b->downanim);
                // The minimum covers an `endpos` above the placed height: the blocker then starts
                // at its lowest point and `endpos` is its highest.
                const float lowest = moves ? std::min(now, b->endpos) : now;
                const float above = top + (lowest - now) - ground_top(o->transform().position());
                // Up to 5 cm may stick out, so a top level with the road or barely above it counts
                // as open.
                if (above <= 0.05f) continue;
                // Names why a blocker stands still, so the reader knows whether to set an
                // animation flag or to switch the object on. It is empty for one that moves but
                // not far enough.
                const std::string still = !moves ? (b->enabled() && active_in_file(*o)
                                                        ? "it never moves (neither upanim nor downanim is set), and "
                                                        : "it never moves (it is off), and ")
                                                 : "";
                fault(o->path(), still + "at its lowest its top is " + number(std::round(above * 100) / 100) +
                                     " m above the ground, so the way it closes never opens");
            }
    }

    // The top of the ground under a point: the highest solid box of the
    // objects tagged "Ground" there, or 0.
    float ground_top(const Vec3& p) const {
        // Starts at minus infinity and not at 0, so ground that lies below zero is returned as it
        // is: a top of -2 gives -2. A distance of 0 means that the point is on or within the
        // shape's outline.
        float top = -std::numeric_limits<float>::infinity();
        for (const GameObject* g : tagged("Ground"))
            for (const Collider* c : g->get_components<Collider>()) {
                if (c->is_trigger) continue;
                const Obstacle o = obstacle_of(*c);
                if (o.distance(p.x, p.z) == 0) top = std::max(top, o.y1);
            }
        return std::isfinite(top) ? top : 0.0f;
    }

    // Platforms are judged one by one, but the release is shared: one active SliderExit zone with
    // an enabled trigger serves them all. Levels without a platform skip the check, so an exit
    // zone on its own is no fault here.
    void check_platforms() {
        const auto platforms = tagged("SliderGo");
        if (platforms.empty()) return;
        bool released = false;
        for (const GameObject* z : tagged("SliderExit"))
            if (active_in_file(*z) && has_trigger(*z)) released = true;
        for (const GameObject* p : platforms) {
            const std::string where = p->path();
            // The car boards through the platform's own box, which the boarding switches off.
            bool box = false;
            // Only a BoxCollider counts for boarding. A trigger of another shape would satisfy
            // has_trigger, and the platform would still be reported.
            for (const BoxCollider* b : p->get_components<BoxCollider>())
                if (b->is_trigger && b->enabled()) box = true;
            if (!box) fault(where, "the platform has no enabled trigger BoxCollider to board it by");
            if (!p->get_component<Animator>()) fault(where, "the platform has no Animator to carry the car");
            if (!p->get_component<elevatingcollider>()) fault(where, "the platform has no elevatingcollider");
            if (p->transform().child_count() == 0)
                fault(where, "the platform has no child for its coloured part");
            if (!released)
                fault(where, "the platform has no release: no active \"SliderExit\" zone, so the car stays frozen on it");
        }
    }

    void check_props() {
        for (GameObject* o : objects_) {
            const std::string where = o->path();
            // The list is tested for being empty first, because front() on an empty list is
            // undefined. Only the first target is required; later entries are not looked at.
            for (const Animatora* a : o->get_components<Animatora>())
                if (a->Target1.empty() || !a->Target1.front()) fault(where, "Animatora.Target1 names no target");
            for (const CactusBallAnima* c : o->get_components<CactusBallAnima>())
                if (!c->Target1 || !c->Target2) fault(where, "CactusBallAnima needs both Target1 and Target2");
            for (const AntiRollBar* b : o->get_components<AntiRollBar>())
                if (!b->WheelL || !b->WheelR) fault(where, "AntiRollBar needs both WheelL and WheelR");
        }
    }

    // A template that does not build spawns no car.
    void check_templates() {
        // The cars are built under one holder so that switching it off covers them all. They stay
        // in the engine until it goes away with the file's GameApp.
        GameObject* holder = engine_.create_object("(templates)");
        holder->set_active(false);  // so no moment runs on the built cars
        // Holds the template names already tried. Levels may use one prefab in several slots; it
        // is then built once, and a failure is reported once, under the first slot that names it.
        // Slots that are not set are skipped, as check_level_script has listed them.
        std::map<std::string, bool> built;
        for (int i = 0; i < 10; ++i) {
            const Asset<Prefab>& t = *templates()[static_cast<size_t>(i)];
            if (!t || built.count(t.name)) continue;
            // The number of log lines before the build. If the engine adds any while failing, the
            // newest line is taken as the reason; without this count an older, unrelated message
            // could be quoted.
            const size_t logged = engine_.log().lines().size();
            GameObject* car = engine_.instantiate(*t.get(), Vec3(0, 0, 0), quat_identity(), &holder->transform());
            built[t.name] = car != nullptr;
            if (car) {
                const Vec3 size = body_size(*car);
                // The longest and the widest car may be different templates, so each record keeps
                // its own template number for the messages. The strict comparison leaves the first
                // of two equal cars in place.
                if (size.z > longest_.z) longest_ = size, longest_template_ = i + 1;
                if (size.x > widest_.x) widest_ = size, widest_template_ = i + 1;
                tallest_ = std::max(tallest_, size.y);
                // A car without solid boxes measures 0 and is left out, or it would always win as
                // the shortest. `shortest_template_` is 0 until a first car has been measured,
                // which is why it is tested before the comparison.
                if (size.z > 0 && (!shortest_template_ || size.z < shortest_))
                    shortest_ = size.z, shortest_template_ = i + 1;
                if (size.x > 0 && (narrowest_ == 0 || size.x < narrowest_)) narrowest_ = size.x;
                continue;
            }
            std::string why = engine_.log().lines().size() > logged ? engine_.log().lines().back() : "it does not build";
            fault(level_->game_object().path(), "LevelScript.Car_Template_" + std::to_string(i + 1) + " " +
                                                    quoted(t.name) + " cannot be built: " + why);
        }
        // Skipped when no template had a measurable body, since a spot cannot be too small for a
        // car of unknown size.
        if (longest_template_) check_spot_fits(longest_.z, longest_template_, widest_.x, widest_template_);
    }

    // The first enabled trigger of an active object with the tag.
    std::optional<Obstacle> zone_of(std::string_view tag) const {
        for (const GameObject* z : tagged(tag)) {
            if (!active_in_file(*z)) continue;
            for (const Collider* c : z->get_components<Collider>())
                if (c->is_trigger && c->enabled()) return obstacle_of(*c);
        }
        return std::nullopt;
    }
    // An upright box has its exact centre; for other shapes it is the centre of the bounds. Both
    // include a height, which callers that measure on the ground leave out.
    static Vec3 middle(const Obstacle& o) {
        return o.oriented ? o.centre : Vec3((o.min_x + o.max_x) / 2, (o.y0 + o.y1) / 2, (o.min_z + o.max_z) / 2);
    }

    // Whatever of the car stands on a failure zone when it appears fails the
    // level before the player can do anything.
    void check_spawn_zones() {
        // Tests nine points of a car-sized rectangle, half a metre above the spawn point and
        // turned with it: corners, edge middles and centre. With a car 1.9 wide and 4.9 long they
        // lie at -0.95, 0 and 0.95 across and -2.45, 0 and 2.45 along. Width and length are the
        // largest of the garage and may come from two cars. Without measured cars the points fall
        // together into one.
        const GameObject* spawn = level_->IntanstiatePoint.get();
        if (!spawn) return;
        const Transform& t = spawn->transform();
        const float w = widest_.x / 2, l = longest_.z / 2;
        for (GameObject* zone : tagged("failed")) {
            if (!active_in_file(*zone)) continue;
            // Gathers hits over the colliders and points of one zone, so a zone is reported once
            // however much of the car stands on it.
            bool under = false;
            for (const Collider* c : zone->get_components<Collider>())
                if (c->is_trigger && c->enabled())
                    for (int i = -1; i <= 1; ++i)
                        for (int k = -1; k <= 1; ++k)
                            under = under || inside(*c, t.position() + t.rotation() * Vec3(i * w, 0.5f, k * l));
            if (under)
                fault(spawn->path(), "the car appears on the failure zone " + zone->path() + ", so the level fails at once");
        }
    }

    // The window the level asks for must hold the heading a parked car has:
    // along the line through both zones, and the way the ground arrow shows
    // in (a forward-parked car faces along it, a reverse-parked one against).
    void check_headings() {
        // Two separate tests of the asked window, one against the line through the zones and one
        // against the ground arrow. An empty window returns early: check_windows has reported it,
        // and degrees_off has no meaning for it.
        const LevelScript& l = *level_;
        const Window asked = l.forwardparking ? reachable(l.minianglefrwd, l.Maxanglefrwd) : reachable(l.miniangleRev, l.MaxangleRev);
        if (asked.empty()) return;
        const std::string which = l.forwardparking ? "forward window " + window_text(l.minianglefrwd, l.Maxanglefrwd)
                                                   : "reverse window " + window_text(l.miniangleRev, l.MaxangleRev);
        const std::string where = l.game_object().path();
        const auto f = zone_of("ParkF"), b = zone_of("ParkB");
        if (f && b) {
            const Vec3 d = middle(*f) - middle(*b);
            // Zones that nearly share a centre give no dependable direction, so the line test is
            // left out for them.
            if (std::hypot(d.x, d.z) > 0.1f) {
                const float axis = heading_of(d);
                // The line can be driven either way, so the nearer of its two headings counts,
                // with 30 degrees of slack. For zones lined up along z the headings are 0 and 180;
                // a window of 80..100 is 80 degrees from both and is reported.
                if (std::min(degrees_off(asked, axis), degrees_off(asked, axis + 180)) > 30)
                    fault(where, "the " + which + " lies across the spot: its zones line up at " +
                                     number(std::round(wrapped(axis))) + " or " + number(std::round(wrapped(axis + 180))) +
                                     " degrees, so a car facing inside the window never touches both");
            }
        }
        if (const GameObject* arrow = l.groundArrow.get()) {
            // For reverse parking the car stands against the arrow, hence the half turn. With an
            // arrow at 0 the parked heading is 180, and a window of -20..20 misses it by 160, well
            // beyond the 90 that are allowed.
            const float parked = arrow->transform().euler_angles().y + (l.forwardparking ? 0 : 180);
            if (degrees_off(asked, parked) > 90)
                fault(where, "the " + which + " faces away from the way in: by the ground arrow " + arrow->path() +
                                 " the car parks at " + number(std::round(wrapped(parked))) +
                                 " degrees, and there it gets the wrong-way warning instead");
        }
    }

    // The car parks by touching both zones at once, standing on the marked spot.
    void check_spot_zones() {
        // First compares the clear distance between the zones with the shortest garage car, since
        // if that one reaches both, so do the longer ones. Then it measures how far each zone lies
        // from the painted marking. The first part needs a measured car and the second a marking;
        // each is skipped without its own.
        const auto f = zone_of("ParkF"), b = zone_of("ParkB");
        if (!f || !b) return;
        if (shortest_template_) {
            const Vec3 d = middle(*f) - middle(*b);
            const float apart = std::hypot(d.x, d.z);
            if (apart > 0) {
                const Vec3 u = Vec3(d.x, 0, d.z) / apart;
                // Half the zone's extent along the line that joins the two centres. For a turned
                // box both sides contribute, each by how much it points along that line; for
                // bounds the world axes take that place, with full sizes halved at the end.
                const auto depth = [&](const Obstacle& z) {
                    return z.oriented ? std::fabs(glm::dot(u, z.axis_x)) * z.half_x + std::fabs(glm::dot(u, z.axis_z)) * z.half_z
                                      : (std::fabs(u.x) * (z.max_x - z.min_x) + std::fabs(u.z) * (z.max_z - z.min_z)) / 2;
                };
                // What remains between the facing edges. Centres 5 m apart with zones reaching 0.5
                // m each leave 4 m: a shortest car of 3.9 m is reported, one of 4.2 m is not.
                const float gap = apart - depth(*f) - depth(*b);
                if (gap >= shortest_)
                    fault(f->object->path(), "the parking zones " + f->object->path() + " and " + b->object->path() +
                                                 " are " + number(std::round(gap * 10) / 10) + " m apart and Car_Template_" +
                                                 std::to_string(shortest_template_) + " is " + number(shortest_) +
                                                 " m long, so it never touches both");
            }
        }
        const Transform* marking = marked_spot();
        if (!marking) return;
        for (const Obstacle* z : {&*f, &*b}) {
            // In the marking's own space its edges lie at -0.5 and 0.5, so only the part beyond
            // 0.5 is outside, and the scale turns that back into metres. On a marking 4 m wide,
            // q.x = 1 is half a unit or 2 m off, more than the 1 m allowed.
            const Vec3 q = marking->inverse_transform_point(middle(*z));
            const Vec3 s = abs3(marking->lossy_scale());
            const float off = std::hypot(std::max(std::fabs(q.x) - 0.5f, 0.0f) * s.x, std::max(std::fabs(q.z) - 0.5f, 0.0f) * s.z);
            if (off > 1)
                fault(z->object->path(), "the parking zone is " + number(std::round(off * 10) / 10) +
                                             " m off the marked spot " + marking->game_object().path() +
                                             ", so a car parked on the marking never touches it");
        }
    }

    // The painted plane of the spot: the largest plane beside the parking arrow.
    const Transform* marked_spot() const {
        // Starts from the arrow's parent and looks through everything below it. The answer is null
        // when there is no arrow, no parent or no plane with an area; spot_corners then turns to
        // the parking zones, and check_spot_zones leaves out its marking test.
        const GameObject* arrow = level_->parkingArrow.get();
        const Transform* spot = arrow ? arrow->transform().parent() : nullptr;
        if (!spot) return nullptr;
        const Transform* best = nullptr;
        float area = 0;
        for (MeshFilter* m : spot->game_object().get_components_in_children<MeshFilter>(true)) {
            if (m->mesh.name != "plane") continue;
            const Vec3 s = abs3(m->transform().lossy_scale());
            // The area starts at 0 and must be exceeded, so a plane scaled flat to nothing is
            // never picked.
            if (s.x * s.z > area) area = s.x * s.z, best = &m->transform();
        }
        return best;
    }

    // Solid shapes that stay where they are: not pushed about (no body, or
    // a kinematic one), not moved by a behaviour or an animation.
    const std::vector<Obstacle>& obstacles() {
        // Gathered on first use and then kept. The list does not change afterwards, so pointers to
        // its entries, as blocking() returns them, stay valid for the life of the checker.
        // "Ground" is left out, as the car drives on it.
        if (obstacles_) return *obstacles_;
        obstacles_.emplace();
        for (GameObject* o : objects_) {
            if (!active_in_file(*o) || o->tag == "Ground") continue;
            // The parents are checked too, since a collider on a still child moves along with a
            // parent that moves. One moving ancestor is enough to leave the object out.
            bool still = true;
            for (const Transform* t = &o->transform(); t && still; t = t->parent()) {
                const GameObject& g = t->game_object();
                const Rigidbody* body = g.get_component<Rigidbody>();
                still = !(body && !body->is_kinematic) && !g.get_component<Roadblocker>() && !g.get_component<Rotate>() &&
                        !g.get_component<Rotation>() && !g.get_component<CactusBallAnima>() &&
                        !g.get_component<Animatora>() && !g.get_component<Animator>() && !g.get_component<AICarScript>();
            }
            if (!still) continue;
            for (const Collider* c : o->get_components<Collider>())
                if (!c->is_trigger && c->enabled()) obstacles_->push_back(obstacle_of(*c));
        }
        return *obstacles_;
    }

    // The ground's outline from above: the box around its solid shapes.
    std::optional<std::array<float, 4>> ground_outline() const {
        // The four numbers are min x, max x, min z and max z, in that order, and check_reachable
        // reads them by index. No value means that the level has no solid ground shape.
        std::optional<std::array<float, 4>> out;
        for (const GameObject* g : tagged("Ground"))
            for (const Collider* c : g->get_components<Collider>()) {
                if (c->is_trigger) continue;
                const Obstacle o = obstacle_of(*c);
                if (!out) out = std::array<float, 4>{o.min_x, o.max_x, o.min_z, o.max_z};
                else out = std::array<float, 4>{std::min((*out)[0], o.min_x), std::max((*out)[1], o.max_x),
                                                std::min((*out)[2], o.min_z), std::max((*out)[3], o.max_z)};
            }
        return out;
    }

    // From the spawn point to the middle of the spot on the ground, between
    // the solid things that stay put, with room for the narrowest car (a
    // hand's breadth less: the cells are coarse). Moving things, pushable
    // ones and gaps in the ground (a river has a ferry) do not close the way.
    void check_reachable() {
        // Lays a grid over the area, closes the cells where the car's middle would be too near an
        // obstacle, and spreads out from the spawn cell until it meets the target cell. Ending
        // without a fault means that some way exists for a point with `room` around it; the car's
        // turning circle is not considered.
        const GameObject* spawn = level_->IntanstiatePoint.get();
        const auto f = zone_of("ParkF"), b = zone_of("ParkB");
        // A car that cannot even appear has been named already.
        if (!spawn || !f || !b || spawn_inside_) return;
        const Vec3 from = spawn->transform().position();
        const Vec3 to = (middle(*f) + middle(*b)) * 0.5f;
        const float width = narrowest_ > 0 ? narrowest_ : 1.6f;
        // The distance the car's middle must keep from solid things. A car 1.8 m wide needs 0.8 m,
        // and a very narrow one still gets 0.1 m.
        const float room = std::max(width / 2 - 0.1f, 0.1f);
        // Only things between 0.3 and 1.2 m above the spawn height close the way. A low kerb or a
        // beam overhead leaves it open.
        const float low = from.y + 0.3f, high = from.y + 1.2f;
        // Leaves 30 m around both ends, so that a detour which first leads away from the spot is
        // still found.
        float x0 = std::min(from.x, to.x) - 30, x1 = std::max(from.x, to.x) + 30;
        float z0 = std::min(from.z, to.z) - 30, z1 = std::max(from.z, to.z) + 30;
        const auto outline = ground_outline();
        if (outline) {
            x0 = std::max(x0, (*outline)[0]), x1 = std::min(x1, (*outline)[1]);
            z0 = std::max(z0, (*outline)[2]), z1 = std::min(z1, (*outline)[3]);
            // Trimming to the ground may cut off the start or the target when one lies beyond the
            // outline. Widening again keeps both on the grid.
            x0 = std::min(x0, std::min(from.x, to.x)), x1 = std::max(x1, std::max(from.x, to.x));
            z0 = std::min(z0, std::min(from.z, to.z)), z1 = std::max(z1, std::max(from.z, to.z));
        }
        // Cells are 0.25 m until the longer side passes 250 m, and then grow so that a side has
        // about 1000 of them: 600 m gives cells of 0.6 m. This bounds the memory and time for
        // large levels.
        const float cell = std::max(0.25f, std::max(x1 - x0, z1 - z0) / 1000);
        const int nx = static_cast<int>(std::ceil((x1 - x0) / cell)) + 1;
        const int nz = static_cast<int>(std::ceil((z1 - z0) / cell)) + 1;
        // 0 is open, 1 is closed by an obstacle and 2 has been reached. Rows run along x and
        // follow each other in z, as the index in `at` shows.
        std::vector<char> closed(static_cast<size_t>(nx) * static_cast<size_t>(nz), 0);
        const auto at = [&](int i, int k) -> char& { return closed[static_cast<size_t>(k) * static_cast<size_t>(nx) + static_cast<size_t>(i)]; };
        for (const Obstacle& o : obstacles()) {
            if (!o.spans(low, high)) continue;
            // Only the cells under the obstacle's bounds, widened by `room` and cut to the grid,
            // are visited. The exact distance then decides, so the empty corners around a turned
            // box stay open.
            const int i0 = std::max(0, static_cast<int>(std::floor((o.min_x - room - x0) / cell)));
            const int i1 = std::min(nx - 1, static_cast<int>(std::ceil((o.max_x + room - x0) / cell)));
            const int k0 = std::max(0, static_cast<int>(std::floor((o.min_z - room - z0) / cell)));
            const int k1 = std::min(nz - 1, static_cast<int>(std::ceil((o.max_z + room - z0) / cell)));
            for (int k = k0; k <= k1; ++k)
                for (int i = i0; i <= i1; ++i)
                    if (!at(i, k) && o.distance(x0 + i * cell, z0 + k * cell) < room) at(i, k) = 1;
        }
        // The nearest cell to a coordinate, clamped so that rounding at the edge cannot leave the
        // grid.
        const auto index = [&](float v, float lo, int n) { return std::clamp(static_cast<int>(std::lround((v - lo) / cell)), 0, n - 1); };
        const int si = index(from.x, x0, nx), sk = index(from.z, z0, nz);
        const int ti = index(to.x, x0, nx), tk = index(to.z, z0, nz);
        std::deque<std::pair<int, int>> open{{si, sk}};
        at(si, sk) = 2;  // the car is there, whatever stands around it
        while (!open.empty()) {
            const auto [i, k] = open.front();
            open.pop_front();
            if (i == ti && k == tk) return;
            // Steps go along the two axes and never diagonally, so the way cannot slip between two
            // closed cells that touch at a corner.
            const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& st : steps) {
                const int a = i + st[0], c = k + st[1];
                // A non-zero cell is either closed or already reached, and both are passed over.
                // It follows that a target cell closed by an obstacle is never entered, and the
                // spot is reported.
                if (a < 0 || c < 0 || a >= nx || c >= nz || at(a, c)) continue;
                // Marked when it is queued, not when it is taken out. Otherwise neighbours could
                // queue the same cell several times.
                at(a, c) = 2;
                open.emplace_back(a, c);
            }
        }
        fault(spawn->path(), "the spot at " + ground_point(to) + " cannot be reached from the spawn point " +
                                 ground_point(from) + ": solid things close every way to it for a car " +
                                 number(std::round(width * 100) / 100) + " m wide");
    }

    // Where each traffic car drives: from where it stands through its
    // waypoints, and for a looping one again from its reset point.
    struct Way {
        // Each run is a chain of points the car follows in straight legs, with at least two points
        // in it. The first starts where the car stands; a looping car has a second that starts at
        // its reset point.
        const AICarScript* car;
        std::vector<std::vector<Vec3>> runs;
        float width;
    };
    std::vector<Way> traffic_ways() {
        std::vector<Way> out;
        for (GameObject* o : objects_)
            for (const AICarScript* d : o->get_components<AICarScript>()) {
                if (!d->PathGroup) continue;
                std::vector<Vec3> points;
                for (const Ref<Transform>& w : waypoints_below(*d->PathGroup.get())) points.push_back(w->position());
                // A path without points is reported by check_traffic. It must not go on from here,
                // as the clamp below would get an upper limit of -1.
                if (points.empty()) continue;
                // A car whose body has no solid box still counts as 1 m wide.
                Way way{d, {}, std::max(body_size(*o).x, 1.0f)};
                // The car heads first for the waypoint that `currentPathobj` names, brought into
                // range. With five points and the value 2, the first run is the car's place
                // followed by points 2, 3 and 4; after a reset all five are driven.
                const size_t first = static_cast<size_t>(std::clamp(d->currentPathobj, 0, static_cast<int>(points.size()) - 1));
                std::vector<Vec3> run{o->transform().position()};
                run.insert(run.end(), points.begin() + static_cast<std::ptrdiff_t>(first), points.end());
                way.runs.push_back(std::move(run));
                if (d->CarInLoopBool && d->ResetPoint) {
                    std::vector<Vec3> again{d->ResetPoint->transform().position()};
                    again.insert(again.end(), points.begin(), points.end());
                    way.runs.push_back(std::move(again));
                }
                out.push_back(std::move(way));
            }
        return out;
    }

    void check_traffic_ways() {
        // Each car's way is tested against the still obstacles first, then each pair of cars
        // against each other. The ways are worked out once and shared by both parts.
        const std::vector<Way> ways = traffic_ways();
        // Through a solid thing that stays put: the car stops against it, or
        // its rays brake for nothing it can pass.
        for (const Way& w : ways) {
            // Half the car's width less 0.2 m, so a car that passes close by a wall is not
            // reported: 2 m of width needs 0.8 m.
            const float room = std::max(w.width / 2 - 0.2f, 0.1f);
            const float y = w.car->transform().position().y;
            // The first hit ends the loops over runs, legs and steps, so a car is reported once,
            // at the earliest place on its way.
            const Obstacle* hit = nullptr;
            Vec3 where{0};
            for (const auto& run : w.runs)
                for (size_t i = 1; i < run.size() && !hit; ++i) {
                    const float length = std::hypot(run[i].x - run[i - 1].x, run[i].z - run[i - 1].z);
                    // At least one step, so that a leg of no length does not divide by zero below.
                    // Longer legs are sampled about every quarter of a metre, both ends included.
                    const int n = std::max(1, static_cast<int>(length / 0.25f));
                    for (int s = 0; s <= n && !hit; ++s) {
                        const Vec3 p = glm::mix(run[i - 1], run[i], static_cast<float>(s) / static_cast<float>(n));
                        for (const Obstacle& o : obstacles())
                            if (o.spans(y + 0.3f, y + 1.3f) && o.distance(p.x, p.z) < room) {
                                hit = &o;
                                where = p;
                                break;
                            }
                    }
                }
            if (hit)
                fault(w.car->game_object().path(), "the traffic car's way runs through " + hit->object->path() +
                                                       " at " + ground_point(where));
        }
        // Two cars one lane, opposite ways: they meet nose to nose and stand.
        for (size_t a = 0; a < ways.size(); ++a)
            for (size_t b = a + 1; b < ways.size(); ++b)
                if (const std::optional<Vec3> at = head_on(ways[a], ways[b]))
                    fault(ways[a].car->game_object().path(),
                          "the traffic cars " + ways[a].car->game_object().path() + " and " +
                              ways[b].car->game_object().path() + " drive head on in one lane at " + ground_point(*at) +
                              ", so they meet nose to nose");
    }

    static std::optional<Vec3> head_on(const Way& a, const Way& b) {
        // How far apart two lines may lie and still be one lane: the two half widths plus half a
        // metre. Two cars of 2 m collide on lines up to 2.5 m apart.
        const float lane = (a.width + b.width) / 2 + 0.5f;
        for (const auto& ra : a.runs)
            for (const auto& rb : b.runs)
                for (size_t i = 1; i < ra.size(); ++i)
                    for (size_t k = 1; k < rb.size(); ++k) {
                        const Vec3 p0(ra[i - 1].x, 0, ra[i - 1].z), p1(ra[i].x, 0, ra[i].z);
                        const Vec3 q0(rb[k - 1].x, 0, rb[k - 1].z), q1(rb[k].x, 0, rb[k].z);
                        const float la = glm::length(p1 - p0), lb = glm::length(q1 - q0);
                        // Legs under a metre give no firm direction, and skipping them also keeps
                        // the division below away from zero.
                        if (la < 1 || lb < 1) continue;
                        const Vec3 u = (p1 - p0) / la, v = (q1 - q0) / lb;
                        if (glm::dot(u, v) > -0.94f) continue;  // not opposite ways (within 20 degrees)
                        // Both ends of the other one close to this one's line, and the two overlapping along it.
                        const auto across = [&](const Vec3& q) { const Vec3 d = q - p0; return std::fabs(d.x * u.z - d.z * u.x); };
                        if (across(q0) > lane || across(q1) > lane) continue;
                        // Positions of the other leg's ends measured along this leg, then cut to
                        // its length. For a leg of 20 m and another running from 30 down to 12,
                        // the shared part is 12 to 20, that is 8 m, and the place reported is its
                        // middle at 16. Less than 2 m in common does not count. Timing is not
                        // considered, only the lines driven.
                        const float s0 = glm::dot(q0 - p0, u), s1 = glm::dot(q1 - p0, u);
                        const float lo = std::max(0.0f, std::min(s0, s1)), hi = std::min(la, std::max(s0, s1));
                        if (hi - lo < 2) continue;
                        return p0 + u * ((lo + hi) / 2);
                    }
        return std::nullopt;
    }

    // The extent of a car's solid colliders in its own space: width (x),
    // height (y) and length (z). Triggers (the bumper sensor) and wheels are
    // not the body.
    static Vec3 body_size(GameObject& car) {
        // Joins the solid boxes found on the car and its children into one box. The offsets are
        // turned into the car's frame but not scaled, so the result is in world units. A car
        // without such a box gives zero, and callers either skip that size or put a stand-by value
        // in its place.
        Vec3 lo(0), hi(0);
        bool any = false;
        const Quat to_car = glm::inverse(car.transform().rotation());
        for (BoxCollider* b : car.get_components_in_children<BoxCollider>(true)) {
            if (b->is_trigger) continue;
            const Transform& t = b->transform();
            const Vec3 half = abs3(b->size * t.lossy_scale()) * 0.5f;
            const Vec3 c = to_car * (t.transform_point(b->center) - car.transform().position());
            // The first box sets the bounds outright. Growing them from zero would pull the car's
            // origin into the body even where no box reaches it.
            lo = any ? glm::min(lo, c - half) : c - half;
            hi = any ? glm::max(hi, c + half) : c + half;
            any = true;
        }
        return hi - lo;
    }

    // The marked spot (the plane beside the parking arrow) must take every
    // garage car with room to spare at each end and side.
    void check_spot_fits(float length, int length_car, float width, int width_car) {
        // Compares the painted plane with the longest and the widest car, which may be two
        // different templates. Length is read along z and width along x. The check says nothing
        // when the arrow has no parent or no plane is found beside it.
        const GameObject* arrow = level_->parkingArrow.get();
        const Transform* spot = arrow ? arrow->transform().parent() : nullptr;
        if (!spot) return;
        float spot_length = 0, spot_width = 0;
        for (MeshFilter* m : spot->game_object().get_components_in_children<MeshFilter>(true)) {
            if (m->mesh.name != "plane") continue;
            // Dividing by the parent's scale gives the plane's size relative to the spot object.
            const Vec3 s = abs3(m->transform().lossy_scale() / spot->lossy_scale());
            spot_length = std::max(spot_length, s.z);
            spot_width = std::max(spot_width, s.x);
        }
        if (spot_length == 0) return;
        const std::string where = spot->game_object().path();
        // In whole millimetres, so a spot of exactly the room needed passes.
        const auto need = [](float car) { return std::round((car + spot_margin) * 1000) / 1000; };
        const auto short_of = [](float have, float needed) { return std::round(have * 1000) / 1000 < needed; };
        if (short_of(spot_length, need(length)))
            fault(where, "the spot is " + number(spot_length) + " m long; Car_Template_" + std::to_string(length_car) +
                             " is " + number(length) + " m, so it needs at least " + number(need(length)));
        if (short_of(spot_width, need(width)))
            fault(where, "the spot is " + number(spot_width) + " m wide; Car_Template_" + std::to_string(width_car) +
                             " is " + number(width) + " m, so it needs at least " + number(need(width)));
    }

    // The corners of the biggest garage car standing at the spawn point.
    std::vector<Vec3> car_corners() const {
        // A box standing on the spawn point and turned with it, reaching from its height up to the
        // tallest car. Width, length and height are each the garage's largest and may come from
        // three cars. Without a spawn point the list is empty, and the start view leaves the car
        // out.
        const GameObject* spawn = level_->IntanstiatePoint.get();
        if (!spawn) return {};
        const Transform& t = spawn->transform();
        // Templates that build no body (a level under test) stand for a big car.
        const float w = widest_.x > 0 ? widest_.x : 1.9f, l = longest_.z > 0 ? longest_.z : 4.9f;
        const float h = tallest_ > 0 ? tallest_ : 1.6f;
        std::vector<Vec3> out;
        for (int i = 0; i < 8; ++i)
            out.push_back(t.position() + t.rotation() * Vec3(i & 1 ? w / 2 : -w / 2, i & 2 ? h : 0, i & 4 ? l / 2 : -l / 2));
        return out;
    }

    // The marked spot's corners, or the parking zones' when it has no marking.
    std::vector<Vec3> spot_corners() const {
        // Gives four corners of the marking, whose plane runs from -0.5 to 0.5 in its own space.
        // Without a marking it gives up to eight, four from each zone found, at middle height for
        // upright boxes and at the bottom for other shapes. The list is empty when neither exists.
        std::vector<Vec3> out;
        if (const Transform* m = marked_spot()) {
            for (int i = 0; i < 4; ++i) out.push_back(m->transform_point(Vec3(i & 1 ? 0.5f : -0.5f, 0, i & 2 ? 0.5f : -0.5f)));
            return out;
        }
        for (const char* tag : {"ParkF", "ParkB"})
            if (const auto z = zone_of(tag)) {
                if (z->oriented) {
                    for (int i = 0; i < 4; ++i)
                        out.push_back(z->centre + z->axis_x * (i & 1 ? z->half_x : -z->half_x) +
                                      z->axis_z * (i & 2 ? z->half_z : -z->half_z));
                } else {
                    for (int i = 0; i < 4; ++i)
                        out.push_back(Vec3(i & 1 ? z->max_x : z->min_x, z->y0, i & 2 ? z->max_z : z->min_z));
                }
            }
        return out;
    }

    // The first solid thing that stays put between two points, or null.
    const Obstacle* blocking(const Vec3& from, const Vec3& to) {
        // Samples the line about every 0.1 m and leaves out both ends. It returns the first match
        // in the order of obstacles(), which need not be the one nearest to `from`. Points very
        // close together have no samples between them, so nothing blocks them.
        const float length = glm::length(to - from);
        const int n = std::max(1, static_cast<int>(length / 0.1f));
        for (const Obstacle& o : obstacles())
            for (int i = 1; i < n; ++i) {
                const Vec3 p = glm::mix(from, to, static_cast<float>(i) / static_cast<float>(n));
                if (p.y > o.y0 && p.y < o.y1 && o.distance(p.x, p.z) == 0) return &o;
            }
        return nullptr;
    }

    // The level's opening view, where the fly-in starts, must show both the
    // car and the spot, each clear of every control the player's thumbs
    // use, at every phone shape and control style, and neither hidden
    // behind something solid.
    void check_start_view() {
        // Projects the car and the spot onto each screen shape, compares their outlines with the
        // controls, and then looks along two lines for solid things in the way. An empty style
        // list, as when the HUD was not read, means that nothing can be judged and the check
        // returns.
        const GameObject* cam = level_->Startcam.get();
        if (!cam || hud_.styles.empty()) return;
        const levels::View view{cam->transform().position(), cam->transform().rotation(), hud_.field_of_view,
                                hud_.near_clip};
        // A level listed in level_mode is judged only against the styles that fit its steering
        // mode. One that is not listed has to be clear of the controls of all styles.
        const auto mode = hud_.level_mode.find(level_name_);
        std::vector<const levels::ControlStyle*> styles;
        for (const levels::ControlStyle& s : hud_.styles)
            if (mode == hud_.level_mode.end() || s.touch_steering == (mode->second == "SteeringParking")) styles.push_back(&s);

        const std::string where = cam->path();
        // Judges one thing, the car or the spot, over all screen shapes and gives at most one
        // fault for it. `least` is the smallest share of the screen's shorter side that it may
        // take up.
        const auto judge = [&](const char* what, const std::vector<Vec3>& corners, float least) {
            if (corners.empty()) return;
            std::vector<std::string> misses;
            float smallest = 1e9f;
            std::string smallest_at;
            for (size_t k = 0; k < std::size(levels::screen_shapes); ++k) {
                const levels::ScreenShape& s = levels::screen_shapes[k];
                std::vector<Vec2> points;
                bool out = false;
                for (const Vec3& c : corners) {
                    const auto p = levels::to_screen(view, s, c);
                    // A corner that cannot be projected, or that lands beyond an edge, puts the
                    // whole thing outside. The control test is skipped for that shape, because the
                    // outline would lack a corner.
                    out = out || !p || p->x < 0 || p->y < 0 || p->x > static_cast<float>(s.w) || p->y > static_cast<float>(s.h);
                    if (p) points.push_back(*p);
                }
                if (out) {
                    misses.push_back("partly outside the view at " + s.name());
                    continue;
                }
                const std::vector<Vec2> hull = levels::convex_hull(points);
                Vec2 lo = hull.front(), hi = lo;
                for (const Vec2& p : hull) lo = glm::min(lo, p), hi = glm::max(hi, p);
                // The larger side of the outline's bounds against the screen's shorter side. On a
                // screen 1080 pixels high, 60 pixels are about 5.6%, just enough for the spot's
                // 5.5%.
                const float share = std::max(hi.x - lo.x, hi.y - lo.y) / static_cast<float>(std::min(s.w, s.h));
                if (share < smallest) smallest = share, smallest_at = s.name();
                // Entry k of per_shape belongs to entry k of screen_shapes, so the two lists must
                // keep the same order and length.
                for (const levels::ControlStyle* style : styles)
                    for (const levels::Control& c : style->per_shape[k])
                        if (levels::overlaps(hull, c.rect))
                            misses.push_back("under " + c.path + " at " + s.name() + " (" + style->name + " controls)");
            }
            // The first miss is spelled out and the others are counted. Size is only reported when
            // nothing is cut off or covered, since moving the camera for those changes the size
            // too.
            if (!misses.empty())
                fault(where, std::string("the start view shows the ") + what + " " + misses.front() +
                                 (misses.size() > 1 ? " and in " + std::to_string(misses.size() - 1) + " more cases" : ""));
            else if (smallest < least)
                fault(where, std::string("the start view shows the ") + what + " only " +
                                 number(std::round(smallest * 1000) / 10) + "% of the screen's shorter side across at " +
                                 smallest_at + "; it needs " + number(least * 100) + "% to be made out");
        };
        const std::vector<Vec3> car = car_corners(), spot = spot_corners();
        judge("car", car, min_car_share);
        judge("spot", spot, min_spot_share);

        const Vec3 eye = view.position;
        if (!car.empty()) {
            const GameObject* spawn = level_->IntanstiatePoint.get();
            const Transform& t = spawn->transform();
            const float h = tallest_ > 0 ? tallest_ : 1.6f;
            // Aims at 80% of the car's height, 1.28 m for a car of 1.6 m, so a low kerb in front
            // of the wheels does not count as hiding it.
            if (const Obstacle* o = blocking(eye, t.position() + Vec3(0, h * 0.8f, 0)))
                fault(where, "the start view looks at the car through " + o->object->path());
        }
        if (!spot.empty()) {
            Vec3 mid(0);
            for (const Vec3& p : spot) mid += p;
            mid /= static_cast<float>(spot.size());
            // Aims 0.1 m above the ground at the average of the corners, because the marking
            // itself lies flat on the road.
            if (const Obstacle* o = blocking(eye, Vec3(mid.x, ground_top(mid) + 0.1f, mid.z)))
                fault(where, "the start view looks at the spot through " + o->object->path());
        }
    }
    // Of the screen's shorter side, so neither is a speck on a phone.
    static constexpr float min_spot_share = 0.055f, min_car_share = 0.03f;

    // A traffic car standing near the start is hit as soon as the player
    // presses the gas: two car lengths clear between the bodies.
    void check_traffic_at_start() {
        // Takes the distance between the two centres and removes half a length for each car, as if
        // they stood end to end whichever way they face. Two cars of 4.5 m with centres 12 m apart
        // leave 7.5 m, less than the 9 m wanted. Overlapping cars give a negative gap, which is
        // printed as 0.
        const GameObject* spawn = level_->IntanstiatePoint.get();
        if (!spawn) return;
        const float car = longest_.z > 0 ? longest_.z : 4.9f;
        const Vec3 s = spawn->transform().position();
        for (GameObject* o : objects_)
            for (const AICarScript* d : o->get_components<AICarScript>()) {
                (void)d;
                const Vec3 p = o->transform().position();
                const float length = std::max(body_size(*o).z, 1.0f);
                const float gap = std::hypot(p.x - s.x, p.z - s.z) - car / 2 - length / 2;
                if (gap < 2 * car)
                    fault(o->path(), "the traffic car stands " + number(std::round(std::max(gap, 0.0f) * 10) / 10) +
                                         " m from the car at the start; it needs two car lengths (" +
                                         number(std::round(2 * car * 10) / 10) + " m) so the first press of the gas hits nothing");
            }
    }

    // Pressing the gas at once must hit nothing: the way the car drives off
    // first (by its start gear) is clear of solid things for a car length.
    void check_drive_off_room() {
        // Sweeps the car's leading edge outwards from the spawn point in the direction of its
        // start gear and finds the nearest obstacle within drive_off_room. A spawn point inside
        // something solid is skipped, as it has been reported.
        const GameObject* spawn = level_->IntanstiatePoint.get();
        if (!spawn || spawn_inside_) return;
        const Transform& t = spawn->transform();
        const float l = longest_.z > 0 ? longest_.z : 4.9f, w = widest_.x > 0 ? widest_.x : 1.9f;
        const float way = level_->ReverseParkingBool ? -1.0f : 1.0f;
        // `r` is `f` turned a quarter on the ground: for f = (0, 0, 1) it is (1, 0, 0). Both have
        // length 1, so the offsets below are in metres.
        const Vec3 f = glm::normalize(Vec3(t.forward().x, 0, t.forward().z)), r(f.z, 0, -f.x);
        const float y = t.position().y;
        float room = drive_off_room;
        const Obstacle* first = nullptr;
        // `room` shrinks with each hit, and later obstacles are searched only up to it, so the
        // nearest one remains at the end. Five points across the width are tried at each step of
        // 0.1 m; the small addition to the limit keeps rounding from dropping the last.
        for (const Obstacle& o : obstacles()) {
            if (!o.spans(y + 0.2f, y + 1.2f)) continue;
            for (float s = 0; s < room; s += 0.1f)
                for (float a = -w / 2; a <= w / 2 + 1e-3f; a += w / 4) {
                    const Vec3 p = t.position() + f * (way * (l / 2 + s)) + r * a;
                    if (o.distance(p.x, p.z) == 0) {
                        room = s, first = &o;
                        break;
                    }
                }
        }
        if (first)
            fault(spawn->path(), std::string("the car has ") + number(std::round(room * 10) / 10) + " m " +
                                     (way > 0 ? "ahead" : "behind") + " before " + first->object->path() +
                                     ", so the first press of the gas hits it; it needs " +
                                     number(std::round(drive_off_room * 10) / 10) + " m");
    }
    static constexpr float drive_off_room = 2.5f;  // metres: what a first press of the gas covers

    // The chase view at the start looks the way the car drives first: the
    // car starts in the gear its route drives off in.
    void check_first_move() {
        // Without a known first move there is nothing to compare. Otherwise the route and
        // ReverseParkingBool must agree, and the message tells which of the two says reverse.
        if (!first_move_) return;
        const bool reverse_first = *first_move_ == "reverse";
        if (reverse_first == level_->ReverseParkingBool) return;
        fault(level_->game_object().path(),
              reverse_first ? "the route backs off first but the car starts in drive (ReverseParkingBool is false), so the "
                              "chase view looks the wrong way"
                            : "the car starts in reverse (ReverseParkingBool) but its route drives forwards first");
    }

    static constexpr float spot_margin = 0.3f;  // metres, shared between the two ends (or sides)

    Engine& engine_;
    // Taken when the level was loaded, so cars built later by check_templates are not in it.
    std::vector<GameObject*> objects_;
    const levels::Hud& hud_;
    std::string level_name_;
    std::optional<std::string> first_move_;
    // Null until check_level_script finds a script. Helpers that use it without a test may be
    // called only from the part of run() that is guarded by it.
    LevelScript* level_ = nullptr;
    std::vector<Fault> faults_;
    // Whole sizes of two cars, but only longest_.z and widest_.x are used as records. Zero means
    // that no template had a measurable body, and the checks then fall back on fixed sizes.
    Vec3 longest_{0}, widest_{0};
    int longest_template_ = 0, widest_template_ = 0;
    float shortest_ = 0, narrowest_ = 0, tallest_ = 0;
    int shortest_template_ = 0;
    // No value means not gathered yet, while an empty list means that the level has no still
    // obstacles. Keeping the two apart avoids a new search on each call.
    std::optional<std::vector<Obstacle>> obstacles_;
    bool spawn_inside_ = false;
};

// Which way a route drives off: the gear named before its first waypoint
// ("forward" when none is), or nothing without a route file.
std::optional<std::string> first_move(const fs::path& routes, const std::string& level) {
    // rfind with position 0 tests for a prefix. Lines are read until one names a gear or a
    // waypoint, so a route that opens with "to " counts as forward even if "reverse" comes later.
    // A file with neither gives no value, as a missing one does, and check_first_move then stays
    // silent.
    std::ifstream in(routes / (level + ".route"));
    if (!in) return std::nullopt;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("reverse", 0) == 0) return "reverse";
        if (line.rfind("forward", 0) == 0 || line.rfind("to ", 0) == 0) return "forward";
    }
    return std::nullopt;
}

// Starts a headless app of its own for the file, so nothing from one level carries over to the
// next. The app lives until the return, which covers the checker and its object pointers; the
// faults hold plain strings and may outlast it.
std::vector<Fault> check_file(const fs::path& file, const fs::path& content_dir, const fs::path& data_dir,
                              const levels::Hud& hud, const fs::path& routes) {
    AppOptions options;
    options.headless = true;
    options.content_dir = content_dir;
    options.data_dir = data_dir;
    GameApp app(options);
    Engine& e = app.engine();
    // Objects the app made for itself come before this count. Only those added by the load are
    // handed to the checker.
    const size_t before = e.objects().size();

    SceneLoadError error;
    // A file that does not load gives a single fault, put together from as much as the error
    // names: an included file, a field and the message. No other check runs on it.
    if (!e.load_scene_file(file, nullptr, &error)) {
        std::string what = "does not load: ";
        // A fault inside an included prefab names that file too.
        if (error.file != file.string()) what += "in " + fs::path(error.file).lexically_relative(content_dir).string() + ": ";
        if (!error.field.empty()) what += error.field + ": ";
        return {{error.object.empty() ? "(file)" : error.object, what + error.message}};
    }
    std::vector<GameObject*> level;
    for (size_t i = before; i < e.objects().size(); ++i) level.push_back(e.objects()[i].get());
    // The file name without folder and extension. It is the key for the level's control mode in
    // the HUD and also names its route file.
    const std::string name = file.stem().string();
    return LevelChecker(e, std::move(level), hud, name, first_move(routes, name)).run();
}

}  // namespace

// Reads the options, makes a scratch folder, reads the controls if they are needed and then checks
// the files one after another. Returns 0 when nothing was found, 1 for faults or a run that could
// not go on, and 2 for a mistake on the command line.
int main(int argc, char** argv) {
    fs::path content_dir = TS_CONTENT_DIR;
    fs::path hud_dir;  // empty: the content folder
    fs::path routes = TS_ROUTES_DIR;
    bool show_controls = false;
    bool skip_start_views = false;  // for a level whose views are not framed yet
    std::vector<fs::path> files;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // After "--" each argument is a file, which allows names that begin with a dash. A lone
        // "-" and an empty argument are taken as file names too.
        if (options_done || a.empty() || a[0] != '-' || a == "-") {
            files.emplace_back(a);
        } else if (a == "--") {
            options_done = true;
        } else if (a == "--content-dir") {
            // The next argument must exist and not be empty; the `++i` below then steps over it so
            // that it is not read again as a file.
            if (i + 1 >= argc || argv[i + 1][0] == '\0') return usage_error("--content-dir needs a folder");
            content_dir = argv[++i];
        } else if (a.rfind("--content-dir=", 0) == 0) {
            // 14 is the length of "--content-dir=". Of the options that take a folder, this one
            // alone also accepts the form with an equals sign.
            content_dir = a.substr(14);
            if (content_dir.empty()) return usage_error("--content-dir needs a folder");
        } else if (a == "--hud-from" || a == "--routes") {
            // One branch serves both options. The assignment below picks its target by name:
            // `routes` for --routes, otherwise `hud_dir`.
            if (i + 1 >= argc || argv[i + 1][0] == '\0') return usage_error(a + " needs a folder");
            (a == "--routes" ? routes : hud_dir) = argv[++i];
        } else if (a == "--show-controls") {
            show_controls = true;
        } else if (a == "--skip-start-views") {
            skip_start_views = true;
        } else if (a == "-h" || a == "--help") {
            std::cout << usage_line << "\n";
            return 0;
        } else {
            return usage_error("unknown option " + a);
        }
    }
    // A mistyped folder must not pass as "no levels".
    std::error_code ec;
    if (!fs::is_directory(content_dir, ec)) return usage_error("no content folder " + content_dir.string());

    // A list of the controls alone checks no level unless files are named.
    if (files.empty() && !show_controls) {
        const fs::path levels = content_dir / "levels";
        if (fs::is_directory(levels, ec))
            for (const auto& entry : fs::directory_iterator(levels, ec))
                if (entry.path().extension() == ".json" && !entry.is_directory()) files.push_back(entry.path());
        // A directory is listed in no fixed order, so sorting keeps the report the same from run
        // to run.
        std::sort(files.begin(), files.end());
    }

    // mkdtemp replaces the six X's in place, so it needs a writable string. If the temporary
    // folder cannot be found, `ec` is set and mkdtemp is not called.
    std::string pattern = (fs::temp_directory_path(ec) / "tightspot-levels-XXXXXX").string();
    if (ec || !mkdtemp(pattern.data())) {
        std::cerr << "tightspot-levels: cannot make a scratch folder\n";
        return 1;
    }
    const fs::path data_dir = pattern;
    // Done after all options are read, because --content-dir may come later on the line and the
    // default has to follow it.
    if (hud_dir.empty()) hud_dir = content_dir;
    if (!fs::is_directory(hud_dir, ec)) {
        // From here on the scratch folder exists, so each early return removes it first.
        fs::remove_all(data_dir, ec);
        return usage_error("no content folder " + hud_dir.string() + " for --hud-from");
    }

    // The controls come from playing the gameplay scene, once for all files.
    levels::Hud hud;
    // Reading the controls is left out when neither the start views nor the list need them.
    // `hud.styles` then stays empty, and check_start_view returns without judging.
    if ((!files.empty() && !skip_start_views) || show_controls) {
        try {
            // A failure is kept as text and not passed on, so the other checks still run on the
            // files. It is counted as a fault near the end.
            hud = levels::read_hud(hud_dir, data_dir);
        } catch (const std::exception& e) {
            hud.problem = e.what();
        }
    }

    // What the start views are judged against, one control a line (style,
    // screen shape, object, then x, y, width, height in whole pixels from the
    // bottom left, tab-separated): scripts/start_view.py frames the levels'
    // start views clear of them (tools/levels/hud_controls.tsv).
    if (show_controls) {
        // The list is the point of this option, so without controls the run ends here with 1, even
        // if files were named.
        if (!hud.problem.empty()) {
            fs::remove_all(data_dir, ec);
            std::cerr << "tightspot-levels: " << hud.problem << "\n";
            return 1;
        }
        const auto px = [](float v) { return std::to_string(static_cast<long>(std::lround(v))); };
        for (const levels::ControlStyle& style : hud.styles)
            for (size_t k = 0; k < style.per_shape.size(); ++k)
                for (const levels::Control& c : style.per_shape[k])
                    std::cout << style.name << '\t' << levels::screen_shapes[k].name() << '\t' << c.path << '\t'
                              << px(c.rect.min.x) << '\t' << px(c.rect.min.y) << '\t' << px(c.rect.size.x) << '\t'
                              << px(c.rect.size.y) << "\n";
        // With files named, the run goes on, and their faults follow the list on the same output.
        if (files.empty()) {
            fs::remove_all(data_dir, ec);
            return 0;
        }
    }

    // The two counts can differ: one file may hold several faults, and a HUD that cannot be read
    // adds a fault without adding a file.
    size_t faults = 0, bad_files = 0;
    int status = 0;
    for (const fs::path& file : files) {
        std::vector<Fault> found;
        try {
            // An exception while checking one file becomes a fault of that file, and the loop
            // moves on to the next.
            found = check_file(file, content_dir, data_dir, hud, routes);
        } catch (const std::exception& e) {
            found = {{"(file)", std::string("cannot be checked: ") + e.what()}};
        }
        for (const Fault& f : found) std::cout << file.string() << ": " << f.object << ": " << f.what << "\n";
        faults += found.size();
        if (!found.empty()) ++bad_files;
    }
    // Removed once the last file is done, since the folder is shared by the HUD reading and the
    // app of each file. An error in removing it is ignored and does not change the result.
    fs::remove_all(data_dir, ec);
    // Without the controls no start view is judged: that is a fault, not a pass.
    if (!hud.problem.empty()) {
        std::cout << "tightspot-levels: the start views cannot be checked: " << hud.problem << "\n";
        ++faults;
    }

    std::cout << "tightspot-levels: " << files.size() << (files.size() == 1 ? " level file" : " level files")
              << " checked, ";
    if (faults == 0) {
        std::cout << "no faults\n";
    } else {
        std::cout << faults << (faults == 1 ? " fault" : " faults") << " in " << bad_files
                  << (bad_files == 1 ? " file" : " files") << "\n";
        status = 1;
    }
    return status;
}
