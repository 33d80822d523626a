#pragma once
// The engine: objects and their moments, time, scenes, timed calls and
// routines, run one frame at a time by a host (a front end, a test).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/engine/assets.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/input.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/registry.hpp"
#include "platform/engine/system.hpp"

namespace ts {

struct Time {
    static constexpr float fixed_delta_time = 0.02f;
    float time_scale = 1.0f;
    float delta_time = 0;           // scaled; the fixed step inside physics steps
    float unscaled_delta_time = 0;
    double time = 0;                // scaled seconds since start
    double unscaled_time = 0;
    double realtime_since_startup = 0;
    long long frame_count = 0;
    bool in_fixed_step = false;
};

class Scene {
public:
    int build_index() const { return build_index_; }  // -1 when not in the build list
    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    bool persistent() const { return persistent_; }
    std::vector<GameObject*> root_objects() const;

private:
    friend class Engine;
    Engine* engine_ = nullptr;
    int build_index_ = -1;
    std::string name_;
    std::string path_;
    bool persistent_ = false;
};

// An asynchronous scene load; `done` turns true at the end of the frame the
// scene was loaded in.
struct AsyncLoad {
    bool done = false;
    bool failed = false;
    float progress = 0;
};

// A prefab file: one object tree that scenes include and the game
// instantiates at run time.
struct Prefab {
    std::string name;
    std::shared_ptr<const Json> root;
};

// Why a scene or prefab file did not load: the damaged file (the one being
// loaded, or a prefab, material, sprite or sound it names), the path of the
// object the fault is on (empty for the file as a whole), the field, type,
// method, prefab or path that was wrong (may be empty), what was wrong, and
// where a damaged file was named from (may be empty).
struct SceneLoadError {
    std::string file;
    std::string object;
    std::string field;
    std::string message;
    std::string context;
    // "file: object: field: message (context)", with "(file)" for no object;
    // the damaged file always comes first. Just the message without a file.
    std::string text() const;
};

struct EngineConfig {
    std::filesystem::path content_dir;
    // Content-relative scene files; the position is the build index.
    std::vector<std::string> build_scenes;
    int max_physics_steps_per_frame = 8;
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Registry& registry() { return registry_; }
    Assets& assets() { return assets_; }
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    InputState& input() { return input_; }
    Log& log() { return log_; }
    const std::filesystem::path& content_dir() const { return config_.content_dir; }

    // Services: the per-engine objects that are not scene objects (the
    // store, the device, the UI, physics, audio, the vehicle kit's state ...).
    // The engine owns them, one of each type, and ends them in reverse order
    // of creation after every scene object is gone, so a service may keep a
    // reference to any service made before it. What must outlive what:
    //   scene objects      go first: their destructors may still reach a service
    //   services           newest first: a later one may use an earlier one
    //                      (the store commit uses the store, the adverts the
    //                      device), so make a service after those it needs
    //   the engine's own   log, posted-task queue, assets and registry last:
    //   members            a service may log or post while it goes (the
    //                      analytics worker posts until it is joined)
    // Systems are not owned: a service that is a system is added with
    // add_system() by its maker; any other system is removed by its owner
    // before it goes (the desktop's renderer).
    //
    // A second service of a type already there is a setup fault: it throws
    // std::logic_error and the first stays.
    template <class T, class... Args>
    T& emplace_service(Args&&... args) {
        refuse_second_service(typeid(T));
        return add_service(std::make_unique<T>(std::forward<Args>(args)...));
    }
    // Takes one made elsewhere (a store its opener picked a file for).
    template <class T>
    T& add_service(std::unique_ptr<T> service);
    // Null when there is none.
    template <class T>
    T* service() const {
        auto it = service_index_.find(std::type_index(typeid(T)));
        return it == service_index_.end() ? nullptr : static_cast<T*>(it->second);
    }
    // For code that cannot run without it: std::logic_error naming the type
    // when there is none.
    template <class T>
    T& required_service() const {
        if (T* t = service<T>()) return *t;
        throw_missing_service(typeid(T));
    }

    // The one way for another thread to reach the main thread: the task runs
    // at the start of the next frame. Safe to call from any thread.
    void post(std::function<void()> task);

    void add_system(System* s) { systems_.push_back(s); }
    void remove_system(System* s);

    // Runs one frame of `real_dt` seconds.
    void step(double real_dt);
    void set_application_paused(bool paused);

    // Objects. A created object is live at once, in the active scene.
    GameObject* create_object(std::string name, Transform* parent = nullptr);
    // Null when the prefab does not build: the reason goes to `error` when
    // given, else to the log.
    GameObject* instantiate(const Prefab& prefab, const Vec3& position, const Quat& rotation,
                            Transform* parent = nullptr, SceneLoadError* error = nullptr);
    // Destroyed at the end of the frame, or after `delay` seconds of scaled time.
    void destroy(GameObject* object, float delay = 0);
    void destroy(Component* component);
    void dont_destroy_on_load(GameObject* object);

    // Lookups over every loaded scene, in creation order.
    template <class T>
    T* find_object_of_type(bool include_inactive = false) const;
    template <class T>
    std::vector<T*> find_objects_of_type(bool include_inactive = false) const;
    std::vector<Component*> find_components(const TypeInfo& type, bool include_inactive = false) const;
    GameObject* find_with_tag(std::string_view tag) const;
    std::vector<GameObject*> find_objects_with_tag(std::string_view tag) const;
    // An active object by name, or by path "/Root/Child".
    GameObject* find(std::string_view name_or_path) const;
    // Any object, active or not, by path "/Root/Child".
    GameObject* find_path(std::string_view path) const;
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

    // Scenes. Loads asked for during a frame happen at its end. Every object
    // of a loaded scene can be found by type, tag and path before the first
    // awake of that scene runs; the awakes then run in file order.
    int scene_count_in_build() const { return static_cast<int>(config_.build_scenes.size()); }
    std::string scene_name(int build_index) const;
    int build_index_of(std::string_view name) const;
    void load_scene(int build_index);
    void load_scene(std::string_view name);
    void load_scene_additive(std::string_view name);
    // The file must hold a component of `must_hold` (a level its controller);
    // without one it is a bad file and nothing of it loads.
    void load_scene_additive(std::string_view name, const TypeInfo* must_hold);
    std::shared_ptr<AsyncLoad> load_scene_async(int build_index);
    std::shared_ptr<AsyncLoad> load_scene_async(std::string_view name, bool additive = false);
    void reload_active_scene();
    // Loads at once, outside a frame (the host's first scene). False and a
    // log line when the file is bad.
    bool load_scene_now(int build_index);
    Scene* active_scene() const { return active_scene_; }
    int active_build_index() const { return active_scene_ ? active_scene_->build_index() : -1; }
    std::vector<Scene*> loaded_scenes() const;
    bool is_scene_loaded(std::string_view name) const;

    // Objects may nest this deep in a scene file, prefabs included.
    static constexpr int max_object_depth = 128;
    // What one file may build, prefabs it includes counted: far above any
    // shipped scene (about 1,100 objects, 2,500 components, 10 on one
    // object, half a megabyte), well below what takes seconds to build.
    static constexpr int max_file_objects = 20000;
    static constexpr int max_file_components = 40000;
    static constexpr int max_object_components = 64;
    static constexpr std::uintmax_t max_file_bytes = 16u << 20;

    // Loads that failed during frames (and run-time faults of content the
    // game reports the same way), oldest first, until the game takes them to
    // show the player. The host ends the game on one that nobody takes.
    void report_load_failure(SceneLoadError error);  // logs its line and keeps it
    const std::vector<SceneLoadError>& load_failures() const { return load_failures_; }
    std::vector<SceneLoadError> take_load_failures();
    // How many failures were ever taken.
    unsigned long long load_failures_taken() const { return load_failures_taken_; }

    // Builds a scene file's objects into `scene` without running a moment;
    // on failure nothing of the file stays. Used by loads; public for tools
    // that check files. The text form is the line a failed load logs.
    bool load_scene_file(const std::filesystem::path& file, Scene* scene, SceneLoadError* error,
                         const TypeInfo* must_hold = nullptr);
    bool load_scene_file(const std::filesystem::path& file, Scene* scene, std::string* error = nullptr);
    // `error` gets what is wrong with the file itself, without its name.
    std::shared_ptr<Prefab> load_prefab(std::string_view name, std::string* error = nullptr);

    // Engine internals used by behaviours. A timed call names its method by
    // the published table (`m`), by member (`member`), or both.
    void schedule_call(Behaviour& b, const MethodInfo* m, Behaviour::Member member, double delay, double repeat);
    // An empty name or a null member matches every call of `b`.
    void cancel_calls(const Behaviour& b, std::string_view method);
    void cancel_calls(const Behaviour& b, Behaviour::Member member);
    bool has_call(const Behaviour& b, std::string_view method) const;
    bool has_call(const Behaviour& b, Behaviour::Member member) const;
    RoutineId start_routine(Behaviour& owner, Routine r);
    void stop_routine(RoutineId id);
    void stop_routines_of(const Behaviour& b);
    size_t routine_count() const;

    void on_active_changed(GameObject& root_of_change);
    void on_enabled_changed(Behaviour& b);
    void on_component_added(GameObject& o, Component& c);
    // Runs one moment (or handler) of `c`; an exception escaping it is
    // logged with the component and the moment, and the frame goes on.
    template <class F>
    void call_moment(const Component& c, const char* moment, F&& f);
    void report_exception(const Component& c, const char* moment, const std::exception& e);
    void report_exception(const Component& c, const char* moment, std::string_view what);

private:
    // Frame-time comparisons allow for sums of 1/60ths.
    static constexpr double time_epsilon = 1e-6;

    // The per-step lists a behaviour joins for the moments it defines.
    enum FrameList : int { physics_step_list, frame_list, after_frame_list, frame_list_count };

    struct TimedCall {
        Ref<Behaviour> target;
        const MethodInfo* method;  // null for an unpublished member
        Behaviour::Member member;  // null when scheduled by name
        double due;
        double repeat;  // 0 = once
        bool dead = false;
        bool matches(std::string_view name) const;
        bool matches(Behaviour::Member m) const;
    };
    struct RunningRoutine {
        unsigned long long id;
        Ref<Behaviour> owner;
        Routine::Handle handle;
        double due = 0;
        bool real_time = false;
        long long frame = 0;  // resume no earlier than this frame
        bool running = false;
        bool cancelled = false;
    };
    struct LoadRequest {
        enum Kind { single, additive } kind;
        int build_index = -1;
        std::string name;
        std::shared_ptr<AsyncLoad> async;
        const TypeInfo* must_hold = nullptr;
    };
    struct PendingDestroy {
        Ref<GameObject> object;
        double due;
    };

    friend class GameObject;
    friend class Behaviour;
    friend class SceneBuilder;

    GameObject* new_object(std::string name, Scene* scene);
    // Hands freshly built trees to the moments: first every object becomes
    // findable, then the behaviours are created in file order.
    void make_live(const std::vector<GameObject*>& roots);
    void create_in_order(const std::vector<Ref<GameObject>>& order);
    void activate_tree(GameObject& o, bool parent_active);
    void deactivate_tree(GameObject& o);
    void awake_and_enable(Behaviour& b);
    void list_add(Behaviour& b);
    void list_remove(Behaviour& b);
    void merge_pending();
    void run_posted();
    void run_list(FrameList which);
    void run_starts();
    void run_calls_and_routines();
    void resume_at(size_t index);
    void run_destroys();
    // Takes a tree out of the game; `sweep_destroyed` frees what was taken out.
    void destroy_tree(GameObject& o);
    void sweep_destroyed();
    void destroy_components_of(GameObject& o);
    void run_loads();
    // False with the reason in `error`.
    bool do_load(const LoadRequest& r, SceneLoadError& error);
    void unload_scene(Scene* s);
    Scene* new_scene(int build_index, std::string name, std::string path);
    std::string scene_file(int build_index) const;
    void forget_object(GameObject* o);

    struct OwnedService {
        std::type_index type;
        void* object;
        void (*destroy)(void*);
    };
    void refuse_second_service(const std::type_info& type) const;
    [[noreturn]] static void throw_missing_service(const std::type_info& type);
    void end_services();

    EngineConfig config_;
    Registry registry_;
    Assets assets_;
    Time time_;
    InputState input_;
    Log log_;
    std::vector<OwnedService> services_;  // in creation order
    std::unordered_map<std::type_index, void*> service_index_;
    std::vector<System*> systems_;

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    Scene* active_scene_ = nullptr;
    Scene* persistent_scene_ = nullptr;

    // Frozen while walked; additions wait in `pending_` until the next frame.
    std::vector<Behaviour*> lists_[frame_list_count];
    std::vector<Behaviour*> pending_[frame_list_count];
    bool lists_dirty_ = false;
    std::vector<Ref<Behaviour>> start_queue_;
    std::vector<TimedCall> calls_;
    std::vector<RunningRoutine> routines_;
    unsigned long long next_routine_id_ = 1;
    std::vector<PendingDestroy> destroys_;
    std::vector<Ref<Component>> component_destroys_;
    std::vector<LoadRequest> loads_;
    std::vector<SceneLoadError> load_failures_;
    unsigned long long load_failures_taken_ = 0;
    std::mutex posted_mutex_;
    std::vector<std::function<void()>> posted_;
    std::vector<std::function<void()>> posted_running_;
    double physics_accumulator_ = 0;
    bool in_frame_ = false;
    bool objects_changed_ = false;
};

template <class T>
T& Engine::add_service(std::unique_ptr<T> service) {
    refuse_second_service(typeid(T));
    if (!service) throw_missing_service(typeid(T));
    services_.reserve(services_.size() + 1);
    T* p = service.get();
    service_index_.emplace(std::type_index(typeid(T)), p);
    services_.push_back({std::type_index(typeid(T)), service.release(), [](void* o) { delete static_cast<T*>(o); }});
    return *p;
}

template <class T>
T* Engine::find_object_of_type(bool include_inactive) const {
    for (const auto& o : objects_) {
        if (o->destroy_pending() || !o->live_ || (!include_inactive && !o->active_in_hierarchy())) continue;
        if (T* t = o->get_component<T>()) {
            if constexpr (std::is_base_of_v<Behaviour, T>)
                if (!include_inactive && !t->enabled()) continue;
            return t;
        }
    }
    return nullptr;
}

template <class T>
std::vector<T*> Engine::find_objects_of_type(bool include_inactive) const {
    std::vector<T*> out;
    for (const auto& o : objects_) {
        if (o->destroy_pending() || !o->live_ || (!include_inactive && !o->active_in_hierarchy())) continue;
        for (T* t : o->get_components<T>()) {
            if constexpr (std::is_base_of_v<Behaviour, T>)
                if (!include_inactive && !t->enabled()) continue;
            out.push_back(t);
        }
    }
    return out;
}

template <class F>
void Engine::call_moment(const Component& c, const char* moment, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        report_exception(c, moment, e.what());
    } catch (...) {
        report_exception(c, moment, "an exception of unknown type");
    }
}

// The engine's own component types (the animator).
void register_engine_types(Registry& r);

}  // namespace ts
