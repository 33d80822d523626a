/*
 * Turns mesh parts read from JSON into drawable meshes, hands out renderer materials, works out
 * camera rectangles and matrices, and connects the asset loaders to the engine. A part's fields
 * are checked while loading, then built into geometry when a filter is first asked for its mesh;
 * filters with equal parts get the same mesh through a process-wide table of weak pointers.
 * Materials stay shared until a caller asks for one to edit, which puts a private copy in that
 * slot. Installing the loaders comes before the default sky is fetched, because that fetch goes
 * through the material loader.
 */
#include "platform/render/render.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/png_file.hpp"

namespace ts {

// ---- mesh parts and filters

namespace {

// A shell's sections: {"columns", "points" (x, y, z after each other),
// "faces", "first_cap", "last_cap" (a slot or one per strip), "crease",
// "inward"}.
ShellLoft load_shell(const Json& j, LoadContext& c) {
    if (!j.is_object()) fail_field("expected a shell object");
    ShellLoft s;
    // A cap given as a bare number becomes a one-entry list, which the loft applies to all strips
    // of that end.
    auto slots = [&](std::vector<int>& v, const Json& value) {
        if (value.is_array()) FieldCodec<std::vector<int>>::load(v, value, c);
        else v.assign(1, json_int(value));
    };
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        if (k == "columns") {
            FieldCodec<int>::load(s.columns, it.value(), c);
        } else if (k == "points") {
            std::vector<float> xyz;
            FieldCodec<std::vector<float>>::load(xyz, it.value(), c);
            // Checked before grouping, as the loop below would silently drop a remainder: 7
            // numbers would give two points and lose the last one.
            if (xyz.size() % 3 != 0) fail_field("shell points come in threes");
            for (size_t i = 0; i + 2 < xyz.size(); i += 3) s.points.emplace_back(xyz[i], xyz[i + 1], xyz[i + 2]);
        } else if (k == "faces") {
            FieldCodec<std::vector<int>>::load(s.faces, it.value(), c);
        } else if (k == "first_cap") {
            slots(s.first_cap, it.value());
        } else if (k == "last_cap") {
            slots(s.last_cap, it.value());
        } else if (k == "crease") {
            FieldCodec<float>::load(s.crease, it.value(), c);
        } else if (k == "inward") {
            FieldCodec<bool>::load(s.inward, it.value(), c);
        } else {
            throw LoadError(k, "unknown shell field");
        }
    }
    // Waits until all keys are read, since the lists are judged together and may come in any
    // order.
    if (const std::string fault = s.fault(); !fault.empty()) fail_field(fault);
    return s;
}

}  // namespace

// Fields absent from the object keep what `p` already holds. Unknown keys and out-of-range values
// throw rather than being skipped, so a misspelt key shows up at load time.
void MeshPart::load_field(MeshPart& p, const Json& j, LoadContext& c) {
    if (!j.is_object()) fail_field("expected a mesh part object");
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        if (k == "primitive") {
            FieldCodec<std::string>::load(p.primitive, it.value(), c);
            const auto& names = primitive_names();
            if (std::find(names.begin(), names.end(), p.primitive) == names.end())
                throw LoadError(p.primitive, "unknown primitive");
        } else if (k == "position") {
            FieldCodec<Vec3>::load(p.position, it.value(), c);
        } else if (k == "rotation") {
            FieldCodec<Vec3>::load(p.rotation, it.value(), c);
        } else if (k == "scale") {
            FieldCodec<Vec3>::load(p.scale, it.value(), c);
        } else if (k == "slot") {
            FieldCodec<int>::load(p.slot, it.value(), c);
            // -1 keeps the primitive's own submeshes apart. The upper limit also bounds how far
            // appending can grow the submesh list.
            if (p.slot < -1 || p.slot > 31) fail_field("slot must be -1..31");
        } else if (k == "bevel") {
            FieldCodec<float>::load(p.bevel, it.value(), c);
        } else if (k == "rim") {
            FieldCodec<float>::load(p.rim, it.value(), c);
        } else if (k == "spokes") {
            FieldCodec<int>::load(p.spokes, it.value(), c);
            if (p.spokes < 0 || p.spokes > 16) fail_field("spokes must be 0..16");
        } else if (k == "segments") {
            FieldCodec<int>::load(p.segments, it.value(), c);
            // Scenery far off needs few; more than this is never seen.
            if (p.segments != 0 && (p.segments < 3 || p.segments > 64)) fail_field("segments must be 3..64 (0: the primitive's own)");
        } else if (k == "shell") {
            p.shell = std::make_shared<const ShellLoft>(load_shell(it.value(), c));
        } else {
            throw LoadError(k, "unknown mesh part field");
        }
    }
    // Tested after the loop because "primitive" may be read before "shell".
    if (p.primitive == "shell" && !p.shell) fail_field("a shell part needs its \"shell\" sections");
}

namespace {

// Builds one part's geometry in its own space; the caller applies position, rotation and scale. A
// `segments` of 0 leaves the argument out, so the primitive's default applies.
Mesh primitive_mesh(const MeshPart& p) {
    // A rounded box's segments round each edge; the others go round an axis.
    if (p.primitive == "rounded_box")
        return p.segments ? primitives::rounded_box(p.bevel, p.segments) : primitives::rounded_box(p.bevel);
    // Parts filled in by code have not been through load_field, so a count of 1 or 2 is raised
    // here to 3, the fewest sides that enclose an area.
    const int n = p.segments ? std::max(p.segments, 3) : 0;
    if (p.primitive == "wheel") return n ? primitives::wheel(p.rim, n) : primitives::wheel(p.rim);
    if (p.primitive == "tyre") return n ? primitives::tyre(p.rim, n) : primitives::tyre(p.rim);
    if (p.primitive == "spoked_rim") return n ? primitives::spoked_rim(p.rim, p.spokes, n) : primitives::spoked_rim(p.rim, p.spokes);
    if (n && p.primitive == "cylinder") return primitives::cylinder(n);
    if (n && p.primitive == "cone") return primitives::cone(n);
    // Rings run from pole to pole, half the way round, so they get half the count: 24 segments
    // give 12 rings, the same ratio as the defaults. With 3 segments, 3 / 2 is 1, raised to 2.
    if (n && p.primitive == "sphere") return primitives::sphere(std::max(n / 2, 2), n);
    if (p.primitive == "shell") return p.shell ? primitives::shell(*p.shell) : Mesh();
    // Reached by box and plane, and by cylinder, cone and sphere without a segment count. An
    // unknown name ends as an empty mesh, not a null one.
    auto m = make_primitive(p.primitive);
    return m ? *m : Mesh();
}

}  // namespace

namespace {

// The parts, exactly, as text: filters with the same parts share one mesh.
std::string parts_key(const std::vector<MeshPart>& parts) {
    // Raw bytes make the comparison exact, with no rounding through printed numbers. Values that
    // are equal but differ in bits, such as 0 and -0, merely produce a second mesh. A field that
    // affects the geometry must be added here, or differing parts would share one mesh.
    std::string key;
    auto add = [&key](const void* p, size_t n) { key.append(static_cast<const char*>(p), n); };
    for (const MeshPart& p : parts) {
        key += p.primitive;
        // Ends the name, so its letters cannot run into the bytes that follow.
        key += '\0';
        for (const Vec3* v : {&p.position, &p.rotation, &p.scale}) add(v, sizeof(Vec3));
        add(&p.slot, sizeof p.slot);
        add(&p.bevel, sizeof p.bevel);
        add(&p.rim, sizeof p.rim);
        add(&p.spokes, sizeof p.spokes);
        add(&p.segments, sizeof p.segments);
        // The sections' contents go in, not their address, so shells loaded separately still match
        // when equal.
        if (const ShellLoft* sh = p.shell.get()) {
            key += 'S';
            add(&sh->columns, sizeof sh->columns);
            add(&sh->crease, sizeof sh->crease);
            add(&sh->inward, sizeof sh->inward);
            for (const std::vector<int>* v : {&sh->faces, &sh->first_cap, &sh->last_cap}) {
                // The length goes before the entries so that a value cannot pass from one list to
                // the next: faces {1, 2} with cap {3} differs from faces {1} with cap {2, 3}.
                const size_t n = v->size();
                add(&n, sizeof n);
                add(v->data(), n * sizeof(int));
            }
            add(sh->points.data(), sh->points.size() * sizeof(Vec3));
        }
    }
    return key;
}

}  // namespace

// Parts take precedence over the assigned mesh. The composite is built on first use and looked up
// again when the number of parts differs from the last build. The reference returned is to a
// member of this filter, so it must not outlive the filter, and its target can change on a later
// call or set_mesh.
const std::shared_ptr<Mesh>& MeshFilter::shared_mesh() {
    if (parts.empty()) return mesh.ptr;
    if (!built_ || built_parts_ != parts.size()) {
        // Every cone of a level is one mesh, so the renderer can draw them
        // all as instances of one draw, and keeps one copy of it.
        static std::unordered_map<std::string, std::weak_ptr<Mesh>> composites;
        const std::string key = parts_key(parts);
        // A new key inserts an empty weak pointer, so a first request and a mesh that has since
        // been freed both fail the lock below and lead to a build. The table does not keep meshes
        // alive; the filters' own pointers do.
        std::weak_ptr<Mesh>& shared = composites[key];
        built_ = shared.lock();
        if (!built_) {
            auto m = std::make_shared<Mesh>();
            // The name comes from whichever object builds the mesh first; later sharers see that
            // name too.
            m->name = game_object().name;
            for (const MeshPart& p : parts) {
                // Read right to left: scale, then rotate, then move, so the scale follows the
                // part's own axes and the position is not scaled.
                Mat4 t = glm::translate(Mat4(1), p.position) * glm::mat4_cast(quat_from_euler(p.rotation)) *
                         glm::scale(Mat4(1), p.scale);
                m->append(primitive_mesh(p), t, p.slot);
            }
            // Stored before `m` is moved from, and `built_` takes ownership before the sweep,
            // which would otherwise find this entry expired and erase it.
            shared = m;
            built_ = std::move(m);
            // Entries of meshes gone since are dropped now and then.
            if (composites.size() > 64 && composites.size() % 64 == 0)
                for (auto it = composites.begin(); it != composites.end();)
                    it = it->second.expired() ? composites.erase(it) : std::next(it);
        }
        built_parts_ = parts.size();
    }
    return built_;
}

void MeshFilter::set_mesh(std::shared_ptr<Mesh> m) {
    // Cleared because shared_mesh would go on preferring the parts over the mesh set here.
    parts.clear();
    built_.reset();
    // The name must be read before the pointer is moved away on the next line.
    mesh.name = m ? m->name : std::string();
    mesh.ptr = std::move(m);
}

void MeshFilter::describe(Describe<MeshFilter>& d) { d.field("mesh", &MeshFilter::mesh).field("parts", &MeshFilter::parts); }

// ---- renderers

Material* MeshRenderer::material(int i) {
    // Gives a material that can be edited without touching other renderers. The first call for a
    // slot replaces the shared material with a copy, and later calls return that same copy. An
    // empty or out-of-range slot gives null.
    if (i < 0 || i >= material_count() || !materials[static_cast<size_t>(i)]) return nullptr;
    // The flags can lag behind, as `materials` may be filled directly; missing ones count as still
    // shared.
    if (instanced_.size() < materials.size()) instanced_.resize(materials.size(), false);
    auto& slot = materials[static_cast<size_t>(i)];
    if (!instanced_[static_cast<size_t>(i)]) {
        auto copy = std::make_shared<Material>(*slot.ptr);
        copy->name = slot.ptr->name + " (Instance)";
        slot.ptr = std::move(copy);
        instanced_[static_cast<size_t>(i)] = true;
    }
    return slot.get();
}

Material* MeshRenderer::shared_material(int i) const {
    // Makes no copy, so edits through this pointer reach all holders of the material. After
    // material(i) has run, it returns the private copy.
    if (i < 0 || i >= material_count()) return nullptr;
    return materials[static_cast<size_t>(i)].get();
}

void MeshRenderer::set_shared_material(int i, const Asset<Material>& m) {
    if (i < 0) return;
    // Slots skipped over are left empty: setting slot 3 of a one-entry list makes four, with 1 and
    // 2 null.
    if (static_cast<size_t>(i) >= materials.size()) materials.resize(static_cast<size_t>(i) + 1);
    if (instanced_.size() < materials.size()) instanced_.resize(materials.size(), false);
    materials[static_cast<size_t>(i)] = m;
    // The new material is shared again, so the next material(i) copies it afresh.
    instanced_[static_cast<size_t>(i)] = false;
}

void MeshRenderer::set_shared_material(int i, std::shared_ptr<Material> m) {
    Asset<Material> a;
    a.name = m ? m->name : std::string();
    a.ptr = std::move(m);
    set_shared_material(i, a);
}

std::vector<Material*> MeshRenderer::instanced_materials() {
    std::vector<Material*> out;
    // Null entries are kept, so positions in the result match slot numbers.
    for (int i = 0; i < material_count(); ++i) out.push_back(material(i));
    return out;
}

bool MeshRenderer::is_instance(int i) const {
    // The flag list may be shorter than the material list; a slot beyond its end has not been
    // copied.
    return i >= 0 && static_cast<size_t>(i) < instanced_.size() && instanced_[static_cast<size_t>(i)];
}

void MeshRenderer::describe(Describe<MeshRenderer>& d) {
    d.field("materials", &MeshRenderer::materials)
     .field("cast_shadows", &MeshRenderer::cast_shadows)
     .field("receive_shadows", &MeshRenderer::receive_shadows);
}

// ---- cameras and lights

glm::ivec4 Camera::pixel_rect(int w, int h) const {
    // Clipped to the screen, as a viewport outside it shows nothing.
    const float x0 = std::clamp(rect.x, 0.0f, 1.0f), y0 = std::clamp(rect.y, 0.0f, 1.0f);
    const float x1 = std::clamp(rect.x + rect.z, 0.0f, 1.0f), y1 = std::clamp(rect.y + rect.w, 0.0f, 1.0f);
    // Both edges are rounded and the size is their difference, so neighbouring viewports neither
    // overlap nor leave a gap. On a 101 pixel width, halves split at 0.5 become 0 to 51 and 51 to
    // 101, widths 51 and 50.
    const int px = static_cast<int>(x0 * static_cast<float>(w) + 0.5f), py = static_cast<int>(y0 * static_cast<float>(h) + 0.5f);
    const int pw = static_cast<int>(x1 * static_cast<float>(w) + 0.5f) - px;
    const int ph = static_cast<int>(y1 * static_cast<float>(h) + 0.5f) - py;
    // A negative width or height in `rect` puts the far edge before the near one; that becomes an
    // empty rectangle.
    return {px, py, std::max(pw, 0), std::max(ph, 0)};
}

Mat4 Camera::view_matrix() const {
    // The world is left-handed (+Z forward); GL looks down -Z.
    const Transform& t = transform();
    Mat4 world = glm::translate(Mat4(1), t.position()) * glm::mat4_cast(t.rotation());
    // The flip is leftmost so it applies last, in camera space: a point 5 ahead of the camera goes
    // from z = 5 to z = -5.
    return glm::scale(Mat4(1), Vec3(1, 1, -1)) * glm::inverse(world);
}

Mat4 Camera::projection_matrix(float aspect) const {
    // The limits keep the projection finite: near stays above zero, far stays beyond near, and the
    // aspect is never zero. The field of view is vertical, in degrees, and held below 180, where
    // its tangent breaks down.
    const float n = std::max(near_clip_plane, 0.001f);
    const float f = std::max(far_clip_plane, n + 0.001f);
    return glm::perspective(std::clamp(field_of_view, 1.0f, 179.0f) * deg_to_rad, std::max(aspect, 0.001f), n, f);
}

void Camera::describe(Describe<Camera>& d) {
    d.field("depth", &Camera::depth)
     .field("rect", &Camera::rect)
     .field("field_of_view", &Camera::field_of_view)
     .field("near_clip_plane", &Camera::near_clip_plane)
     .field("far_clip_plane", &Camera::far_clip_plane)
     .field("clear_flags", &Camera::clear_flags)
     .field("background_color", &Camera::background_color)
     .field("culling_mask", &Camera::culling_mask);
}

void Light::describe(Describe<Light>& d) {
    d.field("type", &Light::type).field("color", &Light::color).field("intensity", &Light::intensity).field("shadows", &Light::shadows);
}

// ---- settings

Cubemap RenderSettings::reflection() const {
    // A custom cube map wins over the sky, and with neither the result is a default one. The sky
    // version is computed anew on each call, so callers should keep the result rather than ask
    // repeatedly.
    if (custom_reflection) return *custom_reflection;
    if (skybox) return cubemap_from_sky(*skybox);
    return Cubemap{};
}

QualitySettings::QualitySettings()
    // Filtered lookups keep a 1024 map's edges soft; a 2048 one cost a
    // software renderer 12 MiB and a frame in ten for little it shows.
    : levels_{{"Fast", false, 1024}, {"Good", true, 1024}}, level_(1) {}

void QualitySettings::set_quality_level(int level) {
    // Out-of-range levels go to the nearest end: -1 selects "Fast" and 7 selects "Good".
    level_ = std::clamp(level, 0, static_cast<int>(levels_.size()) - 1);
}

// ---- registration

void register_render_types(Registry& r) {
    r.add<MeshFilter>("MeshFilter");
    r.add<MeshRenderer>("MeshRenderer");
    r.add<Camera>("Camera");
    r.add<Light>("Light");
}

namespace {

bool safe_name(std::string_view name) {
    // Names become paths under the content folder, so an empty or absolute name, a backslash or
    // ".." anywhere is refused, even in "a..b". Inner forward slashes pass, which allows
    // subfolders.
    return !name.empty() && name.front() != '/' && name.find("..") == std::string_view::npos &&
           name.find('\\') == std::string_view::npos;
}

bool read_text(const std::filesystem::path& file, std::string& out) {
    // Binary mode keeps line endings as stored. On failure to open, `out` is left untouched.
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

}  // namespace

void install_render_assets(Engine& engine) {
    // The loaders run long after this function returns, so they capture this pointer and copies of
    // the paths; the engine must outlive them.
    Engine* e = &engine;
    const std::filesystem::path materials = engine.content_dir() / "materials";
    const std::filesystem::path cubemaps = engine.content_dir() / "cubemaps";
    engine.assets().set_loader<Mesh>([](std::string_view name) { return make_primitive(name); });
    // A damaged material or cube map file is a load error of that file, one line
    // with the scene that names it.
    engine.assets().set_loader<Material>([materials](std::string_view name) -> std::shared_ptr<Material> {
        // Null means there is no such material, while a throw means one exists but cannot be used.
        if (!safe_name(name)) return nullptr;
        const std::filesystem::path file = materials / (std::string(name) + ".json");
        std::string text, error;
        if (!read_text(file, text)) return nullptr;
        auto m = parse_material(name, text, file.parent_path(), error);
        if (!m) throw LoadError(std::string(name), error, file.string());
        PngInfo png;
        // The texture is checked along with the material, so a bad image is reported here under
        // its own path rather than the JSON file's.
        if (!m->texture.empty() && !check_png_file(m->texture, png, error))
            throw LoadError(std::string(name), error, m->texture.string());
        return m;
    });
    engine.assets().set_loader<Cubemap>([e, cubemaps](std::string_view name) -> std::shared_ptr<Cubemap> {
        if (!safe_name(name)) return nullptr;
        const std::filesystem::path file = cubemaps / (std::string(name) + ".json");
        std::string text, error;
        // A cube map file takes precedence; without one, a sky material of the same name is
        // converted instead.
        if (read_text(file, text)) {
            auto c = parse_cubemap(name, text, error);
            if (!c) throw LoadError(std::string(name), error, file.string());
            return c;
        }
        auto sky = e->assets().get<Material>(name);
        // Other shadings have no sky to convert, so the name counts as not found.
        if (!sky || sky->shading != Shading::sky) return nullptr;
        return std::make_shared<Cubemap>(cubemap_from_sky(*sky));
    });
    RenderSettings& settings = engine.emplace_service<RenderSettings>();
    engine.emplace_service<QualitySettings>();
    // A damaged sky is reported by the scene that names it.
    std::shared_ptr<Material> forest;
    // Needs the material loader set above. A failure here is swallowed so start-up goes on,
    // leaving the skybox unset.
    try {
        forest = engine.assets().get<Material>("forest");
    } catch (const LoadError&) {
    }
    if (forest && forest->shading == Shading::sky) settings.skybox = forest;
}

}  // namespace ts
