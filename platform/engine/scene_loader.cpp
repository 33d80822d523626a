// Builds objects from scene and prefab files. The whole file is created
// first, then references are resolved; any error throws away everything the
// file made, before a single moment has run. Building is linear in the
// file's size: object paths are only spelled out for an error message.

#include <fstream>
#include <memory>
#include <sstream>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/object_path.hpp"

namespace ts {

namespace {

// Each included prefab copy gets a scope of its own, so two copies with equal root names do not
// hide each other.
struct Scope {
    // Roots of one file by the names they have in that file; the first of a
    // name wins.
    std::unordered_map<std::string, GameObject*> roots;
    void add_root(const std::string& name, GameObject* o) { roots.emplace(name, o); }
};

// A reference to look up once the whole file is built, with the object, scope and field that were
// current when it was put off. By the time `fn` runs, the builder has moved on to others.
struct Deferred {
    std::function<void()> fn;
    GameObject* origin;
    Scope* scope;
    std::string field;
};

// Children by name for objects with many of them, built on first use.
// Valid while the tree stands still: references resolve after building.
class NameIndex : public ChildIndex {
public:
    Transform* child(Transform& parent, std::string_view name) override {
        // A handful of children scan faster than they hash.
        if (parent.children().size() <= 8) return first_child_named(parent, name);
        // `fresh` is true only at the first request for a parent, which then pays for one pass
        // over its children. A thousand lookups among a thousand children cost that one pass
        // instead of a scan each.
        auto [it, fresh] = by_parent_.try_emplace(&parent);
        if (fresh)
            for (Transform* c : parent.children()) it->second.emplace(c->game_object().name, c);  // first wins
        auto found = it->second.find(name);
        return found == it->second.end() ? nullptr : found->second;
    }
    void clear() { by_parent_.clear(); }

private:
    // The inner keys are views of the objects' own names, so renaming or freeing an object while
    // the index is filled would leave them dangling.
    std::unordered_map<const Transform*, std::unordered_map<std::string_view, Transform*>> by_parent_;
};

// A failed load on its way out of the builder.
struct LoadFailure : std::runtime_error {
    // The base class is initialised first, so the text is made before `e` is moved into the
    // member.
    explicit LoadFailure(SceneLoadError e) : std::runtime_error(e.text()), error(std::move(e)) {}
    SceneLoadError error;
};

// build_object refuses a key that is not listed here, so a new object key has to be added in both
// places.
const std::vector<std::string> object_keys = {"name",  "tag",      "layer",      "active",   "position", "rotation",
                                              "scale", "components", "children", "prefab",   "overrides"};

}  // namespace

// File "a.json", object "/Door", field "tag" and message "expected text" give "a.json: /Door: tag:
// expected text". Without a file the object is left out too, and an empty object shows as
// "(file)".
std::string SceneLoadError::text() const {
    std::string t;
    if (!file.empty()) t = file + ": " + (object.empty() ? "(file)" : object) + ": ";
    if (!field.empty()) t += field + ": ";
    t += message;
    if (!context.empty()) t += " (" + context + ")";
    return t;
}

// Serves a single load: one call of build_file or build_prefab_instance, then discard() if that
// threw. Objects are made in file order while field codecs call back through LoadContext;
// references they put off run at the end. The current_ members tell those callbacks whose field is
// being read, so they must be set before a codec runs.
class SceneBuilder : public LoadContext {
public:
    // `top_` copies the member `file_`, not the parameter, which has been moved from by then. This
    // relies on `file_` being declared before `top_`.
    SceneBuilder(Engine& e, std::string file, Scene* scene) : engine_(e), file_(std::move(file)), top_(file_), scene_(scene) {}

    Engine& engine() override { return engine_; }
    Assets& assets() override { return engine_.assets(); }
    GameObject& object() override { return *current_; }
    void defer(std::function<void()> fn) override {
        deferred_.push_back({std::move(fn), current_, current_scope_, current_field_});
    }
    // The word "required" stands in for a type that is not registered, so that a message can still
    // be put together.
    std::string_view type_name_of(std::type_index type) override {
        const TypeInfo* t = engine_.registry().find(type);
        return t ? std::string_view(t->name) : std::string_view("required");
    }

    // Meant for deferred steps: earlier, the target may not be built yet, and `names_` could
    // record a list of children that is still growing. An unknown root and a missing step further
    // down end in the same error.
    GameObject& resolve(std::string_view path) override {
        const PathStart start = split_path(path);
        Transform* from = nullptr;
        if (start.absolute) {
            auto it = current_scope_->roots.find(std::string(start.root));
            if (it != current_scope_->roots.end()) from = &it->second->transform();
        } else if (current_) {
            from = &current_->transform();
        }
        Transform* at = from ? walk_path(from, start.rest, &names_) : nullptr;
        if (!at) throw LoadError(std::string(path), "no object at this path");
        return at->game_object();
    }

    // Builds a file's objects; on success they are all there, none live.
    void build_file(const Json& doc, const TypeInfo* must_hold) {
        Scope& scope = new_scope();
        if (!doc.is_object()) fail(nullptr, "", "expected an object with \"objects\"");
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (it.key() != "objects") fail(nullptr, it.key(), "unknown key");
        auto objs = doc.find("objects");
        // A file without "objects" is valid and empty; it fails only if `must_hold` asks for a
        // component.
        if (objs != doc.end()) {
            if (!objs->is_array()) fail(nullptr, "objects", "expected a list");
            for (const auto& j : *objs) build_object(j, nullptr, scope, true, 1);
        }
        resolve_all();
        if (must_hold && !holds(*must_hold)) fail(nullptr, "", "holds no " + must_hold->name);
    }

    GameObject* build_prefab_instance(const Prefab& prefab, Transform* parent) {
        Scope& scope = new_scope();
        const std::string saved_file = file_;
        file_ = content_file(prefab.name);
        int depth = 1;
        // Counts the parents above the new root, so the nesting limit holds for the whole tree:
        // under a parent that has one parent itself, the root is at depth 3.
        for (Transform* p = parent; p; p = p->parent()) ++depth;
        GameObject* root = build_object(*prefab.root, parent, scope, true, depth);
        file_ = saved_file;
        resolve_all();
        return root;
    }

    // Frees whatever was built; nothing of it ever went live.
    void discard() {
        auto& objs = engine_.objects_;
        // All flags are set before any link is looked at. The next loop can then tell a parent
        // that goes too, whose list needs no care, from one that stays.
        for (GameObject* g : created_) g->destroy_pending_ = true;
        for (GameObject* g : created_) {
            if (Transform* p = g->transform().parent(); p && !p->game_object().destroy_pending_) {
                auto& sib = p->children_;
                // Happens when a prefab was being built under an existing object, which would
                // otherwise keep a pointer to a freed child.
                sib.erase(std::remove(sib.begin(), sib.end(), &g->transform()), sib.end());
            }
        }
        // One sweep over the engine's list frees the objects. Live objects that await their own
        // destruction carry the same flag, so the test of `live_` leaves them alone.
        objs.erase(std::remove_if(objs.begin(), objs.end(),
                                  [](const std::unique_ptr<GameObject>& p) { return p->destroy_pending_ && !p->live_; }),
                   objs.end());
        created_.clear();
    }

    // A null `at` blames the file as a whole. The object's path is spelled out here, while the
    // object still exists; discard() runs only after the throw.
    [[noreturn]] void fail(const GameObject* at, const std::string& name, const std::string& what) {
        // A fault inside an included prefab is that file's; the scene only included it.
        throw LoadFailure({file_, at ? at->path() : std::string(), name, what, file_ == top_ ? "" : "included in " + top_});
    }

    // `damaged`, a file that the current one names, does not load.
    [[noreturn]] void fail_named(const std::string& damaged, const GameObject* at, const std::string& name,
                                 const std::string& what) {
        // The damaged file leads the message and the way to it goes into the brackets: "b.json:
        // cannot be read (named by a.json: /Hall: prefab "b.json")".
        std::string where = "named by " + file_;
        if (at) where += ": " + at->path();
        if (!name.empty()) where += ": " + name;
        throw LoadFailure({damaged, "", "", what, where});
    }

private:
    // Serves messages only; no file is opened by it. It has to spell a path as instantiate does,
    // because fail compares `file_` with `top_` as text.
    std::string content_file(const std::string& name) const { return (engine_.content_dir() / name).string(); }

    bool holds(const TypeInfo& type) const {
        for (GameObject* g : created_)
            if (g->get_component(type)) return true;
        return false;
    }

    // The whole build is too big: the file being loaded is at fault, whichever prefab tipped it over.
    [[noreturn]] void fail_size(const GameObject* at, const std::string& name, const std::string& what) {
        throw LoadFailure({top_, at ? at->path() : std::string(), name, what, ""});
    }

    void count_object(const GameObject* holder) {
        // Counted before the object is made, so the one over the limit never exists. With a limit
        // of 3 the third object passes and the fourth fails.
        if (++objects_built_ > Engine::max_file_objects)
            fail_size(holder, "", "more than " + std::to_string(Engine::max_file_objects) + " objects, prefabs included");
    }
    static const GameObject* object_of(const Transform* t) { return t ? &t->game_object() : nullptr; }

    Scope& new_scope() {
        // Held by pointer: deferred references keep theirs until the end.
        scopes_.push_back(std::make_unique<Scope>());
        return *scopes_.back();
    }

    void resolve_all() {
        // The index may only describe the finished tree, so it starts out empty here.
        names_.clear();
        // Later prefab instances may add more entries while we run.
        for (size_t i = 0; i < deferred_.size(); ++i) {
            // A copy, not a reference: `fn` may defer more work, and the growing vector would move
            // its entries while this one is in use.
            Deferred d = deferred_[i];
            // Puts back what was current when the step was deferred, since resolve() starts from
            // these two.
            current_ = d.origin;
            current_scope_ = d.scope;
            try {
                d.fn();
            } catch (const LoadError& e) {
                // Joins the field and the name that was wrong, as in Button.click "/Door".
                const std::string what = d.field.empty() ? e.name : d.field + " \"" + e.name + "\"";
                if (!e.file.empty()) fail_named(e.file, d.origin, what, e.what());
                fail(d.origin, what, e.what());
            } catch (const LoadFailure&) {
                // LoadFailure is a std::exception as well; without this clause the next one would
                // catch it and replace its file, object and field.
                throw;
            } catch (const std::exception& e) {
                fail(d.origin, d.field, e.what());
            }
        }
        deferred_.clear();
    }

    void read_vec3(const GameObject& o, const char* key, const Json& j, Vec3& out, const char* expected) {
        if (!j.is_array() || j.size() != 3) fail(&o, key, expected);
        for (size_t i = 0; i < 3; ++i) {
            if (!j[i].is_number()) fail(&o, key, expected);
            try {
                // json_float throws a LoadError that names no field, so it is turned into a
                // failure that names `key`.
                out[static_cast<int>(i)] = json_float(j[i]);
            } catch (const LoadError& e) {
                fail(&o, key, e.what());
            }
        }
    }

    // Touches only what `j` holds, which lets it run a second time over a prefab's root with the
    // keys of the including object. If the prefab sets scale and the instance only position, the
    // prefab's scale stays; a position given by both is replaced, not added.
    void apply_header(GameObject& o, const Json& j) {
        if (auto it = j.find("name"); it != j.end()) {
            if (!it->is_string()) fail(&o, "name", "expected text");
            o.name = it->get<std::string>();
        }
        if (auto it = j.find("tag"); it != j.end()) {
            if (!it->is_string()) fail(&o, "tag", "expected text");
            o.tag = it->get<std::string>();
        }
        if (auto it = j.find("layer"); it != j.end()) {
            if (!it->is_number_integer()) fail(&o, "layer", "expected a whole number");
            try {
                o.layer = json_int(*it);
            } catch (const LoadError& e) {
                fail(&o, "layer", e.what());
            }
        }
        if (auto it = j.find("active"); it != j.end()) {
            if (!it->is_boolean()) fail(&o, "active", "expected true or false");
            o.set_active(it->get<bool>());
        }
        // Shared by the three keys below: read_vec3 fills all of it or throws, so nothing carries
        // over from one key to the next.
        Vec3 v;
        if (auto it = j.find("position"); it != j.end()) {
            read_vec3(o, "position", *it, v, "expected [x, y, z]");
            o.transform().set_local_position(v);
        }
        if (auto it = j.find("rotation"); it != j.end()) {
            read_vec3(o, "rotation", *it, v, "expected Euler angles [x, y, z] in degrees");
            o.transform().set_local_euler_angles(v);
        }
        if (auto it = j.find("scale"); it != j.end()) {
            read_vec3(o, "scale", *it, v, "expected [x, y, z]");
            o.transform().set_local_scale(v);
        }
    }

    // `allow_type_key` is set for a component entry, where "type" sits among the fields. In an
    // override it stands outside "values", so inside them it counts as an unknown field.
    void load_values(Component& c, const TypeInfo& type, const Json& values, const GameObject& at, bool allow_type_key) {
        for (auto it = values.begin(); it != values.end(); ++it) {
            const std::string& key = it.key();
            if (allow_type_key && key == "type") continue;
            // Not part of a type's field table, so it is handled before the lookup; a component
            // that is not a behaviour refuses it.
            if (key == "enabled") {
                auto* b = dynamic_cast<Behaviour*>(&c);
                if (!b || !it->is_boolean()) fail(&at, type.name + ".enabled", "expected true or false on a behaviour");
                b->enabled_ = it->get<bool>();
                continue;
            }
            const FieldInfo* f = type.find_field(key);
            if (!f) fail(&at, type.name + "." + key, "unknown field");
            // Set before the codec runs, because defer() copies it into each step for later
            // messages.
            current_field_ = type.name + "." + key;
            try {
                f->load(c, *it, *this);
            } catch (const LoadError& e) {
                // Codecs that find a value of the wrong kind leave the name empty, and the field
                // alone is shown; otherwise the wrong name follows in quotes.
                const std::string what = e.name.empty() ? current_field_ : current_field_ + " \"" + e.name + "\"";
                if (!e.file.empty()) fail_named(e.file, &at, what, e.what());
                fail(&at, what, e.what());
            } catch (const LoadFailure&) {
                throw;
            } catch (const std::exception& e) {
                // A decoder that throws something else still names its field.
                fail(&at, current_field_, e.what());
            }
            current_field_.clear();
        }
    }

    void add_components(GameObject& o, const Json& list) {
        if (!list.is_array()) fail(&o, "components", "expected a list");
        // Counted before building: the limit is there so that a huge list costs nothing.
        if (o.components().size() + list.size() > static_cast<size_t>(Engine::max_object_components))
            fail(&o, "components", "more than " + std::to_string(Engine::max_object_components) + " on one object");
        // Runs over the whole build: ten copies of a prefab with three components add 30.
        components_built_ += list.size();
        if (components_built_ > static_cast<size_t>(Engine::max_file_components))
            fail_size(&o, "components",
                      "more than " + std::to_string(Engine::max_file_components) + " components, prefabs included");
        for (const auto& cj : list) {
            if (!cj.is_object()) fail(&o, "components", "expected an object with \"type\"");
            auto t = cj.find("type");
            if (t == cj.end() || !t->is_string()) fail(&o, "type", "component without a type name");
            const TypeInfo* type = engine_.registry().find(t->get<std::string>());
            if (!type) fail(&o, t->get<std::string>(), "unknown type");
            // The registry leaves `create` empty for abstract types and for those without a
            // default constructor.
            if (!type->create) fail(&o, type->name, "type cannot be created");
            Component* c = o.add_component(*type);
            current_ = &o;
            load_values(*c, *type, cj, o, true);
        }
    }

    // `depth` counts from 1 for a root of the scene.
    GameObject* build_object(const Json& j, Transform* parent, Scope& scope, bool scope_root, int depth) {
        // Faults found before the object exists are reported at its parent, or at the file for a
        // root.
        const GameObject* holder = object_of(parent);
        // Also bounds the recursion, as each level of children is one more call.
        if (depth > Engine::max_object_depth)
            fail(holder, "children", "objects nest more than " + std::to_string(Engine::max_object_depth) + " deep");
        if (!j.is_object()) fail(holder, "object", "expected an object");
        for (auto it = j.begin(); it != j.end(); ++it)
            if (std::find(object_keys.begin(), object_keys.end(), it.key()) == object_keys.end())
                fail(holder, it.key(), "unknown key");

        GameObject* o = nullptr;
        auto prefab_it = j.find("prefab");
        if (prefab_it != j.end()) {
            if (!prefab_it->is_string()) fail(holder, "prefab", "expected a prefab name");
            const std::string name = prefab_it->get<std::string>();
            std::shared_ptr<Prefab> prefab;
            try {
                prefab = engine_.assets().get<Prefab>(name);
            } catch (const LoadError& e) {
                if (!e.file.empty()) fail_named(e.file, holder, "prefab \"" + name + "\"", e.what());
                fail(holder, name, e.what());
            }
            if (!prefab) fail(holder, name, "unknown prefab");
            // Counts nesting, not copies: it goes down again after each include, so many prefabs
            // side by side are fine. The seventeenth level inside one another fails, which is how
            // a loop of two prefabs ends.
            if (++prefab_depth_ > 16) fail(holder, name, "prefabs include each other in a loop");
            Scope& inner = new_scope();
            const std::string saved_file = file_;
            Scope* saved_scope = current_scope_;
            file_ = content_file(name);
            // The prefab's root takes the place of this object, so it gets the same parent and the
            // same depth.
            o = build_object(*prefab->root, parent, inner, true, depth);
            file_ = saved_file;
            current_scope_ = saved_scope;
            --prefab_depth_;
            apply_header(*o, j);
            // Runs before the instance's own "components" and "children" are added below, so
            // overrides reach only what the prefab itself brought.
            if (auto ov = j.find("overrides"); ov != j.end()) apply_overrides(*o, *ov);
        } else {
            count_object(holder);
            o = engine_.new_object("GameObject", scene_);
            // Noted at once, so that discard() finds the object if any later step throws.
            created_.push_back(o);
            if (parent) o->transform().set_parent(parent, false);
            if (auto ov = j.find("overrides"); ov != j.end()) fail(o, "overrides", "only prefab instances have overrides");
            apply_header(*o, j);
        }
        // Comes after the header so that the final name counts. A prefab root "Door" that the
        // scene names "FrontDoor" is "Door" in the prefab's scope, entered by the inner call, and
        // "FrontDoor" in the scene's.
        if (scope_root) scope.add_root(o->name, o);
        current_scope_ = &scope;
        // For a prefab instance these come on top of the components that the prefab gave its root.
        if (auto cs = j.find("components"); cs != j.end()) {
            current_ = o;
            add_components(*o, *cs);
        }
        if (auto ch = j.find("children"); ch != j.end()) {
            if (!ch->is_array()) fail(o, "children", "expected a list");
            for (const auto& cj : *ch) {
                build_object(cj, &o->transform(), scope, false, depth + 1);
                current_scope_ = &scope;
            }
        }
        return o;
    }

    void apply_overrides(GameObject& root, const Json& list) {
        if (!list.is_array()) fail(&root, "overrides", "expected a list");
        for (const auto& ov : list) {
            if (!ov.is_object()) fail(&root, "overrides", "expected {\"path\", \"type\", \"values\"}");
            auto pj = ov.find("path");
            if (pj != ov.end() && !pj->is_string()) fail(&root, "overrides", "the path must be text");
            const std::string rel = pj == ov.end() ? std::string() : pj->get<std::string>();
            // Walks without `names_`: the tree is still growing, and an index built now would miss
            // later children.
            Transform* t = walk_path(&root.transform(), rel);
            if (!t) fail(&root, rel, "no object at this path in the prefab");
            auto tn = ov.find("type");
            if (tn == ov.end() || !tn->is_string()) fail(&root, "overrides", "override without a type");
            const TypeInfo* type = engine_.registry().find(tn->get<std::string>());
            if (!type) fail(&root, tn->get<std::string>(), "unknown type");
            Component* c = t->game_object().get_component(*type);
            if (!c) fail(&t->game_object(), type->name, "no such component to override");
            auto values = ov.find("values");
            if (values == ov.end() || !values->is_object()) fail(&root, "values", "expected an object of field values");
            // References among the values belong to the overridden object, not to the instance's
            // root.
            current_ = &t->game_object();
            // Fields that "values" leaves out keep what the prefab gave them. Steps deferred here
            // run after the prefab's own, so the override has the last word.
            load_values(*c, *type, *values, t->game_object(), false);
        }
    }

    Engine& engine_;
    std::string file_;
    const std::string top_;  // the file being loaded, whatever it includes
    Scene* scene_;
    GameObject* current_ = nullptr;
    Scope* current_scope_ = nullptr;
    std::string current_field_;
    std::vector<Deferred> deferred_;
    // Every object made by this build, prefab contents included; the engine's list owns them.
    std::vector<GameObject*> created_;
    std::vector<std::unique_ptr<Scope>> scopes_;
    NameIndex names_;
    int prefab_depth_ = 0;
    int objects_built_ = 0;
    size_t components_built_ = 0;
};

namespace {

// On failure `error` says what is wrong with the file, without its name.
bool read_json_file(const std::filesystem::path& file, Json& out, SceneLoadError& error) {
    // An error in asking for the size is passed over; a file that cannot be opened is reported
    // below.
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(file, ec);
    // Parsing takes several times the text's size; refused before a byte is read.
    if (!ec && bytes > Engine::max_file_bytes) {
        // Shifting by 20 turns bytes into MB: 8388608 gives 8.
        error.message = "larger than " + std::to_string(Engine::max_file_bytes >> 20) + " MB";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error.message = "cannot be read";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        out = Json::parse(ss.str());
    } catch (const Json::exception& e) {
        // Syntax errors and numbers beyond any range alike, without the library's "[json.exception...] " tag.
        error.field = "JSON";
        error.message = e.what();
        // Searching backwards from position 0 tests only the start of the text.
        // "[json.exception.parse_error.101] parse error at ..." becomes "parse error at ...".
        if (error.message.rfind("[json.exception.", 0) == 0)
            if (size_t end = error.message.find("] "); end != std::string::npos) error.message.erase(0, end + 2);
        return false;
    }
    return true;
}

}  // namespace

// On success the objects exist but are not live; unlike instantiate, this does not call make_live.
// On failure none of them remain.
bool Engine::load_scene_file(const std::filesystem::path& file, Scene* scene, SceneLoadError* error,
                             const TypeInfo* must_hold) {
    Json doc;
    SceneLoadError err;
    err.file = file.string();
    if (!read_json_file(file, doc, err)) {
        if (error) *error = std::move(err);
        return false;
    }
    SceneBuilder b(*this, file.string(), scene);
    try {
        b.build_file(doc, must_hold);
    } catch (const LoadFailure& e) {
        b.discard();
        if (error) *error = e.error;
        return false;
    } catch (const std::exception& e) {
        // Anything else that was thrown carries no object or field, so only the file is named.
        b.discard();
        if (error) *error = {file.string(), "", "", e.what(), ""};
        return false;
    }
    return true;
}

bool Engine::load_scene_file(const std::filesystem::path& file, Scene* scene, std::string* error) {
    SceneLoadError e;
    const bool ok = load_scene_file(file, scene, &e);
    if (!ok && error) *error = e.text();
    return ok;
}

// A refused name or an absent file gives null and leaves `error` untouched; a file that is there
// but damaged also fills it, so a caller can tell the two apart.
std::shared_ptr<Prefab> Engine::load_prefab(std::string_view name, std::string* error) {
    // An absolute name would replace the content directory when joined to it. The test for ".." is
    // on plain text, so "a..b.json" is refused too.
    if (name.empty() || name.front() == '/' || name.find("..") != std::string_view::npos) return nullptr;
    const auto path = config_.content_dir / std::string(name);
    if (!std::filesystem::is_regular_file(path)) return nullptr;
    auto doc = std::make_shared<Json>();
    SceneLoadError err;
    if (!read_json_file(path, *doc, err)) {
        if (error) *error = err.field.empty() ? err.message : err.field + ": " + err.message;
        return nullptr;
    }
    if (!doc->is_object()) {
        if (error) *error = "a prefab file holds one object";
        return nullptr;
    }
    auto p = std::make_shared<Prefab>();
    p->name = std::string(name);
    // Only the syntax and the outer shape have been checked; wrong keys, types or values show when
    // an instance is built.
    p->root = std::move(doc);
    return p;
}

GameObject* Engine::instantiate(const Prefab& prefab, const Vec3& position, const Quat& rotation, Transform* parent,
                                SceneLoadError* error) {
    if (!prefab.root) return nullptr;
    // New objects need a scene to belong to. One made here stays even if the build then fails.
    if (!active_scene_) active_scene_ = new_scene(-1, "Untitled", "");
    const std::string file = (config_.content_dir / prefab.name).string();
    SceneBuilder b(*this, file, active_scene_);
    GameObject* root = nullptr;
    SceneLoadError failure;
    try {
        root = b.build_prefab_instance(prefab, parent);
    } catch (const LoadFailure& e) {
        failure = e.error;
    } catch (const std::exception& e) {
        failure = {file, "", "", e.what(), ""};
    }
    // Null exactly when the build threw, even if only a reference at the very end was wrong,
    // because `root` is assigned after resolving.
    if (!root) {
        b.discard();
        // The caller that asked for the reason reports it; one line per fault.
        if (error) *error = std::move(failure);
        else log_.write(failure.text());
        return nullptr;
    }
    // Replaces the position and rotation from the file but leaves its scale. Done before
    // make_live, so whatever that starts finds the object in its place.
    root->transform().set_position(position);
    root->transform().set_rotation(rotation);
    make_live({root});
    return root;
}

}  // namespace ts
