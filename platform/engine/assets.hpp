#pragma once
// Assets by name: what scene files name and the game loads once and shares.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

namespace ts {

// Prefabs, sprites, sounds, materials ...: each asset type's library sets a
// loader. What an engine holds one of is a service (Engine::emplace_service),
// not an asset.
template <class T>
struct Asset {
    std::string name;
    std::shared_ptr<T> ptr;
    T* get() const { return ptr.get(); }
    T* operator->() const { return ptr.get(); }
    explicit operator bool() const { return static_cast<bool>(ptr); }
};

class Assets {
public:
    template <class T>
    using Loader = std::function<std::shared_ptr<T>(std::string_view name)>;

    template <class T>
    void set_loader(Loader<T> loader) {
        auto& k = kinds_[std::type_index(typeid(T))];
        k.cache.clear();
        k.load = [loader = std::move(loader)](std::string_view n) { return std::shared_ptr<void>(loader(n)); };
    }
    // Null for an unknown name or a type without a loader.
    template <class T>
    std::shared_ptr<T> get(std::string_view name) {
        return std::static_pointer_cast<T>(get_any(std::type_index(typeid(T)), name));
    }

private:
    struct Kind {
        std::function<std::shared_ptr<void>(std::string_view)> load;
        std::unordered_map<std::string, std::shared_ptr<void>> cache;
    };
    std::shared_ptr<void> get_any(std::type_index type, std::string_view name);
    std::unordered_map<std::type_index, Kind> kinds_;
};

}  // namespace ts
