#include "platform/render/gl_backend.hpp"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/render/gl_shader.hpp"
#include "platform/render/gl_texture.hpp"

namespace ts {

namespace {

// Shader bodies: the common subset of GLSL 3.30 core and GLSL ES 3.00.
// The software renderer runs both sides of every branch for every pixel,
// so what a material does not use is left out by the preprocessor: one
// program per mix of TEXTURED, LIT, SHADOWS, SPECULAR, REFLECTIVE and
// DOUBLE_SIDED.
const char* lit_vs = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
// The model matrix, per instance.
layout(location = 3) in vec4 a_model0;
layout(location = 4) in vec4 a_model1;
layout(location = 5) in vec4 a_model2;
layout(location = 6) in vec4 a_model3;
uniform mat4 u_view_proj;
#ifdef TEXTURED
uniform vec2 u_tex_scale;
uniform float u_world_uv;  // 1: the world's x and z are the coordinates
out vec2 v_uv;
#endif
#ifdef LIT
out vec3 v_world;
out vec3 v_normal;
#endif
void main() {
    mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
    vec4 w = model * vec4(a_position, 1.0);
#ifdef LIT
    v_world = w.xyz;
    // The cofactors are the inverse transpose times the determinant; its
    // sign keeps the normals of a mirrored object pointing out, and the
    // length goes in the fragment shader's normalize.
    mat3 m = mat3(model);
    mat3 cofactors = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    v_normal = cofactors * a_normal * (dot(m[0], cofactors[0]) < 0.0 ? -1.0 : 1.0);
#endif
#ifdef TEXTURED
    v_uv = mix(a_uv, w.xz, u_world_uv) * u_tex_scale;
#endif
    gl_Position = u_view_proj * w;
}
)";

const char* lit_fs = R"(
uniform vec4 u_color;
#ifdef TEXTURED
uniform sampler2D u_texture;
in vec2 v_uv;
#endif
#ifdef LIT
uniform vec3 u_to_light;
uniform vec3 u_light_color;
uniform vec3 u_ambient;
uniform vec3 u_eye;
// Distance fog: the colour, and the fraction of it at a distance d is
// clamp(d * x + y, 0, 1); x = y = 0 for none.
uniform vec3 u_fog_color;
uniform vec2 u_fog;
// Where the fog is measured from: the eye, or for a view looking down, the
// ground it looks at, so a high view of the level is not lost in haze.
uniform vec3 u_fog_origin;
in vec3 v_world;
in vec3 v_normal;
#endif
#ifdef SPECULAR
uniform float u_smoothness;
#endif
#ifdef REFLECTIVE
uniform float u_reflectivity;
uniform vec3 u_refl_top;
uniform vec3 u_refl_horizon;
uniform vec3 u_refl_bottom;
#endif
#ifdef SHADOWS
uniform sampler2DShadow u_shadow_map;
uniform float u_shadow_texel;
// From the world straight into the map's texture coordinates and depth.
// Worked out here rather than passed on from the vertices: the software
// renderer stores every output of every triangle it bins, and this one
// follows from v_world anyway, the light's projection being orthographic.
uniform mat4 u_light_view_proj;
#endif
out vec4 frag_color;

#ifdef SHADOWS
float lit_fraction(float ndl) {
    vec3 p = (u_light_view_proj * vec4(v_world, 1.0)).xyz;
    // One lookup, which compares the four texels around the point and
    // blends the results. The map's outermost texels hold no caster, so a
    // point off the map reads as lit without a test; past its far end the
    // depth is clamped to it.
    return texture(u_shadow_map, vec3(p.xy, p.z - u_shadow_texel * (1.5 + 2.0 * (1.0 - ndl))));
}
#endif

void main() {
#ifdef TEXTURED
    vec4 base = u_color * texture(u_texture, v_uv);
#else
    vec4 base = u_color;
#endif
#ifndef LIT
    frag_color = base;
#else
    vec3 n = normalize(v_normal);
#ifdef DOUBLE_SIDED
    if (!gl_FrontFacing) n = -n;
#endif
    vec3 l = u_to_light;
    float ndl = max(dot(n, l), 0.0);
#ifdef SHADOWS
    float lit = ndl > 0.0 ? lit_fraction(ndl) : 0.0;
#else
    float lit = 1.0;
#endif
    vec3 to_eye = u_eye - v_world;
    float dist = length(to_eye);
    vec3 color = base.rgb * (u_ambient + u_light_color * ndl * lit);
#ifdef SPECULAR
    vec3 v = to_eye / dist;
    vec3 h = normalize(l + v);
    float spec = pow(max(dot(n, h), 0.0), mix(8.0, 96.0, u_smoothness)) * u_smoothness * lit * step(0.0001, ndl);
#ifdef REFLECTIVE
    float k = 1.0 - max(dot(n, v), 0.0);
    k *= k;
    float fresnel = u_reflectivity * (0.3 + 0.7 * k * k);
    // The reflection cube map: a gradient from the horizon up or down.
    vec3 r = reflect(-v, n);
    vec3 sky = mix(u_refl_horizon, r.y >= 0.0 ? u_refl_top : u_refl_bottom, sqrt(abs(r.y)));
    color = mix(color, sky, clamp(fresnel, 0.0, 1.0));
#endif
    color += u_light_color * spec * 0.5;
#endif
    frag_color = vec4(mix(color, u_fog_color, clamp(length(u_fog_origin - v_world) * u_fog.x + u_fog.y, 0.0, 1.0)), base.a);
#endif
}
)";

// The view ray is the same linear function of the screen position at every
// pixel of the far plane, so the corners carry it and the pixels only
// normalise it. SUN adds the sun's disc and glow.
const char* sky_vs = R"(
uniform mat4 u_inv_view_proj;
out vec3 v_ray;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 w = u_inv_view_proj * vec4(p, 1.0, 1.0);
    v_ray = w.xyz / w.w;
    // On the far plane: behind everything already drawn.
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* sky_fs = R"(
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_bottom;
// With fog, the horizon colour also below the horizon and in a haze band
// above it, as far up as this (0: no fog), so fogged scenery meets the sky.
uniform float u_haze;
#ifdef SUN
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
uniform vec2 u_sun_edge;  // the cosines of the disc's outer and inner rims
#endif
in vec3 v_ray;
out vec4 frag_color;
void main() {
    vec3 d = normalize(v_ray);
    bool up = d.y >= 0.0;
    vec3 c = mix(u_horizon, up ? u_top : u_bottom, sqrt(up ? d.y : min(-d.y * 4.0, 1.0)));
    if (u_haze > 0.0) c = mix(u_horizon, c, up ? smoothstep(0.0, u_haze, d.y) : 0.0);
#ifdef SUN
    float a = dot(d, u_sun_dir);
    float disc = smoothstep(u_sun_edge.x, u_sun_edge.y, a);
    float glow = max(a, 0.0);
    glow *= glow;
    glow *= glow;
    glow *= glow;
    glow *= glow;
    glow *= glow;
    glow *= glow;  // to the 64th
    c = mix(c, u_sun_color, clamp(disc + glow * 0.35, 0.0, 1.0));
#endif
    frag_color = vec4(c, 1.0);
}
)";

const char* depth_vs = R"(
layout(location = 0) in vec3 a_position;
layout(location = 3) in vec4 a_model0;
layout(location = 4) in vec4 a_model1;
layout(location = 5) in vec4 a_model2;
layout(location = 6) in vec4 a_model3;
uniform mat4 u_view_proj;
void main() { gl_Position = u_view_proj * (mat4(a_model0, a_model1, a_model2, a_model3) * vec4(a_position, 1.0)); }
)";

const char* depth_fs = R"(
void main() {}
)";

// The scene's picture onto the screen: a triangle over the whole of it.
const char* present_vs = R"(
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Softens the stair-steps along edges (fast approximate anti-aliasing, in
// its leanest form): the luma of the four diagonal neighbours gives the
// edge's direction, and two filtered lookups a little way along it each
// way blend the pixel with its neighbours on the edge. Where the contrast
// is low, as inside surfaces and textures, both lookups fall on the pixel
// itself. The software renderer runs every line for every pixel, branch
// or not, so each lookup costs the whole screen: six in all.
const char* smooth_fs = R"(
uniform sampler2D u_scene;
uniform vec2 u_texel;  // one texel of the scene's picture
out vec4 frag_color;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    ivec2 at = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(u_scene, 0) - 1;
    float nw = luma(texelFetch(u_scene, clamp(at + ivec2(-1, 1), ivec2(0), last), 0).rgb);
    float ne = luma(texelFetch(u_scene, clamp(at + ivec2(1, 1), ivec2(0), last), 0).rgb);
    float sw = luma(texelFetch(u_scene, clamp(at + ivec2(-1, -1), ivec2(0), last), 0).rgb);
    float se = luma(texelFetch(u_scene, clamp(at + ivec2(1, -1), ivec2(0), last), 0).rgb);
    float lo = min(min(nw, ne), min(sw, se));
    float hi = max(max(nw, ne), max(sw, se));
    float edge = step(max(0.0312, hi * 0.125), hi - lo);
    // Along the edge: across the luma gradient, turned a quarter.
    vec2 dir = vec2((sw + se) - (nw + ne), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * 0.03125, 0.0078125);
    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), vec2(-4.0), vec2(4.0)) * (u_texel * edge * 0.25);
    vec2 uv = gl_FragCoord.xy * u_texel;
    frag_color = vec4(0.5 * (texture(u_scene, uv - dir).rgb + texture(u_scene, uv + dir).rgb), 1.0);
}
)";

// Points the bound vertex array's attributes at the bound vertex buffer
// (position, normal, texture coordinates; or positions alone, packed) and
// at `instances` for the model matrix, one per instance.
void point_mesh_attributes(GLuint instances, bool positions_only = false) {
    glEnableVertexAttribArray(0);
    if (positions_only) {
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);
    } else {
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
    }
    glBindBuffer(GL_ARRAY_BUFFER, instances);
    for (GLuint c = 0; c < 4; ++c) {
        glEnableVertexAttribArray(3 + c);
        glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4), reinterpret_cast<void*>(sizeof(Vec4) * c));
        glVertexAttribDivisor(3 + c, 1);
    }
}

void set3(GLint loc, const Color& c, float k = 1) { glUniform3f(loc, c.r * k, c.g * k, c.b * k); }

}  // namespace

struct GlRenderBackend::GpuMesh {
    std::weak_ptr<Mesh> source;
    GLuint vao = 0, vbo = 0, ebo = 0;
    bool short_indices = false;
    std::uint32_t index_count = 0;
    std::vector<SubMesh> submeshes;
    // Per submesh, once looked at: the flat rectangle it is, if it is one.
    std::vector<std::optional<FlatRect>> rects;
    std::vector<bool> rects_known;
    ~GpuMesh() {
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ebo);
    }
};

struct GlRenderBackend::Programs {
    bool gles = false;
    // Built on first use: a frame that shows no sky or no shadow never
    // pays for those, and the first frame pays only for what it shows.
    struct Lit {
        GLuint id = 0;
        GLint view_proj, light_view_proj, color, texture, tex_scale, world_uv, smoothness, reflectivity, to_light,
            light_color, ambient, eye, fog_color, fog, fog_origin, refl_top, refl_horizon, refl_bottom, shadow_map, shadow_texel;
        long long view = -1;  // the view whose uniforms it holds
    };
    Lit lit[lit_variants];
    struct Sky {
        GLuint id = 0;
        GLint inv_view_proj, top, horizon, bottom, haze, sun_dir, sun_color, sun_edge;
    };
    Sky sky[2];  // without and with the sun
    GLuint depth = 0;
    GLint depth_view_proj = -1;
    struct Present {
        GLuint id = 0;
        GLint texel = -1;
    };
    Present smooth;
    ~Programs() {
        if (smooth.id) glDeleteProgram(smooth.id);
        for (const Lit& p : lit)
            if (p.id) glDeleteProgram(p.id);
        for (const Sky& p : sky)
            if (p.id) glDeleteProgram(p.id);
        if (depth) glDeleteProgram(depth);
    }
    static GLuint build(const char* vs, const char* fs, bool gles, const std::string& defines = {}) {
        std::string error;
        const GLuint p = build_gl_program((defines + vs).c_str(), (defines + fs).c_str(), gles, error);
        if (!p) throw std::runtime_error("scene shader: " + error);
        return p;
    }
    Lit& use_lit(unsigned features) {
        Lit& l = lit[features];
        if (!l.id) {
            std::string defines;
            if (features & textured) defines += "#define TEXTURED\n";
            if (features & lit_shading) defines += "#define LIT\n";
            if (features & shadowed) defines += "#define SHADOWS\n";
            if (features & specular) defines += "#define SPECULAR\n";
            if (features & reflective) defines += "#define REFLECTIVE\n";
            if (features & double_sided) defines += "#define DOUBLE_SIDED\n";
            l.id = build(lit_vs, lit_fs, gles, defines);
            auto u = [&l](const char* name) { return glGetUniformLocation(l.id, name); };
            l.view_proj = u("u_view_proj");
            l.light_view_proj = u("u_light_view_proj");
            l.color = u("u_color");
            l.texture = u("u_texture");
            l.tex_scale = u("u_tex_scale");
            l.world_uv = u("u_world_uv");
            l.smoothness = u("u_smoothness");
            l.reflectivity = u("u_reflectivity");
            l.to_light = u("u_to_light");
            l.light_color = u("u_light_color");
            l.ambient = u("u_ambient");
            l.eye = u("u_eye");
            l.fog_color = u("u_fog_color");
            l.fog = u("u_fog");
            l.fog_origin = u("u_fog_origin");
            l.refl_top = u("u_refl_top");
            l.refl_horizon = u("u_refl_horizon");
            l.refl_bottom = u("u_refl_bottom");
            l.shadow_map = u("u_shadow_map");
            l.shadow_texel = u("u_shadow_texel");
            glUseProgram(l.id);
            glUniform1i(l.texture, 0);
            glUniform1i(l.shadow_map, 1);
        }
        glUseProgram(l.id);
        return l;
    }
    Sky& use_sky(bool sun) {
        Sky& s = sky[sun ? 1 : 0];
        if (!s.id) {
            s.id = build(sky_vs, sky_fs, gles, sun ? "#define SUN\n" : "");
            auto u = [&s](const char* name) { return glGetUniformLocation(s.id, name); };
            s.inv_view_proj = u("u_inv_view_proj");
            s.top = u("u_top");
            s.horizon = u("u_horizon");
            s.bottom = u("u_bottom");
            s.haze = u("u_haze");
            s.sun_dir = u("u_sun_dir");
            s.sun_color = u("u_sun_color");
            s.sun_edge = u("u_sun_edge");
        }
        glUseProgram(s.id);
        return s;
    }
    Present& use_smooth() {
        Present& p = smooth;
        if (!p.id) {
            p.id = build(present_vs, smooth_fs, gles);
            p.texel = glGetUniformLocation(p.id, "u_texel");
            glUseProgram(p.id);
            glUniform1i(glGetUniformLocation(p.id, "u_scene"), 0);
        }
        glUseProgram(p.id);
        return p;
    }
    GLuint use_depth() {
        if (!depth) {
            depth = build(depth_vs, depth_fs, gles);
            depth_view_proj = glGetUniformLocation(depth, "u_view_proj");
        }
        glUseProgram(depth);
        return depth;
    }
};

GlRenderBackend::GlRenderBackend(ImageDecoder decoder, std::function<void(const std::string&)> log, bool gles)
    : decoder_(std::move(decoder)), log_(std::move(log)), programs_(std::make_unique<Programs>()) {
    programs_->gles = gles;
    glGenVertexArrays(1, &empty_vao_);
    glGenBuffers(1, &instance_vbo_);
    // A white texel stands in for "no texture", so one shader path serves both.
    glGenTextures(1, &white_tex_);
    glBindTexture(GL_TEXTURE_2D, white_tex_);
    const unsigned char white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenVertexArrays(1, &pieces_vao_);
    glGenBuffers(1, &pieces_vbo_);
    glGenBuffers(1, &pieces_ebo_);
    glBindVertexArray(pieces_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, pieces_vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pieces_ebo_);
    point_mesh_attributes(instance_vbo_);
    glBindVertexArray(0);
}

GlRenderBackend::~GlRenderBackend() {
    meshes_.clear();
    programs_.reset();
    for (auto& [name, tex] : textures_)
        if (tex) glDeleteTextures(1, &tex);
    glDeleteTextures(1, &white_tex_);
    glDeleteBuffers(1, &instance_vbo_);
    glDeleteVertexArrays(1, &empty_vao_);
    glDeleteVertexArrays(1, &pieces_vao_);
    glDeleteBuffers(1, &pieces_vbo_);
    glDeleteBuffers(1, &pieces_ebo_);
    if (shadow_fbo_) glDeleteFramebuffers(1, &shadow_fbo_);
    if (shadow_tex_) glDeleteTextures(1, &shadow_tex_);
    drop_targets();
}

glm::ivec2 GlRenderBackend::scene_size_for(int width, int height, long long max_pixels) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    const long long pixels = static_cast<long long>(width) * height;
    if (max_pixels <= 0 || pixels <= max_pixels) return {width, height};
    const double k = std::sqrt(static_cast<double>(max_pixels) / static_cast<double>(pixels));
    return {std::max(1, static_cast<int>(std::floor(width * k))), std::max(1, static_cast<int>(std::floor(height * k)))};
}

void GlRenderBackend::drop_targets() {
    for (Target* t : {&scene_, &smoothed_}) {
        if (t->fbo) glDeleteFramebuffers(1, &t->fbo);
        if (t->color) glDeleteTextures(1, &t->color);
        if (t->depth) glDeleteRenderbuffers(1, &t->depth);
        *t = Target{};
    }
}

void GlRenderBackend::make_target(Target& t, glm::ivec2 size, bool depth) {
    if (t.fbo && t.size == size) return;
    if (!t.fbo) glGenFramebuffers(1, &t.fbo);
    if (!t.color) glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    bound_tex_ = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    if (depth) {
        if (!t.depth) glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size.x, size.y);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error("the scene's drawing target cannot be made at " + std::to_string(size.x) + "x" +
                                 std::to_string(size.y));
    // What no view covers stays dark rather than undefined.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | (depth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0));
    t.size = size;
}

glm::ivec4 GlRenderBackend::in_scene(const FrameDesc& f, const glm::ivec4& viewport) const {
    // Edges scale alone, so views that meet on the screen meet in the scene.
    auto x = [&](int v) { return static_cast<int>(static_cast<long long>(v) * scene_.size.x / std::max(f.width, 1)); };
    auto y = [&](int v) { return static_cast<int>(static_cast<long long>(v) * scene_.size.y / std::max(f.height, 1)); };
    const int x0 = x(viewport.x), y0 = y(viewport.y);
    return {x0, y0, std::max(1, x(viewport.x + viewport.z) - x0), std::max(1, y(viewport.y + viewport.w) - y0)};
}

void GlRenderBackend::present(const FrameDesc& f) {
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    const bool scaled = scene_.size != glm::ivec2(f.width, f.height);
    // Smoothed at the scene's own size, where it costs the fewest pixels,
    // then stretched to the screen; each pass writes every pixel.
    if (!smoothing_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, scene_.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, scene_.size.x, scene_.size.y, 0, 0, f.width, f.height, GL_COLOR_BUFFER_BIT,
                          scaled ? GL_LINEAR : GL_NEAREST);
    } else {
        if (scaled) make_target(smoothed_, scene_.size, false);
        glBindFramebuffer(GL_FRAMEBUFFER, scaled ? smoothed_.fbo : 0);
        glViewport(0, 0, scene_.size.x, scene_.size.y);
        set_cull(0);
        bind_vao(empty_vao_);
        glActiveTexture(GL_TEXTURE0);
        Programs::Present& p = programs_->use_smooth();
        glUniform2f(p.texel, 1.0f / static_cast<float>(scene_.size.x), 1.0f / static_cast<float>(scene_.size.y));
        glBindTexture(GL_TEXTURE_2D, scene_.color);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++draw_calls_;
        // Left bound, the picture would be read while the next frame draws into it.
        glBindTexture(GL_TEXTURE_2D, 0);
        bound_tex_ = 0;
        if (scaled) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, smoothed_.fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, scene_.size.x, scene_.size.y, 0, 0, f.width, f.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

GlRenderBackend::GpuMesh& GlRenderBackend::upload(const std::shared_ptr<Mesh>& mesh, bool positions_only) {
    auto& slot = meshes_[mesh->id()];
    if (slot) return *slot;
    bound_vao_ = 0;
    slot = std::make_unique<GpuMesh>();
    GpuMesh& g = *slot;
    g.source = mesh;
    g.submeshes = mesh->submeshes;
    g.index_count = static_cast<std::uint32_t>(mesh->indices.size());
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    if (positions_only) {
        std::vector<Vec3> positions(mesh->vertices.size());
        std::transform(mesh->vertices.begin(), mesh->vertices.end(), positions.begin(), [](const Vertex& v) { return v.position; });
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(positions.size() * sizeof(Vec3)), positions.data(), GL_STATIC_DRAW);
    } else {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->vertices.size() * sizeof(Vertex)), mesh->vertices.data(),
                     GL_STATIC_DRAW);
    }
    glGenBuffers(1, &g.ebo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    // Indices are kept at half the size where they fit: the software
    // renderer holds every buffer in main memory.
    g.short_indices = mesh->vertices.size() <= 0x10000;
    if (g.short_indices) {
        const std::vector<std::uint16_t> shorts(mesh->indices.begin(), mesh->indices.end());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(shorts.size() * sizeof(std::uint16_t)),
                     shorts.data(), GL_STATIC_DRAW);
    } else {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(std::uint32_t)),
                     mesh->indices.data(), GL_STATIC_DRAW);
    }
    point_mesh_attributes(instance_vbo_, positions_only);
    glBindVertexArray(0);
    return g;
}

void GlRenderBackend::sweep_meshes() {
    for (auto it = meshes_.begin(); it != meshes_.end();)
        it = it->second->source.expired() ? meshes_.erase(it) : std::next(it);
}

unsigned GlRenderBackend::texture_for(const std::filesystem::path& file) {
    if (file.empty()) return white_tex_;
    auto it = textures_.find(file.string());
    if (it != textures_.end()) return it->second ? it->second : white_tex_;
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    GLuint tex = 0;
    if (decoder_ && decoder_(file, w, h, rgba) && w > 0 && h > 0) {
        tex = upload_mipmapped_texture(rgba.data(), w, h, w * 4);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        // One mip level a pixel: the software renderer pays for every tap,
        // and on the ground the step between levels hides under the fog.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        bound_tex_ = 0;
    } else if (log_) {
        log_("texture " + file.string() + " cannot be read; drawing without it");
    }
    textures_[file.string()] = tex;
    return tex ? tex : white_tex_;
}

int GlRenderBackend::add_instance(const Mat4& model) {
    instances_.push_back(model);
    return static_cast<int>(instances_.size()) - 1;
}

void GlRenderBackend::add_run(const GpuMesh& g, int submesh, int submeshes, const Material* material, bool receive,
                              bool mirrored, std::vector<Run>& runs, RunIndex* index, const Mat4* model, bool closed) {
    // One range of indices per run: neighbouring submeshes that lie one
    // after the other in the index buffer join, others get runs of their own.
    const int n = static_cast<int>(g.submeshes.size());
    for (int s = std::max(submesh, 0); s < std::min(submesh + submeshes, n);) {
        std::uint32_t first = g.submeshes[static_cast<size_t>(s)].first, count = g.submeshes[static_cast<size_t>(s)].count;
        int next = s + 1;
        while (next < std::min(submesh + submeshes, n) && g.submeshes[static_cast<size_t>(next)].first == first + count)
            count += g.submeshes[static_cast<size_t>(next++)].count;
        s = next;
        if (count == 0) continue;
        Run key;
        key.vao = g.vao;
        key.short_indices = g.short_indices;
        key.first = first;
        key.count = count;
        key.material = material;
        key.receive = receive;
        key.mirrored = mirrored;
        // Only the mesh's whole range is known to close, so runs of one
        // key agree on it.
        key.closed = closed && first == 0 && count == g.index_count;
        int at = -1;
        if (index) {
            auto [it, fresh] = index->try_emplace(RunKey{key.vao, first, count, material, receive, mirrored},
                                                  static_cast<int>(runs.size()));
            if (!fresh) at = it->second;
        } else if (!runs.empty()) {
            // Blended draws keep their order: only a run's own tail can grow.
            const Run& last = runs.back();
            if (last.vao == key.vao && last.first == first && last.count == count && last.material == material &&
                last.receive == receive && last.mirrored == mirrored && last.instance_count > 0 && last.instance_first > 0)
                at = static_cast<int>(runs.size()) - 1;
        }
        if (at < 0) {
            at = static_cast<int>(runs.size());
            runs.push_back(key);
        }
        Run& r = runs[static_cast<size_t>(at)];
        if (!model) {
            r.instance_first = 0;  // the identity: batches are baked into the world
            r.instance_count = 1;
        } else if (index) {
            r.grouped = true;
            ++r.instance_count;
            pending_.emplace_back(at, *model);
        } else {
            const int i = add_instance(*model);
            if (r.instance_count++ == 0) r.instance_first = i;
        }
    }
}

void GlRenderBackend::place_members(std::vector<Run>& runs) {
    // Grouped runs gathered their models out of order; lay each run's out
    // in one stretch of the instance buffer.
    int next = static_cast<int>(instances_.size());
    for (Run& r : runs)
        if (r.grouped) {
            r.instance_first = r.cursor = next;
            next += r.instance_count;
        }
    instances_.resize(static_cast<size_t>(next));
    for (const auto& [run, model] : pending_) instances_[static_cast<size_t>(runs[static_cast<size_t>(run)].cursor++)] = model;
    pending_.clear();
}

bool GlRenderBackend::prepare_shadow_map(const FrameDesc& f) {
    const int size = f.shadow_map_size > 0 ? f.shadow_map_size : 1024;
    if (size != shadow_size_) {
        // 16 bits, far finer than the bias, at half the memory of 24; the
        // filters go first so the driver does not reserve a mip chain.
        if (shadow_tex_) glDeleteTextures(1, &shadow_tex_);
        glGenTextures(1, &shadow_tex_);
        glBindTexture(GL_TEXTURE_2D, shadow_tex_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
        if (!shadow_fbo_) glGenFramebuffers(1, &shadow_fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_tex_, 0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        shadow_size_ = size;
        shadow_cache_.invalidate();
        bound_tex_ = 0;
    }
    // The pass costs llvmpipe a good part of a frame: keep the map while
    // nothing in it has changed, and draw again only where something has.
    const ShadowMapCache::Redraw redraw = shadow_cache_.update(f, f.shadow_view_proj, size);
    if (redraw == ShadowMapCache::Redraw::none) return false;
    const auto& casters = shadow_cache_.casters();
    // Whole or in parts, the map now holds every caster where it is.
    map_boxes_ = f.shadow_boxes;
    // Casters of one mesh draw as instances of one draw, within each part.
    shadow_runs_.clear();
    shadow_parts_.clear();
    auto add_part = [&](const glm::ivec4& texels, bool all) {
        run_index_.clear();
        const size_t first = shadow_runs_.size();
        for (const ShadowMapCache::Caster& c : casters) {
            if (!all && !ShadowMapCache::overlap(c.texels, texels)) continue;
            if (c.batch) {
                add_run(upload(c.batch->mesh, true), 0, 1, nullptr, false, false, shadow_runs_, &run_index_, nullptr,
                        c.batch->closed);
            } else {
                const bool mirrored = glm::determinant(glm::mat3(c.item->model)) < 0;
                add_run(upload(c.item->mesh), c.item->submesh, c.item->submesh_count, nullptr, false, mirrored,
                        shadow_runs_, &run_index_, &c.item->model, c.item->mesh->closed());
            }
        }
        shadow_parts_.push_back({texels, all, first, shadow_runs_.size()});
    };
    if (redraw == ShadowMapCache::Redraw::whole)
        add_part({0, 0, size, size}, true);
    else
        for (const glm::ivec4& texels : shadow_cache_.parts()) add_part(texels, false);
    place_members(shadow_runs_);
    return true;
}

void GlRenderBackend::draw_shadow_map(const FrameDesc& f) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_);
    glViewport(0, 0, shadow_size_, shadow_size_);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    cull_state_ = -1;
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    // Faces of closed meshes turned from the light lie behind ones turned
    // to it: half the triangles for the same map. Which winding faces the
    // light follows from the light's matrix, and turns for mirrored casters.
    const bool light_flips = glm::determinant(glm::mat3(f.shadow_view_proj)) > 0;
    programs_->use_depth();
    glUniformMatrix4fv(programs_->depth_view_proj, 1, GL_FALSE, glm::value_ptr(f.shadow_view_proj));
    ++shadow_redraws_;
    const int before = draw_calls_;
    const long long triangles_before = triangles_;
    // Casters stay off the outermost texels, which keep the cleared depth:
    // the lit shader's lookup clamps to them off the map and reads it as lit.
    const glm::ivec4 inner{1, 1, shadow_size_ - 2, shadow_size_ - 2};
    for (const ShadowPart& part : shadow_parts_) {
        // The scissor holds both the clear and the draws to the part: the
        // rest of the map stays as it was drawn.
        if (part.whole) {
            glDisable(GL_SCISSOR_TEST);
            glClear(GL_DEPTH_BUFFER_BIT);
            glEnable(GL_SCISSOR_TEST);
            glScissor(inner.x, inner.y, inner.z, inner.w);
        } else {
            glEnable(GL_SCISSOR_TEST);
            glScissor(part.texels.x, part.texels.y, part.texels.z, part.texels.w);
            glClear(GL_DEPTH_BUFFER_BIT);
            const int x0 = std::max(part.texels.x, inner.x), y0 = std::max(part.texels.y, inner.y);
            const int x1 = std::min(part.texels.x + part.texels.z, inner.x + inner.z);
            const int y1 = std::min(part.texels.y + part.texels.w, inner.y + inner.w);
            glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
        }
        for (size_t k = part.first; k < part.end; ++k) {
            const Run& r = shadow_runs_[k];
            set_cull(!r.closed ? 0 : r.mirrored == light_flips ? 2 : 1);
            draw_run(r);
        }
    }
    if (!shadow_parts_.empty() && !shadow_parts_.front().whole) ++shadow_part_redraws_;
    shadow_draw_calls_ = draw_calls_ - before;
    shadow_triangles_ = triangles_ - triangles_before;
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderBackend::bind_vao(unsigned vao) {
    if (vao == bound_vao_) return;
    glBindVertexArray(vao);
    bound_vao_ = vao;
}

void GlRenderBackend::draw_run(const Run& r) {
    bind_vao(r.vao);
    // No base instance in GL ES 3.0: the run's models are found by pointing
    // the instance attributes at its stretch of the buffer.
    const auto offset = static_cast<uintptr_t>(r.instance_first) * sizeof(Mat4);
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4), reinterpret_cast<void*>(offset + sizeof(Vec4) * c));
    const size_t index_size = r.short_indices ? sizeof(std::uint16_t) : sizeof(std::uint32_t);
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(r.count), r.short_indices ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<uintptr_t>(r.first) * index_size), r.instance_count);
    ++draw_calls_;
    triangles_ += static_cast<long long>(r.count / 3) * r.instance_count;
}

void GlRenderBackend::set_cull(int cull) {
    if (cull == cull_state_) return;
    if (cull == 0) {
        glDisable(GL_CULL_FACE);
    } else {
        if (cull_state_ <= 0) glEnable(GL_CULL_FACE);
        glFrontFace(cull == 2 ? GL_CCW : GL_CW);
    }
    cull_state_ = cull;
}

void GlRenderBackend::draw_sky(const FrameDesc& f, const ViewDesc& v) {
    const Material* sky = f.skybox;
    const bool sun = f.has_light && sky->sun_size > 0;
    Programs::Sky& p = programs_->use_sky(sun);
    Mat4 rot_view = v.view;
    rot_view[3] = Vec4(0, 0, 0, 1);
    const Mat4 inv = glm::inverse(v.projection * rot_view);
    glUniformMatrix4fv(p.inv_view_proj, 1, GL_FALSE, glm::value_ptr(inv));
    set3(p.top, sky->sky_top);
    set3(p.horizon, sky->sky_horizon);
    set3(p.bottom, sky->sky_bottom);
    // Up to about the height fogged scenery at the fog's end stands at.
    glUniform1f(p.haze, f.fog_end > 0 ? 0.12f : 0.0f);
    if (sun) {
        const Vec3 dir = -glm::normalize(f.light.direction);
        glUniform3f(p.sun_dir, dir.x, dir.y, dir.z);
        set3(p.sun_color, f.light.color);
        glUniform2f(p.sun_edge, std::cos(sky->sun_size), std::cos(sky->sun_size * 0.8f));
    }
    // Drawn after the opaque objects at the far plane, so it shades only
    // the pixels they left empty.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    cull_state_ = -1;
    bind_vao(empty_vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
    ++draw_calls_;
}

void GlRenderBackend::gather_view(const FrameDesc& f, const ViewDesc& v, ViewRuns& out) {
    out.opaque.clear();
    out.transparent.clear();
    run_index_.clear();
    batch_drawn_.assign(f.batches.size(), 0);
    const bool can_shadow = shadow_size_ > 0 && f.shadow_view >= 0;
    auto add = [&](const DrawItem& item, std::vector<Run>& runs, RunIndex* index) {
        if (item.batch >= 0 && static_cast<size_t>(item.batch) < f.batches.size()) {
            // A batch draws with the first of its members the view sees.
            if (batch_drawn_[static_cast<size_t>(item.batch)]) return;
            batch_drawn_[static_cast<size_t>(item.batch)] = 1;
            const BatchDesc& b = f.batches[static_cast<size_t>(item.batch)];
            add_run(upload(b.mesh), 0, 1, b.material, b.receive_shadows && can_shadow, false, runs, nullptr, nullptr);
            return;
        }
        const bool mirrored = glm::determinant(glm::mat3(item.model)) < 0;
        GpuMesh& g = upload(item.mesh);
        bool receive = item.receive_shadows && can_shadow;
        if (receive && index && item.material->shading == Shading::lit) {
            if (const FlatRect* rect = flat_rect(g, *item.mesh, item.submesh)) {
                const int pieces = add_flat_receiver(f, g, item, *rect, mirrored, runs);
                if (pieces > 0) return;
                // No shadow reaches it at all.
                if (pieces == 0) receive = false;
            }
        }
        add_run(g, item.submesh, 1, item.material, receive, mirrored, runs, index, &item.model);
    };
    // Opaque draws of one mesh and material join wherever they come in the
    // near-to-far order, at the place of the nearest.
    for (const DrawItem& item : v.opaque) add(item, out.opaque, &run_index_);
    place_members(out.opaque);
    for (const DrawItem& item : v.transparent) add(item, out.transparent, nullptr);
}

const FlatRect* GlRenderBackend::flat_rect(GpuMesh& g, const Mesh& mesh, int submesh) {
    if (submesh < 0 || submesh >= static_cast<int>(g.submeshes.size())) return nullptr;
    if (g.rects_known.size() != g.submeshes.size()) {
        g.rects_known.assign(g.submeshes.size(), false);
        g.rects.assign(g.submeshes.size(), std::nullopt);
    }
    const auto k = static_cast<size_t>(submesh);
    if (!g.rects_known[k]) {
        g.rects[k] = FlatRect::of(mesh, submesh);
        g.rects_known[k] = true;
    }
    return g.rects[k] ? &*g.rects[k] : nullptr;
}

int GlRenderBackend::add_flat_receiver(const FrameDesc& f, GpuMesh& g, const DrawItem& item, const FlatRect& rect,
                                       bool mirrored, std::vector<Run>& runs) {
    // Every view sees the same pieces: find them once a frame.
    auto found = std::find_if(pieces_.begin(), pieces_.end(), [&](const Pieces& p) {
        return p.mesh == item.mesh->id() && p.submesh == item.submesh && p.model == item.model;
    });
    if (found == pieces_.end()) {
        Pieces p;
        p.mesh = item.mesh->id();
        p.submesh = item.submesh;
        p.model = item.model;
        p.first = static_cast<std::uint32_t>(piece_indices_.size());
        ShadowLookup lookup;
        lookup.to_map = glm::scale(glm::translate(Mat4(1), Vec3(0.5f)), Vec3(0.5f)) * f.shadow_view_proj;
        const float texel = 1.0f / static_cast<float>(shadow_size_);
        // The shader's lookup reads the two by two texels around it; its
        // bias is at least 1.5 of its texel size, which is two of the map's.
        lookup.reach = texel * 1.001f;
        lookup.min_bias = 1.5f * 2 * texel * 0.999f;
        lookup.depth_step = 1.0f / 65535;
        const size_t vertices_before = piece_vertices_.size();
        float reached = 0;
        p.pieces = reach_.find(rect, item.model, lookup, map_boxes_, piece_vertices_, piece_indices_, &reached);
        // Most of it in reach: one draw with the lookup is cheaper.
        if (p.pieces > 0 && reached > 0.6f) p.pieces = -1;
        if (p.pieces <= 0) {
            piece_vertices_.resize(vertices_before);
            piece_indices_.resize(p.first);
        }
        p.count = static_cast<std::uint32_t>(piece_indices_.size()) - p.first;
        pieces_.push_back(p);
        found = pieces_.end() - 1;
    }
    if (found->pieces <= 0) return found->pieces;
    const SubMesh& sm = g.submeshes[static_cast<size_t>(item.submesh)];
    Run r;
    r.vao = g.vao;
    r.short_indices = g.short_indices;
    r.first = sm.first;
    r.count = sm.count;
    r.material = item.material;
    r.receive = true;
    r.mirrored = mirrored;
    r.instance_first = add_instance(item.model);
    r.instance_count = 1;
    r.pieces_first = found->first;
    r.pieces_count = found->count;
    runs.push_back(r);
    return found->pieces;
}

void GlRenderBackend::upload_pieces() {
    bind_vao(pieces_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, pieces_vbo_);
    const auto vbytes = static_cast<GLsizeiptr>(piece_vertices_.size() * sizeof(Vertex));
    if (vbytes > pieces_vbo_capacity_) {
        pieces_vbo_capacity_ = std::max<GLsizeiptr>(vbytes, pieces_vbo_capacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, pieces_vbo_capacity_, nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, vbytes, piece_vertices_.data());
    const auto ibytes = static_cast<GLsizeiptr>(piece_indices_.size() * sizeof(std::uint32_t));
    if (ibytes > pieces_ebo_capacity_) {
        pieces_ebo_capacity_ = std::max<GLsizeiptr>(ibytes, pieces_ebo_capacity_ * 2);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, pieces_ebo_capacity_, nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, ibytes, piece_indices_.data());
}

unsigned GlRenderBackend::features_of(const Run& r, const Material& m, unsigned texture) const {
    unsigned f = texture != white_tex_ ? unsigned{textured} : 0u;
    if (m.shading == Shading::lit) {
        f |= lit_shading;
        if (r.receive && view_shadows_) f |= shadowed;
        if (m.smoothness > matte_up_to || m.reflectivity > 0) f |= specular;
        if (m.reflectivity > 0) f |= reflective;
        if (m.double_sided) f |= double_sided;
    }
    return f;
}

void GlRenderBackend::set_view_uniforms(unsigned features) {
    Programs::Lit& p = programs_->lit[features];
    if (p.view == view_serial_) return;
    p.view = view_serial_;
    const FrameDesc& f = *view_frame_;
    const ViewDesc& v = *view_;
    const Mat4 view_proj = v.projection * v.view;
    glUniformMatrix4fv(p.view_proj, 1, GL_FALSE, glm::value_ptr(view_proj));
    // From the light's clip space to the map's texture coordinates and depth.
    const Mat4 to_map = glm::scale(glm::translate(Mat4(1), Vec3(0.5f)), Vec3(0.5f)) * f.shadow_view_proj;
    glUniformMatrix4fv(p.light_view_proj, 1, GL_FALSE, glm::value_ptr(to_map));
    glUniform1f(p.shadow_texel, shadow_size_ > 0 ? 2.0f / static_cast<float>(shadow_size_) : 0.0f);
    const Vec3 to_light = f.has_light ? -glm::normalize(f.light.direction) : Vec3(0, 1, 0);
    glUniform3f(p.to_light, to_light.x, to_light.y, to_light.z);
    set3(p.light_color, f.has_light ? f.light.color : Color::black(), f.has_light ? f.light.intensity : 0.0f);
    set3(p.ambient, f.ambient);
    glUniform3f(p.eye, v.eye.x, v.eye.y, v.eye.z);
    glUniform3f(p.fog_origin, v.fog_origin.x, v.fog_origin.y, v.fog_origin.z);
    set3(p.fog_color, f.fog_color);
    if (f.fog_end > 0) {
        const float span = std::max(f.fog_end - f.fog_start, 0.001f);
        glUniform2f(p.fog, 1 / span, -f.fog_start / span);
    } else {
        glUniform2f(p.fog, 0, 0);
    }
    set3(p.refl_top, f.reflection.top);
    set3(p.refl_horizon, f.reflection.horizon);
    set3(p.refl_bottom, f.reflection.bottom);
}

void GlRenderBackend::draw_runs(const std::vector<Run>& runs) {
    Programs::Lit* program = nullptr;
    const Material* current = nullptr;
    auto use = [&](unsigned features, const Material& m, unsigned tex) {
        if (&programs_->lit[features] != program) {
            program = &programs_->use_lit(features);
            set_view_uniforms(features);
            current = nullptr;  // each program keeps its own material values
        }
        if (&m != current) {
            const Programs::Lit& p = *program;
            glUniform4f(p.color, m.color.r, m.color.g, m.color.b, m.color.a);
            glUniform2f(p.tex_scale, m.texture_scale.x, m.texture_scale.y);
            glUniform1f(p.world_uv, m.world_uv ? 1.0f : 0.0f);
            glUniform1f(p.smoothness, m.smoothness);
            glUniform1f(p.reflectivity, m.reflectivity);
            if (tex != bound_tex_) {
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, tex);
                bound_tex_ = tex;
            }
            current = &m;
        }
    };
    for (const Run& r : runs) {
        const Material& m = *r.material;
        const unsigned tex = texture_for(m.texture);
        const unsigned features = flat_ ? 0u : features_of(r, m, tex);
        // Outward faces wind clockwise on screen after the flip into GL's
        // view space; a mirrored object turns them round again. Batches are
        // baked with their winding already put right.
        set_cull(m.double_sided ? 0 : r.mirrored ? 2 : 1);
        if (r.pieces_count == 0 || !(features & shadowed)) {
            use(features, m, tex);
            draw_run(r);
            continue;
        }
        // All of it without the lookup, marking in the stencil where it
        // shows; then, over those pixels alone, the pieces a shadow may
        // reach with it. The depth and what shows stay the receiver's own.
        if (++stencil_id_ > 255) {
            glClear(GL_STENCIL_BUFFER_BIT);
            stencil_id_ = 1;
        }
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, stencil_id_, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        use(features & ~unsigned{shadowed}, m, tex);
        draw_run(r);
        glStencilFunc(GL_EQUAL, stencil_id_, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glDisable(GL_DEPTH_TEST);
        use(features, m, tex);
        Run pieces = r;
        pieces.vao = pieces_vao_;
        pieces.short_indices = false;
        pieces.first = r.pieces_first;
        pieces.count = r.pieces_count;
        draw_run(pieces);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
    }
}

void GlRenderBackend::draw_view(const FrameDesc& f, const ViewDesc& v, const ViewRuns& runs, bool shadows) {
    const glm::ivec4 vp = in_scene(f, v.viewport);
    glViewport(vp.x, vp.y, vp.z, vp.w);
    glScissor(vp.x, vp.y, vp.z, vp.w);
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    const bool sky = v.clear == ClearFlags::skybox && f.skybox && !flat_;
    // Each view marks its own flat receivers' pieces in the stencil.
    const GLbitfield stencil = GL_STENCIL_BUFFER_BIT;
    stencil_id_ = 0;
    switch (v.clear) {
    case ClearFlags::skybox:
        if (sky) {
            glClear(GL_DEPTH_BUFFER_BIT | stencil);
        } else {
            glClearColor(v.background.r, v.background.g, v.background.b, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | stencil);
        }
        break;
    case ClearFlags::solid_color:
        glClearColor(v.background.r, v.background.g, v.background.b, v.background.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | stencil);
        break;
    case ClearFlags::depth:
        glClear(GL_DEPTH_BUFFER_BIT | stencil);
        break;
    case ClearFlags::nothing:
        glClear(stencil);
        break;
    }
    ++view_serial_;
    view_frame_ = &f;
    view_ = &v;
    view_shadows_ = shadows;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadows ? shadow_tex_ : 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    draw_runs(runs.opaque);
    // Hands the opaque pass, the bulk of the frame, to the software
    // renderer's threads now: they draw it while the rest is submitted,
    // for the memory of a second scene in flight.
    glFlush();
    if (sky) draw_sky(f, v);
    if (!runs.transparent.empty()) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        draw_runs(runs.transparent);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
}

void GlRenderBackend::render(const FrameDesc& f) {
    draw_calls_ = 0;
    shadow_draw_calls_ = 0;
    triangles_ = shadow_triangles_ = 0;
    if (++frame_ % 600 == 0) sweep_meshes();
    // Every batch goes up now, seen or not: its CPU copy is freed after this.
    // Shadow batches only ever go through the depth pass, which reads
    // positions alone: they keep nothing else, at under half the memory.
    for (const BatchDesc& b : f.batches) upload(b.mesh);
    for (const BatchDesc& b : f.shadow_batches) upload(b.mesh, true);
    if (covered_ && covered_()) {
        // Nothing of the scene would show through; the shadow map keeps
        // what it last drew, and is drawn again once the scene shows and
        // has changed.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, f.width, f.height);
        glBindVertexArray(0);
        bound_vao_ = 0;
        return;
    }
    bound_vao_ = 0;
    bound_tex_ = 0;
    cull_state_ = -1;
    glBindVertexArray(0);
    glDisable(GL_CULL_FACE);
    // Every model matrix of the frame goes up in one buffer, the identity first.
    instances_.clear();
    instances_.emplace_back(1.0f);
    const bool shadows = f.shadow_view >= 0 && !f.views.empty() && !flat_;
    const bool redraw = shadows && prepare_shadow_map(f);
    if (view_runs_.size() < f.views.size()) view_runs_.resize(f.views.size());
    pieces_.clear();
    piece_vertices_.clear();
    piece_indices_.clear();
    for (size_t i = 0; i < f.views.size(); ++i) gather_view(f, f.views[i], view_runs_[i]);
    if (!piece_indices_.empty()) upload_pieces();
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
    const auto bytes = static_cast<GLsizeiptr>(instances_.size() * sizeof(Mat4));
    if (bytes > instance_capacity_) {
        instance_capacity_ = std::max<GLsizeiptr>(bytes, instance_capacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, instance_capacity_, nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, instances_.data());
    if (redraw) draw_shadow_map(f);
    if (f.views.empty()) {
        // Nothing looks at the scene: a plain background, not last frame's picture.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, f.width, f.height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    } else {
        make_target(scene_, scene_size_for(f.width, f.height, max_scene_pixels_), true);
        glBindFramebuffer(GL_FRAMEBUFFER, scene_.fbo);
        for (size_t i = 0; i < f.views.size(); ++i) draw_view(f, f.views[i], view_runs_[i], shadows);
        present(f);
    }
    // Leave the state the UI painter expects.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glViewport(0, 0, f.width, f.height);
    glBindVertexArray(0);
}

}  // namespace ts
