#include "app/driving_commands.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_app.hpp"
#include "app/scenario.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/vehicle/vehicle.hpp"

namespace ts {

namespace {

std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

bool to_float(const std::string& s, float& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(d)) return false;
    v = static_cast<float>(d);
    return true;
}

bool to_int(const std::string& s, int& v) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// The scripted pedal behind a control name, or null.
float* control(DrivingInput& in, const std::string& name) {
    if (name == "gas") return &in.scripted_gas;
    if (name == "brake") return &in.scripted_brake;
    if (name == "left") return &in.scripted_left;
    if (name == "right") return &in.scripted_right;
    return nullptr;
}

void ensure_started(GameApp& app) {
    if (!app.started()) app.start(0);
}

// "TYPE" or "TYPE#K": the K-th component of a registered type, inactive ones included.
Component* find_component(GameApp& app, const std::string& text, std::string& error) {
    std::string name = text;
    int k = 0;
    if (const size_t hash = text.find('#'); hash != std::string::npos) {
        name = text.substr(0, hash);
        if (!to_int(text.substr(hash + 1), k) || k < 0) {
            error = "bad index in '" + text + "'";
            return nullptr;
        }
    }
    const TypeInfo* type = app.engine().registry().find(name);
    if (!type) {
        error = "unknown type " + name;
        return nullptr;
    }
    const std::vector<Component*> all = app.engine().find_components(*type, true);
    if (static_cast<size_t>(k) >= all.size()) {
        error = "found " + std::to_string(all.size()) + " " + name + " component(s) in the loaded scenes";
        return nullptr;
    }
    return all[static_cast<size_t>(k)];
}

Rigidbody* body_of(Component& c) { return c.game_object().get_component_in_parent<Rigidbody>(); }

bool press_or_release(GameApp& app, const std::string& args, std::string& error, float value) {
    const auto w = words(args);
    float* c = w.size() == 1 ? control(DrivingInput::of(app.engine()), w[0]) : nullptr;
    if (!c) {
        error = "expected gas, brake, left or right";
        return false;
    }
    *c = value;
    return true;
}

}  // namespace

void add_driving_commands(ScenarioRunner& runner) {
    runner.add_command("press", [](GameApp& app, const std::string& args, std::string& error) {
        return press_or_release(app, args, error, 1);
    });
    runner.add_command("release", [](GameApp& app, const std::string& args, std::string& error) {
        return press_or_release(app, args, error, 0);
    });
    runner.add_command("hold", [](GameApp& app, const std::string& args, std::string& error) {
        const auto w = words(args);
        float seconds = 0;
        float* c = w.size() == 2 ? control(DrivingInput::of(app.engine()), w[0]) : nullptr;
        if (!c || !to_float(w[1], seconds) || seconds < 0) {
            error = "expected gas|brake|left|right SECONDS";
            return false;
        }
        ensure_started(app);
        *c = 1;
        const long frames = std::lround(seconds / GameApp::headless_frame_time);
        for (long i = 0; i < frames; ++i) app.frame(GameApp::headless_frame_time);
        *control(DrivingInput::of(app.engine()), w[0]) = 0;
        return true;
    });
    runner.add_command("steer", [](GameApp& app, const std::string& args, std::string& error) {
        const auto w = words(args);
        float x = 0;
        if (w.size() != 1 || !to_float(w[0], x) || x < -1 || x > 1) {
            error = "expected X in -1..1";
            return false;
        }
        DrivingInput& in = DrivingInput::of(app.engine());
        in.scripted_steer = x;
        // Straight ahead hands the steering back to the devices.
        in.scripted_steer_held = x != 0;
        return true;
    });
    runner.add_command("gear", [](GameApp& app, const std::string& args, std::string& error) {
        const auto w = words(args);
        int n = 0;
        if (w.size() != 1 || !to_int(w[0], n)) {
            error = "expected N (0 drive, 1 reverse)";
            return false;
        }
        ensure_started(app);
        GearLever* lever = GearLever::find(app.engine());
        if (!lever) {
            error = "no gear lever on an object tagged \"gearBtn\"";
            return false;
        }
        lever->value = n;
        return true;
    });
    runner.add_command("place", [](GameApp& app, const std::string& args, std::string& error) {
        const auto w = words(args);
        float x = 0, y = 0, z = 0, yaw = 0;
        if (w.size() != 5 || !to_float(w[1], x) || !to_float(w[2], y) || !to_float(w[3], z) || !to_float(w[4], yaw)) {
            error = "expected TYPE X Y Z YAW";
            return false;
        }
        ensure_started(app);
        Component* c = find_component(app, w[0], error);
        if (!c) return false;
        Rigidbody* rb = body_of(*c);
        // The body's object is what moves, when the type sits below it.
        Transform& t = rb ? rb->transform() : c->transform();
        t.set_position_and_rotation(Vec3(x, y, z), quat_from_euler(Vec3(0, yaw, 0)));
        if (rb) {
            rb->set_velocity(Vec3(0, 0, 0));
            rb->set_angular_velocity(Vec3(0, 0, 0));
        }
        return true;
    });
    runner.add_command("expect-position", [](GameApp& app, const std::string& args, std::string& error) {
        const auto w = words(args);
        float x = 0, z = 0, tol = 0;
        if (w.size() != 4 || !to_float(w[1], x) || !to_float(w[2], z) || !to_float(w[3], tol) || tol < 0) {
            error = "expected TYPE X Z TOL";
            return false;
        }
        Component* c = find_component(app, w[0], error);
        if (!c) return false;
        const Vec3 p = c->transform().position();
        const float d = std::hypot(p.x - x, p.z - z);
        if (d > tol) {
            std::ostringstream o;
            o << "found x " << p.x << " z " << p.z << ", " << d << " m away";
            error = o.str();
            return false;
        }
        return true;
    });
    runner.add_command("expect-speed-below", [](GameApp& app, const std::string& args, std::string& error) {
        const auto w = words(args);
        float kmh = 0;
        if (w.size() != 2 || !to_float(w[1], kmh)) {
            error = "expected TYPE KMH";
            return false;
        }
        Component* c = find_component(app, w[0], error);
        if (!c) return false;
        const Rigidbody* rb = body_of(*c);
        const float found = rb ? glm::length(rb->velocity()) * 3.6f : 0.0f;
        if (!(found < kmh)) {
            std::ostringstream o;
            o << "found " << found << " km/h";
            error = o.str();
            return false;
        }
        return true;
    });
}

}  // namespace ts
