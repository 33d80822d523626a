#include "platform/engine/engine.hpp"

#include <algorithm>
#include <exception>
#include <fstream>

#include <nlohmann/json.hpp>

namespace ts {

namespace {

constexpr double time_epsilon = 1e-6;  // frame times are sums of 1/60ths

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
        if (!p && !error.empty()) throw LoadError(std::string(name), error);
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
}

void Engine::remove_system(System* s) { systems_.erase(std::remove(systems_.begin(), systems_.end(), s), systems_.end()); }

void Engine::report_exception(const Component& c, const char* moment, const std::exception& e) {
    log_.write("Exception in " + std::string(c.type_name()) + "." + moment + " on " + c.game_object().path() + ": " +
               e.what());
}

// ---- the frame --------------------------------------------------------------

void Engine::step(double real_dt) {
    in_frame_ = true;
    time_.unscaled_delta_time = static_cast<float>(real_dt);
    time_.delta_time = static_cast<float>(real_dt * time_.time_scale);
    time_.unscaled_time += real_dt;
    time_.realtime_since_startup += real_dt;
    time_.time += real_dt * time_.time_scale;
    ++time_.frame_count;
    merge_pending();
    run_posted();

    for (System* s : systems_) s->on_input();

    if (time_.time_scale > 0) {
        physics_accumulator_ += real_dt * time_.time_scale;
        int steps = 0;
        const float frame_dt = time_.delta_time;
        while (physics_accumulator_ + time_epsilon >= Time::fixed_delta_time) {
            if (steps == config_.max_physics_steps_per_frame) {
                physics_accumulator_ = 0;  // too slow to catch up: drop the backlog
                break;
            }
            physics_accumulator_ -= Time::fixed_delta_time;
            ++steps;
            time_.in_fixed_step = true;
            time_.delta_time = Time::fixed_delta_time;
            run_list(0);
            for (System* s : systems_) s->on_physics_step(Time::fixed_delta_time);
            time_.in_fixed_step = false;
            time_.delta_time = frame_dt;
        }
    }

    run_starts();
    run_list(1);
    run_calls_and_routines();
    run_list(2);
    run_destroys();
    run_loads();
    for (System* s : systems_) s->on_frame_end();
    if (objects_changed_) {
        objects_changed_ = false;
        for (System* s : systems_) s->on_objects_changed();
    }
    for (System* s : systems_) s->on_render();
    in_frame_ = false;
}

void Engine::post(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(posted_mutex_);
    posted_.push_back(std::move(task));
}

void Engine::run_posted() {
    {
        std::lock_guard<std::mutex> lock(posted_mutex_);
        if (posted_.empty()) return;
        posted_running_.swap(posted_);
    }
    for (auto& task : posted_running_) {
        try {
            task();
        } catch (const std::exception& e) {
            log_.write(std::string("Exception in a posted task: ") + e.what());
        }
    }
    posted_running_.clear();
}

void Engine::set_application_paused(bool paused) {
    std::vector<Behaviour*> targets;
    for (const auto& o : objects_) {
        if (!o->live_ || !o->active_in_hierarchy()) continue;
        for (const auto& c : o->components())
            if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->awoken_ && b->enabled_) targets.push_back(b);
    }
    for (Behaviour* b : targets) {
        Ref<Behaviour> keep(b);
        if (!keep) continue;
        try {
            b->on_application_pause(paused);
        } catch (const std::exception& e) {
            report_exception(*b, "on_application_pause", e);
        }
    }
}

void Engine::merge_pending() {
    for (int i = 0; i < 3; ++i) {
        auto& list = lists_[i];
        if (lists_dirty_) {
            size_t w = 0;
            for (size_t r = 0; r < list.size(); ++r) {
                if (!list[r]) continue;
                list[r]->list_index_[i] = static_cast<std::int32_t>(w);
                list[w++] = list[r];
            }
            list.resize(w);
        }
        for (Behaviour* b : pending_[i]) {
            b->list_index_[i] = static_cast<std::int32_t>(list.size());
            list.push_back(b);
        }
        pending_[i].clear();
    }
    lists_dirty_ = false;
}

void Engine::run_list(int which) {
    auto& list = lists_[which];
    const size_t n = list.size();  // frozen: additions wait for the next frame
    for (size_t k = 0; k < n; ++k) {
        Behaviour* b = list[k];
        if (!b || !b->enabled_) continue;
        // An object marked for destroy gets no more moments, whatever frame it dies in.
        const GameObject& o = b->game_object();
        if (!o.active_in_hierarchy_ || o.destroy_pending_) continue;
        try {
            switch (which) {
                case 0: b->fixed_update(); break;
                case 1: b->update(); break;
                default: b->late_update(); break;
            }
        } catch (const std::exception& e) {
            report_exception(*b, which == 0 ? "fixed_update" : which == 1 ? "update" : "late_update", e);
        }
    }
}

void Engine::run_starts() {
    if (start_queue_.empty()) return;
    std::vector<Ref<Behaviour>> queue;
    queue.swap(start_queue_);
    for (auto& ref : queue) {
        Behaviour* b = ref.get();
        if (!b) continue;
        b->start_queued_ = false;
        if (b->started_ || !b->is_active_and_enabled() || b->game_object().destroy_pending_) continue;  // queued again when enabled
        b->started_ = true;
        try {
            b->start();
        } catch (const std::exception& e) {
            report_exception(*b, "start", e);
        }
    }
    // Keep the buffer for the next frame when nothing new was queued.
    if (start_queue_.empty()) {
        queue.clear();
        start_queue_.swap(queue);
    }
}

void Engine::list_add(Behaviour& b) {
    for (int i = 0; i < 3; ++i) {
        if (!(b.moments_ & (1u << i))) continue;
        pending_[i].push_back(&b);
        b.list_index_[i] = -2;
    }
}

void Engine::list_remove(Behaviour& b) {
    for (int i = 0; i < 3; ++i) {
        const std::int32_t idx = b.list_index_[i];
        if (idx >= 0) {
            lists_[i][static_cast<size_t>(idx)] = nullptr;
            lists_dirty_ = true;
        } else if (idx == -2) {
            auto& p = pending_[i];
            p.erase(std::remove(p.begin(), p.end(), &b), p.end());
        }
        b.list_index_[i] = -1;
    }
}

// ---- activation ---------------------------------------------------------------

void Engine::awake_and_enable(Behaviour& b) {
    Ref<Behaviour> keep(&b);
    if (!b.awoken_) {
        b.awoken_ = true;
        list_add(b);
        try {
            b.awake();
        } catch (const std::exception& e) {
            report_exception(b, "awake", e);
        }
    }
    if (!keep || !b.enabled_ || !b.game_object().active_in_hierarchy_ || b.destroyed_) return;
    try {
        b.on_enable();
    } catch (const std::exception& e) {
        report_exception(b, "on_enable", e);
    }
    if (keep && !b.started_ && !b.start_queued_) {
        b.start_queued_ = true;
        start_queue_.push_back(&b);
    }
}

void Engine::activate_tree(GameObject& o, bool parent_active) {
    const bool now = o.active_self_ && parent_active;
    if (!now || o.active_in_hierarchy_) return;
    o.active_in_hierarchy_ = true;
    Ref<GameObject> keep(&o);
    // Moments may add components or children: walk a snapshot.
    std::vector<Behaviour*> behaviours;
    for (const auto& c : o.components_)
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) behaviours.push_back(b);
    for (Behaviour* b : behaviours) {
        if (!keep || !o.active_in_hierarchy_) return;
        if (!b->destroyed_) awake_and_enable(*b);
    }
    if (!keep || !o.active_in_hierarchy_) return;
    std::vector<Ref<Transform>> kids(o.transform_.children().begin(), o.transform_.children().end());
    for (auto& k : kids)
        if (Transform* t = k.get(); t && t->parent() == &o.transform_) activate_tree(t->game_object(), o.active_in_hierarchy_);
}

void Engine::deactivate_tree(GameObject& o) {
    if (!o.active_in_hierarchy_) return;
    o.active_in_hierarchy_ = false;
    Ref<GameObject> keep(&o);
    std::vector<Behaviour*> behaviours;
    for (const auto& c : o.components_)
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) behaviours.push_back(b);
    for (Behaviour* b : behaviours) {
        stop_routines_of(*b);
        if (b->awoken_ && b->enabled_ && !b->destroyed_) {
            try {
                b->on_disable();
            } catch (const std::exception& e) {
                report_exception(*b, "on_disable", e);
            }
        }
        if (!keep) return;
    }
    std::vector<Ref<Transform>> kids(o.transform_.children().begin(), o.transform_.children().end());
    for (auto& k : kids)
        if (Transform* t = k.get()) deactivate_tree(t->game_object());
}

void Engine::on_active_changed(GameObject& o) {
    Transform* p = o.transform_.parent();
    const bool parent_active = !p || p->game_object().active_in_hierarchy_;
    if (o.active_self_ && parent_active) activate_tree(o, parent_active);
    else deactivate_tree(o);
}

void Engine::on_enabled_changed(Behaviour& b) {
    GameObject& o = b.game_object();
    if (!o.live_ || !o.active_in_hierarchy_ || b.destroyed_) return;
    if (b.enabled_) {
        awake_and_enable(b);
    } else if (b.awoken_) {
        try {
            b.on_disable();
        } catch (const std::exception& e) {
            report_exception(b, "on_disable", e);
        }
    }
}

void Engine::on_component_added(GameObject& o, Component& c) {
    if (!o.live_) return;
    objects_changed_ = true;
    if (auto* b = dynamic_cast<Behaviour*>(&c); b && o.active_in_hierarchy_) awake_and_enable(*b);
}

void Engine::make_live(GameObject& root) {
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->live_ = true;
        o->active_in_hierarchy_ = false;
        for (Transform* c : o->transform_.children()) stack.push_back(&c->game_object());
    }
    Transform* p = root.transform_.parent();
    activate_tree(root, !p || p->game_object().active_in_hierarchy_);
    objects_changed_ = true;
}

// ---- objects ------------------------------------------------------------------

GameObject* Engine::new_object(std::string name, Scene* scene) {
    objects_.push_back(std::unique_ptr<GameObject>(new GameObject(this, std::move(name))));
    GameObject* o = objects_.back().get();
    o->scene_ = scene;
    return o;
}

Scene* Engine::new_scene(int build_index, std::string name, std::string path) {
    auto s = std::make_unique<Scene>();
    s->engine_ = this;
    s->build_index_ = build_index;
    s->name_ = std::move(name);
    s->path_ = std::move(path);
    scenes_.push_back(std::move(s));
    return scenes_.back().get();
}

GameObject* Engine::create_object(std::string name, Transform* parent) {
    if (!active_scene_) active_scene_ = new_scene(-1, "Untitled", "");
    GameObject* o = new_object(std::move(name), active_scene_);
    if (parent) o->transform_.set_parent(parent, false);
    make_live(*o);
    return o;
}

void Engine::destroy(GameObject* object, float delay) {
    if (!object) return;
    if (delay <= 0) object->destroy_pending_ = true;
    destroys_.push_back({object, time_.time + std::max(0.0f, delay)});
}

void Engine::destroy(Component* component) {
    if (component) component_destroys_.push_back(component);
}

void Engine::dont_destroy_on_load(GameObject* object) {
    if (!object) return;
    if (!persistent_scene_) {
        persistent_scene_ = new_scene(-1, "DontDestroyOnLoad", "");
        persistent_scene_->persistent_ = true;
    }
    object->transform_.root()->game_object().scene_ = persistent_scene_;
}

void Engine::destroy_components_of(GameObject& o) {
    for (const auto& c : o.components_) {
        auto* b = dynamic_cast<Behaviour*>(c.get());
        if (!b || b->destroyed_) continue;
        b->destroyed_ = true;
        stop_routines_of(*b);
        if (b->awoken_) {
            try {
                b->on_destroy();
            } catch (const std::exception& e) {
                report_exception(*b, "on_destroy", e);
            }
        }
        list_remove(*b);
    }
    for (Transform* c : o.transform_.children()) destroy_components_of(c->game_object());
}

void Engine::destroy_now(GameObject& o) {
    Ref<GameObject> keep(&o);
    if (o.live_) deactivate_tree(o);
    if (!keep) return;
    destroy_components_of(o);
    // Collect the tree, detach it, notify, then free it.
    std::vector<GameObject*> doomed;
    std::vector<GameObject*> stack{&o};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        doomed.push_back(g);
        g->destroy_pending_ = true;
        for (Transform* c : g->transform_.children()) stack.push_back(&c->game_object());
    }
    if (Transform* p = o.transform_.parent()) {
        auto& sib = p->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &o.transform_), sib.end());
        o.transform_.parent_ = nullptr;
    }
    for (GameObject* g : doomed)
        for (System* s : systems_) s->on_object_destroyed(*g);
    for (GameObject* g : doomed) g->live_ = false;
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                  [](const std::unique_ptr<GameObject>& p) { return p->destroy_pending_ && !p->live_; }),
                   objects_.end());
    objects_changed_ = true;
}

void Engine::run_destroys() {
    if (!component_destroys_.empty()) {
        std::vector<Ref<Component>> list;
        list.swap(component_destroys_);
        for (auto& ref : list) {
            Component* c = ref.get();
            if (!c) continue;
            GameObject& o = c->game_object();
            if (auto* b = dynamic_cast<Behaviour*>(c); b && !b->destroyed_) {
                if (b->awoken_ && b->enabled_ && o.active_in_hierarchy_) {
                    try {
                        b->on_disable();
                    } catch (const std::exception& e) {
                        report_exception(*b, "on_disable", e);
                    }
                }
                b->destroyed_ = true;
                stop_routines_of(*b);
                if (b->awoken_) {
                    try {
                        b->on_destroy();
                    } catch (const std::exception& e) {
                        report_exception(*b, "on_destroy", e);
                    }
                }
                list_remove(*b);
            }
            if (!ref) continue;
            auto& comps = o.components_;
            comps.erase(std::remove_if(comps.begin(), comps.end(),
                                       [c](const std::unique_ptr<Component>& p) { return p.get() == c; }),
                        comps.end());
            objects_changed_ = true;
        }
    }
    if (destroys_.empty()) return;
    std::vector<PendingDestroy> due;
    for (auto& d : destroys_)
        if (d.due <= time_.time + time_epsilon) due.push_back(d);
    destroys_.erase(std::remove_if(destroys_.begin(), destroys_.end(),
                                   [this](const PendingDestroy& d) {
                                       return d.due <= time_.time + time_epsilon || !d.object;
                                   }),
                    destroys_.end());
    for (auto& d : due)
        if (GameObject* o = d.object.get()) destroy_now(*o);
}

std::vector<Component*> Engine::find_components(const TypeInfo& type, bool include_inactive) const {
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
    if (path.empty() || path.front() != '/') return nullptr;
    path.remove_prefix(1);
    const size_t slash = path.find('/');
    const std::string_view root_name = path.substr(0, slash);
    const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (const auto& o : objects_) {
        if (!o->live_ || o->destroy_pending() || o->transform().parent() || o->name != root_name) continue;
        if (Transform* t = o->transform().find(rest)) return &t->game_object();
    }
    return nullptr;
}

GameObject* Engine::find(std::string_view name_or_path) const {
    if (!name_or_path.empty() && name_or_path.front() == '/') {
        GameObject* o = find_path(name_or_path);
        return o && o->active_in_hierarchy() ? o : nullptr;
    }
    for (const auto& o : objects_)
        if (o->live_ && !o->destroy_pending() && o->active_in_hierarchy() && o->name == name_or_path) return o.get();
    return nullptr;
}

// ---- timed calls and routines -------------------------------------------------

void Engine::schedule_call(Behaviour& b, const MethodInfo& m, double delay, double repeat) {
    calls_.push_back({&b, &m, time_.time + std::max(0.0, delay), std::max(0.0, repeat)});
}

void Engine::cancel_calls(const Behaviour& b, std::string_view method) {
    for (auto& c : calls_)
        if (c.target == &b && (method.empty() || c.method->name == method)) c.dead = true;
}

bool Engine::has_call(const Behaviour& b, std::string_view method) const {
    for (const auto& c : calls_)
        if (!c.dead && c.target == &b && (method.empty() || c.method->name == method)) return true;
    return false;
}

RoutineId Engine::start_routine(Behaviour& owner, Routine r) {
    Routine::Handle h = r.release();
    if (!h) return {};
    if (!owner.game_object().active_in_hierarchy() || owner.destroyed_) {
        log_.write("Routine not started: " + owner.game_object().path() + " is inactive");
        h.destroy();
        return {};
    }
    RunningRoutine rr;
    rr.id = next_routine_id_++;
    rr.owner = &owner;
    rr.handle = h;
    rr.frame = time_.frame_count;
    routines_.push_back(rr);
    const RoutineId id{rr.id};
    resume_at(routines_.size() - 1);
    return id;
}

void Engine::resume_at(size_t index) {
    routines_[index].running = true;
    Routine::Handle h = routines_[index].handle;
    h.resume();  // may start more routines and grow the list
    RunningRoutine& r = routines_[index];
    r.running = false;
    auto& promise = h.promise();
    if (promise.error) {
        try {
            std::rethrow_exception(promise.error);
        } catch (const std::exception& e) {
            if (Behaviour* b = r.owner.get()) report_exception(*b, "routine", e);
        } catch (...) {
        }
        r.cancelled = true;
    }
    if (h.done() || r.cancelled) {
        h.destroy();
        r.handle = {};
        return;
    }
    const RoutineWait w = promise.wait;
    r.frame = time_.frame_count + 1;
    r.real_time = w.kind == WaitKind::real_seconds;
    r.due = w.kind == WaitKind::real_seconds     ? time_.realtime_since_startup + w.value
            : w.kind == WaitKind::scaled_seconds ? time_.time + w.value
                                                 : 0;
}

void Engine::stop_routine(RoutineId id) {
    for (auto& r : routines_) {
        if (r.id != id.value || !r.handle) continue;
        if (r.running) {
            r.cancelled = true;
        } else {
            r.handle.destroy();
            r.handle = {};
        }
    }
}

void Engine::stop_routines_of(const Behaviour& b) {
    for (auto& r : routines_) {
        if (!r.handle || r.owner.get() != &b) continue;
        if (r.running) {
            r.cancelled = true;
        } else {
            r.handle.destroy();
            r.handle = {};
        }
    }
}

size_t Engine::routine_count() const {
    size_t n = 0;
    for (const auto& r : routines_)
        if (r.handle && !r.cancelled) ++n;
    return n;
}

void Engine::run_calls_and_routines() {
    const size_t calls = calls_.size();
    for (size_t i = 0; i < calls; ++i) {
        if (calls_[i].dead || calls_[i].due > time_.time + time_epsilon) continue;
        Behaviour* b = calls_[i].target.get();
        if (!b || b->destroyed_) {
            calls_[i].dead = true;
            continue;
        }
        const MethodInfo* m = calls_[i].method;
        if (calls_[i].repeat > 0) calls_[i].due += calls_[i].repeat;
        else calls_[i].dead = true;
        try {
            m->call(*b, MethodArg{});
        } catch (const std::exception& e) {
            report_exception(*b, m->name.c_str(), e);
        }
    }
    if (!calls_.empty())
        calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](const TimedCall& c) { return c.dead; }),
                     calls_.end());

    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        const RunningRoutine& r = routines_[i];
        if (!r.handle || r.cancelled || r.frame > time_.frame_count) continue;
        const double now = r.real_time ? time_.realtime_since_startup : time_.time;
        if (r.due > now + time_epsilon) continue;
        if (!r.owner) {
            routines_[i].handle.destroy();
            routines_[i].handle = {};
            continue;
        }
        resume_at(i);
    }
    if (!routines_.empty())
        routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                       [](const RunningRoutine& r) { return !r.handle; }),
                        routines_.end());
}

// ---- scenes ---------------------------------------------------------------------

std::string Engine::scene_name(int build_index) const {
    if (build_index < 0 || build_index >= scene_count_in_build()) return {};
    return std::filesystem::path(config_.build_scenes[static_cast<size_t>(build_index)]).stem().string();
}

int Engine::build_index_of(std::string_view name) const {
    for (int i = 0; i < scene_count_in_build(); ++i)
        if (scene_name(i) == name) return i;
    return -1;
}

std::string Engine::scene_file(int build_index) const {
    if (build_index < 0 || build_index >= scene_count_in_build()) return {};
    return (config_.content_dir / config_.build_scenes[static_cast<size_t>(build_index)]).string();
}

void Engine::load_scene(int build_index) { loads_.push_back({LoadRequest::single, build_index, {}, nullptr}); }

void Engine::load_scene(std::string_view name) {
    loads_.push_back({LoadRequest::single, build_index_of(name), std::string(name), nullptr});
}

void Engine::load_scene_additive(std::string_view name) {
    loads_.push_back({LoadRequest::additive, build_index_of(name), std::string(name), nullptr});
}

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
    if (active_scene_->build_index() >= 0) load_scene(active_scene_->build_index());
    else load_scene(active_scene_->name());
}

bool Engine::load_scene_now(int build_index) { return do_load({LoadRequest::single, build_index, {}, nullptr}); }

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
    list.swap(loads_);
    for (const auto& r : list) do_load(r);
}

void Engine::unload_scene(Scene* s) {
    for (GameObject* root : s->root_objects()) destroy_now(*root);
    // Roots already marked for destroy belong to the scene too.
    std::vector<GameObject*> rest;
    for (const auto& o : objects_)
        if (!o->transform().parent() && o->scene() == s) rest.push_back(o.get());
    for (GameObject* o : rest) destroy_now(*o);
    if (active_scene_ == s) active_scene_ = nullptr;
    scenes_.erase(std::remove_if(scenes_.begin(), scenes_.end(), [s](const std::unique_ptr<Scene>& p) { return p.get() == s; }),
                  scenes_.end());
}

bool Engine::do_load(const LoadRequest& r) {
    std::string file;
    std::string name;
    if (r.build_index >= 0) {
        file = scene_file(r.build_index);
        name = scene_name(r.build_index);
    } else if (!r.name.empty() && safe_content_name(r.name) && r.name.find('/') == std::string::npos) {
        name = r.name;
        for (const char* dir : {"scenes", "levels"}) {
            auto p = config_.content_dir / dir / (r.name + ".json");
            if (std::filesystem::exists(p)) {
                file = p.string();
                break;
            }
        }
    }
    auto finish = [&](bool ok) {
        if (r.async) {
            r.async->done = true;
            r.async->failed = !ok;
            r.async->progress = 1;
        }
        return ok;
    };
    if (file.empty()) {
        log_.write("Scene load failed: no scene " +
                   (r.build_index >= 0 || r.name.empty() ? "with build index " + std::to_string(r.build_index)
                                                         : "named \"" + r.name + "\""));
        return finish(false);
    }
    Scene* s = new_scene(r.build_index, name, file);
    std::string error;
    if (!load_scene_file(file, s, &error)) {
        log_.write(error);
        scenes_.erase(std::remove_if(scenes_.begin(), scenes_.end(),
                                     [s](const std::unique_ptr<Scene>& p) { return p.get() == s; }),
                      scenes_.end());
        return finish(false);
    }
    if (r.kind == LoadRequest::single) {
        std::vector<Scene*> old;
        for (const auto& sc : scenes_)
            if (sc.get() != s && !sc->persistent_) old.push_back(sc.get());
        for (Scene* o : old) unload_scene(o);
        active_scene_ = s;
    } else if (!active_scene_) {
        active_scene_ = s;
    }
    for (GameObject* root : s->root_objects()) make_live(*root);
    return finish(true);
}

}  // namespace ts
