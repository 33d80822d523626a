/*
 * Reads JSON values into typed component fields, looks up registered types, fields and methods,
 * and runs bound method calls. The codecs lean on the json_ helpers, which report a misfit by
 * throwing a LoadError without a name, so that the loader can put the field's name there. A method
 * binding is checked at once for type, method and argument, while its target waits for a deferred
 * step that runs when the objects exist. The text converters in detail answer a misfit with false
 * instead of throwing. The registry owns each type's table, and lookups hand out plain pointers
 * into it.
 */
#include "platform/engine/registry.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"

namespace ts {

// The words complete the sentence "this method takes ..." in the binding errors below.
const char* arg_kind_name(MethodArg::Kind k) {
    switch (k) {
        case MethodArg::Kind::none: return "no argument";
        case MethodArg::Kind::integer: return "an integer";
        case MethodArg::Kind::real: return "a number";
        case MethodArg::Kind::text: return "a text";
        case MethodArg::Kind::widget: return "the widget";
    }
    // Reached only by a value outside the enumerators; with no default case, a compiler can warn
    // when a new kind is left out.
    return "?";
}

// The first field of a name wins. The pointer leads into the vector, so it is good only as long as
// no field is added.
const FieldInfo* TypeInfo::find_field(std::string_view n) const {
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

// A MethodCall keeps this pointer, so `methods` must not change once bindings have been loaded.
const MethodInfo* TypeInfo::find_method(std::string_view n) const {
    for (const auto& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}

// An unbound call, with no method set, does nothing just like one without a target.
void MethodCall::operator()(Component* sender) const {
    Component* t = target.get();
    if (!t || !method) return;
    if (!t->game_object().active_in_hierarchy()) return;
    if (auto* b = dynamic_cast<Behaviour*>(t); b && !b->enabled()) {
        // Like a handler on a disabled script: the call still runs.
    }
    // Works on a copy: the sender differs from call to call, and the stored argument has to stay
    // as it was loaded.
    MethodArg a = arg;
    if (a.kind == MethodArg::Kind::widget) a.widget = sender;
    t->engine().call_moment(*t, method->name.c_str(), [&] { method->call(*t, a); });
}

// Null means either that no loader is known for the type or that the load gave nothing. Only a
// successful load is cached, so a name that failed is tried again at the next request.
std::shared_ptr<void> Assets::get_any(std::type_index type, std::string_view name) {
    auto k = kinds_.find(type);
    if (k == kinds_.end()) return nullptr;
    auto c = k->second.cache.find(std::string(name));
    if (c != k->second.cache.end()) return c->second;
    std::shared_ptr<void> v = k->second.load(name);
    if (v) k->second.cache.emplace(std::string(name), v);
    return v;
}

void fail_field(const std::string& what) { throw LoadError("", what); }

std::string reference_path(const Json& j) {
    if (j.is_null()) return {};
    if (!j.is_string()) fail_field("expected a path or a name as text");
    return j.get<std::string>();
}

namespace {

// Unsigned is asked first because is_number_integer is true for unsigned values too: read as
// signed, 18446744073709551615 would show as -1.
std::string number_text(const Json& j) {
    if (j.is_number_unsigned()) return std::to_string(j.get<std::uint64_t>());
    if (j.is_number_integer()) return std::to_string(j.get<std::int64_t>());
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g", j.get<double>());
    return buf;
}

[[noreturn]] void out_of_range(const Json& j, const char* kind) {
    fail_field(number_text(j) + " is out of range for " + kind);
}

}  // namespace

// Takes whole numbers however they are written: 3, 3.0 and 1e3 pass, 3.5 and 3000000000 do not.
// The unsigned test has to come before the integer test, which unsigned values would also satisfy.
int json_int(const Json& j) {
    constexpr auto lo = std::numeric_limits<int>::min();
    constexpr auto hi = std::numeric_limits<int>::max();
    if (j.is_number_unsigned()) {
        const std::uint64_t u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(hi)) out_of_range(j, "a whole number");
        return static_cast<int>(u);
    }
    if (j.is_number_integer()) {
        const std::int64_t i = j.get<std::int64_t>();
        if (i < lo || i > hi) out_of_range(j, "a whole number");
        return static_cast<int>(i);
    }
    if (j.is_number_float()) {
        const double d = j.get<double>();
        if (!std::isfinite(d) || std::floor(d) != d) fail_field("expected a whole number");
        // Checked before the cast: converting a double beyond int is undefined.
        if (d < static_cast<double>(lo) || d > static_cast<double>(hi)) out_of_range(j, "a whole number");
        return static_cast<int>(d);
    }
    fail_field("expected a whole number");
}

double json_double(const Json& j) {
    if (!j.is_number()) fail_field("expected a number");
    const double d = j.get<double>();
    if (!std::isfinite(d)) out_of_range(j, "a number");
    return d;
}

// 1e39 is a fine double but beyond the largest float, about 3.4e38, so it is refused. A value too
// small for a float, such as 1e-60, quietly becomes 0.
float json_float(const Json& j) {
    const double d = json_double(j);
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) out_of_range(j, "a float");
    return static_cast<float>(d);
}

// In the codecs for single values the helper throws before the assignment, so a failed load leaves
// the old value in place.
void FieldCodec<int>::load(int& v, const Json& j, LoadContext&) { v = json_int(j); }

void FieldCodec<float>::load(float& v, const Json& j, LoadContext&) { v = json_float(j); }

void FieldCodec<double>::load(double& v, const Json& j, LoadContext&) { v = json_double(j); }

void FieldCodec<bool>::load(bool& v, const Json& j, LoadContext&) {
    if (!j.is_boolean()) fail_field("expected true or false");
    v = j.get<bool>();
}

void FieldCodec<std::string>::load(std::string& v, const Json& j, LoadContext&) {
    if (!j.is_string()) fail_field("expected text");
    v = j.get<std::string>();
}

namespace {
// Elements are written as they are read: [1, "a", 3] has already changed v[0] when it throws, so a
// caller must treat the whole value as lost.
template <int N, class V>
void load_floats(V& v, const Json& j) {
    if (!j.is_array() || j.size() != N) fail_field("expected a list of " + std::to_string(N) + " numbers");
    for (int i = 0; i < N; ++i) {
        if (!j[static_cast<size_t>(i)].is_number()) fail_field("expected a list of " + std::to_string(N) + " numbers");
        v[i] = json_float(j[static_cast<size_t>(i)]);
    }
}
}  // namespace

void FieldCodec<Vec2>::load(Vec2& v, const Json& j, LoadContext&) { load_floats<2>(v, j); }
void FieldCodec<Vec3>::load(Vec3& v, const Json& j, LoadContext&) { load_floats<3>(v, j); }
void FieldCodec<Vec4>::load(Vec4& v, const Json& j, LoadContext&) { load_floats<4>(v, j); }

void FieldCodec<Color>::load(Color& v, const Json& j, LoadContext&) {
    if (j.is_string()) {
        auto c = parse_html_color(j.get<std::string>());
        if (!c) fail_field("expected an HTML colour such as \"#FF8800\"");
        v = *c;
        return;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) fail_field("expected [r, g, b] or [r, g, b, a] or \"#RRGGBB\"");
    // Alpha starts at 1, so [1, 0.5, 0] gives an opaque colour.
    float ch[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) fail_field("expected colour channels as numbers 0..1");
        ch[i] = json_float(j[i]);
    }
    v = Color(ch[0], ch[1], ch[2], ch[3]);
}

// Only the target is left for later; a wrong type, method or argument fails while the field is
// being read.
void FieldCodec<MethodCall>::load(MethodCall& v, const Json& j, LoadContext& c) {
    if (!j.is_object()) fail_field("expected {\"target\", \"type\", \"method\"}");
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "target" && it.key() != "type" && it.key() != "method" && it.key() != "arg")
            throw LoadError(it.key(), "unknown key in a method binding");
    auto tn = j.find("type");
    auto mn = j.find("method");
    if (tn == j.end() || !tn->is_string() || mn == j.end() || !mn->is_string())
        fail_field("a method binding needs \"type\" and \"method\"");
    const TypeInfo* type = c.engine().registry().find(tn->get<std::string>());
    if (!type) throw LoadError(tn->get<std::string>(), "unknown type");
    const MethodInfo* m = type->find_method(mn->get<std::string>());
    if (!m) throw LoadError(type->name + "." + mn->get<std::string>(), "unknown method");
    v.method = m;
    // A prefab override can load the same field again, so an argument from the first load must not
    // linger.
    v.arg = {};
    v.arg.kind = m->arg;
    auto arg = j.find("arg");
    switch (m->arg) {
        case MethodArg::Kind::none:
        case MethodArg::Kind::widget:
            // Even "arg": null is refused here, since the key's presence is what counts.
            if (arg != j.end()) throw LoadError(m->name, "this method takes " + std::string(arg_kind_name(m->arg)));
            break;
        case MethodArg::Kind::integer:
            // Stricter than json_int: 3.0 is a float in JSON terms and is refused.
            if (arg == j.end() || !arg->is_number_integer()) throw LoadError(m->name, "this method takes an integer \"arg\"");
            v.arg.i = json_int(*arg);
            break;
        case MethodArg::Kind::real:
            if (arg == j.end() || !arg->is_number()) throw LoadError(m->name, "this method takes a number \"arg\"");
            v.arg.f = json_float(*arg);
            break;
        case MethodArg::Kind::text:
            if (arg == j.end() || !arg->is_string()) throw LoadError(m->name, "this method takes a text \"arg\"");
            v.arg.s = arg->get<std::string>();
            break;
    }
    std::string path = j.contains("target") ? reference_path(j["target"]) : std::string(".");
    // `v` and `c` are held by reference, so the component may not move and the builder must live
    // until the deferred steps have run. The path is a copy because the local ends with this
    // function.
    c.defer([&v, &c, path, type] {
        GameObject& o = c.resolve(path);
        Component* comp = o.get_component(*type);
        if (!comp) throw LoadError(path, "object has no " + type->name + " component");
        v.target = comp;
    });
}

namespace detail {

std::string plain_to_text(int v) { return std::to_string(v); }
std::string plain_to_text(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}
// Seven digits hide the noise of widening to double: 0.1f shows as 0.1, where nine digits would
// give 0.100000001.
std::string plain_to_text(float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
    return buf;
}
std::string plain_to_text(bool v) { return v ? "true" : "false"; }
std::string plain_to_text(const std::string& v) { return v; }

// The whole text must be one number: "", "12x", " 12" and "+12" are refused, as is a value beyond
// int, and `v` then keeps its value.
bool plain_from_text(int& v, std::string_view t) {
    int out = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), out);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
    v = out;
    return true;
}
bool plain_from_text(double& v, std::string_view t) {
    // strtod needs a terminated string, which a string_view does not promise.
    std::string s(t);
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    // Like a file's numbers: infinities, NaN and overflow do not fit.
    if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(d)) return false;
    v = d;
    return true;
}
bool plain_from_text(float& v, std::string_view t) {
    double d = 0;
    if (!plain_from_text(d, t)) return false;
    // Checked before the cast: converting a double beyond float is undefined.
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return false;
    v = static_cast<float>(d);
    return true;
}
// Case matters: "True" is refused.
bool plain_from_text(bool& v, std::string_view t) {
    if (t == "true" || t == "1") v = true;
    else if (t == "false" || t == "0") v = false;
    else return false;
    return true;
}
bool plain_from_text(std::string& v, std::string_view t) {
    v = std::string(t);
    return true;
}

bool json_is_array(const Json& j) { return j.is_array(); }
// Ask json_is_array first: size() is 1 for a lone number or text, not 0.
size_t json_array_size(const Json& j) { return j.size(); }
// `i` must be below the array's size; indexing a const array does not check it.
const Json& json_at(const Json& j, size_t i) { return j[i]; }
bool json_is_string(const Json& j) { return j.is_string(); }
std::string json_string(const Json& j) { return j.get<std::string>(); }
bool json_is_array_of(const Json& j, size_t n) { return j.is_array() && j.size() == n; }

}  // namespace detail

const TypeInfo* Registry::find(std::string_view name) const {
    auto it = by_name_.find(std::string(name));
    return it == by_name_.end() ? nullptr : it->second;
}

// Matches the exact type only; a base class does not find the types derived from it.
const TypeInfo* Registry::find(std::type_index type) const {
    auto it = by_type_.find(type);
    return it == by_type_.end() ? nullptr : it->second;
}

// In the order of registration.
std::vector<const TypeInfo*> Registry::types() const {
    std::vector<const TypeInfo*> out;
    for (const auto& t : types_) out.push_back(t.get());
    return out;
}

// Each table has its own allocation, so pointers to it survive growth of `types_`. If a name comes
// twice, lookups give the later table, while types() lists both.
TypeInfo& Registry::insert(std::unique_ptr<TypeInfo> info) {
    TypeInfo* raw = info.get();
    by_name_[raw->name] = raw;
    by_type_[raw->type] = raw;
    types_.push_back(std::move(info));
    return *raw;
}

}  // namespace ts
