#pragma once
// The registry of component types: each type's scene-file name, its editor
// fields and its published methods, as one table that serves scene files,
// button bindings, timed calls by name and the scenario runner. A class
// fills its table in a `describe` function (platform/engine/describe.hpp),
// defined in its .cpp file.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/component.hpp"

namespace ts {

using Json = nlohmann::json;

class LoadContext;

// A load failure: the loader adds the file; `name` is the field, type,
// method, asset or path that was wrong. `file` is set when the fault is in
// another file than the one being loaded (a damaged prefab, material, sprite
// or sound that it names), so the message can name that file first.
struct LoadError : std::runtime_error {
    LoadError(std::string name_, const std::string& what, std::string file_ = {})
        : std::runtime_error(what), name(std::move(name_)), file(std::move(file_)) {}
    std::string name;
    std::string file;
};

struct MethodArg {
    enum class Kind { none, integer, real, text, widget };
    Kind kind = Kind::none;
    int i = 0;
    float f = 0;
    std::string s;
    Component* widget = nullptr;
};
const char* arg_kind_name(MethodArg::Kind k);

struct MethodInfo {
    std::string name;
    MethodArg::Kind arg = MethodArg::Kind::none;
    std::function<void(Component&, const MethodArg&)> call;
    // A behaviour's method without arguments: the member itself, so a timed
    // call by member finds its published name.
    Behaviour::Member member = nullptr;
};

// Plain fields can be set and read as text by the scenario runner.
enum class PlainKind { none, integer, real, boolean, text };

struct FieldInfo {
    std::string name;
    PlainKind plain = PlainKind::none;
    std::function<void(Component&, const Json&, LoadContext&)> load;
    std::function<std::string(Component&)> to_text;           // plain fields only
    std::function<bool(Component&, std::string_view)> from_text;  // plain fields only
    // Reference fields: the object referred to, or null.
    std::function<GameObject*(Component&)> referenced_object;
    // List fields: the length, and element i (below the length) as text for
    // lists of plain values or as the object referred to for lists of references.
    std::function<size_t(Component&)> list_size;
    PlainKind element_plain = PlainKind::none;
    std::function<std::string(Component&, size_t)> element_to_text;
    std::function<bool(Component&, size_t, std::string_view)> element_from_text;
    std::function<GameObject*(Component&, size_t)> referenced_object_at;
};

struct TypeInfo {
    std::string name;
    std::type_index type{typeid(void)};
    std::function<std::unique_ptr<Component>()> create;  // null for abstract types
    std::function<bool(const Component&)> is_instance;
    std::uint32_t moments = 0;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;

    const FieldInfo* find_field(std::string_view n) const;
    const MethodInfo* find_method(std::string_view n) const;
};

// A bound call of a published method: what a button's click or a slider's
// change runs. Scene files give it as
//   {"target": "/Path", "type": "GameManager", "method": "PauseBtn", "arg": 3}
struct MethodCall {
    Ref<Component> target;
    const MethodInfo* method = nullptr;
    MethodArg arg;
    // Runs the call; a widget argument is filled with `sender`. A target
    // that is gone, or whose object is inactive, is skipped.
    void operator()(Component* sender = nullptr) const;
};

template <class T, class = void>
struct has_describe : std::false_type {};
template <class T>
struct has_describe<T, std::void_t<decltype(T::describe(std::declval<Describe<T>&>()))>> : std::true_type {};

class Registry {
public:
    // Registers T under its scene-file name, with its `describe` table.
    // Instantiated where platform/engine/describe.hpp is included: without
    // it, Describe<T> is an incomplete type here.
    template <class T>
    TypeInfo& add(std::string name) {
        static_assert(std::is_base_of_v<Component, T>);
        auto info = std::make_unique<TypeInfo>();
        info->name = std::move(name);
        info->type = std::type_index(typeid(T));
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            info->create = [] { return std::unique_ptr<Component>(new T()); };
        info->is_instance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
        info->moments = moments_of<T>();
        if constexpr (has_describe<T>::value) {
            Describe<T> d(*info);
            T::describe(d);
        }
        return insert(std::move(info));
    }

    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index type) const;
    std::vector<const TypeInfo*> types() const;

private:
    TypeInfo& insert(std::unique_ptr<TypeInfo> info);
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::unordered_map<std::string, TypeInfo*> by_name_;
    std::unordered_map<std::type_index, TypeInfo*> by_type_;
};

}  // namespace ts
