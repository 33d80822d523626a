// The engine's core: construction, systems and services, tasks posted from
// other threads, exception reports and lookups over the loaded objects.

#include "platform/engine/engine.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "platform/engine/object_path.hpp"

namespace ts {

// Builds a new list on each call by walking the engine's objects. The pointers are borrowed: the
// engine owns the objects, so don't keep them past a destroy.
std::vector<GameObject*> Scene::root_objects() const {
    std::vector<GameObject*> out;
    for (const auto& o : engine_->objects())
        if (!o->transform().parent() && o->scene() == this && !o->destroy_pending()) out.push_back(o.get());
    return out;
}

Engine::Engine(EngineConfig config) : config_(std::move(config)) {
    register_engine_types(registry_);
    assets_.set_loader<Prefab>([this](std::string_view name) -> std::shared_ptr<Prefab> {
        std::string error;
        auto p = load_prefab(name, &error);
        // A prefab that is there but does not read is the damaged file, not the scene naming it.
        if (!p && !error.empty()) throw LoadError(std::string(name), error, (config_.content_dir / std::string(name)).string());
        return p;
    });
    for (auto& l : lists_) l.reserve(1024);
}

Engine::~Engine() {
    // Tear down without moments: the process or test is ending.
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    for (auto& o : objects_) o->components_.clear();
    objects_.clear();
    // No frame runs again, so no system is called while the services go.
    systems_.clear();
    end_services();
}

namespace {

std::string type_name(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    return out;
}

}  // namespace

void Engine::refuse_second_service(const std::type_info& type) const {
    if (service_index_.count(std::type_index(type)))
        throw std::logic_error("the engine already has a " + type_name(type) + " service");
}

void Engine::throw_missing_service(const std::type_info& type) {
    throw std::logic_error("the engine has no " + type_name(type) + " service");
}

void Engine::end_services() {
    // Newest first; each is taken off the lists before it goes, so one that
    // looks up another in its destructor finds only those made before it.
    while (!services_.empty()) {
        const OwnedService s = services_.back();
        services_.pop_back();
        service_index_.erase(s.type);
        s.destroy(s.object);
    }
}

// Drops every entry for this system and keeps the others in order; a system that was never added
// changes nothing.
void Engine::remove_system(System* s) { systems_.erase(std::remove(systems_.begin(), systems_.end(), s), systems_.end()); }

void Engine::report_exception(const Component& c, const char* moment, std::string_view what) {
    log_.write("Exception in " + std::string(c.type_name()) + "." + moment + " on " + c.game_object().path() + ": " +
               std::string(what));
}

void Engine::report_exception(const Component& c, const char* moment, const std::exception& e) {
    report_exception(c, moment, e.what());
}

void Engine::post(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(posted_mutex_);
    posted_.push_back(std::move(task));
}

void Engine::run_posted() {
    {
        std::lock_guard<std::mutex> lock(posted_mutex_);
        if (posted_.empty()) return;
        // Tasks run from the swapped-out list with the lock released, so a task may itself call
        // post() without deadlock. What it posts waits for the next call of this function.
        posted_running_.swap(posted_);
    }
    for (auto& task : posted_running_) {
        try {
            task();
        } catch (const std::exception& e) {
            log_.write(std::string("Exception in a posted task: ") + e.what());
        } catch (...) {
            log_.write("Exception in a posted task: an exception of unknown type");
        }
    }
    posted_running_.clear();
}

// ---- lookups -------------------------------------------------------------------

std::vector<Component*> Engine::find_components(const TypeInfo& type, bool include_inactive) const {
    // Disabled behaviours are included even without include_inactive, which looks only at the
    // object; the templates in engine.hpp also check the enabled flag.
    std::vector<Component*> out;
    for (const auto& o : objects_) {
        if (!o->live_ || o->destroy_pending() || (!include_inactive && !o->active_in_hierarchy())) continue;
        for (const auto& c : o->components())
            if (type.is_instance(*c)) out.push_back(c.get());
    }
    return out;
}

GameObject* Engine::find_with_tag(std::string_view tag) const {
    for (const auto& o : objects_)
        if (o->live_ && !o->destroy_pending() && o->active_in_hierarchy() && o->tag == tag) return o.get();
    return nullptr;
}

std::vector<GameObject*> Engine::find_objects_with_tag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_)
        if (o->live_ && !o->destroy_pending() && o->active_in_hierarchy() && o->tag == tag) out.push_back(o.get());
    return out;
}

GameObject* Engine::find_path(std::string_view path) const {
    const PathStart start = split_path(path);
    // A relative path is refused here; find() treats such text as a plain name.
    if (!start.absolute) return nullptr;
    // Roots may share a name: the first whose subtree holds the rest wins.
    for (const auto& o : objects_) {
        // With two roots named Level, "/Level/Door" skips the first if it has no Door and tries
        // the second. Inactive objects count as matches.
        if (!o->live_ || o->destroy_pending() || o->transform().parent() || o->name != start.root) continue;
        if (Transform* t = walk_path(&o->transform(), start.rest)) return &t->game_object();
    }
    return nullptr;
}

GameObject* Engine::find(std::string_view name_or_path) const {
    if (!name_or_path.empty() && name_or_path.front() == '/') {
        GameObject* o = find_path(name_or_path);
        // The active check applies to the one match find_path returns, so an inactive match gives
        // null and no later root is tried.
        return o && o->active_in_hierarchy() ? o : nullptr;
    }
    // A plain name matches objects at any depth, not just roots, and the first created wins.
    for (const auto& o : objects_)
        if (o->live_ && !o->destroy_pending() && o->active_in_hierarchy() && o->name == name_or_path) return o.get();
    return nullptr;
}

}  // namespace ts
