/*
 * Splits and parses the words of a script line, and turns target text into a component plus an
 * optional member. find_target cuts the text at "->" and resolves the steps from left to right,
 * with target_object following a reference to the object where the next step searches. read_field
 * and write_field then convert between the resolved field and text. The number and boolean parsers
 * leave their output untouched on failure, so a caller's default survives.
 */
#include "app/scenario_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "platform/engine/engine.hpp"

namespace ts::scenario {

// The carriage return counts as blank, so lines with Windows endings trim cleanly. A blank string
// gives an empty one.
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

// Splits at the first blank: "KEY  a b " gives "KEY" and "a b ", trailing space kept. Leading
// blanks would give an empty word, so callers trim the left side first. `rest` must not be the
// same string as `s`, because it is written before the word is cut out.
std::string first_word(const std::string& s, std::string& rest) {
    const size_t sp = s.find_first_of(" \t");
    if (sp == std::string::npos) {
        rest.clear();
        return s;
    }
    rest = trim_left(s.substr(sp));
    return s.substr(0, sp);
}

std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// Checks the upper bound first; w[most] then exists and is the first surplus word, which the
// message names.
bool word_count(const std::vector<std::string>& w, size_t least, size_t most, const char* usage, std::string& error) {
    if (w.size() > most) {
        error = "unexpected '" + w[most] + "' (expected " + usage + ")";
        return false;
    }
    if (w.size() < least) {
        error = std::string("expected ") + usage;
        return false;
    }
    return true;
}

bool parse_int(const std::string& s, int& v) {
    int out = 0;
    // from_chars stops at the first character that does not fit, so the end pointer has to be
    // checked to refuse "12x". It also refuses a leading '+' or space and reports overflow through
    // `ec`.
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    v = out;
    return true;
}

bool parse_real(const std::string& s, double& v) {
    // strtod also takes "nan", "inf", hex and leading spaces; a script means none of them.
    if (s.empty() || s.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    // The character filter still lets "1.2.3" and "1e" through; strtod stops early on those, so
    // `end` falls short. "1e999" is consumed whole but becomes infinity, which isfinite refuses.
    if (end != s.c_str() + s.size() || !std::isfinite(d)) return false;
    v = d;
    return true;
}

bool parse_float(const std::string& s, float& v) {
    double d = 0;
    // The range is tested before the cast, since converting a double beyond the float range is
    // undefined.
    if (!parse_real(s, d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return false;
    v = static_cast<float>(d);
    return true;
}

bool parse_bool(const std::string& s, bool& v) {
    if (s == "true") v = true;
    else if (s == "false") v = false;
    else return false;
    return true;
}

bool parse_seconds(const std::string& s, double& v, std::string& error) {
    double d = 0;
    if (!parse_real(s, d) || d < 0) {
        error = "expected seconds, got '" + s + "'";
        return false;
    }
    if (d > max_game_seconds) {
        error = s + " seconds is more than a day of game time";
        return false;
    }
    v = d;
    return true;
}

std::string format_real(double v) {
    std::ostringstream o;
    // Nine significant digits are enough to tell two different floats apart, so a failure message
    // does not show the same number for both.
    o.precision(9);
    o << v;
    return o.str();
}

namespace {

// "NAME" or "NAME[K]".
bool split_index(const std::string& text, std::string& name, std::optional<size_t>& index, std::string& error) {
    // For "cars[3]" the bracket is at 4 and the length is 7, so one character from position 5 is
    // parsed. Testing for the closing ']' first keeps that length from going below zero.
    const size_t open = text.find('[');
    index.reset();
    if (open == std::string::npos) {
        name = text;
        return true;
    }
    int k = 0;
    if (text.back() != ']' || !parse_int(text.substr(open + 1, text.size() - open - 2), k) || k < 0) {
        error = "bad list index in '" + text + "'";
        return false;
    }
    name = text.substr(0, open);
    index = static_cast<size_t>(k);
    return true;
}

const TypeInfo* type_named(Engine& engine, const std::string& name, std::string& error) {
    const TypeInfo* type = engine.registry().find(name);
    if (!type) error = "unknown type " + name;
    return type;
}

// One "TYPE[#K][.NAME[K]]" step; `on` is the object a previous step reached.
bool resolve_step(Engine& engine, const std::string& step, GameObject* on, Target& t, std::string& error) {
    // "Car#1.wheels[2]" splits into the head "Car#1" and the member "wheels[2]". The head then
    // yields type Car and k = 1; without a '#', k stays 0 and the first match is taken.
    const size_t dot = step.find('.');
    std::string head = step.substr(0, dot);
    std::string member = dot == std::string::npos ? std::string() : step.substr(dot + 1);
    if (dot != std::string::npos && member.empty()) {
        error = "expected a name after the dot in '" + step + "'";
        return false;
    }
    int k = 0;
    if (const size_t hash = head.find('#'); hash != std::string::npos) {
        if (!parse_int(head.substr(hash + 1), k) || k < 0) {
            error = "bad index in '" + head + "'";
            return false;
        }
        head = head.substr(0, hash);
    }
    t.type = type_named(engine, head, error);
    if (!t.type) return false;
    if (on) {
        std::vector<Component*> here;
        // Matching by is_instance lets a base type find components of derived types, and `k`
        // counts through those matches in component order.
        for (const auto& c : on->components())
            if (t.type->is_instance(*c)) here.push_back(c.get());
        if (static_cast<size_t>(k) >= here.size()) {
            error = on->path() + " has " + std::to_string(here.size()) + " " + head + " component(s)";
            return false;
        }
        t.component = here[static_cast<size_t>(k)];
    } else {
        // Inactive objects count too: scripts reach panels before they open.
        const std::vector<Component*> all = engine.find_components(*t.type, true);
        if (static_cast<size_t>(k) >= all.size()) {
            error = "found " + std::to_string(all.size()) + " " + head + " component(s) in the loaded scenes";
            return false;
        }
        t.component = all[static_cast<size_t>(k)];
    }
    return split_index(member, t.member, t.index, error);
}

const FieldInfo* field_of(const Target& t, std::string& error) {
    const FieldInfo* f = t.type->find_field(t.member);
    if (!f) error = t.type->name + " has no field " + t.member;
    return f;
}

// Checks a [K] against the list's length; false (with `error`) for a plain field given one.
bool check_index(const Target& t, const FieldInfo& f, std::string& error) {
    if (!t.index) return true;
    // The type information supplies list_size for lists only, so an empty function marks a plain
    // field.
    if (!f.list_size) {
        error = t.type->name + "." + t.member + " is not a list";
        return false;
    }
    const size_t n = f.list_size(*t.component);
    if (*t.index >= n) {
        error = t.type->name + "." + t.member + " has " + std::to_string(n) + " element(s)";
        return false;
    }
    return true;
}

}  // namespace

// Fills `t` with the last step's type, component and member. The component is a plain pointer into
// the scene, so resolve again after frames have run instead of keeping the Target.
bool find_target(Engine& engine, const std::string& text, Target& t, std::string& error) {
    t = Target{};
    t.text = text;
    std::vector<std::string> steps;
    for (size_t from = 0;;) {
        const size_t arrow = text.find("->", from);
        steps.push_back(text.substr(from, arrow == std::string::npos ? std::string::npos : arrow - from));
        if (arrow == std::string::npos) break;
        from = arrow + 2;
    }
    // Refusing empty steps up front covers "A->", "->B" and an empty text, and makes reading
    // steps[0][0] valid below.
    for (const std::string& s : steps)
        if (s.empty()) {
            error = "expected TYPE[.NAME] on both sides of '->' in '" + text + "'";
            return false;
        }
    // While `on` is null, a step searches the loaded scenes; once set, the search is limited to
    // that object's components.
    GameObject* on = nullptr;
    size_t first = 0;
    if (steps[0][0] == '/') {
        on = engine.find_path(steps[0]);
        if (!on) {
            error = "no object at " + steps[0];
            return false;
        }
        if (steps.size() == 1) {
            error = "expected " + steps[0] + "->TYPE";
            return false;
        }
        first = 1;
    }
    for (size_t i = first; i < steps.size(); ++i) {
        if (!resolve_step(engine, steps[i], on, t, error)) return false;
        // Only steps before the last are followed to an object. The last member stays unresolved,
        // because it may be a field or, for call, a method.
        if (i + 1 < steps.size()) {
            on = target_object(t, error);
            if (!on) return false;
        }
    }
    return true;
}

// Without a member the answer is the object that holds the component; with one, it is the object
// the reference field or list element points to. Null comes with `error` set, also when the
// reference is empty.
GameObject* target_object(const Target& t, std::string& error) {
    if (t.member.empty()) return &t.component->game_object();
    const FieldInfo* f = field_of(t, error);
    if (!f || !check_index(t, *f, error)) return nullptr;
    const std::string name = t.type->name + "." + t.member + (t.index ? "[" + std::to_string(*t.index) + "]" : "");
    GameObject* o = nullptr;
    if (t.index) {
        if (!f->referenced_object_at) {
            error = name + " is not a list of references";
            return nullptr;
        }
        o = f->referenced_object_at(*t.component, *t.index);
    } else {
        if (!f->referenced_object) {
            error = name + " is not a reference";
            return nullptr;
        }
        o = f->referenced_object(*t.component);
    }
    if (!o) error = name + " refers to nothing";
    return o;
}

bool read_field(const Target& t, std::string& value, std::string& error) {
    if (t.member.empty()) {
        error = "expected TYPE.FIELD, got '" + t.text + "'";
        return false;
    }
    const FieldInfo* f = field_of(t, error);
    if (!f || !check_index(t, *f, error)) return false;
    // A list element is readable when the field has an element converter, a whole field when its
    // plain kind is set. Naming a list without an index therefore depends on the field's own plain
    // kind.
    if (t.index ? !f->element_to_text : f->plain == PlainKind::none) {
        error = t.type->name + "." + t.member + (t.index ? " is not a list of plain values" : " is not a plain field");
        return false;
    }
    value = t.index ? f->element_to_text(*t.component, *t.index) : f->to_text(*t.component);
    return true;
}

bool write_field(const Target& t, const std::string& value, std::string& error) {
    std::string old;
    // The read is a check, and its value is dropped: it proves that the member exists, the index
    // is in range and the value is plain, so the lookup below can be dereferenced.
    if (!read_field(t, old, error)) return false;
    const FieldInfo& f = *t.type->find_field(t.member);
    // The engine's own reader takes nan and inf, which no field should hold.
    float check = 0;
    const bool real = (t.index ? f.element_plain : f.plain) == PlainKind::real;
    // parse_float runs first for real values, so the field is not touched when the text is
    // refused. Other kinds go straight to the field's own reader.
    const bool ok = (!real || parse_float(value, check)) &&
                    (t.index ? f.element_from_text(*t.component, *t.index, value) : f.from_text(*t.component, value));
    if (!ok) error = "'" + value + "' does not fit " + t.member;
    return ok;
}

}  // namespace ts::scenario
