// tightspot-levels: checks level scene files before they ship. Each file is
// built in a fresh engine without running any moment, then read.

#include "app/game_app.hpp"
#include "game/play/level_script.hpp"
#include "game/world/props.hpp"
#include "game/world/traffic.hpp"
#include "platform/engine/animator.hpp"
#include "platform/physics/collider.hpp"
#include "platform/render/render.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace ts;

namespace {

constexpr const char* usage_line = "usage: tightspot-levels [--content-dir DIR] [FILE...]";

int usage_error(const std::string& problem) {
    std::cerr << "tightspot-levels: " << problem << "\n" << usage_line << "\n";
    return 2;
}

struct Fault {
    std::string object;
    std::string what;
};

std::string number(float f) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, r.ptr);
}

std::string point_text(const Vec3& v) { return "(" + number(v.x) + ", " + number(v.y) + ", " + number(v.z) + ")"; }

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Nothing is live in a checked file, so the active flags are walked by hand.
bool active_in_file(const GameObject& o) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (!t->game_object().active_self()) return false;
    return true;
}

Vec3 abs3(const Vec3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// The physics world's smallest extent, so a flat shape is still a shape.
constexpr float min_size = 1e-3f;

float across(const Vec3& s, int axis) {
    return axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
}
float along(const Vec3& s, int axis) { return axis == 0 ? s.x : axis == 1 ? s.y : s.z; }

float radial(const Vec3& q, int axis) {
    const float a = axis == 0 ? q.y : q.x, b = axis == 2 ? q.y : q.z;
    return std::sqrt(a * a + b * b);
}

// Whether `p` lies strictly inside the shape, posed and scaled as the physics
// world builds it: a point on the surface (a car standing on the ground) is not.
bool inside(const Collider& c, const Vec3& p) {
    const Transform& t = c.transform();
    const Vec3 s = abs3(t.lossy_scale());
    const Vec3 q = glm::inverse(t.rotation()) * (p - t.transform_point(c.center));
    if (const auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        const Vec3 half = glm::max(abs3(box->size * s) * 0.5f, Vec3(min_size));
        return std::fabs(q.x) < half.x && std::fabs(q.y) < half.y && std::fabs(q.z) < half.z;
    }
    if (const auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
        const float r = std::max(std::fabs(sphere->radius) * std::max({s.x, s.y, s.z}), min_size);
        return glm::length(q) < r;
    }
    if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
        const int axis = std::clamp(static_cast<int>(capsule->direction), 0, 2);
        const float r = std::max(std::fabs(capsule->radius) * across(s, axis), min_size);
        const float half_straight = std::max(std::fabs(capsule->height) * along(s, axis) - 2 * r, 0.0f) * 0.5f;
        Vec3 d = q;
        d[axis] -= std::clamp(q[axis], -half_straight, half_straight);
        return glm::length(d) < r;
    }
    if (const auto* cylinder = dynamic_cast<const CylinderCollider*>(&c)) {
        const int axis = std::clamp(static_cast<int>(cylinder->direction), 0, 2);
        const float r = std::max(std::fabs(cylinder->radius) * across(s, axis), min_size);
        const float h = std::max(std::fabs(cylinder->height) * along(s, axis) * 0.5f, min_size);
        return std::fabs(q[axis]) < h && radial(q, axis) < r;
    }
    if (const auto* mesh = dynamic_cast<const MeshCollider*>(&c)) {
        // By its bounding box: meshes need not be closed.
        const TriangleMesh* m = mesh->mesh.get();
        if (!m || m->vertices.empty() || m->indices.size() < 3) return false;
        Vec3 lo = m->vertices.front() * s, hi = lo;
        for (const Vec3& v : m->vertices) {
            lo = glm::min(lo, v * s);
            hi = glm::max(hi, v * s);
        }
        return q.x > lo.x && q.x < hi.x && q.y > lo.y && q.y < hi.y && q.z > lo.z && q.z < hi.z;
    }
    return false;
}

// A yaw window as the parking check reads it: min <= yaw <= max, with the
// yaw mapped to -180..180.
struct Window {
    float lo, hi;
    bool empty() const { return lo > hi; }
};
Window reachable(float min, float max) { return {std::max(min, -180.0f), std::min(max, 180.0f)}; }
std::string window_text(float min, float max) { return number(min) + ".." + number(max); }

class LevelChecker {
public:
    LevelChecker(Engine& e, std::vector<GameObject*> objects) : engine_(e), objects_(std::move(objects)) {}

    std::vector<Fault> run() {
        check_level_script();
        check_zones();
        check_gate();
        check_trigger_tags();
        check_traffic();
        check_platforms();
        check_props();
        // Last: building the templates adds objects to the engine.
        if (level_) check_templates();
        return std::move(faults_);
    }

private:
    void fault(std::string object, std::string what) { faults_.push_back({std::move(object), std::move(what)}); }

    std::vector<GameObject*> tagged(std::string_view tag) const {
        std::vector<GameObject*> out;
        for (GameObject* o : objects_)
            if (o->tag == tag) out.push_back(o);
        return out;
    }

    std::array<const Asset<Prefab>*, 10> templates() const {
        const LevelScript& l = *level_;
        return {&l.Car_Template_1, &l.Car_Template_2, &l.Car_Template_3, &l.Car_Template_4, &l.Car_Template_5,
                &l.Car_Template_6, &l.Car_Template_7, &l.Car_Template_8, &l.Car_Template_9, &l.Car_Template_10};
    }

    void check_level_script() {
        for (GameObject* o : objects_)
            for (LevelScript* s : o->get_components<LevelScript>()) {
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
        if (!active_in_file(level_->game_object()))
            fault(where, "the LevelScript's object is inactive, so the level never starts");
        else if (!level_->enabled())
            fault(where, "the LevelScript is disabled, so the car is never spawned");

        const std::pair<const char*, const Ref<GameObject>*> refs[] = {
            {"parkingArrow", &level_->parkingArrow},         {"groundArrow", &level_->groundArrow},
            {"IntanstiatePoint", &level_->IntanstiatePoint}, {"_GroundMat_Env_1", &level_->_GroundMat_Env_1},
            {"Startcam", &level_->Startcam}};
        for (const auto& [name, ref] : refs)
            if (!ref->get()) fault(where, std::string("LevelScript.") + name + " is not set");
        for (int i = 0; i < 10; ++i)
            if (!*templates()[static_cast<size_t>(i)])
                fault(where, "LevelScript.Car_Template_" + std::to_string(i + 1) + " is not set");

        check_windows(where);
        check_spawn();
    }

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

    void check_spawn() {
        const GameObject* spawn = level_->IntanstiatePoint.get();
        if (!spawn) return;
        const Vec3 p = spawn->transform().position();
        for (GameObject* o : objects_) {
            // Colliders that are off when the car appears are not in the world yet.
            if (!active_in_file(*o)) continue;
            for (const Collider* c : o->get_components<Collider>())
                if (!c->is_trigger && c->enabled() && inside(*c, p))
                    fault(spawn->path(), "the spawn point " + point_text(p) + " is inside the " +
                                             std::string(c->type_name()) + " of " + o->path());
        }
    }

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

    void check_gate() {
        const auto trackers = tagged("GateTracker");
        if (trackers.empty()) return;
        // The car takes the first active "Gate" when it is spawned.
        const GameObject* gate = nullptr;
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

    static bool has_trigger(const GameObject& o) {
        for (const Collider* c : o.get_components<Collider>())
            if (c->is_trigger && c->enabled()) return true;
        return false;
    }

    // A zone whose tag nothing reacts to is a typing slip that plays as
    // nothing at all.
    void check_trigger_tags() {
        static const char* const known[] = {"ParkF",      "ParkB",      "Parking1",     "Parking2", "failed",
                                            "TranON",     "TranOFF",    "GateTracker",  "StartAi",  "SliderGo",
                                            "SliderExit", "tirekillerOn", "Increase",   "waypoint"};
        for (const GameObject* o : objects_) {
            if (!has_trigger(*o)) continue;
            if (std::find(std::begin(known), std::end(known), o->tag) != std::end(known)) continue;
            fault(o->path(), "a trigger tagged " + (quoted)(o->tag) + ", a tag no zone of the game reacts to");
        }
    }

    void check_traffic() {
        for (GameObject* o : objects_)
            for (const AICarScript* d : o->get_components<AICarScript>()) {
                const std::string where = o->path();
                if (!d->PathGroup) {
                    fault(where, "AICarScript.PathGroup is not set, so the car has no path");
                } else {
                    const size_t points = waypoints_below(*d->PathGroup.get()).size();
                    if (points < 2)
                        fault(where, "the traffic path " + d->PathGroup->game_object().path() + " has " +
                                         std::to_string(points) + (points == 1 ? " point" : " points") +
                                         "; a path needs at least two");
                }
                const std::pair<const char*, const Ref<WheelCollider>*> wheels[] = {
                    {"wheelFL", &d->wheelFL}, {"wheelFR", &d->wheelFR}, {"wheelRL", &d->wheelRL}, {"wheelRR", &d->wheelRR}};
                for (const auto& [name, wheel] : wheels)
                    if (!wheel->get()) fault(where, std::string("AICarScript.") + name + " is not set");
                if (!o->get_component<Rigidbody>()) fault(where, "the traffic car has no Rigidbody to drive");
                // Waypoints are reached within this distance; none is ever hit dead on.
                if (!(d->distFrompath > 0))
                    fault(where, "AICarScript.distFrompath is " + number(d->distFrompath) +
                                     ", so the car never reaches a waypoint");
                if (d->CarInLoopBool && !d->ResetPoint)
                    fault(where, "AICarScript.CarInLoopBool is set but ResetPoint is not, so the car cannot loop");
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
        GameObject* holder = engine_.create_object("(templates)");
        holder->set_active(false);  // so no moment runs on the built cars
        std::map<std::string, bool> built;
        for (int i = 0; i < 10; ++i) {
            const Asset<Prefab>& t = *templates()[static_cast<size_t>(i)];
            if (!t || built.count(t.name)) continue;
            const size_t logged = engine_.log().lines().size();
            GameObject* car = engine_.instantiate(*t.get(), Vec3(0, 0, 0), quat_identity(), &holder->transform());
            built[t.name] = car != nullptr;
            if (car) {
                const Vec3 size = body_size(*car);
                if (size.z > longest_.z) longest_ = size, longest_template_ = i + 1;
                if (size.x > widest_.x) widest_ = size, widest_template_ = i + 1;
                continue;
            }
            std::string why = engine_.log().lines().size() > logged ? engine_.log().lines().back() : "it does not build";
            fault(level_->game_object().path(), "LevelScript.Car_Template_" + std::to_string(i + 1) + " " +
                                                    quoted(t.name) + " cannot be built: " + why);
        }
        if (longest_template_) check_spot_fits(longest_.z, longest_template_, widest_.x, widest_template_);
    }

    // The extent of a car's solid colliders in its own space: width (x),
    // height (y) and length (z). Triggers (the bumper sensor) and wheels are
    // not the body.
    static Vec3 body_size(GameObject& car) {
        Vec3 lo(0), hi(0);
        bool any = false;
        const Quat to_car = glm::inverse(car.transform().rotation());
        for (BoxCollider* b : car.get_components_in_children<BoxCollider>(true)) {
            if (b->is_trigger) continue;
            const Transform& t = b->transform();
            const Vec3 half = abs3(b->size * t.lossy_scale()) * 0.5f;
            const Vec3 c = to_car * (t.transform_point(b->center) - car.transform().position());
            lo = any ? glm::min(lo, c - half) : c - half;
            hi = any ? glm::max(hi, c + half) : c + half;
            any = true;
        }
        return hi - lo;
    }

    // The marked spot (the plane beside the parking arrow) must take every
    // garage car with room to spare at each end and side.
    void check_spot_fits(float length, int length_car, float width, int width_car) {
        const GameObject* arrow = level_->parkingArrow.get();
        const Transform* spot = arrow ? arrow->transform().parent() : nullptr;
        if (!spot) return;
        float spot_length = 0, spot_width = 0;
        for (MeshFilter* m : spot->game_object().get_components_in_children<MeshFilter>(true)) {
            if (m->mesh.name != "plane") continue;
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

    static constexpr float spot_margin = 0.3f;  // metres, shared between the two ends (or sides)

    Engine& engine_;
    std::vector<GameObject*> objects_;
    LevelScript* level_ = nullptr;
    std::vector<Fault> faults_;
    Vec3 longest_{0}, widest_{0};
    int longest_template_ = 0, widest_template_ = 0;
};

std::vector<Fault> check_file(const fs::path& file, const fs::path& content_dir, const fs::path& data_dir) {
    AppOptions options;
    options.headless = true;
    options.content_dir = content_dir;
    options.data_dir = data_dir;
    GameApp app(options);
    Engine& e = app.engine();
    const size_t before = e.objects().size();

    SceneLoadError error;
    if (!e.load_scene_file(file, nullptr, &error)) {
        std::string what = "does not load: ";
        // A fault inside an included prefab names that file too.
        if (error.file != file.string()) what += "in " + fs::path(error.file).lexically_relative(content_dir).string() + ": ";
        if (!error.field.empty()) what += error.field + ": ";
        return {{error.object.empty() ? "(file)" : error.object, what + error.message}};
    }
    std::vector<GameObject*> level;
    for (size_t i = before; i < e.objects().size(); ++i) level.push_back(e.objects()[i].get());
    return LevelChecker(e, std::move(level)).run();
}

}  // namespace

int main(int argc, char** argv) {
    fs::path content_dir = TS_CONTENT_DIR;
    std::vector<fs::path> files;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (options_done || a.empty() || a[0] != '-' || a == "-") {
            files.emplace_back(a);
        } else if (a == "--") {
            options_done = true;
        } else if (a == "--content-dir") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') return usage_error("--content-dir needs a folder");
            content_dir = argv[++i];
        } else if (a.rfind("--content-dir=", 0) == 0) {
            content_dir = a.substr(14);
            if (content_dir.empty()) return usage_error("--content-dir needs a folder");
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

    if (files.empty()) {
        const fs::path levels = content_dir / "levels";
        if (fs::is_directory(levels, ec))
            for (const auto& entry : fs::directory_iterator(levels, ec))
                if (entry.path().extension() == ".json" && !entry.is_directory()) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
    }

    std::string pattern = (fs::temp_directory_path(ec) / "tightspot-levels-XXXXXX").string();
    if (ec || !mkdtemp(pattern.data())) {
        std::cerr << "tightspot-levels: cannot make a scratch folder\n";
        return 1;
    }
    const fs::path data_dir = pattern;

    size_t faults = 0, bad_files = 0;
    int status = 0;
    for (const fs::path& file : files) {
        std::vector<Fault> found;
        try {
            found = check_file(file, content_dir, data_dir);
        } catch (const std::exception& e) {
            found = {{"(file)", std::string("cannot be checked: ") + e.what()}};
        }
        for (const Fault& f : found) std::cout << file.string() << ": " << f.object << ": " << f.what << "\n";
        faults += found.size();
        if (!found.empty()) ++bad_files;
    }
    fs::remove_all(data_dir, ec);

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
