/*
 * Turns pointers to members into closures stored in a TypeInfo, so code that holds just a
 * Component& can load, read as text or call what they point to. Describe<T> builds each entry at
 * compile time from FieldCodec<M>: its load decodes JSON, and its plain value decides whether text
 * accessors are made too. Loading has two steps: plain values are decoded at once, while
 * references queue a closure with LoadContext::defer and are looked up later. Those closures hold
 * the addresses of the field and the context, so neither may move or go away between the steps.
 * The table closures cast to T unchecked, so an entry must be used with components of its own
 * type.
 */
#pragma once
// How a class fills its registry table: one `describe` function with one line
// per editor field or published method, defined in the class's .cpp file so
// that only that file compiles the table.
//
//     // lamp.hpp
//     static void describe(Describe<Lamp>& d);
//     // lamp.cpp
//     void Lamp::describe(Describe<Lamp>& d) {
//         d.field("interval", &Lamp::interval)
//          .method("Blink", &Lamp::Blink);
//     }
//
// The field codecs turn scene-file values into members; include this header
// where tables are described or types registered (Registry::add).

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/assets.hpp"
#include "platform/engine/color.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/registry.hpp"

namespace ts {

// What a field decoder may ask of the scene being loaded.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    virtual Engine& engine() = 0;
    virtual Assets& assets() = 0;
    // The object whose component is being loaded.
    virtual GameObject& object() = 0;
    // Runs after every object of the file exists; references resolve there.
    virtual void defer(std::function<void()> fn) = 0;
    // Finds an object by path: "/Root/Child" from the file's roots, "./Child"
    // or "../Sibling" from the object that holds the field. Throws LoadError.
    virtual GameObject& resolve(std::string_view path) = 0;
    // Takes a C++ type and gives a name for messages; the component reference codec uses it to say
    // what an object lacks.
    virtual std::string_view type_name_of(std::type_index type) = 0;
};

// Being noreturn, it can stand as a guard: the code after a failed check in a codec is not
// reached.
[[noreturn]] void fail_field(const std::string& what);

// Numbers from a file, refused (through fail_field) when they do not fit:
// a whole number beyond int, or a number beyond float (or double) range,
// would otherwise wrap or turn into infinity without a word.
int json_int(const Json& j);
float json_float(const Json& j);
double json_double(const Json& j);

// The second parameter is there for the partial specialisations below, which use enable_if_t or
// void_t to match whole families of types such as enums or components. A specialisation supplies
// plain, the kind Describe reads to decide on text access, and load, which fills the member.
template <class M, class = void>
struct FieldCodec;  // a field type without a codec does not compile

template <>
struct FieldCodec<int> {
    static constexpr PlainKind plain = PlainKind::integer;
    static void load(int& v, const Json& j, LoadContext&);
};
template <>
struct FieldCodec<float> {
    static constexpr PlainKind plain = PlainKind::real;
    static void load(float& v, const Json& j, LoadContext&);
};
template <>
struct FieldCodec<double> {
    static constexpr PlainKind plain = PlainKind::real;
    static void load(double& v, const Json& j, LoadContext&);
};
template <>
struct FieldCodec<bool> {
    static constexpr PlainKind plain = PlainKind::boolean;
    static void load(bool& v, const Json& j, LoadContext&);
};
template <>
struct FieldCodec<std::string> {
    static constexpr PlainKind plain = PlainKind::text;
    static void load(std::string& v, const Json& j, LoadContext&);
};
// An enum is a number in the file: 2 is decoded by the int codec and then cast to the enumerator
// whose value is 2.
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static constexpr PlainKind plain = PlainKind::integer;
    static void load(E& v, const Json& j, LoadContext& c) {
        int i = 0;
        FieldCodec<int>::load(i, j, c);
        v = static_cast<E>(i);
    }
};
// Kind none means that Describe gives such a field a loader but no text accessors.
template <>
struct FieldCodec<Vec2> {
    static constexpr PlainKind plain = PlainKind::none;
    static void load(Vec2& v, const Json& j, LoadContext&);
};
template <>
struct FieldCodec<Vec3> {
    static constexpr PlainKind plain = PlainKind::none;
    static void load(Vec3& v, const Json& j, LoadContext&);
};
template <>
struct FieldCodec<Vec4> {
    static constexpr PlainKind plain = PlainKind::none;
    static void load(Vec4& v, const Json& j, LoadContext&);
};
template <>
struct FieldCodec<Color> {
    static constexpr PlainKind plain = PlainKind::none;
    static void load(Color& v, const Json& j, LoadContext&);
};
template <>
struct FieldCodec<MethodCall> {
    static constexpr PlainKind plain = PlainKind::none;
    static void load(MethodCall& v, const Json& j, LoadContext&);
};

// Path text of a reference field; null or "" means no reference.
std::string reference_path(const Json& j);

// An empty path returns before anything is queued, so the reference keeps the value it had. The
// closure copies the path, a local that is gone when it runs, but refers to the field itself.
template <>
struct FieldCodec<Ref<GameObject>> {
    static constexpr PlainKind plain = PlainKind::none;
    static void load(Ref<GameObject>& v, const Json& j, LoadContext& c) {
        std::string path = reference_path(j);
        if (path.empty()) return;
        c.defer([&v, &c, path] { v = &c.resolve(path); });
    }
};
template <>
struct FieldCodec<Ref<Transform>> {
    static constexpr PlainKind plain = PlainKind::none;
    static void load(Ref<Transform>& v, const Json& j, LoadContext& c) {
        std::string path = reference_path(j);
        if (path.empty()) return;
        c.defer([&v, &c, path] { v = &c.resolve(path).transform(); });
    }
};
// The lookup of the component waits until the deferred step too, because the object named by the
// path may come later in the file than the one holding the field.
template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static constexpr PlainKind plain = PlainKind::none;
    static void load(Ref<T>& v, const Json& j, LoadContext& c) {
        std::string path = reference_path(j);
        if (path.empty()) return;
        c.defer([&v, &c, path] {
            GameObject& o = c.resolve(path);
            T* t = o.get_component<T>();
            // A path that resolves to an object without a T stops the load here with that path in
            // the error; otherwise the field would silently end up null.
            if (!t) throw LoadError(path, "object has no " + std::string(c.type_name_of(typeid(T))) + " component");
            v = t;
        });
    }
};
template <class T>
struct FieldCodec<Asset<T>> {
    static constexpr PlainKind plain = PlainKind::none;
    static void load(Asset<T>& v, const Json& j, LoadContext& c);
};
template <class T>
struct FieldCodec<std::vector<T>> {
    static constexpr PlainKind plain = PlainKind::none;
    static void load(std::vector<T>& v, const Json& j, LoadContext& c);
};
// Any struct with `static void load_field(S&, const Json&, LoadContext&)`.
template <class S>
struct FieldCodec<S, std::void_t<decltype(S::load_field(std::declval<S&>(), std::declval<const Json&>(),
                                                        std::declval<LoadContext&>()))>> {
    static constexpr PlainKind plain = PlainKind::none;
    static void load(S& v, const Json& j, LoadContext& c) { S::load_field(v, j, c); }
};

namespace detail {
// Overloads let Describe convert a member by its C++ type alone; enum members are cast to int
// first, as they have no overload of their own.
std::string plain_to_text(int v);
std::string plain_to_text(float v);
std::string plain_to_text(double v);
std::string plain_to_text(bool v);
std::string plain_to_text(const std::string& v);
bool plain_from_text(int& v, std::string_view t);
bool plain_from_text(float& v, std::string_view t);
bool plain_from_text(double& v, std::string_view t);
bool plain_from_text(bool& v, std::string_view t);
bool plain_from_text(std::string& v, std::string_view t);
// These helpers let the templates below look into a Json value, although this header itself
// includes just the JSON library's forward declarations.
bool json_is_array_of(const Json& j, size_t n);
size_t json_array_size(const Json& j);
const Json& json_at(const Json& j, size_t i);
bool json_is_array(const Json& j);
bool json_is_string(const Json& j);
std::string json_string(const Json& j);
}  // namespace detail

template <class T>
void FieldCodec<std::vector<T>>::load(std::vector<T>& v, const Json& j, LoadContext& c) {
    if (!detail::json_is_array(j)) fail_field("expected a list");
    // Sized once, so that deferred references into the elements stay valid.
    v.clear();
    // With the list emptied first, resize makes fresh elements rather than reusing old ones. That
    // matters for codecs that may leave a value alone: loading ["/A", ""] over a longer list of
    // references gives two elements, the second a new Ref and not the earlier one.
    v.resize(detail::json_array_size(j));
    for (size_t i = 0; i < v.size(); ++i) FieldCodec<T>::load(v[i], detail::json_at(j, i), c);
}

template <class T>
void FieldCodec<Asset<T>>::load(Asset<T>& v, const Json& j, LoadContext& c) {
    std::string name = reference_path(j);
    // Unlike an empty reference path, an empty asset name resets the field, which drops its share
    // of any asset it held.
    if (name.empty()) {
        v = {};
        return;
    }
    std::shared_ptr<T> p = c.assets().template get<T>(name);
    // Assets::get gives null both for an unknown name and for a type without a loader, so both end
    // here. The field is assigned after this check and keeps its old name and pointer when the
    // load fails.
    if (!p) throw LoadError(name, "unknown asset");
    v.name = std::move(name);
    v.ptr = std::move(p);
}

namespace detail {
template <class M>
struct is_ref : std::false_type {};
template <class U>
struct is_ref<Ref<U>> : std::true_type {};
template <class M>
struct is_list : std::false_type {};
template <class U>
struct is_list<std::vector<U>> : std::true_type {};
// Maps whatever a Ref points to onto its game object, with null staying null. A pointer to a
// component class converts to Component*, so one overload serves them all.
inline GameObject* object_of(GameObject* o) { return o; }
inline GameObject* object_of(Transform* t) { return t ? &t->game_object() : nullptr; }
inline GameObject* object_of(Component* c) { return c ? &c->game_object() : nullptr; }
}  // namespace detail

// Writes into a TypeInfo it does not own, which must outlive it. The calls return the describer
// itself so that they can be chained.
template <class T>
class Describe {
public:
    explicit Describe(TypeInfo& info) : info_(info) {}

    template <class C, class M>
    Describe& field(std::string name, M C::*member) {
        // The member may belong to a base class: for an inherited member, &T::x has the base as
        // its class, so C is deduced apart from T.
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.name = std::move(name);
        f.plain = FieldCodec<M>::plain;
        f.load = [member](Component& comp, const Json& j, LoadContext& ctx) {
            FieldCodec<M>::load(static_cast<T&>(comp).*member, j, ctx);
        };
        // The branches are resolved at compile time, so plain_to_text is not instantiated for a
        // type such as Vec3 that has no overload.
        if constexpr (FieldCodec<M>::plain != PlainKind::none) {
            if constexpr (std::is_enum_v<M>) {
                f.to_text = [member](Component& comp) {
                    return detail::plain_to_text(static_cast<int>(static_cast<T&>(comp).*member));
                };
                f.from_text = [member](Component& comp, std::string_view t) {
                    int i = 0;
                    // The text is parsed into a local first, so text that is not a number leaves
                    // the enum member as it was.
                    if (!detail::plain_from_text(i, t)) return false;
                    static_cast<T&>(comp).*member = static_cast<M>(i);
                    return true;
                };
            } else {
                f.to_text = [member](Component& comp) { return detail::plain_to_text(static_cast<T&>(comp).*member); };
                f.from_text = [member](Component& comp, std::string_view t) {
                    return detail::plain_from_text(static_cast<T&>(comp).*member, t);
                };
            }
        }
        if constexpr (detail::is_ref<M>::value) {
            f.referenced_object = [member](Component& comp) -> GameObject* {
                return detail::object_of((static_cast<T&>(comp).*member).get());
            };
        }
        if constexpr (detail::is_list<M>::value) add_list_access<M>(f, member);
        replace_or_add(info_.fields, std::move(f));
        return *this;
    }

    template <class C>
    Describe& method(std::string name, void (C::*fn)()) {
        static_assert(std::is_base_of_v<C, T>);
        add_method(std::move(name), MethodArg::Kind::none,
                   [fn](Component& c, const MethodArg&) { (static_cast<T&>(c).*fn)(); });
        // Keeps the raw pointer beside the callable, in the form Behaviour's timed calls take.
        // last_method_ was set by the add_method call just above. Methods of classes outside
        // Behaviour, and those with an argument, skip this.
        if constexpr (std::is_base_of_v<Behaviour, C>) last_method_->member = static_cast<Behaviour::Member>(fn);
        return *this;
    }
    template <class C>
    Describe& method(std::string name, void (C::*fn)(int)) {
        return add_method(std::move(name), MethodArg::Kind::integer,
                          [fn](Component& c, const MethodArg& a) { (static_cast<T&>(c).*fn)(a.i); });
    }
    template <class C>
    Describe& method(std::string name, void (C::*fn)(float)) {
        return add_method(std::move(name), MethodArg::Kind::real,
                          [fn](Component& c, const MethodArg& a) { (static_cast<T&>(c).*fn)(a.f); });
    }
    template <class C>
    Describe& method(std::string name, void (C::*fn)(std::string)) {
        return add_method(std::move(name), MethodArg::Kind::text,
                          [fn](Component& c, const MethodArg& a) { (static_cast<T&>(c).*fn)(a.s); });
    }
    // Needed beside the by-value overload, since a pointer to a method taking const std::string&
    // does not match one taking std::string.
    template <class C>
    Describe& method(std::string name, void (C::*fn)(const std::string&)) {
        return add_method(std::move(name), MethodArg::Kind::text,
                          [fn](Component& c, const MethodArg& a) { (static_cast<T&>(c).*fn)(a.s); });
    }
    // A widget argument: the slider (or other widget) that sent the call.
    template <class C, class W>
    Describe& method(std::string name, void (C::*fn)(W*)) {
        static_assert(std::is_base_of_v<Component, W>);
        // The cast yields null when the sender is not a W, so a published method with a widget
        // argument must be ready for a null pointer.
        return add_method(std::move(name), MethodArg::Kind::widget, [fn](Component& c, const MethodArg& a) {
            (static_cast<T&>(c).*fn)(dynamic_cast<W*>(a.widget));
        });
    }

    // Pulls in a base class's fields and methods.
    template <class B>
    Describe& inherit() {
        // The base's describe writes to the same TypeInfo through a temporary describer. Order
        // matters, as the later entry with a given name wins: call this before adding entries that
        // are to override the base's.
        static_assert(std::is_base_of_v<B, T>);
        Describe<B> base(info_);
        B::describe(base);
        return *this;
    }

private:
    template <class M, class C>
    static void add_list_access(FieldInfo& f, M C::*member) {
        using E = typename M::value_type;
        f.list_size = [member](Component& comp) { return (static_cast<T&>(comp).*member).size(); };
        // Lists of enums are left out here, though a single enum field does get text access; they
        // still have a size and a loader.
        if constexpr (FieldCodec<E>::plain != PlainKind::none && !std::is_enum_v<E>) {
            f.element_plain = FieldCodec<E>::plain;
            f.element_to_text = [member](Component& comp, size_t i) {
                // The index goes unchecked, so it must be below list_size. The cast turns the
                // proxy that vector<bool> returns into a real bool, which picks the right
                // overload.
                return detail::plain_to_text(static_cast<E>((static_cast<T&>(comp).*member)[i]));
            };
            f.element_from_text = [member](Component& comp, size_t i, std::string_view t) {
                E v{};  // through a copy, so that vector<bool> works too
                if (!detail::plain_from_text(v, t)) return false;
                (static_cast<T&>(comp).*member)[i] = v;
                return true;
            };
        }
        // Lists of references expose the object behind each element by index, as referenced_object
        // does for a single field.
        if constexpr (detail::is_ref<E>::value) {
            f.referenced_object_at = [member](Component& comp, size_t i) -> GameObject* {
                return detail::object_of((static_cast<T&>(comp).*member)[i].get());
            };
        }
    }

    Describe& add_method(std::string name, MethodArg::Kind kind, std::function<void(Component&, const MethodArg&)> fn) {
        MethodInfo m;
        m.name = std::move(name);
        m.arg = kind;
        m.call = std::move(fn);
        // Points into the methods vector, so it holds until the next entry makes that vector grow;
        // method() uses it at once.
        last_method_ = &replace_or_add(info_.methods, std::move(m));
        return *this;
    }
    // Keeps names unique within a list. A known name is overwritten in place and keeps its
    // position: adding "a" to [a, b] gives [a, b] with the new a, while "c" goes to the end. The
    // reference returned is valid until the list next grows.
    template <class V>
    static V& replace_or_add(std::vector<V>& list, V item) {
        for (auto& x : list)
            if (x.name == item.name) {
                x = std::move(item);
                return x;
            }
        list.push_back(std::move(item));
        return list.back();
    }
    TypeInfo& info_;
    MethodInfo* last_method_ = nullptr;
};

}  // namespace ts
