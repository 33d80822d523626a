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

#include "platform/render/render_system.hpp"

namespace ts {

// Decodes a picture file into RGBA bytes, top row first.
using ImageDecoder = std::function<bool(const std::filesystem::path& file, int& width, int& height,
                                        std::vector<unsigned char>& rgba)>;

// "#version 330 core", or "#version 300 es" with default precisions.
std::string shader_header(bool gles);

class GlRenderBackend : public RenderBackend {
public:
    // Throws std::runtime_error when a shader does not build. `log` gets
    // one line for each texture that cannot be read.
    GlRenderBackend(ImageDecoder decoder, std::function<void(const std::string&)> log, bool gles = false);
    ~GlRenderBackend() override;
    GlRenderBackend(const GlRenderBackend&) = delete;
    GlRenderBackend& operator=(const GlRenderBackend&) = delete;

    void render(const FrameDesc& frame) override;
    bool uploads_batches() const override { return true; }
    // Draw calls of the last frame, shadow pass included.
    int last_draw_calls() const { return draw_calls_; }
    RenderStats stats() const override { return {draw_calls_, shadow_draw_calls_, shadow_redraws_, frame_}; }

private:
    struct GpuMesh;
    struct Programs;
    GpuMesh& upload(const std::shared_ptr<Mesh>& mesh);
    unsigned texture_for(const std::filesystem::path& file);
    void draw_shadow_map(const FrameDesc& f, Mat4& light_view_proj);
    void draw_view(const FrameDesc& f, const ViewDesc& v, const Mat4& light_view_proj, bool shadows);
    void draw_sky(const FrameDesc& f, const ViewDesc& v);
    void draw_items(const FrameDesc& f, const ViewDesc& v, const std::vector<DrawItem>& items);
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
    long long shadow_redraws_ = 0;
    long long frame_ = 0;
    // State already set, so repeated draws skip the calls.
    unsigned bound_vao_ = 0;
    unsigned bound_tex_ = 0;
    int cull_state_ = -1;  // 0 off, 1 clockwise fronts, 2 counter-clockwise
    std::vector<unsigned char> batch_drawn_;
};

}  // namespace ts
