// Scenes: the build list, load requests and what a load does to the scenes
// already loaded.

#include "platform/engine/engine.hpp"

#include <algorithm>

namespace ts {

namespace {

// Splits the name at '/' and refuses it when a part is empty, "." or "..", so no step upwards gets
// into the path do_load builds from it. The loop runs while pos <= size so that a trailing slash
// is seen too: for "a/" pos becomes 2, the last part is empty and the name is refused.
bool safe_content_name(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos) return false;
    size_t pos = 0;
    while (pos <= name.size()) {
        size_t slash = name.find('/', pos);
        std::string_view part = name.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) break;
        pos = slash + 1;
    }
    return true;
}

}  // namespace

// scenes_ owns the scene. The returned pointer survives growth of the vector, as only the
// unique_ptr moves, and ends when the scene is erased from it.
Scene* Engine::new_scene(int build_index, std::string name, std::string path) {
    auto s = std::make_unique<Scene>();
    s->engine_ = this;
    s->build_index_ = build_index;
    s->name_ = std::move(name);
    s->path_ = std::move(path);
    scenes_.push_back(std::move(s));
    return scenes_.back().get();
}

// The name is the file's stem: a build entry "levels/intro.json" gives "intro". An index outside
// the build list gives an empty string.
std::string Engine::scene_name(int build_index) const {
    if (build_index < 0 || build_index >= scene_count_in_build()) return {};
    return std::filesystem::path(config_.build_scenes[static_cast<size_t>(build_index)]).stem().string();
}

// First match wins, so of two build entries with the same stem in different folders only the
// earlier is found by name. A result of -1 makes do_load look for a file of that name instead.
int Engine::build_index_of(std::string_view name) const {
    for (int i = 0; i < scene_count_in_build(); ++i)
        if (scene_name(i) == name) return i;
    return -1;
}

std::string Engine::scene_file(int build_index) const {
    if (build_index < 0 || build_index >= scene_count_in_build()) return {};
    return (config_.content_dir / config_.build_scenes[static_cast<size_t>(build_index)]).string();
}

// Only queued: the loaded scenes stay as they are until run_loads gets to it. The index is not
// checked here; one outside the list fails in do_load.
void Engine::load_scene(int build_index) { loads_.push_back({LoadRequest::single, build_index, {}, nullptr}); }

void Engine::load_scene(std::string_view name) {
    // The index is looked up now; the name goes along for do_load's file search and error message
    // when the index is -1.
    loads_.push_back({LoadRequest::single, build_index_of(name), std::string(name), nullptr});
}

void Engine::load_scene_additive(std::string_view name) { load_scene_additive(name, nullptr); }

void Engine::load_scene_additive(std::string_view name, const TypeInfo* must_hold) {
    loads_.push_back({LoadRequest::additive, build_index_of(name), std::string(name), nullptr, must_hold});
}

// The request and the caller share the AsyncLoad, so the caller can still read the outcome after
// the request itself is gone.
std::shared_ptr<AsyncLoad> Engine::load_scene_async(int build_index) {
    auto a = std::make_shared<AsyncLoad>();
    loads_.push_back({LoadRequest::single, build_index, {}, a});
    return a;
}

std::shared_ptr<AsyncLoad> Engine::load_scene_async(std::string_view name, bool additive) {
    auto a = std::make_shared<AsyncLoad>();
    loads_.push_back({additive ? LoadRequest::additive : LoadRequest::single, build_index_of(name), std::string(name), a});
    return a;
}

void Engine::reload_active_scene() {
    if (!active_scene_) return;
    // A scene that did not come from the build list has index -1 and is queued by its name, which
    // do_load turns into a file again.
    if (active_scene_->build_index() >= 0) load_scene(active_scene_->build_index());
    else load_scene(active_scene_->name());
}

// Loads at once, ahead of whatever waits in loads_. A failure is logged but not added to
// load_failures_.
bool Engine::load_scene_now(int build_index) {
    SceneLoadError error;
    if (do_load({LoadRequest::single, build_index, {}, nullptr}, error)) return true;
    // The host stops on it; nothing waits to show it.
    log_.write(error.text());
    return false;
}

void Engine::report_load_failure(SceneLoadError error) {
    log_.write(error.text());
    // Kept for whoever shows them; a host that never takes them keeps the newest.
    if (load_failures_.size() >= 64) load_failures_.erase(load_failures_.begin());
    load_failures_.push_back(std::move(error));
}

std::vector<SceneLoadError> Engine::take_load_failures() {
    std::vector<SceneLoadError> out;
    out.swap(load_failures_);
    load_failures_taken_ += out.size();
    return out;
}

std::vector<Scene*> Engine::loaded_scenes() const {
    std::vector<Scene*> out;
    for (const auto& s : scenes_)
        if (!s->persistent_) out.push_back(s.get());
    return out;
}

bool Engine::is_scene_loaded(std::string_view name) const {
    for (const auto& s : scenes_)
        if (s->name_ == name) return true;
    return false;
}

void Engine::run_loads() {
    if (loads_.empty()) return;
    std::vector<LoadRequest> list;
    // The queue is emptied first, so a load asked for while these run lands in the fresh loads_
    // and waits for the next call, and the loop does not walk a growing vector.
    list.swap(loads_);
    for (const auto& r : list) {
        SceneLoadError error;
        if (!do_load(r, error)) report_load_failure(std::move(error));
    }
}

void Engine::unload_scene(Scene* s) {
    // Roots already marked for destroy belong to the scene too. Freed in one
    // sweep at the end, so a big scene goes in linear time.
    std::vector<Ref<GameObject>> roots;
    for (const auto& o : objects_)
        if (o->live_ && !o->transform().parent() && o->scene() == s) roots.emplace_back(o.get());
    // A root may be gone or dead by its turn, so each is looked up again through its Ref.
    for (const Ref<GameObject>& r : roots)
        if (GameObject* o = r.get(); o && o->live_) destroy_tree(*o);
    sweep_destroyed();
    // Cleared before the erase below frees the scene, or active_scene_ would dangle.
    if (active_scene_ == s) active_scene_ = nullptr;
    scenes_.erase(std::remove_if(scenes_.begin(), scenes_.end(), [s](const std::unique_ptr<Scene>& p) { return p.get() == s; }),
                  scenes_.end());
}

bool Engine::do_load(const LoadRequest& r, SceneLoadError& error) {
    std::string file;
    std::string name;
    if (r.build_index >= 0) {
        file = scene_file(r.build_index);
        name = scene_name(r.build_index);
    } else if (!r.name.empty() && safe_content_name(r.name) && r.name.find('/') == std::string::npos) {
        name = r.name;
        // "scenes" is tried first, so a file there hides one of the same name in "levels". With
        // neither, file stays empty and the load fails below.
        for (const char* dir : {"scenes", "levels"}) {
            auto p = config_.content_dir / dir / (r.name + ".json");
            if (std::filesystem::exists(p)) {
                file = p.string();
                break;
            }
        }
    }
    // Each way out goes through here, so an AsyncLoad gets done set on failure as well; failed
    // tells the two apart.
    auto finish = [&](bool ok) {
        if (r.async) {
            r.async->done = true;
            r.async->failed = !ok;
            r.async->progress = 1;
        }
        return ok;
    };
    if (file.empty()) {
        error = {};
        error.message = "no scene " + (r.build_index >= 0 || r.name.empty()
                                           ? "with build index " + std::to_string(r.build_index)
                                           : "named \"" + r.name + "\" in " + (config_.content_dir / "scenes").string() +
                                                 " or " + (config_.content_dir / "levels").string());
        return finish(false);
    }
    // The new scene is read before any old one is unloaded, so a file that fails to load costs
    // only the new Scene, and active_scene_ stays as it was.
    Scene* s = new_scene(r.build_index, name, file);
    if (!load_scene_file(file, s, &error, r.must_hold)) {
        scenes_.erase(std::remove_if(scenes_.begin(), scenes_.end(),
                                     [s](const std::unique_ptr<Scene>& p) { return p.get() == s; }),
                      scenes_.end());
        return finish(false);
    }
    if (r.kind == LoadRequest::single) {
        // Collected first because unload_scene erases from scenes_, which would break a loop over
        // it.
        std::vector<Scene*> old;
        for (const auto& sc : scenes_)
            if (sc.get() != s && !sc->persistent_) old.push_back(sc.get());
        for (Scene* o : old) unload_scene(o);
        active_scene_ = s;
    } else if (!active_scene_) {
        active_scene_ = s;
    }
    // Comes last, so the new objects go live with the replaced scenes gone and active_scene_
    // settled.
    make_live(s->root_objects());
    return finish(true);
}

}  // namespace ts
