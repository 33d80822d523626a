// The built-in scenario commands:
//   set-int KEY N / set-float KEY X / set-string KEY TEXT     seed the store
//   expect-int KEY N / expect-float KEY X [TOL] / expect-string KEY TEXT
//   start [INDEX]              loads a scene (default: the command line's)
//   wait SECONDS / frames N    runs the game, at most a day of game time
//   call TARGET.METHOD [ARG]   a published method, inactive objects included
//   set TARGET.FIELD VALUE / expect-field TARGET.FIELD VALUE
//   click PATH|TARGET          a widget, through the UI's own routing
//   expect-active TARGET true|false
//   expect-text TARGET TEXT    the text widget on the object TARGET names
//   expect-scene INDEX / expect-timescale X / expect-log TEXT
//   advance-clock HOURS        moves the device clock on (or back)
//   back-key                   the device's back key (Escape on a desktop), one frame
//   expect-url URL             the address the game opened last
// TARGET is written as app/scenario_text.hpp describes.

#include <cmath>
#include <string>

#include "app/game_app.hpp"
#include "app/scenario.hpp"
#include "app/scenario_text.hpp"
#include "platform/ui/ui.hpp"
#include "platform/ui/ui_system.hpp"

namespace ts {

namespace {

using namespace scenario;
using Args = ScenarioRunner::Args;

// Ten years either way: further than any test of a daily reward needs.
constexpr double max_clock_hours = 24.0 * 365 * 10;

// Seeding does not start the game, so a script can place values before the first scene loads. The
// word count is checked before w[1] is read.
bool set_int(ScenarioRunner& r, const std::string& args, std::string& error) {
    const auto w = words(args);
    int v = 0;
    if (!word_count(w, 2, 2, "KEY N", error)) return false;
    if (!parse_int(w[1], v)) return (error = "expected a whole number, got '" + w[1] + "'"), false;
    r.app().prefs().set_int(w[0], v);
    return true;
}

// The value has to fit a float: "1e39" is refused instead of being stored as infinity.
bool set_float(ScenarioRunner& r, const std::string& args, std::string& error) {
    const auto w = words(args);
    float v = 0;
    if (!word_count(w, 2, 2, "KEY X", error)) return false;
    if (!parse_float(w[1], v)) return (error = "expected a number, got '" + w[1] + "'"), false;
    r.app().prefs().set_float(w[0], v);
    return true;
}

// The text after the key is stored with its inner and trailing spaces. A key with nothing after it
// stores an empty text, while a missing key is an error.
bool set_string(ScenarioRunner& r, const std::string& args, std::string& error) {
    std::string rest;
    const std::string key = first_word(args, rest);
    if (key.empty()) return (error = "expected KEY TEXT"), false;
    r.app().prefs().set_string(key, rest);
    return true;
}

bool expect_int(ScenarioRunner& r, const std::string& args, std::string& error) {
    const auto w = words(args);
    int v = 0;
    if (!word_count(w, 2, 2, "KEY N", error)) return false;
    if (!parse_int(w[1], v)) return (error = "expected a whole number, got '" + w[1] + "'"), false;
    const int found = r.app().prefs().get_int(w[0]);
    if (found != v) return (error = "found " + std::to_string(found)), false;
    return true;
}

bool expect_float(ScenarioRunner& r, const std::string& args, std::string& error) {
    const auto w = words(args);
    // The default tolerance absorbs float rounding: 0.1 stored as a float reads back as about
    // 0.1000000015, which differs from the double 0.1 parsed here.
    double v = 0, tol = 1e-4;
    if (!word_count(w, 2, 3, "KEY X [TOL]", error)) return false;
    // `tol` is parsed when a third word is present; otherwise the default stays.
    if (!parse_real(w[1], v) || (w.size() > 2 && (!parse_real(w[2], tol) || tol < 0)))
        return (error = "expected KEY X [TOL] with finite numbers and TOL at least 0"), false;
    const double found = r.app().prefs().get_float(w[0]);
    // Written as a negated "within tolerance" so that a NaN in the store fails the expectation
    // instead of passing it.
    if (!(std::fabs(found - v) <= tol)) return (error = "found " + format_real(found)), false;
    return true;
}

// The comparison is exact, so trailing spaces in the script line count as part of the expected
// text.
bool expect_string(ScenarioRunner& r, const std::string& args, std::string& error) {
    std::string rest;
    const std::string key = first_word(args, rest);
    if (key.empty()) return (error = "expected KEY TEXT"), false;
    const std::string found = r.app().prefs().get_string(key);
    if (found != rest) return (error = "found \"" + found + "\""), false;
    return true;
}

// Has to come before commands such as wait, frames, click and back-key, which start the game
// themselves; once it runs, this command fails.
bool start(ScenarioRunner& r, const std::string& args, std::string& error) {
    const auto w = words(args);
    int index = r.start_scene();
    if (!word_count(w, 0, 1, "[INDEX]", error)) return false;
    const int count = r.app().engine().scene_count_in_build();
    // With no argument the runner's own start scene is kept and not range-checked here. A given
    // index must lie in 0 to count - 1; with 5 scenes, 4 is accepted and 5 is refused.
    if (!w.empty() && (!parse_int(w[0], index) || index < 0 || index >= count))
        return (error = "expected a scene build index 0 to " + std::to_string(count - 1)), false;
    if (r.app().started()) return (error = "the game has started already"), false;
    // ensure_started loads the runner's stored scene, so the index has to be stored first.
    r.set_start_scene(index);
    return r.ensure_started(error);
}

// parse_seconds refuses negative and overlong times with a message that quotes the script's own
// word; run_seconds then turns the time into whole frames.
bool wait(ScenarioRunner& r, const std::string& args, std::string& error) {
    const auto w = words(args);
    double s = 0;
    if (!word_count(w, 1, 1, "SECONDS", error) || !parse_seconds(w[0], s, error)) return false;
    return r.run_seconds(s, error);
}

// Zero frames is valid and still starts the game. The upper limit is left to run_frames, which
// knows the length of a step.
bool frames(ScenarioRunner& r, const std::string& args, std::string& error) {
    const auto w = words(args);
    int n = 0;
    if (!word_count(w, 1, 1, "N", error)) return false;
    if (!parse_int(w[0], n) || n < 0) return (error = "expected a whole number of frames, got '" + w[0] + "'"), false;
    return r.run_frames(n, error);
}

// Resolves the target, finds the method on its type and converts the argument to the kind the
// method declares. It neither starts the game nor runs a frame itself, so a script that depends on
// later updates has to follow it with wait or frames.
bool call(ScenarioRunner& r, const std::string& args, std::string& error) {
    std::string rest;
    const std::string target = first_word(args, rest);
    if (target.empty()) return (error = "expected TARGET.METHOD [ARG]"), false;
    Target t;
    if (!find_target(r.app().engine(), target, t, error)) return false;
    // Here the member is a method name, so a missing member or a list index such as "[2]" makes no
    // sense and is refused before the lookup.
    if (t.member.empty() || t.index) return (error = "expected TARGET.METHOD, got '" + target + "'"), false;
    const MethodInfo* m = t.type->find_method(t.member);
    if (!m) return (error = t.type->name + " publishes no method " + t.member), false;
    MethodArg a;
    a.kind = m->arg;
    const auto w = words(rest);
    // The method's declared kind decides which field of `a` is filled; the others keep their
    // defaults. Numbers need exactly one word, so both a missing and an extra argument fail.
    switch (m->arg) {
    case MethodArg::Kind::none:
        if (!w.empty()) return (error = m->name + " takes no argument, got '" + rest + "'"), false;
        break;
    case MethodArg::Kind::integer:
        if (w.size() != 1 || !parse_int(w[0], a.i)) return (error = m->name + " takes a whole number"), false;
        break;
    case MethodArg::Kind::real:
        if (w.size() != 1 || !parse_float(w[0], a.f)) return (error = m->name + " takes a number"), false;
        break;
    // The text keeps its inner spacing, but call is registered as a word command, so outer spaces
    // and a trailing comment are already gone.
    case MethodArg::Kind::text: a.s = rest; break;
    case MethodArg::Kind::widget:
        return (error = m->name + " takes a widget; use click or set on the widget instead"), false;
    }
    m->call(*t.component, a);
    return true;
}

// The rest of the line is the value, spaces and '#' included. The write is attempted only when the
// target resolves, and whichever step fails leaves its reason in `error`.
bool set_field(ScenarioRunner& r, const std::string& args, std::string& error) {
    std::string value;
    const std::string target = first_word(args, value);
    Target t;
    return find_target(r.app().engine(), target, t, error) && write_field(t, value, error);
}

bool expect_field(ScenarioRunner& r, const std::string& args, std::string& error) {
    std::string value;
    const std::string target = first_word(args, value);
    Target t;
    std::string found;
    if (!find_target(r.app().engine(), target, t, error) || !read_field(t, found, error)) return false;
    // Equal text passes at once, which covers names, booleans and free text. Failing that, two
    // numbers are compared by value, so "1" matches "1.0".
    bool same = found == value;
    double a = 0, b = 0;
    // The margin grows with the expected value but does not shrink below 1e-4: for 1000 it is 0.1,
    // so 1000.05 passes, while for 0.5 it is 0.0001.
    if (!same && parse_real(found, a) && parse_real(value, b))
        same = std::fabs(a - b) <= 1e-4 * std::max(1.0, std::fabs(b));
    if (!same) return (error = "found " + found), false;
    return true;
}

// Starts the game first, because the object is looked up in the loaded scenes. The click goes in
// at the centre of the object and then needs frames to take effect.
bool click(ScenarioRunner& r, const std::string& args, std::string& error) {
    const auto w = words(args);
    if (!word_count(w, 1, 1, "PATH or TARGET", error) || !r.ensure_started(error)) return false;
    GameObject* o = nullptr;
    // A leading '/' selects the plain path form, and the word goes whole to find_path. Other words
    // are targets, where a reference field stands for the object it points to.
    if (w[0][0] == '/') {
        o = r.app().engine().find_path(w[0]);
        if (!o) return (error = "no object at " + w[0]), false;
    } else {
        Target t;
        if (!find_target(r.app().engine(), w[0], t, error) || !(o = target_object(t, error))) return false;
    }
    // Target lookup finds inactive objects too, so this has to be ruled out before the click is
    // routed.
    if (!o->active_in_hierarchy()) return (error = o->path() + " is inactive"), false;
    std::string covered;
    // `covered` tells the two failures apart: left empty, the object itself takes no click;
    // filled, it names what would receive the click instead.
    if (!r.app().ui().click_center(*o, &covered))
        return (error = covered.empty() ? o->path() + " is not a clickable widget" : "the click lands on " + covered), false;
    return r.run_frames(2, error);  // press, then release
}

// Works on panels that are still closed, since the lookup includes inactive objects; otherwise
// expecting false could not succeed.
bool expect_active(ScenarioRunner& r, const std::string& args, std::string& error) {
    const auto w = words(args);
    bool want = false;
    if (!word_count(w, 2, 2, "TARGET true|false", error)) return false;
    if (!parse_bool(w[1], want)) return (error = "expected true or false, got '" + w[1] + "'"), false;
    Target t;
    if (!find_target(r.app().engine(), w[0], t, error)) return false;
    GameObject* o = target_object(t, error);
    if (!o) return false;
    // The state differs from `want` at this point, so the opposite of `want` is what was found.
    if (o->active_in_hierarchy() != want) return (error = std::string("found ") + (want ? "false" : "true")), false;
    return true;
}

// Compares the whole text exactly, trailing spaces included. The text widget must sit on the very
// object the target names; children are not searched.
bool expect_text(ScenarioRunner& r, const std::string& args, std::string& error) {
    std::string value;
    const std::string target = first_word(args, value);
    Target t;
    if (!find_target(r.app().engine(), target, t, error)) return false;
    GameObject* o = target_object(t, error);
    if (!o) return false;
    Text* text = o->get_component<Text>();
    if (!text) return (error = o->path() + " has no text widget"), false;
    if (text->text != value) return (error = "found \"" + text->text + "\""), false;
    return true;
}

// Checks the active scene and runs no frames, so a scene change that takes frames to finish needs
// a wait or frames command before it.
bool expect_scene(ScenarioRunner& r, const std::string& args, std::string& error) {
    const auto w = words(args);
    int v = 0;
    if (!word_count(w, 1, 1, "INDEX", error)) return false;
    if (!parse_int(w[0], v)) return (error = "expected a scene build index, got '" + w[0] + "'"), false;
    const int found = r.app().engine().active_build_index();
    if (found != v) return (error = "found " + std::to_string(found)), false;
    return true;
}

bool expect_timescale(ScenarioRunner& r, const std::string& args, std::string& error) {
    const auto w = words(args);
    double v = 0;
    if (!word_count(w, 1, 1, "X", error)) return false;
    if (!parse_real(w[0], v)) return (error = "expected a number, got '" + w[0] + "'"), false;
    const double found = r.app().engine().time().time_scale;
    // The margin allows for rounding and little else: 0.999 does not pass for 1.
    if (std::fabs(found - v) > 1e-6) return (error = "found " + format_real(found)), false;
    return true;
}

// The text is free, so '#' and trailing spaces are part of what is searched for. An empty text is
// refused because it would say nothing about the log.
bool expect_log(ScenarioRunner& r, const std::string& args, std::string& error) {
    if (args.empty()) return (error = "expected TEXT"), false;
    const Log& log = r.app().engine().log();
    if (!log.contains(args)) return (error = "no log line contains it (" + std::to_string(log.lines().size()) + " lines)"), false;
    return true;
}

bool advance_clock(ScenarioRunner& r, const std::string& args, std::string& error) {
    const auto w = words(args);
    double hours = 0;
    if (!word_count(w, 1, 1, "HOURS", error)) return false;
    // The limit holds in both directions, as a negative number moves the clock back: 24 * 365 * 10
    // gives the 87600 in the message.
    if (!parse_real(w[0], hours) || std::fabs(hours) > max_clock_hours)
        return (error = "expected HOURS from -87600 to 87600 (ten years), got '" + w[0] + "'"), false;
    r.app().device().advance_clock(hours);
    return true;
}

bool back_key(ScenarioRunner& r, const std::string& args, std::string& error) {
    if (!word_count(words(args), 0, 0, "no argument", error)) return false;
    if (!r.ensure_started(error)) return false;
    // Set after the start and just before the single frame, so that this frame is the one that
    // sees the key.
    r.app().engine().input().back_pressed = true;
    return r.run_frames(1, error);
}

// Looks at the last opened address alone, so a script that expects several has to check after each
// one opens.
bool expect_url(ScenarioRunner& r, const std::string& args, std::string& error) {
    const auto w = words(args);
    if (!word_count(w, 1, 1, "URL", error)) return false;
    const auto& urls = r.app().device().opened_urls();
    if (urls.empty()) return (error = "nothing opened"), false;
    if (urls.back() != w[0]) return (error = "last opened " + urls.back()), false;
    return true;
}

}  // namespace

// Free text is chosen where a value may hold '#' or end in spaces. The rest use the default, which
// strips a trailing comment before the handler counts its words; without that, a comment would be
// reported as unexpected arguments.
void add_builtin_commands(ScenarioRunner& runner) {
    runner.add_command("set-int", set_int);
    runner.add_command("set-float", set_float);
    runner.add_command("set-string", set_string, Args::free_text);
    runner.add_command("expect-int", expect_int);
    runner.add_command("expect-float", expect_float);
    runner.add_command("expect-string", expect_string, Args::free_text);
    runner.add_command("start", start);
    runner.add_command("wait", wait);
    runner.add_command("frames", frames);
    runner.add_command("call", call);
    runner.add_command("set", set_field, Args::free_text);
    runner.add_command("expect-field", expect_field, Args::free_text);
    runner.add_command("click", click);
    runner.add_command("expect-active", expect_active);
    runner.add_command("expect-text", expect_text, Args::free_text);
    runner.add_command("expect-scene", expect_scene);
    runner.add_command("expect-timescale", expect_timescale);
    runner.add_command("expect-log", expect_log, Args::free_text);
    runner.add_command("advance-clock", advance_clock);
    runner.add_command("back-key", back_key);
    runner.add_command("expect-url", expect_url);
}

}  // namespace ts
