#include "app/scenario.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>

#include "app/game_app.hpp"
#include "platform/ui/ui.hpp"
#include "platform/ui/ui_system.hpp"

namespace ts {

namespace {

std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::string trim_left(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b);
}

// Splits off the first word; the rest keeps its inner and trailing spaces
// (free text such as "Park Forward " ends where the line ends).
std::string first_word(const std::string& s, std::string& rest) {
    const size_t sp = s.find_first_of(" \t");
    if (sp == std::string::npos) {
        rest.clear();
        return s;
    }
    rest = trim_left(s.substr(sp));
    return s.substr(0, sp);
}

// Drops a trailing " # comment" from commands whose arguments are not free text.
std::string strip_comment(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == '#' && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '\t')) return trim(s.substr(0, i));
    return s;
}

std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

bool to_int(const std::string& s, int& v) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

bool to_double(const std::string& s, double& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size();
}

bool to_bool(const std::string& s, bool& v) {
    if (s == "true") v = true;
    else if (s == "false") v = false;
    else return false;
    return true;
}

std::string fmt(double v) {
    std::ostringstream o;
    o.precision(9);
    o << v;
    return o.str();
}

struct Target {
    Component* component = nullptr;
    const TypeInfo* type = nullptr;
    std::string member;  // after the dot, may be empty
};

// "TYPE.MEMBER", "TYPE#K.MEMBER" or just "TYPE" / "TYPE#K".
bool find_target(Engine& engine, const std::string& target_text, bool need_member, Target& t, std::string& error) {
    const size_t dot = target_text.find('.');
    std::string head = dot == std::string::npos ? target_text : target_text.substr(0, dot);
    t.member = dot == std::string::npos ? std::string() : target_text.substr(dot + 1);
    if (need_member && t.member.empty()) {
        error = "expected TYPE.NAME, got '" + target_text + "'";
        return false;
    }
    int k = 0;
    if (const size_t hash = head.find('#'); hash != std::string::npos) {
        if (!to_int(head.substr(hash + 1), k) || k < 0) {
            error = "bad index in '" + head + "'";
            return false;
        }
        head = head.substr(0, hash);
    }
    t.type = engine.registry().find(head);
    if (!t.type) {
        error = "unknown type " + head;
        return false;
    }
    // Inactive objects count too: scripts reach panels that are hidden.
    std::vector<Component*> all = engine.find_components(*t.type, true);
    if (static_cast<size_t>(k) >= all.size()) {
        error = "found " + std::to_string(all.size()) + " " + head + " component(s) in the loaded scenes";
        return false;
    }
    t.component = all[static_cast<size_t>(k)];
    return true;
}

}  // namespace

void ScenarioRunner::add_command(std::string name, Handler handler) { extra_.emplace_back(std::move(name), std::move(handler)); }

void ScenarioRunner::run_frames(int n) {
    if (!app_.started()) app_.start(0);
    for (int i = 0; i < n; ++i) app_.frame(GameApp::headless_frame_time);
}

bool ScenarioRunner::run_file(const std::filesystem::path& file, std::ostream& out) {
    std::ifstream in(file);
    if (!in) {
        out << file.string() << ": cannot be read\n";
        return false;
    }
    return run(in, file.string(), out);
}

bool ScenarioRunner::run(std::istream& script, const std::string& name, std::ostream& out) {
    std::string line;
    int number = 0;
    while (std::getline(script, line)) {
        ++number;
        const std::string text = trim(line);
        if (text.empty() || text[0] == '#') continue;
        std::string body = trim_left(line);
        if (!body.empty() && body.back() == '\r') body.pop_back();
        std::string args;
        const std::string command = first_word(body, args);
        // Free text runs to the end of the line; everything else may carry a comment.
        const bool free_text = command == "set-string" || command == "expect-string" || command == "expect-text" ||
                               command == "expect-log" || command == "expect-field" || command == "set";
        if (!free_text) args = trim(strip_comment(args));
        std::string error;
        if (!execute(command, args, error)) {
            out << name << ":" << number << ": " << text << ": " << error << "\n";
            return false;
        }
    }
    return true;
}

bool ScenarioRunner::execute(const std::string& command, const std::string& args, std::string& error) {
    Engine& engine = app_.engine();
    PrefStore& prefs = app_.prefs();
    const std::vector<std::string> w = words(args);
    auto need = [&](size_t n) {
        if (w.size() >= n) return true;
        error = "expected " + std::to_string(n) + " argument(s)";
        return false;
    };

    if (command == "set-int") {
        int v = 0;
        if (!need(2) || !to_int(w[1], v)) return error.empty() ? (error = "expected KEY N", false) : false;
        prefs.set_int(w[0], v);
        return true;
    }
    if (command == "set-float") {
        double v = 0;
        if (!need(2) || !to_double(w[1], v)) return error.empty() ? (error = "expected KEY X", false) : false;
        prefs.set_float(w[0], static_cast<float>(v));
        return true;
    }
    if (command == "set-string") {
        if (!need(1)) return false;
        std::string rest;
        const std::string key = first_word(args, rest);
        prefs.set_string(key, rest);
        return true;
    }
    if (command == "start") {
        int index = 0;
        if (!w.empty() && !to_int(w[0], index)) {
            error = "expected a scene build index";
            return false;
        }
        if (app_.started()) {
            error = "the game has started already";
            return false;
        }
        if (!app_.start(index)) {
            error = "scene " + std::to_string(index) + " did not load: " +
                    (engine.log().lines().empty() ? std::string() : engine.log().lines().back());
            return false;
        }
        return true;
    }
    if (command == "wait") {
        double s = 0;
        if (!need(1) || !to_double(w[0], s) || s < 0) return error.empty() ? (error = "expected SECONDS", false) : false;
        run_frames(static_cast<int>(std::lround(s / GameApp::headless_frame_time)));
        return true;
    }
    if (command == "frames") {
        int n = 0;
        if (!need(1) || !to_int(w[0], n) || n < 0) return error.empty() ? (error = "expected N", false) : false;
        run_frames(n);
        return true;
    }
    if (command == "call") {
        if (!need(1)) return false;
        Target t;
        if (!find_target(engine, w[0], true, t, error)) return false;
        const MethodInfo* m = t.type->find_method(t.member);
        if (!m) {
            error = t.type->name + " publishes no method " + t.member;
            return false;
        }
        MethodArg a;
        a.kind = m->arg;
        std::string rest;
        first_word(args, rest);
        switch (m->arg) {
            case MethodArg::Kind::none: break;
            case MethodArg::Kind::integer:
                if (!to_int(rest, a.i)) {
                    error = m->name + " takes an integer";
                    return false;
                }
                break;
            case MethodArg::Kind::real: {
                double d = 0;
                if (!to_double(rest, d)) {
                    error = m->name + " takes a number";
                    return false;
                }
                a.f = static_cast<float>(d);
                break;
            }
            case MethodArg::Kind::text: a.s = rest; break;
            case MethodArg::Kind::widget:
                error = m->name + " takes a widget; use click or set on the widget instead";
                return false;
        }
        m->call(*t.component, a);
        return true;
    }
    if (command == "set" || command == "expect-field") {
        std::string value;
        const std::string target_text = first_word(args, value);
        Target t;
        if (!find_target(engine, target_text, true, t, error)) return false;
        const FieldInfo* f = t.type->find_field(t.member);
        if (!f || f->plain == PlainKind::none) {
            error = t.type->name + " has no plain field " + t.member;
            return false;
        }
        if (command == "set") {
            if (!f->from_text(*t.component, value)) {
                error = "'" + value + "' does not fit " + t.member;
                return false;
            }
            return true;
        }
        const std::string found = f->to_text(*t.component);
        bool same = found == value;
        if (!same && f->plain == PlainKind::real) {
            double a = 0, b = 0;
            same = to_double(found, a) && to_double(value, b) && std::fabs(a - b) <= 1e-4 * std::max(1.0, std::fabs(b));
        }
        if (!same) {
            error = "found " + found;
            return false;
        }
        return true;
    }
    if (command == "click") {
        if (!need(1)) return false;
        if (!app_.started()) app_.start(0);
        GameObject* o = engine.find_path(w[0]);
        if (!o) {
            error = "no object at " + w[0];
            return false;
        }
        if (!o->active_in_hierarchy()) {
            error = w[0] + " is inactive";
            return false;
        }
        std::string covered;
        if (!app_.ui().click_center(*o, &covered)) {
            error = covered.empty() ? w[0] + " is not a clickable widget" : "the click lands on " + covered;
            return false;
        }
        run_frames(2);  // press, then release
        return true;
    }
    if (command == "expect-int") {
        int v = 0;
        if (!need(2) || !to_int(w[1], v)) return error.empty() ? (error = "expected KEY N", false) : false;
        const int found = prefs.get_int(w[0]);
        if (found != v) {
            error = "found " + std::to_string(found);
            return false;
        }
        return true;
    }
    if (command == "expect-float") {
        double v = 0, tol = 1e-4;
        if (!need(2) || !to_double(w[1], v) || (w.size() > 2 && !to_double(w[2], tol)))
            return error.empty() ? (error = "expected KEY X [TOL]", false) : false;
        const double found = prefs.get_float(w[0]);
        if (std::fabs(found - v) > tol) {
            error = "found " + fmt(found);
            return false;
        }
        return true;
    }
    if (command == "expect-string") {
        if (!need(1)) return false;
        std::string rest;
        const std::string key = first_word(args, rest);
        const std::string found = prefs.get_string(key);
        if (found != rest) {
            error = "found \"" + found + "\"";
            return false;
        }
        return true;
    }
    if (command == "expect-active") {
        bool want = false;
        if (!need(2) || !to_bool(w[1], want)) return error.empty() ? (error = "expected TYPE[.FIELD] true|false", false) : false;
        Target t;
        if (!find_target(engine, w[0], false, t, error)) return false;
        GameObject* o = &t.component->game_object();
        if (!t.member.empty()) {
            const FieldInfo* f = t.type->find_field(t.member);
            if (!f || !f->referenced_object) {
                error = t.type->name + " has no reference field " + t.member;
                return false;
            }
            o = f->referenced_object(*t.component);
            if (!o) {
                error = "the field refers to nothing";
                return false;
            }
        }
        if (o->active_in_hierarchy() != want) {
            error = "found " + std::string(o->active_in_hierarchy() ? "true" : "false");
            return false;
        }
        return true;
    }
    if (command == "expect-text") {
        std::string value;
        const std::string target_text = first_word(args, value);
        Target t;
        if (!find_target(engine, target_text, true, t, error)) return false;
        const FieldInfo* f = t.type->find_field(t.member);
        if (!f || !f->referenced_object) {
            error = t.type->name + " has no reference field " + t.member;
            return false;
        }
        GameObject* o = f->referenced_object(*t.component);
        Text* text = o ? o->get_component<Text>() : nullptr;
        if (!text) {
            error = "the field refers to no text widget";
            return false;
        }
        if (text->text != value) {
            error = "found \"" + text->text + "\"";
            return false;
        }
        return true;
    }
    if (command == "expect-scene") {
        int v = 0;
        if (!need(1) || !to_int(w[0], v)) return error.empty() ? (error = "expected INDEX", false) : false;
        if (engine.active_build_index() != v) {
            error = "found " + std::to_string(engine.active_build_index());
            return false;
        }
        return true;
    }
    if (command == "expect-timescale") {
        double v = 0;
        if (!need(1) || !to_double(w[0], v)) return error.empty() ? (error = "expected X", false) : false;
        if (std::fabs(engine.time().time_scale - v) > 1e-6) {
            error = "found " + fmt(engine.time().time_scale);
            return false;
        }
        return true;
    }
    if (command == "expect-log") {
        if (args.empty()) {
            error = "expected TEXT";
            return false;
        }
        if (!engine.log().contains(args)) {
            error = "no log line contains it (" + std::to_string(engine.log().lines().size()) + " lines)";
            return false;
        }
        return true;
    }
    for (auto& [name, handler] : extra_)
        if (name == command) return handler(app_, args, error);
    error = "unknown command";
    return false;
}

}  // namespace ts
