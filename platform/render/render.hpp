#pragma once
// What the scene says about drawing: mesh filters and renderers with their
// material slots, cameras, the light, and the render and quality settings
// the game changes at run time.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/assets.hpp"
#include "platform/engine/color.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/registry.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh.hpp"

namespace ts {

// One primitive of a composite mesh, in the mesh filter's own space.
struct MeshPart {
    std::string primitive = "box";
    Vec3 position{0, 0, 0};
    Vec3 rotation{0, 0, 0};  // Euler degrees
    Vec3 scale{1, 1, 1};
    int slot = 0;            // material slot (submesh); -1 keeps the primitive's own
    float bevel = 0.1f;      // rounded_box
    float rim = 0.64f;       // wheel, tyre, spoked_rim
    int spokes = 5;          // spoked_rim
    int segments = 0;        // steps round the axis (a rounded box: round each edge); 0: the primitive's own
    std::shared_ptr<const ShellLoft> shell;  // shell

    static void load_field(MeshPart& p, const Json& j, LoadContext& c);
};

// The mesh an object shows: a named mesh asset (a primitive name), or a
// composite of primitive parts, each in a material slot, built when loaded.
class MeshFilter : public Component {
public:
    Asset<Mesh> mesh;
    std::vector<MeshPart> parts;

    // The composite when there are parts, else the named mesh.
    const std::shared_ptr<Mesh>& shared_mesh();
    void set_mesh(std::shared_ptr<Mesh> m);

    static void describe(Describe<MeshFilter>& d);

private:
    std::shared_ptr<Mesh> built_;
    size_t built_parts_ = 0;
};

// Draws the mesh filter on the same object. Material slot i draws submesh i;
// slots beyond the last submesh draw the last one again, over it.
class MeshRenderer : public Behaviour {
public:
    std::vector<Asset<Material>> materials;
    bool cast_shadows = true;
    bool receive_shadows = true;

    int material_count() const { return static_cast<int>(materials.size()); }
    // This renderer's own copy of slot i, made on first use, so changing it
    // changes this object only. Null for a slot that does not exist or is
    // empty.
    Material* material(int i = 0);
    // The material slot i draws with, shared or instance; null as above.
    Material* shared_material(int i = 0) const;
    // Puts a shared material into slot i (growing the list); the slot's
    // instance, if any, is dropped.
    void set_shared_material(int i, const Asset<Material>& m);
    void set_shared_material(int i, std::shared_ptr<Material> m);
    // Instances of every slot, as `material(i)` for each.
    std::vector<Material*> instanced_materials();
    bool is_instance(int i) const;

    static void describe(Describe<MeshRenderer>& d);

private:
    std::vector<bool> instanced_;
};

enum class ClearFlags { skybox = 1, solid_color = 2, depth = 3, nothing = 4 };

class Camera : public Behaviour {
public:
    float depth = 0;                // lower draws first
    Vec4 rect{0, 0, 1, 1};          // viewport x, y, w, h in 0..1 of the screen, from the bottom left
    float field_of_view = 60;       // vertical, degrees
    float near_clip_plane = 0.3f;
    float far_clip_plane = 1000;
    ClearFlags clear_flags = ClearFlags::skybox;
    Color background_color{0.19f, 0.30f, 0.47f, 1};
    int culling_mask = -1;          // bit n draws layer n

    bool draws_layer(int layer) const {
        return layer >= 0 && layer < 32 && (static_cast<unsigned>(culling_mask) >> layer & 1u);
    }
    // Viewport in pixels for a screen size: x, y, w, h.
    glm::ivec4 pixel_rect(int screen_w, int screen_h) const;
    Mat4 view_matrix() const;
    Mat4 projection_matrix(float aspect) const;

    static void describe(Describe<Camera>& d);
};

enum class LightType { directional };

// The sun. Only the first enabled light counts.
class Light : public Behaviour {
public:
    LightType type = LightType::directional;
    Color color{1, 0.96f, 0.9f, 1};
    float intensity = 1;
    bool shadows = true;

    static void describe(Describe<Light>& d);
};

// Scene-wide drawing settings: the sky, the reflection cube map and the
// ambient light. A service: engine().service<RenderSettings>().
class RenderSettings {
public:
    std::shared_ptr<Material> skybox;
    std::shared_ptr<Cubemap> custom_reflection;  // null: reflect the sky
    Color ambient_light{0.42f, 0.45f, 0.5f, 1};
    float shadow_distance = 40;  // metres from the main camera

    void set_skybox(const Asset<Material>& m) { skybox = m.ptr; }
    void set_custom_reflection(const Asset<Cubemap>& c) { custom_reflection = c.ptr; }
    // What glossy materials reflect now.
    Cubemap reflection() const;
};

// Named quality levels the game chooses between. A service:
// engine().service<QualitySettings>().
class QualitySettings {
public:
    struct Level {
        std::string name;
        bool shadows;
        int shadow_map_size;
    };
    QualitySettings();
    const std::vector<Level>& levels() const { return levels_; }
    int quality_level() const { return level_; }
    // Clamped into the known levels.
    void set_quality_level(int level);
    const Level& current() const { return levels_[static_cast<size_t>(level_)]; }

private:
    std::vector<Level> levels_;
    int level_;
};

// MeshFilter, MeshRenderer, Camera and Light under those names.
void register_render_types(Registry& registry);
// Loaders for Mesh (primitive names), Material (content/materials/NAME.json)
// and Cubemap (content/cubemaps/NAME.json, or a sky material's gradient),
// and the RenderSettings and QualitySettings services, owned by the engine.
// A sky material named "forest" is the first skybox when it exists.
void install_render_assets(Engine& engine);

}  // namespace ts
