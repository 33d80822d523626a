#pragma once
// Draws the scene: every enabled camera in depth order into its viewport,
// then the UI on top. What to draw is gathered here; how is the backend's
// (OpenGL, or the null backend of headless runs).

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/engine/color.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/system.hpp"
#include "platform/render/render.hpp"

namespace ts {

struct DrawItem {
    std::shared_ptr<Mesh> mesh;
    int submesh = 0;
    const Material* material = nullptr;
    Mat4 model{1};
    bool cast_shadows = true;
    bool receive_shadows = true;
    float view_depth = 0;  // distance along the view, for sorting blended items
    Vec3 center{0, 0, 0};  // bounding sphere, world
    float radius = 0;
    int layer = 0;
    // The merged batch that draws this item along with others that stand
    // still and share its material (FrameDesc::batches, or
    // FrameDesc::shadow_batches for a shadow caster); -1 draws it alone.
    int batch = -1;
    // Shadow casters: how many submeshes from `submesh` on, as one
    // renderer's neighbouring slots cast in one go.
    int submesh_count = 1;
};

// Static objects merged into one mesh, in world space: one draw for many.
struct BatchDesc {
    std::shared_ptr<Mesh> mesh;          // submesh 0, already placed in the world
    const Material* material = nullptr;  // null in the shadow pass
    bool receive_shadows = true;
    Vec3 center{0, 0, 0};
    float radius = 0;
    int members = 0;
    // A shadow batch with every member whole and closed: the depth pass
    // may leave out the faces turned from the light.
    bool closed = false;
};

// The six planes of a view-projection matrix, for sphere tests.
struct Frustum {
    Vec4 planes[6];
    explicit Frustum(const Mat4& view_proj);
    bool sees(const Vec3& center, float radius) const;
    // Whether a sphere swept in a straight line from `from` to `to` touches it.
    bool sees_sweep(const Vec3& from, const Vec3& to, float radius) const;
};

// Where the shadow map looks: a square box around the part of the main view
// nearest the eye. It sits in a light space fixed by the light's direction
// alone and moves in whole texels, and only once the view has moved on by
// more than a couple of them, so shadow edges do not shimmer and a map drawn
// before stays valid while the camera stands or sways.
class ShadowFit {
public:
    static constexpr float slack_texels = 2;
    // The light's view-projection for a main view at `eye` looking along
    // `forward`, shadows out to `distance`, on a map of `size` texels.
    Mat4 fit(const Vec3& eye, const Vec3& forward, const Vec3& light_direction, float distance, int size);
    // The side of one texel, in metres, of the last fit.
    float texel() const { return texel_; }

private:
    Vec3 direction_{0, 0, 0};
    Vec3 snapped_{0, 0, 0};  // the box's centre in light space
    float texel_ = 0;
    float distance_ = 0;
    bool valid_ = false;
};

// A box in the world: its centre and half its size along each axis.
struct WorldBox {
    Vec3 center{0, 0, 0};
    Vec3 half{0, 0, 0};
};

struct FrameLight {
    Vec3 direction{0.3f, -1, 0.4f};  // where the light travels
    Color color = Color::white();
    float intensity = 1;
    bool shadows = false;
};

// One camera's view of the frame.
struct ViewDesc {
    const Camera* camera = nullptr;
    glm::ivec4 viewport{0, 0, 0, 0};  // pixels
    Mat4 view{1};
    Mat4 projection{1};
    Vec3 eye{0, 0, 0};
    Vec3 fog_origin{0, 0, 0};  // where its distance fog is measured from
    ClearFlags clear = ClearFlags::skybox;
    Color background;
    std::vector<DrawItem> opaque;       // front to back
    std::vector<DrawItem> transparent;  // back to front
};

// Where a view's distance fog is measured from. A view that looks down so
// steeply that the horizon is out of its picture (a level's overview) has
// no horizon line to hide: it measures from the ground it is aimed at, so
// what it was aimed at is not lost in haze. Any other view measures from
// the eye. The ground is at y = 0.
Vec3 fog_origin_for(const Vec3& eye, const Vec3& forward, float vertical_fov_degrees);

struct FrameDesc {
    int width = 0, height = 0;
    bool has_light = false;
    FrameLight light;
    Color ambient;
    const Material* skybox = nullptr;
    Cubemap reflection;
    // The sky's distance fog (fog_end 0: none); its colour is the horizon's.
    Color fog_color;
    float fog_start = 0, fog_end = 0;
    QualitySettings::Level quality{"", false, 0};
    float shadow_distance = 40;
    // The light box the shadow map covers (ShadowFit), when shadow_view >= 0.
    Mat4 shadow_view_proj{1};
    int shadow_map_size = 1024;
    // Everything that casts a shadow, whichever camera sees it.
    std::vector<DrawItem> shadow_casters;
    // Boxes around everything the shadow map may hold (the casters, and
    // every member of the shadow batches), so the parts of a receiver that
    // no shadow can reach are known.
    std::vector<WorldBox> shadow_boxes;
    // What the items' batch indices point at.
    std::vector<BatchDesc> batches;
    std::vector<BatchDesc> shadow_batches;
    // The view the shadow map is fitted to (the largest viewport).
    int shadow_view = -1;
    std::vector<ViewDesc> views;  // in drawing order
};

// How much of a shadow map drawn before still holds: the same casters in
// the same places, through the same light box at the same size, keep it
// whole, so a scene that stands still pays for its shadow pass once. A
// caster counts as in its place while it stays within a fraction of a texel
// of where it was drawn, so a body resting with a tremble of rounding keeps
// the map. When some casters moved on, only the texels that the casters
// that moved at all covered and now cover are drawn again, with everything
// that reaches into them: the map ends up as a whole redraw would draw it.
class ShadowMapCache {
public:
    static constexpr float tolerance_texels = 0.25f;
    // Beyond this part of the map's area, drawing it all costs no more.
    static constexpr float most_of_map = 0.5f;
    // At most this many separate rectangles; more are drawn as one.
    static constexpr int max_parts = 4;

    enum class Redraw { none, whole, parts };
    // A caster the light box sees.
    struct Caster {
        const BatchDesc* batch = nullptr;  // a batch, or else
        const DrawItem* item = nullptr;    // one renderer's submeshes
        glm::ivec4 texels{0, 0, 0, 0};     // x, y, width, height it may cover
    };
    // What of the map must be drawn again, and then remembers this frame's
    // casters. Counts only what the light box sees, as the pass draws. The
    // casters point into `f` until its next change.
    Redraw update(const FrameDesc& f, const Mat4& light_view_proj, int size);
    // After update() gave a redraw: every caster the light box sees, batches first.
    const std::vector<Caster>& casters() const { return casters_; }
    // After update() gave parts: the texel rectangles to clear and draw again.
    const std::vector<glm::ivec4>& parts() const { return parts_; }
    // Whether two texel rectangles (x, y, width, height) share a texel.
    static bool overlap(const glm::ivec4& a, const glm::ivec4& b) {
        return a.x < b.x + b.z && b.x < a.x + a.z && a.y < b.y + b.w && b.y < a.y + a.w;
    }
    // The map's contents are gone (a new texture, say).
    void invalidate() { valid_ = false; }

private:
    struct Entry {
        std::uint64_t mesh = 0;
        int submesh = 0, submesh_count = 1;
        Mat4 placed{1};  // the light's view-projection times the model
        glm::ivec4 texels{0, 0, 0, 0};
    };
    std::vector<Entry> last_, now_;
    std::vector<Caster> casters_;
    std::vector<glm::ivec4> parts_;
    Mat4 light_view_proj_{1};
    int size_ = 0;
    bool valid_ = false;
};

// What drawing cost, for benchmarks and the frame counter.
struct RenderStats {
    int draw_calls = 0;            // last frame, shadow pass included
    int shadow_draw_calls = 0;     // last frame's shadow pass
    long long shadow_redraws = 0;  // shadow maps drawn so far, whole or in parts
    long long frames = 0;
    long long shadow_part_redraws = 0;  // of the redraws, those drawn in parts
    long long triangles = 0;            // last frame, shadow pass included
    long long shadow_triangles = 0;     // last frame's shadow pass
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual void render(const FrameDesc& frame) = 0;
    virtual RenderStats stats() const { return {}; }
    // True when render() copies every batch mesh of the frame into its own
    // buffers, so the CPU copies of new batches can go after it.
    virtual bool uploads_batches() const { return false; }
};

// Keeps the last frame's description; draws nothing. For headless runs and
// tests.
class NullRenderBackend : public RenderBackend {
public:
    void render(const FrameDesc& frame) override {
        last = frame;
        ++frames;
    }
    bool uploads_batches() const override { return uploads; }
    FrameDesc last;
    long long frames = 0;
    bool uploads = false;  // acts as a backend that keeps batches of its own
};

class RenderSystem : public System {
public:
    // The owner adds it with engine.add_system(). The UI painter runs after
    // the cameras, on the whole screen.
    RenderSystem(Engine& engine, RenderBackend& backend) : engine_(engine), backend_(backend) {}

    void set_screen_size(int width, int height) {
        width_ = width;
        height_ = height;
    }
    int width() const { return width_; }
    int height() const { return height_; }
    void set_ui_painter(std::function<void()> painter) { ui_painter_ = std::move(painter); }

    void on_render() override { render_now(); }
    // Builds and draws a frame outside the engine's frame (screenshots).
    void render_now();
    // What would be drawn now, without drawing.
    FrameDesc build_frame() const;
    long long frames_drawn() const { return frames_; }
    const RenderBackend& backend() const { return backend_; }

    // Objects that have stood still this many frames since they were first
    // drawn (and have no Rigidbody) are merged into static batches; one that
    // moves after that is drawn on its own from then on.
    static constexpr int settle_frames = 8;
    // Batches group objects by cells of this size, so cameras still cull.
    static constexpr float batch_cell = 24;
    // Flat shadow receivers bigger than this (bounding radius, metres) are
    // left out of batches while shadows are on: drawn alone, a backend can
    // draw their parts that no shadow reaches without the shadow lookup.
    static constexpr float flat_receiver_apart = 4;
    void set_static_batching(bool on) { batching_ = on; }

private:
    struct Tracked {
        Mat4 model{1};
        std::uint64_t mesh_id = 0;
        int layer = 0;
        bool cast_shadows = true, receive_shadows = true;
        bool dynamic = false;  // moved, or has a Rigidbody
        bool eligible = false;
        long long stable_since = 0;
        long long seen = 0;  // frame this was last gathered
        // Per material slot: the material, whether it was transparent, and
        // the batches that draw it (-1: none).
        std::vector<const Material*> materials;
        std::vector<bool> transparent;
        std::vector<int> batch, shadow_batch;
    };
    struct Candidate {
        DrawItem item;
        Tracked* tracked = nullptr;
        std::uint64_t key = 0;  // the renderer
        int slot = 0;
        Vec3 box_half{0, 0, 0};  // the world box around item.center
        // Set for a mesh with all its points on one plane; that plane's
        // world normal.
        bool flat = false;
        Vec3 flat_normal{0, 1, 0};
    };
    using Member = std::pair<std::uint64_t, int>;  // renderer, slot
    struct CachedBatch {
        std::vector<Member> members;
        BatchDesc desc;
        bool fresh = false;  // built this frame; its CPU copy goes after drawing
    };
    void build_into(FrameDesc& f) const;
    void track(MeshRenderer& r, const Mesh& mesh, const Mat4& model, Tracked& t) const;
    void regroup(bool shadows) const;
    bool shades_anything(const Candidate& flat, const Vec3& light_direction) const;
    void gather_casters(FrameDesc& f) const;

    Engine& engine_;
    RenderBackend& backend_;
    std::function<void()> ui_painter_;
    int width_ = 1280, height_ = 720;
    long long frames_ = 0;
    bool batching_ = true;
    // The frame and the lists behind it are kept from frame to frame, so
    // drawing a frame allocates nothing once the scene has settled.
    FrameDesc frame_;
    mutable std::vector<Candidate> all_;
    mutable std::vector<Camera*> cameras_;
    mutable std::unordered_map<std::uint64_t, Tracked> tracked_;
    mutable std::vector<CachedBatch> batches_, shadow_batches_;
    mutable ShadowFit shadow_fit_;
    mutable std::vector<Frustum> view_frusta_;
    mutable bool grouping_stale_ = true;
    mutable bool grouped_shadows_ = false;
    mutable long long build_count_ = 0;
};

}  // namespace ts
