// Builds objects from scene and prefab files. The whole file is created
// first, then references are resolved; any error throws away everything the
// file made, before a single moment has run.

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/engine/engine.hpp"

namespace ts {

namespace {

struct Scope {
    // Roots of one file, with the names they have in that file.
    std::vector<std::pair<std::string, GameObject*>> roots;
};

struct Deferred {
    std::function<void()> fn;
    GameObject* origin;
    Scope* scope;
    std::string field;
};

const std::vector<std::string> object_keys = {"name",  "tag",      "layer",      "active",   "position", "rotation",
                                              "scale", "components", "children", "prefab",   "overrides"};

}  // namespace

class SceneBuilder : public LoadContext {
public:
    SceneBuilder(Engine& e, std::string file, Scene* scene) : engine_(e), file_(std::move(file)), scene_(scene) {}

    Engine& engine() override { return engine_; }
    Assets& assets() override { return engine_.assets(); }
    GameObject& object() override { return *current_; }
    void defer(std::function<void()> fn) override {
        deferred_.push_back({std::move(fn), current_, current_scope_, current_field_});
    }
    std::string_view type_name_of(std::type_index type) override {
        const TypeInfo* t = engine_.registry().find(type);
        return t ? std::string_view(t->name) : std::string_view("required");
    }

    GameObject& resolve(std::string_view path) override {
        GameObject* at = nullptr;
        std::string_view rest = path;
        if (!rest.empty() && rest.front() == '/') {
            rest.remove_prefix(1);
            const size_t slash = rest.find('/');
            const std::string_view root = rest.substr(0, slash);
            rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
            for (auto& [name, obj] : current_scope_->roots)
                if (name == root) {
                    at = obj;
                    break;
                }
        } else {
            at = current_;
        }
        while (at && !rest.empty()) {
            const size_t slash = rest.find('/');
            const std::string_view part = rest.substr(0, slash);
            rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
            if (part.empty() || part == ".") continue;
            if (part == "..") {
                Transform* p = at->transform().parent();
                at = p ? &p->game_object() : nullptr;
                continue;
            }
            Transform* next = nullptr;
            for (Transform* c : at->transform().children())
                if (c->game_object().name == part) {
                    next = c;
                    break;
                }
            at = next ? &next->game_object() : nullptr;
        }
        if (!at) throw LoadError(std::string(path), "no object at this path");
        return *at;
    }

    // Builds a file's objects; on success the roots are returned, not live.
    std::vector<GameObject*> build_file(const Json& doc) {
        Scope scope;
        if (!doc.is_object()) fail("", "file", "expected an object with \"objects\"");
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (it.key() != "objects") fail("", it.key(), "unknown key");
        std::vector<GameObject*> roots;
        auto objs = doc.find("objects");
        if (objs != doc.end()) {
            if (!objs->is_array()) fail("", "objects", "expected a list");
            for (const auto& j : *objs) roots.push_back(build_object(j, nullptr, scope, true));
        }
        resolve_all();
        return roots;
    }

    GameObject* build_prefab_instance(const Prefab& prefab, Transform* parent) {
        Scope scope;
        const std::string saved_file = file_;
        file_ = prefab.name;
        GameObject* root = build_object(*prefab.root, parent, scope, true);
        file_ = saved_file;
        resolve_all();
        return root;
    }

    // Frees whatever was built; nothing of it ever went live.
    void discard() {
        auto& objs = engine_.objects_;
        for (GameObject* g : created_) g->destroy_pending_ = true;
        for (GameObject* g : created_) {
            if (Transform* p = g->transform().parent(); p && !p->game_object().destroy_pending_) {
                auto& sib = p->children_;
                sib.erase(std::remove(sib.begin(), sib.end(), &g->transform()), sib.end());
            }
        }
        objs.erase(std::remove_if(objs.begin(), objs.end(),
                                  [](const std::unique_ptr<GameObject>& p) { return p->destroy_pending_ && !p->live_; }),
                   objs.end());
        created_.clear();
    }

    [[noreturn]] void fail(const std::string& object_path, const std::string& name, const std::string& what) {
        throw std::runtime_error(file_ + ": " + (object_path.empty() ? "(file)" : object_path) + ": " + name + ": " + what);
    }

private:
    std::string path_of(GameObject* o) const {
        std::string p;
        for (Transform* t = &o->transform(); t; t = t->parent()) p = "/" + t->game_object().name + p;
        return p;
    }

    void resolve_all() {
        // Later prefab instances may add more entries while we run.
        for (size_t i = 0; i < deferred_.size(); ++i) {
            Deferred d = deferred_[i];
            current_ = d.origin;
            current_scope_ = d.scope;
            try {
                d.fn();
            } catch (const LoadError& e) {
                fail(path_of(d.origin), d.field.empty() ? e.name : d.field + " \"" + e.name + "\"", e.what());
            }
        }
        deferred_.clear();
    }

    static void read_vec3(const Json& j, Vec3& out, bool& ok) {
        ok = j.is_array() && j.size() == 3;
        if (!ok) return;
        for (size_t i = 0; i < 3; ++i) {
            if (!j[i].is_number()) {
                ok = false;
                return;
            }
            out[static_cast<int>(i)] = j[i].get<float>();
        }
    }

    void apply_header(GameObject& o, const Json& j) {
        if (auto it = j.find("name"); it != j.end()) {
            if (!it->is_string()) fail(path_of(&o), "name", "expected text");
            o.name = it->get<std::string>();
        }
        const std::string where = path_of(&o);
        if (auto it = j.find("tag"); it != j.end()) {
            if (!it->is_string()) fail(where, "tag", "expected text");
            o.tag = it->get<std::string>();
        }
        if (auto it = j.find("layer"); it != j.end()) {
            if (!it->is_number_integer()) fail(where, "layer", "expected a whole number");
            o.layer = it->get<int>();
        }
        if (auto it = j.find("active"); it != j.end()) {
            if (!it->is_boolean()) fail(where, "active", "expected true or false");
            o.set_active(it->get<bool>());
        }
        Vec3 v;
        bool ok = true;
        if (auto it = j.find("position"); it != j.end()) {
            read_vec3(*it, v, ok);
            if (!ok) fail(where, "position", "expected [x, y, z]");
            o.transform().set_local_position(v);
        }
        if (auto it = j.find("rotation"); it != j.end()) {
            read_vec3(*it, v, ok);
            if (!ok) fail(where, "rotation", "expected Euler angles [x, y, z] in degrees");
            o.transform().set_local_euler_angles(v);
        }
        if (auto it = j.find("scale"); it != j.end()) {
            read_vec3(*it, v, ok);
            if (!ok) fail(where, "scale", "expected [x, y, z]");
            o.transform().set_local_scale(v);
        }
    }

    void load_values(Component& c, const TypeInfo& type, const Json& values, const std::string& where,
                     bool allow_type_key) {
        for (auto it = values.begin(); it != values.end(); ++it) {
            const std::string& key = it.key();
            if (allow_type_key && key == "type") continue;
            if (key == "enabled") {
                auto* b = dynamic_cast<Behaviour*>(&c);
                if (!b || !it->is_boolean()) fail(where, type.name + ".enabled", "expected true or false on a behaviour");
                b->enabled_ = it->get<bool>();
                continue;
            }
            const FieldInfo* f = type.find_field(key);
            if (!f) fail(where, type.name + "." + key, "unknown field");
            current_field_ = type.name + "." + key;
            try {
                f->load(c, *it, *this);
            } catch (const LoadError& e) {
                fail(where, e.name.empty() ? current_field_ : current_field_ + " \"" + e.name + "\"", e.what());
            }
            current_field_.clear();
        }
    }

    void add_components(GameObject& o, const Json& list, const std::string& where) {
        if (!list.is_array()) fail(where, "components", "expected a list");
        for (const auto& cj : list) {
            if (!cj.is_object()) fail(where, "components", "expected an object with \"type\"");
            auto t = cj.find("type");
            if (t == cj.end() || !t->is_string()) fail(where, "type", "component without a type name");
            const TypeInfo* type = engine_.registry().find(t->get<std::string>());
            if (!type) fail(where, t->get<std::string>(), "unknown type");
            if (!type->create) fail(where, type->name, "type cannot be created");
            Component* c = o.add_component(*type);
            current_ = &o;
            load_values(*c, *type, cj, where, true);
        }
    }

    GameObject* build_object(const Json& j, Transform* parent, Scope& scope, bool scope_root) {
        if (!j.is_object()) fail(parent ? path_of(&parent->game_object()) : "", "object", "expected an object");
        for (auto it = j.begin(); it != j.end(); ++it)
            if (std::find(object_keys.begin(), object_keys.end(), it.key()) == object_keys.end())
                fail(parent ? path_of(&parent->game_object()) : "", it.key(), "unknown key");

        GameObject* o = nullptr;
        auto prefab_it = j.find("prefab");
        if (prefab_it != j.end()) {
            if (!prefab_it->is_string()) fail("", "prefab", "expected a prefab name");
            const std::string name = prefab_it->get<std::string>();
            std::shared_ptr<Prefab> prefab;
            try {
                prefab = engine_.assets().get<Prefab>(name);
            } catch (const LoadError& e) {
                fail(parent ? path_of(&parent->game_object()) : "", name, e.what());
            }
            if (!prefab) fail(parent ? path_of(&parent->game_object()) : "", name, "unknown prefab");
            if (++prefab_depth_ > 16) fail("", name, "prefabs include each other in a loop");
            Scope inner;
            const std::string saved_file = file_;
            Scope* saved_scope = current_scope_;
            file_ = name;
            o = build_object(*prefab->root, parent, inner, true);
            file_ = saved_file;
            current_scope_ = saved_scope;
            --prefab_depth_;
            // The instance lives on after this call; its scope must too.
            scopes_.push_back(std::make_unique<Scope>(std::move(inner)));
            for (auto& d : deferred_)
                if (d.scope == &inner) d.scope = scopes_.back().get();
            apply_header(*o, j);
            if (auto ov = j.find("overrides"); ov != j.end()) apply_overrides(*o, *ov);
        } else {
            o = engine_.new_object("GameObject", scene_);
            created_.push_back(o);
            if (parent) o->transform().set_parent(parent, false);
            if (auto ov = j.find("overrides"); ov != j.end()) fail(path_of(o), "overrides", "only prefab instances have overrides");
            apply_header(*o, j);
        }
        if (scope_root) scope.roots.emplace_back(o->name, o);
        current_scope_ = &scope;
        const std::string where = path_of(o);
        if (auto cs = j.find("components"); cs != j.end()) {
            current_ = o;
            add_components(*o, *cs, where);
        }
        if (auto ch = j.find("children"); ch != j.end()) {
            if (!ch->is_array()) fail(where, "children", "expected a list");
            for (const auto& cj : *ch) {
                build_object(cj, &o->transform(), scope, false);
                current_scope_ = &scope;
            }
        }
        return o;
    }

    void apply_overrides(GameObject& root, const Json& list) {
        const std::string where = path_of(&root);
        if (!list.is_array()) fail(where, "overrides", "expected a list");
        for (const auto& ov : list) {
            if (!ov.is_object()) fail(where, "overrides", "expected {\"path\", \"type\", \"values\"}");
            std::string rel = ov.value("path", std::string());
            Transform* t = rel.empty() ? &root.transform() : root.transform().find(rel);
            if (!t) fail(where, rel, "no object at this path in the prefab");
            auto tn = ov.find("type");
            if (tn == ov.end() || !tn->is_string()) fail(where, "overrides", "override without a type");
            const TypeInfo* type = engine_.registry().find(tn->get<std::string>());
            if (!type) fail(where, tn->get<std::string>(), "unknown type");
            Component* c = t->game_object().get_component(*type);
            if (!c) fail(path_of(&t->game_object()), type->name, "no such component to override");
            auto values = ov.find("values");
            if (values == ov.end() || !values->is_object()) fail(where, "values", "expected an object of field values");
            current_ = &t->game_object();
            load_values(*c, *type, *values, path_of(&t->game_object()), false);
        }
    }

    Engine& engine_;
    std::string file_;
    Scene* scene_;
    GameObject* current_ = nullptr;
    Scope* current_scope_ = nullptr;
    std::string current_field_;
    std::vector<Deferred> deferred_;
    std::vector<GameObject*> created_;
    std::vector<std::unique_ptr<Scope>> scopes_;
    int prefab_depth_ = 0;
};

namespace {

bool read_json_file(const std::filesystem::path& file, Json& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        out = Json::parse(ss.str());
    } catch (const Json::parse_error& e) {
        error = file.string() + ": (file): JSON: " + e.what();
        return false;
    }
    return true;
}

}  // namespace

bool Engine::load_scene_file(const std::filesystem::path& file, Scene* scene, std::string* error) {
    Json doc;
    std::string err;
    if (!read_json_file(file, doc, err)) {
        if (error) *error = "Scene load failed: " + err;
        return false;
    }
    SceneBuilder b(*this, file.string(), scene);
    try {
        b.build_file(doc);
    } catch (const std::exception& e) {
        b.discard();
        if (error) *error = std::string("Scene load failed: ") + e.what();
        return false;
    }
    return true;
}

std::shared_ptr<Prefab> Engine::load_prefab(std::string_view name, std::string* error) {
    if (name.empty() || name.front() == '/' || name.find("..") != std::string_view::npos) return nullptr;
    const auto path = config_.content_dir / std::string(name);
    if (!std::filesystem::is_regular_file(path)) return nullptr;
    auto doc = std::make_shared<Json>();
    std::string err;
    if (!read_json_file(path, *doc, err)) {
        if (error) *error = err;
        return nullptr;
    }
    if (!doc->is_object()) {
        if (error) *error = std::string(name) + ": a prefab file holds one object";
        return nullptr;
    }
    auto p = std::make_shared<Prefab>();
    p->name = std::string(name);
    p->root = std::move(doc);
    return p;
}

GameObject* Engine::instantiate(const Prefab& prefab, const Vec3& position, const Quat& rotation, Transform* parent) {
    if (!prefab.root) return nullptr;
    if (!active_scene_) active_scene_ = new_scene(-1, "Untitled", "");
    SceneBuilder b(*this, prefab.name, active_scene_);
    GameObject* root = nullptr;
    try {
        root = b.build_prefab_instance(prefab, parent);
    } catch (const std::exception& e) {
        b.discard();
        log_.write(std::string("Instantiate failed: ") + e.what());
        return nullptr;
    }
    root->transform().set_position(position);
    root->transform().set_rotation(rotation);
    make_live(*root);
    return root;
}

}  // namespace ts
