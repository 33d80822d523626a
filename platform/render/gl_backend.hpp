#pragma once
// The OpenGL backend. Uses only calls that OpenGL ES 3.0 also has, and
// shaders whose bodies compile as GLSL 3.30 core and as GLSL ES 3.00, so a
// phone build swaps the header line and nothing else. Needs a current
// OpenGL 3.3 core context from its construction to its destruction.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/gl_shader.hpp"
#include "platform/render/render_system.hpp"
#include "platform/render/shadow_reach.hpp"

namespace ts {

// Decodes a picture file into RGBA bytes, top row first.
using ImageDecoder = std::function<bool(const std::filesystem::path& file, int& width, int& height,
                                        std::vector<unsigned char>& rgba)>;


// Draws of one mesh range with one material are instanced: each draw call
// takes the model matrices of all its objects from one buffer filled once a
// frame, as the software renderer pays mostly per call.
class GlRenderBackend : public RenderBackend {
public:
    // `log` gets one line for each texture that cannot be read. Shaders are
    // built when first drawn with; render() throws std::runtime_error when
    // one does not build.
    GlRenderBackend(ImageDecoder decoder, std::function<void(const std::string&)> log, bool gles = false);
    ~GlRenderBackend() override;
    GlRenderBackend(const GlRenderBackend&) = delete;
    GlRenderBackend& operator=(const GlRenderBackend&) = delete;

    void render(const FrameDesc& frame) override;
    bool uploads_batches() const override { return true; }
    // Draw calls of the last frame, shadow pass included.
    int last_draw_calls() const { return draw_calls_; }
    // For benchmarks: every view cleared and its triangles drawn in one flat
    // colour, with no shadow pass, sky or shading: the least a frame of
    // this scene can cost.
    void set_flat(bool flat) { flat_ = flat; }
    // The scene is drawn at most this many pixels big (0: the screen's
    // size), then stretched to the screen; the interface stays sharp on top.
    // A software renderer's cost is in the pixels it shades: three quarters
    // of 1280x720 each way gave the busiest levels about a quarter more
    // frames a second; smoothing hides most of the stretch.
    static constexpr long long default_max_scene_pixels = 960LL * 540;
    void set_max_scene_pixels(long long pixels) { max_scene_pixels_ = pixels; }
    // Asked each frame: whether what is drawn over the scene hides all of
    // it (an opaque backdrop), so the scene need not be drawn at all.
    void set_scene_covered(std::function<bool()> covered) { covered_ = std::move(covered); }
    // Softening the stair-steps along edges, on by default.
    void set_smoothing(bool on) { smoothing_ = on; }
    // The scene's size for a screen: the screen's, or scaled down to at
    // most `max_pixels` with its shape kept.
    static glm::ivec2 scene_size_for(int width, int height, long long max_pixels);
    // The size the last frame's scene was drawn at.
    glm::ivec2 scene_size() const { return scene_.size; }
    RenderStats stats() const override {
        return {draw_calls_, shadow_draw_calls_, shadow_redraws_, frame_, shadow_part_redraws_, triangles_, shadow_triangles_};
    }

private:
    struct GpuMesh;
    struct Programs;
    // One draw call: a range of a mesh's indices, its material and state,
    // and its stretch of the instance buffer.
    struct Run {
        unsigned vao = 0;
        bool short_indices = false;  // 16-bit indices, as the mesh was uploaded
        std::uint32_t first = 0, count = 0;
        const Material* material = nullptr;
        bool receive = false, mirrored = false;
        // The whole of a closed mesh: the depth pass draws its faces
        // towards the light alone, which leave the same nearest depths.
        bool closed = false;
        bool grouped = false;  // models gathered out of order, placed later
        int instance_first = 0, instance_count = 0;
        int cursor = 0;
        // A flat receiver drawn in two parts: the pieces a shadow may reach
        // (this range of the pieces buffer) with the shadow lookup, then
        // the rest of it without.
        std::uint32_t pieces_first = 0, pieces_count = 0;
    };
    struct RunKey {
        unsigned vao;
        std::uint32_t first, count;
        const Material* material;
        bool receive, mirrored;
        bool operator==(const RunKey& o) const {
            return vao == o.vao && first == o.first && count == o.count && material == o.material && receive == o.receive &&
                   mirrored == o.mirrored;
        }
    };
    struct RunKeyHash {
        size_t operator()(const RunKey& k) const {
            size_t h = std::hash<const void*>()(k.material);
            for (std::uint64_t v : {std::uint64_t(k.vao), std::uint64_t(k.first) << 32 | k.count,
                                    std::uint64_t(k.receive) << 1 | std::uint64_t(k.mirrored)})
                h = h * 1000003u ^ std::hash<std::uint64_t>()(v);
            return h;
        }
    };
    using RunIndex = std::unordered_map<RunKey, int, RunKeyHash>;
    struct ViewRuns {
        std::vector<Run> opaque, transparent;
    };

    // What a lit-shader program is built with; one program per mix.
    enum LitFeature : unsigned {
        textured = 1,
        lit_shading = 2,
        shadowed = 4,
        specular = 8,
        reflective = 16,  // with specular only
        double_sided = 32,
    };
    static constexpr int lit_variants = 64;
    // At or below this smoothness a highlight is too faint to see (a tenth
    // of the light at most) and not worth its cost on every pixel.
    static constexpr float matte_up_to = 0.2f;
    unsigned features_of(const Run& r, const Material& m, unsigned texture) const;

    // Uploads `mesh` the first time it is seen; `positions_only` keeps the
    // positions alone, for a mesh only the depth pass draws.
    GpuMesh& upload(const std::shared_ptr<Mesh>& mesh, bool positions_only = false);
    unsigned texture_for(const std::filesystem::path& file);
    // Adds draws of submeshes [submesh, submesh + submeshes) of `g`. With
    // an index, joins the run of the same key wherever it is; without, only
    // the last run. A null model draws a batch, already in the world.
    // `closed` tells that the mesh bounds a solid.
    void add_run(const GpuMesh& g, int submesh, int submeshes, const Material* material, bool receive, bool mirrored,
                 std::vector<Run>& runs, RunIndex* index, const Mat4* model, bool closed = false);
    int add_instance(const Mat4& model);
    void place_members(std::vector<Run>& runs);
    // True when the map must be drawn again; its runs are then ready.
    bool prepare_shadow_map(const FrameDesc& f);
    void draw_shadow_map(const FrameDesc& f);
    void gather_view(const FrameDesc& f, const ViewDesc& v, ViewRuns& out);
    void draw_view(const FrameDesc& f, const ViewDesc& v, const ViewRuns& runs, bool shadows);
    void draw_runs(const std::vector<Run>& runs);
    // The flat rectangle that submesh `submesh` of `g` is, if it is one.
    const FlatRect* flat_rect(GpuMesh& g, const Mesh& mesh, int submesh);
    // Adds `item`, a flat receiver, in two parts when a shadow can reach
    // only some of it, and returns how many pieces it has; 0 when no shadow
    // reaches it and -1 when it is better drawn as usual, both left to the
    // caller.
    int add_flat_receiver(const FrameDesc& f, GpuMesh& g, const DrawItem& item, const FlatRect& rect, bool mirrored,
                           std::vector<Run>& runs);
    void upload_pieces();
    // Uploads the view's uniforms into the program of `features`, once a view.
    void set_view_uniforms(unsigned features);
    void draw_run(const Run& r);
    // Culling as `cull_state_` counts it, set only when it changes.
    void set_cull(int cull);
    void draw_sky(const FrameDesc& f, const ViewDesc& v);
    // An offscreen picture: colour, and depth with stencil when asked.
    struct Target {
        unsigned fbo = 0, color = 0, depth = 0;
        glm::ivec2 size{0, 0};
    };
    void make_target(Target& t, glm::ivec2 size, bool depth);
    void drop_targets();
    // A view's viewport on the screen, in the scene's picture.
    glm::ivec4 in_scene(const FrameDesc& f, const glm::ivec4& viewport) const;
    // The scene's picture onto the screen, smoothed and stretched.
    void present(const FrameDesc& f);
    void sweep_meshes();
    void bind_vao(unsigned vao);

    ImageDecoder decoder_;
    std::function<void(const std::string&)> log_;
    std::unique_ptr<Programs> programs_;
    std::unordered_map<std::uint64_t, std::unique_ptr<GpuMesh>> meshes_;
    std::unordered_map<std::string, unsigned> textures_;
    unsigned empty_vao_ = 0;
    unsigned shadow_fbo_ = 0;
    unsigned shadow_tex_ = 0;
    int shadow_size_ = 0;
    ShadowMapCache shadow_cache_;
    unsigned white_tex_ = 0;
    int draw_calls_ = 0;
    int shadow_draw_calls_ = 0;
    long long triangles_ = 0, shadow_triangles_ = 0;
    long long shadow_redraws_ = 0;
    long long shadow_part_redraws_ = 0;
    long long frame_ = 0;
    // State already set, so repeated draws skip the calls.
    unsigned bound_vao_ = 0;
    unsigned bound_tex_ = 0;
    int cull_state_ = -1;  // 0 off, 1 clockwise fronts, 2 counter-clockwise
    bool flat_ = false;
    bool smoothing_ = true;
    std::function<bool()> covered_;
    long long max_scene_pixels_ = default_max_scene_pixels;
    Target scene_, smoothed_;
    int stencil_id_ = 0;
    // The pieces of flat receivers that a shadow may reach, this frame,
    // and each receiver's pieces, as every view draws the same ones.
    struct Pieces {
        std::uint64_t mesh = 0;
        int submesh = 0;
        Mat4 model{1};
        std::uint32_t first = 0, count = 0;
        int pieces = 0;
    };
    std::vector<Pieces> pieces_;
    std::vector<Vertex> piece_vertices_;
    std::vector<std::uint32_t> piece_indices_;
    ShadowReach reach_;
    unsigned pieces_vao_ = 0, pieces_vbo_ = 0, pieces_ebo_ = 0;
    long pieces_vbo_capacity_ = 0, pieces_ebo_capacity_ = 0;
    // What the shadow map holds: the caster boxes of the frame it was drawn in.
    std::vector<WorldBox> map_boxes_;
    // The view being drawn; a program takes its uniforms once per view.
    long long view_serial_ = 0;
    const FrameDesc* view_frame_ = nullptr;
    const ViewDesc* view_ = nullptr;
    bool view_shadows_ = false;
    std::vector<unsigned char> batch_drawn_;
    // The frame's model matrices, and where the runs of each pass stand;
    // kept from frame to frame so a settled scene allocates nothing.
    unsigned instance_vbo_ = 0;
    long instance_capacity_ = 0;
    std::vector<Mat4> instances_;
    std::vector<std::pair<int, Mat4>> pending_;
    std::vector<Run> shadow_runs_;
    // The map's texels drawn again this frame, each with its runs.
    struct ShadowPart {
        glm::ivec4 texels{0, 0, 0, 0};
        bool whole = true;
        size_t first = 0, end = 0;
    };
    std::vector<ShadowPart> shadow_parts_;
    std::vector<ViewRuns> view_runs_;
    RunIndex run_index_;
};

}  // namespace ts
