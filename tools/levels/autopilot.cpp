/*
 * Drives a car through a level in the headless game and records the commands as a scenario script.
 * A route file is read into steps; `to` points are collected until a step such as stop, reverse or
 * park needs the car to have arrived, and the Autopilot then follows them as one line. At each
 * tick it reads the car's pose from the Driver and answers with pedals, wheel and gear. The Driver
 * runs each command in the game at once and writes it down. An error in the Driver stops further
 * commands, and a failure in the Autopilot ends the route.
 */
#include "tools/levels/autopilot.hpp"

#include "app/driving_commands.hpp"
#include "app/game_app.hpp"
#include "app/scenario.hpp"
#include "game/play/game_manager.hpp"
#include "game/play/level_script.hpp"
#include "game/play/player_colission.hpp"
#include "game/progress/keys.hpp"
#include "game/world/props.hpp"
#include "platform/vehicle/controls.hpp"
#include "platform/vehicle/vehicle_controller.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace ts::autopilot {

namespace fs = std::filesystem;

namespace {

constexpr int tick_frames = 3;  // the autopilot decides every 3 frames (0.05 s)
constexpr double frame = GameApp::headless_frame_time;

struct Point {
    double x = 0, z = 0;
};

struct Pose {
    double x = 0, z = 0, yaw = 0;  // yaw in radians, 0 along +z, growing towards +x
    double speed = 0;               // m/s along the car's forward axis
};

// The game under the autopilot's hands: every command it gives runs through
// the scenario runner and goes into the script as it ran.
class Driver {
public:
    Driver(const AppOptions& options, bool upgraded) : app_(options), runner_(app_) {
        add_driving_commands(runner_);
        // The preferences are set up before any frame runs. The upgrade comes second because it
        // reads the selected car from the same store.
        apply_level_start(options, app_.prefs());
        if (upgraded) upgrade_selected_car_fully(app_.prefs());
        runner_.set_start_scene(2);
        // The runner calls this for each frame it advances, so frames and contacts are counted in
        // one place whatever command made time pass. The lambda holds `this`, so a Driver must
        // stay where it was built.
        runner_.set_frame_driver([this](double dt, std::string&) {
            app_.frame(dt);
            ++frames_;
            // A contact is PlayerCrashBool going from true to false, and armed_ holds its value
            // from the frame before. The run true, false, false, true, false counts as two. The
            // increment stands last in the condition, so it happens only on such a change, and
            // only the first one stores the position.
            if (const PlayerColission* pc = player_contacts()) {
                if (armed_ && !pc->PlayerCrashBool && contacts_++ == 0)
                    if (const GameObject* c = car()) first_contact_ = c->transform().position();
                armed_ = pc->PlayerCrashBool;
            }
            return true;
        });
    }

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    long long frames() const { return frames_; }
    int contacts() const { return contacts_; }
    Vec3 first_contact() const { return first_contact_; }

    // The waiting time so far has to go into the script before the line, or the command would come
    // too early when the script is played back.
    void command(const std::string& line) {
        flush_wait();
        run(line);
        script_ << line << "\n";
    }
    void comment(const std::string& text) {
        flush_wait();
        script_ << "# " << text << "\n";
    }
    // The game runs the wait at once, but the script only gets the sum: three ticks of 3 frames
    // without a command between them become a single "wait 0.15".
    void frames(int n) {
        run("wait " + seconds(n));
        pending_frames_ += n;
    }
    void flush_wait() {
        if (pending_frames_ > 0) script_ << "wait " << seconds(pending_frames_) << "\n";
        pending_frames_ = 0;
    }
    // The drive usually ends with a wait that no command follows, so it is written out here.
    std::string script() {
        flush_wait();
        return script_.str();
    }

    GameManager* manager() { return app_.engine().find_object_of_type<GameManager>(); }
    // The car is looked up anew at each call, so no pointer is kept from one frame to the next.
    // The result is null while the level or its car does not exist, and controller() and
    // player_contacts() pass that on.
    GameObject* car() {
        LevelScript* level = app_.engine().find_object_of_type<LevelScript>();
        return level ? level->wreckClone.get() : nullptr;
    }
    VehicleController* controller() {
        GameObject* c = car();
        return c ? c->get_component<VehicleController>() : nullptr;
    }
    const PlayerColission* player_contacts() {
        GameObject* c = car();
        return c ? c->get_component<PlayerColission>() : nullptr;
    }
    bool active(const Ref<GameObject>& o) { return o && o->active_in_hierarchy(); }
    GearLever* lever() { return GearLever::find(app_.engine()); }
    // Traffic cars whose middle is within `radius` of `at`.
    int traffic_within(Point at, double radius) {
        int n = 0;
        for (const GameObject* o : app_.engine().find_objects_with_tag("Traffic")) {
            const Vec3 p = o->transform().position();
            if (std::hypot(p.x - at.x, p.z - at.z) < radius) ++n;
        }
        return n;
    }
    // Whether the road blocker nearest `at` is at the bottom of its travel;
    // nothing when the level has none.
    std::optional<bool> blocker_down(Point at) {
        const Roadblocker* nearest = nullptr;
        double best = 0;
        for (const Roadblocker* b : app_.engine().find_objects_of_type<Roadblocker>()) {
            const Vec3 p = b->transform().position();
            const double d = std::hypot(p.x - at.x, p.z - at.z);
            if (!nearest || d < best) nearest = b, best = d;
        }
        if (!nearest) return std::nullopt;
        return nearest->transform().local_position().y <= nearest->endpos + 0.05f;
    }
    std::optional<Pose> pose() {
        GameObject* c = car();
        VehicleController* vc = controller();
        if (!c || !vc) return std::nullopt;
        const Vec3 p = c->transform().position();
        // Turning the +z axis by the car's rotation gives its forward direction. With x as the
        // first argument of atan2, forward (0, 0, 1) gives yaw 0 and (1, 0, 0) gives a quarter
        // turn.
        const Vec3 f = c->transform().rotation() * Vec3(0, 0, 1);
        return Pose{p.x, p.z, std::atan2(f.x, f.z), vc->forward_speed()};
    }
    int coins() { return app_.prefs().get_int(keys::HighScoreDB); }
    // The drive is over: the parking check holds a parked car still, and a
    // finished level may stop the clock before the route's end.
    bool parked() {
        VehicleController* vc = controller();
        if (vc && vc->rigidbody() && vc->rigidbody()->is_kinematic) return true;
        GameManager* gm = manager();
        return gm && active(gm->LevelCompletePanel);
    }

private:
    // Trailing zeros are dropped to keep the script readable: 0.050 becomes 0.05, and 1.000
    // becomes 1. The loop stops at the decimal point at the latest, so zeros before it stay.
    static std::string seconds(long long n) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(n) * frame);
        std::string s = buf;
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
        return s;
    }
    // After the first error nothing more is run, so error_ keeps the message of the command that
    // caused it.
    void run(const std::string& line) {
        if (!error_.empty()) return;
        std::istringstream in(line + "\n");
        std::ostringstream err;
        if (!runner_.run(in, "drive", err)) error_ = err.str();
    }

    // The runner is built on app_, so app_ must be declared before it; it is then also destroyed
    // after it.
    GameApp app_;
    ScenarioRunner runner_;
    std::ostringstream script_;
    long long pending_frames_ = 0;
    long long frames_ = 0;
    int contacts_ = 0;
    Vec3 first_contact_{0};
    bool armed_ = true;
    std::string error_;
};

// Angles have to be brought back to half a turn either way before they are used as a difference:
// from 179 to -179 degrees is -358 when subtracted, but the car only has to turn by 2.
double wrap(double a) {
    while (a > M_PI) a -= 2 * M_PI;
    while (a < -M_PI) a += 2 * M_PI;
    return a;
}

// The controls as last given, so only changes go into the script.
struct Controls {
    bool gas = false, brake = false;
    double steer = 0;
    // 1 is reverse, as follow() reads it. measure_car() puts in the gear the car really starts in.
    int gear = 0;
};

class Autopilot {
public:
    Autopilot(Driver& d, bool trace) : d_(d), trace_(trace) {}

    double target_speed = 3;
    double lookahead = 2.5;
    int gear_changes = 0;
    int steer_reversals = 0;

    void set_gas(bool on) {
        if (on == c_.gas) return;
        c_.gas = on;
        d_.command(on ? "press gas" : "release gas");
    }
    void set_brake(bool on) {
        if (on == c_.brake) return;
        c_.brake = on;
        d_.command(on ? "press brake" : "release brake");
    }
    void set_steer(double s) {
        // Tenths are plenty for the wheel and keep the script short.
        s = std::round(std::clamp(s, -1.0, 1.0) * 10) / 10;
        // A change of one tenth is ignored, so from 0.3 the wheel goes to 0.5 but not to 0.4.
        // Going back to 0 and reaching full lock always pass, otherwise the wheel could stay
        // slightly turned or stop short of the lock.
        if (s == c_.steer || (s != 0 && std::fabs(s - c_.steer) < 0.15 && std::fabs(s) < 0.95)) return;
        // A reversal is the wheel going over from one clear turn to the other;
        // the small corrections on a straight do not count.
        if (std::fabs(s) >= reversal_lock) {
            // The last sign is kept through small angles and straight stretches, so right,
            // straight, left counts as one reversal. 0 means there has been no clear turn yet.
            const int sign = s > 0 ? 1 : -1;
            if (last_steer_sign_ != 0 && sign != last_steer_sign_) ++steer_reversals;
            last_steer_sign_ = sign;
        }
        c_.steer = s;
        char buf[32];
        std::snprintf(buf, sizeof buf, "steer %g", s);
        d_.command(buf);
    }
    void set_gear(int g) {
        if (g == c_.gear) return;
        c_.gear = g;
        ++gear_changes;
        d_.command("gear " + std::to_string(g));
    }

    // Brakes until the car stands still.
    void come_to_rest() {
        set_gas(false);
        // A car that already stands gets no brake command, which keeps the script free of it.
        if (const auto p = d_.pose(); p && std::fabs(p->speed) < 0.03) return;
        set_brake(true);
        // The loop is bounded at 400 ticks, 20 seconds, in case the car never gets slow enough.
        // The brake stays pressed afterwards; follow() releases it.
        for (int i = 0; i < 400 && d_.ok(); ++i) {
            const auto p = d_.pose();
            if (!p || std::fabs(p->speed) < 0.03 || d_.parked()) break;
            d_.frames(tick_frames);
        }
    }

    void pause(double seconds) {
        set_gas(false);
        set_brake(true);
        // At least one frame passes, even for a pause shorter than that.
        d_.frames(std::max(1, static_cast<int>(std::lround(seconds / frame))));
    }

    // Stands on the brake, a tick at a time, until `done` says go.
    template <class Done>
    void hold_until(Done done, const char* what) {
        set_gas(false);
        set_brake(true);
        for (int i = 0; d_.ok(); ++i) {
            // The test comes before the first wait, so a road that is already clear costs no time.
            // `done` is called once per tick, which lets it remember what it saw the tick before.
            if (done()) return;
            if (i * tick_frames * frame > 120) {
                fail(std::string("two minutes and ") + what);
                return;
            }
            d_.frames(tick_frames);
        }
    }

    void until_clear(Point at, double radius) {
        hold_until([&] { return d_.traffic_within(at, radius) == 0; }, "the traffic never cleared");
    }

    void until_blocker_sinks(Point at) {
        bool was_up = false;
        hold_until(
            [&] {
                const std::optional<bool> down = d_.blocker_down(at);
                if (!down) return true;  // no blocker: nothing to wait for
                // It is not enough that the blocker is down, as it may be about to rise. The car
                // goes only when the blocker was up a tick ago and is down now: for down, up, up,
                // down that is the fourth tick.
                const bool go = *down && was_up;
                was_up = !*down;
                return go;
            },
            "the road blocker never sank");
    }

    // Follows the polyline from where the car stands, in the current gear,
    // and stops on its last point.
    bool follow(const std::vector<Point>& route) {
        if (route.empty()) return true;
        auto start = d_.pose();
        if (!start) return fail("no car to drive");
        // The car's own position becomes the first point, so the path has at least two points and
        // one segment. The index path.size() - 2 below depends on that.
        std::vector<Point> path{{start->x, start->z}};
        path.insert(path.end(), route.begin(), route.end());
        const double dir = c_.gear == 1 ? -1 : 1;
        set_brake(false);
        const long long limit = d_.frames() + static_cast<long long>(120 / frame);
        size_t on = 0;  // the segment the car is on
        while (d_.ok()) {
            const auto p = d_.pose();
            if (!p) return fail("the car is gone");
            if (d_.frames() > limit) return fail("two minutes and the route's end is not reached");
            const Point at{p->x, p->z};
            const auto [seg, t] = nearest(path, on, at);
            on = seg;
            const double left = remaining(path, seg, t);
            const double v = dir * p->speed;  // along the way of travel
            // Three things end the drive: less than 0.12 m left, the end of the last segment
            // passed, or the game holding the car. Without the second, a car that went by the last
            // point at some distance would never finish.
            if (left < 0.12 || (seg == path.size() - 2 && t >= 1.0) || d_.parked()) break;

            // Pure pursuit on the car's middle: aim at the point `lookahead`
            // further along the route and turn the wheel for the arc through it.
            const Point aim = along(path, seg, t, lookahead);
            // In reverse the car travels tail first, so the heading is turned by half a circle and
            // the aim is measured from the rear.
            const double heading = dir > 0 ? p->yaw : wrap(p->yaw + M_PI);
            const double bearing = std::atan2(aim.x - at.x, aim.z - at.z);
            const double alpha = wrap(bearing - heading);
            // The lower limit of 0.5 keeps the curvature bounded when the aim point is very close.
            const double dist = std::max(0.5, std::hypot(aim.x - at.x, aim.z - at.z));
            const double curvature = 2 * std::sin(alpha) / dist;
            // The wheel angle for an arc is the arctangent of curvature times wheelbase, given
            // here as a share of full lock. With a wheelbase of 2.6, a lock of 35 degrees and an
            // aim 10 degrees off at 2.5 m, the curvature is 0.139, the angle about 20 degrees and
            // the share 0.57, which set_steer rounds to 0.6.
            const double wheel = std::atan(curvature * base_) / max_steer_;
            // The sign flips in reverse, because the same wheel angle then bends the path to the
            // other side as seen along the way of travel.
            set_steer(dir * wheel);

            // Slow enough to stop on the last point with gentle braking; the
            // pedals switch with some slack so the script stays short.
            const double want = std::min(target_speed, std::sqrt(2 * 1.2 * std::max(0.0, left - 0.1)) + 0.15);
            // Short of the end and standing: creep on, or the car would stand there for ever.
            if (v < want - 0.4 || (c_.gas && v < want + 0.1) || v < 0.05) {
                // For a wanted speed of 3 the gas comes on below 2.6 and stays until 3.1; the
                // brake comes on above 3.6 and stays until 3.0. In between the car rolls with both
                // pedals free.
                set_brake(false);
                set_gas(true);
            } else if (v > want + 0.6 || (c_.brake && v > want)) {
                set_gas(false);
                set_brake(true);
            } else {
                set_gas(false);
                set_brake(false);
            }
            if (trace_ && ++ticks_ % 10 == 0)
                std::fprintf(stderr, "  t %.2f  x %.2f z %.2f yaw %.1f  v %.2f  left %.2f  steer %.1f\n",
                             d_.frames() * frame, p->x, p->z, p->yaw * 180 / M_PI, p->speed, left, c_.steer);
            d_.frames(tick_frames);
        }
        set_steer(0);
        come_to_rest();
        return d_.ok();
    }

    // The car as the level made it: its size, and the gear it starts in.
    void measure_car() {
        // Without a car the default wheelbase and steering angle stay in use. The gear below is
        // copied without a command, so it neither counts as a change nor goes into the script.
        if (VehicleController* vc = d_.controller()) {
            base_ = std::max(1.0f, vc->wheelbase());
            max_steer_ = vc->max_steer_angle * M_PI / 180;
        }
        if (const GearLever* lever = d_.lever()) c_.gear = lever->value;
    }

    // Returns false so that a caller can report and leave in one statement. drive() looks at
    // `failure` and not at the result.
    bool fail(const std::string& why) {
        failure = why;
        return false;
    }
    std::string failure;

private:
    // The route segment nearest to `at` and how far along it (0..1), looking
    // only at the segment the car is on and the next two: a route that comes
    // back near itself must not skip ahead.
    static std::pair<size_t, double> nearest(const std::vector<Point>& path, size_t from, Point at) {
        size_t best = from;
        double best_t = 0, best_d = 1e18;
        for (size_t i = from; i + 1 < path.size() && i <= from + 2; ++i) {
            const double dx = path[i + 1].x - path[i].x, dz = path[i + 1].z - path[i].z;
            const double len2 = dx * dx + dz * dz;
            // Two equal points in a row make a segment of no length; t is then 0 instead of a
            // division by zero.
            double t = len2 > 0 ? ((at.x - path[i].x) * dx + (at.z - path[i].z) * dz) / len2 : 0;
            const double tc = std::clamp(t, 0.0, 1.0);
            const double d = std::hypot(path[i].x + tc * dx - at.x, path[i].z + tc * dz - at.z);
            // Later segments win ties, so a corner's point moves the car on.
            if (d <= best_d + 1e-9) {
                best = i;
                best_d = d;
                // Only the last segment reports t unclamped, so that follow() can see a value of 1
                // or more once the car has passed the end.
                best_t = i + 2 == path.size() ? t : tc;
            }
        }
        return {best, best_t};
    }
    static double seg_len(const std::vector<Point>& p, size_t i) {
        return std::hypot(p[i + 1].x - p[i].x, p[i + 1].z - p[i].z);
    }
    static double remaining(const std::vector<Point>& path, size_t seg, double t) {
        double d = (1 - t) * seg_len(path, seg);
        for (size_t i = seg + 1; i + 1 < path.size(); ++i) d += seg_len(path, i);
        return d;
    }
    // The point `ahead` metres further along the route; past its end the
    // last segment goes on straight, so the car arrives lined up with it.
    static Point along(const std::vector<Point>& path, size_t seg, double t, double ahead) {
        // With segments of 2 m and 3 m, the car halfway along the first and 2.5 m ahead, d starts
        // at 3.5; less the first segment that leaves 1.5, the middle of the second.
        double d = t * seg_len(path, seg) + ahead;
        size_t i = seg;
        while (i + 2 < path.size() && d > seg_len(path, i)) {
            d -= seg_len(path, i);
            ++i;
        }
        // The tiny minimum avoids dividing by zero when the segment has no length.
        const double len = std::max(1e-9, seg_len(path, i));
        const double u = d / len;
        return {path[i].x + u * (path[i + 1].x - path[i].x), path[i].z + u * (path[i + 1].z - path[i].z)};
    }

    Driver& d_;
    bool trace_;
    Controls c_;
    int last_steer_sign_ = 0;
    long long ticks_ = 0;
    double base_ = 2.6;
    double max_steer_ = 35 * M_PI / 180;
};

}  // namespace

std::optional<std::vector<Step>> read_route(const fs::path& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    std::vector<Step> steps;
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        std::istringstream words(line);
        std::string w;
        if (!(words >> w) || w[0] == '#') continue;
        Step s;
        s.kind = Step::note;
        // Reports file and line and gives an empty result, so reading stops at the first bad line
        // and no partial route is returned.
        const auto bad = [&](const char* want) {
            error = file.string() + ":" + std::to_string(n) + ": expected " + want;
            return std::nullopt;
        };
        if (w == "speed" || w == "lookahead" || w == "pause") {
            s.kind = w == "speed" ? Step::speed : w == "lookahead" ? Step::lookahead : Step::pause;
            if (!(words >> s.a) || !(s.a > 0)) return bad((w + " and a number above 0").c_str());
        } else if (w == "to") {
            s.kind = Step::to;
            if (!(words >> s.a >> s.b)) return bad("to X Z");
        } else if (w == "clear") {
            s.kind = Step::clear;
            if (!(words >> s.a >> s.b >> s.c) || !(s.c > 0)) return bad("clear X Z R with R above 0");
        } else if (w == "blocker") {
            s.kind = Step::blocker;
            if (!(words >> s.a >> s.b)) return bad("blocker X Z");
        } else if (w == "forward" || w == "reverse" || w == "stop" || w == "park") {
            s.kind = w == "forward" ? Step::forward : w == "reverse" ? Step::reverse : w == "stop" ? Step::stop : Step::park;
        } else if (w == "note") {
            // A note takes the rest of the line as it is, including any #. If only spaces follow,
            // the search finds nothing and the erase empties the text.
            std::getline(words, s.text);
            s.text.erase(0, s.text.find_first_not_of(' '));
        } else {
            return bad("speed, lookahead, forward, reverse, to, stop, pause, clear, blocker, park or note");
        }
        // After its numbers a step may be followed only by a comment. A note has already used up
        // its line, so it is accepted without this check.
        if (!(words >> w) || w[0] == '#' || s.kind == Step::note) {
            steps.push_back(s);
            continue;
        }
        return bad("nothing more on the line");
    }
    return steps;
}

void upgrade_selected_car_fully(PrefStore& prefs) {
    const int car = prefs.get_int(keys::SelCarDB);
    for (keys::UpgradeKind kind : keys::upgrade_kinds) prefs.set_int(keys::CrntCar(kind, car), keys::stage_index.last);
}

Drive drive(const AppOptions& options, const std::vector<Step>& route, const Settings& settings) {
    Driver d(options, settings.upgraded);
    Autopilot pilot(d, settings.trace);
    Drive out;

    d.comment("The start camera flies in; the controls show when it has landed.");
    // Waits one frame at a time, for at most 1800 frames, until the controls are shown and the car
    // exists. If that never happens the route still starts, and the first stretch to follow
    // reports a missing car.
    for (int i = 0; i < 30 * 60 && d.ok(); ++i) {
        GameManager* gm = d.manager();
        if (gm && d.active(gm->ControlsBTnPanel) && d.car()) break;
        d.frames(1);
    }
    d.frames(30);
    // This needs the car, so it cannot happen before the wait above. The frame count is taken
    // afterwards, so the time of the drive leaves out the camera's flight.
    pilot.measure_car();
    const long long drive_start = d.frames();

    // Points wait here until a step calls follow(), so a route must end with such a step or its
    // last points are not driven. speed and lookahead act at once and do not drive the waiting
    // points first: with to, speed 2, to, stop the whole stretch is driven at 2.
    std::vector<Point> pending;
    for (const Step& s : route) {
        if (!d.ok() || !pilot.failure.empty()) break;
        switch (s.kind) {
        case Step::speed: pilot.target_speed = s.a; break;
        case Step::lookahead: pilot.lookahead = s.a; break;
        case Step::note: d.comment(s.text); break;
        case Step::to: pending.push_back({s.a, s.b}); break;
        case Step::forward:
        case Step::reverse:
            // The points so far belong to the old gear, so they are driven first. The car is then
            // brought to a stand before the lever moves.
            pilot.follow(pending);
            pending.clear();
            pilot.come_to_rest();
            pilot.set_gear(s.kind == Step::reverse ? 1 : 0);
            break;
        case Step::stop:
            pilot.follow(pending);
            pending.clear();
            break;
        case Step::pause:
            pilot.follow(pending);
            pending.clear();
            pilot.pause(s.a);
            break;
        case Step::clear:
            pilot.follow(pending);
            pending.clear();
            pilot.until_clear({s.a, s.b}, s.c);
            break;
        case Step::blocker:
            pilot.follow(pending);
            pending.clear();
            pilot.until_blocker_sinks({s.a, s.b});
            break;
        case Step::park:
            pilot.follow(pending);
            pending.clear();
            d.comment("The parked countdown.");
            pilot.pause(5);
            break;
        }
    }
    out.seconds = static_cast<double>(d.frames() - drive_start) * frame;
    // The manager is looked up again at the end, because the one seen during the start may not be
    // the current object any more.
    GameManager* gm = d.manager();
    out.completed = gm && d.active(gm->LevelCompletePanel);
    out.contacts = d.contacts();
    out.contact_x = d.first_contact().x;
    out.contact_z = d.first_contact().z;
    out.coins = d.coins();
    out.gear_changes = pilot.gear_changes;
    out.steer_reversals = pilot.steer_reversals;
    // If the car is gone, the position in the result keeps its default values.
    if (const auto p = d.pose()) {
        out.x = p->x;
        out.z = p->z;
        out.yaw = p->yaw * 180 / M_PI;
    }
    // An error from the game comes first, since a failure of the pilot may only be a result of it.
    out.failure = !d.ok() ? "the game refused a command: " + d.error() : pilot.failure;
    // The script is handed over after a failed drive as well, up to the point it reached.
    out.script = d.script();
    return out;
}

}  // namespace ts::autopilot
