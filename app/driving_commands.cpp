/*
 * Registers text commands with a scenario runner so that a script can drive the car and check
 * where it ends up. Each handler splits its arguments into words, checks their count and values,
 * and only then acts; on failure it returns false with the reason in `error`. The pedal and
 * steering commands write scripted values into the shared DrivingInput service, where they stay
 * until another command changes them. The others find a component in the loaded scene and move it,
 * switch it or measure it. Of all these, only hold runs game time itself.
 */
#include "app/driving_commands.hpp"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_app.hpp"
#include "app/scenario.hpp"
#include "app/scenario_text.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/ui/ui.hpp"
#include "platform/vehicle/vehicle.hpp"

namespace ts {

namespace {

using namespace scenario;

// The scripted pedal behind a control name, or null.
float* control(DrivingInput& in, const std::string& name) {
    if (name == "gas") return &in.scripted_gas;
    if (name == "brake") return &in.scripted_brake;
    if (name == "left") return &in.scripted_left;
    if (name == "right") return &in.scripted_right;
    return nullptr;
}

// A component that a driving command names: a TARGET without a member.
Component* find_component(ScenarioRunner& r, const std::string& text, std::string& error) {
    Target t;
    if (!find_target(r.app().engine(), text, t, error)) return nullptr;
    // A target may go on to name a member, but these commands act on a whole component, so such a
    // target is refused rather than its member silently ignored.
    if (!t.member.empty()) {
        error = "expected TYPE, TYPE#K or X->TYPE, got '" + text + "'";
        return nullptr;
    }
    return t.component;
}

// The game always has the vehicle kit.
DrivingInput& input(ScenarioRunner& r) { return r.app().engine().required_service<DrivingInput>(); }

// The search goes up the hierarchy, so a type on a child object finds the body above it. The
// result can be null: place then moves the component's own object, and expect-speed-below takes
// the speed as 0.
Rigidbody* body_of(Component& c) { return c.game_object().get_component_in_parent<Rigidbody>(); }

// The value is 1 for press and 0 for release. It takes no game time, so a press shows its effect
// only once a later command runs the game.
bool press_or_release(ScenarioRunner& r, const std::string& args, std::string& error, float value) {
    const auto w = words(args);
    if (!word_count(w, 1, 1, "gas, brake, left or right", error)) return false;
    float* c = control(input(r), w[0]);
    if (!c) return (error = "expected gas, brake, left or right"), false;
    *c = value;
    return true;
}

// Every check comes before the pedal goes down, so a bad control name or duration leaves the input
// as it was. The pedal ends at 0 even if an earlier press had put it down.
bool hold(ScenarioRunner& r, const std::string& args, std::string& error) {
    const auto w = words(args);
    double seconds = 0;
    if (!word_count(w, 2, 2, "gas|brake|left|right SECONDS", error)) return false;
    if (!control(input(r), w[0])) return (error = "expected gas, brake, left or right"), false;
    if (!parse_seconds(w[1], seconds, error) || !r.ensure_started(error)) return false;
    *control(input(r), w[0]) = 1;
    // The result is kept rather than returned at once, so that the pedal is let go even when the
    // run fails.
    const bool ok = r.run_seconds(seconds, error);
    *control(input(r), w[0]) = 0;
    return ok;
}

bool steer(ScenarioRunner& r, const std::string& args, std::string& error) {
    const auto w = words(args);
    float x = 0;
    if (!word_count(w, 1, 1, "X in -1..1", error)) return false;
    if (!parse_float(w[0], x) || x < -1 || x > 1) return (error = "expected X in -1..1"), false;
    DrivingInput& in = input(r);
    // For example, "steer 0.5" stores 0.5 and marks the steering as held, while "steer 0" stores 0
    // and clears the mark.
    in.scripted_steer = x;
    // Straight ahead hands the steering back to the devices.
    in.scripted_steer_held = x != 0;
    return true;
}

bool gear(ScenarioRunner& r, const std::string& args, std::string& error) {
    const auto w = words(args);
    int n = 0;
    if (!word_count(w, 1, 1, "N (0 drive, 1 reverse)", error)) return false;
    if (!parse_int(w[0], n) || (n != 0 && n != 1)) return (error = "expected N (0 drive, 1 reverse), got '" + w[0] + "'"), false;
    if (!r.ensure_started(error)) return false;
    GearLever* lever = GearLever::find(r.app().engine());
    if (!lever) return (error = "no gear lever on an object tagged \"gearBtn\""), false;
    // Asking for the gear already set must not click the button a second time.
    if (lever->value == n) return true;
    // As a player does it: through the game's gear button when it shows,
    // which also turns its picture, moves the sensor camera and hides the
    // gear hint.
    if (auto* button = lever->game_object().get_component<Button>(); button && button->is_active_and_enabled())
        button->click();
    // Set after the click, so the lever ends at N whatever the click did to it, and also when no
    // active button is there.
    lever->value = n;
    return true;
}

bool place(ScenarioRunner& r, const std::string& args, std::string& error) {
    const auto w = words(args);
    float x = 0, y = 0, z = 0, yaw = 0;
    if (!word_count(w, 5, 5, "TYPE X Y Z YAW", error)) return false;
    if (!parse_float(w[1], x) || !parse_float(w[2], y) || !parse_float(w[3], z) || !parse_float(w[4], yaw))
        return (error = "expected TYPE X Y Z YAW with finite numbers"), false;
    if (!r.ensure_started(error)) return false;
    Component* c = find_component(r, w[0], error);
    if (!c) return false;
    Rigidbody* rb = body_of(*c);
    // The body's object is what moves, when the type sits below it.
    Transform& t = rb ? rb->transform() : c->transform();
    // Only yaw is given, so pitch and roll become 0 and a tilted car is set level.
    t.set_position_and_rotation(Vec3(x, y, z), quat_from_euler(Vec3(0, yaw, 0)));
    if (rb) {
        // Without this the body would carry its old motion on from the new place.
        rb->set_velocity(Vec3(0, 0, 0));
        rb->set_angular_velocity(Vec3(0, 0, 0));
    }
    return true;
}

bool expect_position(ScenarioRunner& r, const std::string& args, std::string& error) {
    const auto w = words(args);
    float x = 0, z = 0, tol = 0;
    if (!word_count(w, 4, 4, "TYPE X Z TOL", error)) return false;
    if (!parse_float(w[1], x) || !parse_float(w[2], z) || !parse_float(w[3], tol) || tol < 0)
        return (error = "expected TYPE X Z TOL with finite numbers and TOL at least 0"), false;
    Component* c = find_component(r, w[0], error);
    if (!c) return false;
    // Measured at the component's own object, whereas place moves the body's: a type sitting 1 m
    // to the side of its body reads 1 m away right after being placed there, and TOL has to cover
    // that.
    const Vec3 p = c->transform().position();
    // Height is ignored. With 10, 5 expected and 13, 9 found, the distance is hypot(3, 4) = 5,
    // which still passes with a TOL of 5.
    const float d = std::hypot(p.x - x, p.z - z);
    if (d > tol) {
        std::ostringstream o;
        o << "found x " << p.x << " z " << p.z << ", " << d << " m away";
        error = o.str();
        return false;
    }
    return true;
}

bool expect_speed_below(ScenarioRunner& r, const std::string& args, std::string& error) {
    const auto w = words(args);
    float kmh = 0;
    if (!word_count(w, 2, 2, "TYPE KMH", error)) return false;
    if (!parse_float(w[1], kmh)) return (error = "expected TYPE KMH"), false;
    Component* c = find_component(r, w[0], error);
    if (!c) return false;
    const Rigidbody* rb = body_of(*c);
    // From metres per second to km/h: 10 becomes 36. Vertical motion counts too, so a falling car
    // is not at rest.
    const float found = rb ? glm::length(rb->velocity()) * 3.6f : 0.0f;
    // The limit itself fails: 36 km/h is not below 36. Written as a negation so that a speed that
    // is not a number fails as well.
    if (!(found < kmh)) {
        std::ostringstream o;
        o << "found " << found << " km/h";
        error = o.str();
        return false;
    }
    return true;
}

}  // namespace

// The handlers keep no state and get the runner at each call; press and release share one handler
// and differ only in the value passed.
void add_driving_commands(ScenarioRunner& runner) {
    runner.add_command("press", [](ScenarioRunner& r, const std::string& args, std::string& error) {
        return press_or_release(r, args, error, 1);
    });
    runner.add_command("release", [](ScenarioRunner& r, const std::string& args, std::string& error) {
        return press_or_release(r, args, error, 0);
    });
    runner.add_command("hold", hold);
    runner.add_command("steer", steer);
    runner.add_command("gear", gear);
    runner.add_command("place", place);
    runner.add_command("expect-position", expect_position);
    runner.add_command("expect-speed-below", expect_speed_below);
}

}  // namespace ts
