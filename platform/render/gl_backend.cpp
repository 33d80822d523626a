#include "platform/render/gl_backend.hpp"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <stdexcept>

namespace ts {

namespace {

// Shader bodies: the common subset of GLSL 3.30 core and GLSL ES 3.00.
const char* lit_vs = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_model;
uniform mat3 u_normal_matrix;
uniform mat4 u_view_proj;
uniform mat4 u_light_view_proj;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_light;
void main() {
    vec4 w = u_model * vec4(a_position, 1.0);
    v_world = w.xyz;
    v_normal = u_normal_matrix * a_normal;
    v_uv = a_uv;
    v_light = u_light_view_proj * w;
    gl_Position = u_view_proj * w;
}
)";

const char* lit_fs = R"(
uniform vec4 u_color;
uniform sampler2D u_texture;
uniform vec2 u_tex_scale;
uniform int u_unlit;
uniform float u_smoothness;
uniform float u_reflectivity;
uniform vec3 u_light_dir;
uniform vec3 u_light_color;
uniform vec3 u_ambient;
uniform vec3 u_eye;
uniform vec3 u_refl_top;
uniform vec3 u_refl_horizon;
uniform vec3 u_refl_bottom;
uniform sampler2DShadow u_shadow_map;
uniform int u_shadows;
uniform float u_shadow_texel;
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_light;
out vec4 frag_color;

vec3 gradient(vec3 d) {
    if (d.y >= 0.0) return mix(u_refl_horizon, u_refl_top, sqrt(d.y));
    return mix(u_refl_horizon, u_refl_bottom, sqrt(-d.y));
}

float lit_fraction(float ndl) {
    if (u_shadows == 0) return 1.0;
    vec3 p = v_light.xyz / v_light.w * 0.5 + 0.5;
    if (p.z >= 1.0 || p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0) return 1.0;
    float bias = u_shadow_texel * (1.5 + 2.0 * (1.0 - ndl));
    float s = 0.0;
    s += texture(u_shadow_map, vec3(p.xy + vec2(-0.5, -0.5) * u_shadow_texel, p.z - bias));
    s += texture(u_shadow_map, vec3(p.xy + vec2(0.5, -0.5) * u_shadow_texel, p.z - bias));
    s += texture(u_shadow_map, vec3(p.xy + vec2(-0.5, 0.5) * u_shadow_texel, p.z - bias));
    s += texture(u_shadow_map, vec3(p.xy + vec2(0.5, 0.5) * u_shadow_texel, p.z - bias));
    return s * 0.25;
}

void main() {
    vec4 base = u_color * texture(u_texture, v_uv * u_tex_scale);
    if (u_unlit != 0) {
        frag_color = base;
        return;
    }
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    vec3 l = -u_light_dir;
    float ndl = max(dot(n, l), 0.0);
    float lit = ndl > 0.0 ? lit_fraction(ndl) : 0.0;
    vec3 v = normalize(u_eye - v_world);
    vec3 color = base.rgb * (u_ambient + u_light_color * ndl * lit);
    vec3 h = normalize(l + v);
    float spec = pow(max(dot(n, h), 0.0), mix(8.0, 96.0, u_smoothness)) * u_smoothness * lit * step(0.0001, ndl);
    float fresnel = u_reflectivity * (0.3 + 0.7 * pow(1.0 - max(dot(n, v), 0.0), 4.0));
    color = mix(color, gradient(reflect(-v, n)), clamp(fresnel, 0.0, 1.0)) + u_light_color * spec * 0.5;
    frag_color = vec4(color, base.a);
}
)";

const char* sky_vs = R"(
out vec2 v_ndc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    v_ndc = p;
    // On the far plane: behind everything already drawn.
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* sky_fs = R"(
uniform mat4 u_inv_view_proj;
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_bottom;
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
uniform float u_sun_size;
in vec2 v_ndc;
out vec4 frag_color;
void main() {
    vec4 w = u_inv_view_proj * vec4(v_ndc, 1.0, 1.0);
    vec3 d = normalize(w.xyz / w.w);
    vec3 c = d.y >= 0.0 ? mix(u_horizon, u_top, sqrt(d.y)) : mix(u_horizon, u_bottom, sqrt(min(-d.y * 4.0, 1.0)));
    if (u_sun_size > 0.0) {
        float a = dot(d, u_sun_dir);
        float disc = smoothstep(cos(u_sun_size), cos(u_sun_size * 0.8), a);
        float glow = pow(max(a, 0.0), 64.0) * 0.35;
        c = mix(c, u_sun_color, clamp(disc + glow, 0.0, 1.0));
    }
    frag_color = vec4(c, 1.0);
}
)";

const char* depth_vs = R"(
layout(location = 0) in vec3 a_position;
uniform mat4 u_mvp;
void main() { gl_Position = u_mvp * vec4(a_position, 1.0); }
)";

const char* depth_fs = R"(
void main() {}
)";

GLuint compile(GLenum kind, const std::string& src) {
    GLuint s = glCreateShader(kind);
    const char* text = src.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        glDeleteShader(s);
        throw std::runtime_error(std::string("shader does not compile: ") + log);
    }
    return s;
}

GLuint link(const std::string& header, const char* vs, const char* fs) {
    GLuint v = compile(GL_VERTEX_SHADER, header + vs);
    GLuint f = compile(GL_FRAGMENT_SHADER, header + fs);
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        glDeleteProgram(p);
        throw std::runtime_error(std::string("shader does not link: ") + log);
    }
    return p;
}

void set3(GLint loc, const Color& c, float k = 1) { glUniform3f(loc, c.r * k, c.g * k, c.b * k); }

}  // namespace

std::string shader_header(bool gles) {
    if (gles) return "#version 300 es\nprecision highp float;\nprecision highp sampler2DShadow;\n";
    return "#version 330 core\n";
}

struct GlRenderBackend::GpuMesh {
    std::weak_ptr<Mesh> source;
    GLuint vao = 0, vbo = 0, ebo = 0;
    std::vector<SubMesh> submeshes;
    ~GpuMesh() {
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ebo);
    }
};

struct GlRenderBackend::Programs {
    GLuint lit = 0, sky = 0, depth = 0;
    struct {
        GLint model, normal_matrix, view_proj, light_view_proj, color, texture, tex_scale, unlit, smoothness,
            reflectivity, light_dir, light_color, ambient, eye, refl_top, refl_horizon, refl_bottom, shadow_map,
            shadows, shadow_texel;
    } l{};
    struct {
        GLint inv_view_proj, top, horizon, bottom, sun_dir, sun_color, sun_size;
    } s{};
    GLint depth_mvp = -1;
    ~Programs() {
        glDeleteProgram(lit);
        glDeleteProgram(sky);
        glDeleteProgram(depth);
    }
};

GlRenderBackend::GlRenderBackend(ImageDecoder decoder, std::function<void(const std::string&)> log, bool gles)
    : decoder_(std::move(decoder)), log_(std::move(log)), programs_(std::make_unique<Programs>()) {
    const std::string header = shader_header(gles);
    Programs& p = *programs_;
    p.lit = link(header, lit_vs, lit_fs);
    p.sky = link(header, sky_vs, sky_fs);
    p.depth = link(header, depth_vs, depth_fs);
    auto u = [](GLuint prog, const char* name) { return glGetUniformLocation(prog, name); };
    p.l = {u(p.lit, "u_model"), u(p.lit, "u_normal_matrix"), u(p.lit, "u_view_proj"), u(p.lit, "u_light_view_proj"),
           u(p.lit, "u_color"), u(p.lit, "u_texture"), u(p.lit, "u_tex_scale"), u(p.lit, "u_unlit"),
           u(p.lit, "u_smoothness"), u(p.lit, "u_reflectivity"), u(p.lit, "u_light_dir"), u(p.lit, "u_light_color"),
           u(p.lit, "u_ambient"), u(p.lit, "u_eye"), u(p.lit, "u_refl_top"), u(p.lit, "u_refl_horizon"),
           u(p.lit, "u_refl_bottom"), u(p.lit, "u_shadow_map"), u(p.lit, "u_shadows"), u(p.lit, "u_shadow_texel")};
    p.s = {u(p.sky, "u_inv_view_proj"), u(p.sky, "u_top"), u(p.sky, "u_horizon"), u(p.sky, "u_bottom"),
           u(p.sky, "u_sun_dir"), u(p.sky, "u_sun_color"), u(p.sky, "u_sun_size")};
    p.depth_mvp = u(p.depth, "u_mvp");

    glGenVertexArrays(1, &empty_vao_);
    // A white texel stands in for "no texture", so one shader path serves both.
    glGenTextures(1, &white_tex_);
    glBindTexture(GL_TEXTURE_2D, white_tex_);
    const unsigned char white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

GlRenderBackend::~GlRenderBackend() {
    meshes_.clear();
    for (auto& [name, tex] : textures_)
        if (tex) glDeleteTextures(1, &tex);
    glDeleteTextures(1, &white_tex_);
    glDeleteVertexArrays(1, &empty_vao_);
    if (shadow_fbo_) glDeleteFramebuffers(1, &shadow_fbo_);
    if (shadow_tex_) glDeleteTextures(1, &shadow_tex_);
}

GlRenderBackend::GpuMesh& GlRenderBackend::upload(const std::shared_ptr<Mesh>& mesh) {
    auto& slot = meshes_[mesh->id()];
    if (slot) return *slot;
    bound_vao_ = 0;
    slot = std::make_unique<GpuMesh>();
    GpuMesh& g = *slot;
    g.source = mesh;
    g.submeshes = mesh->submeshes;
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->vertices.size() * sizeof(Vertex)), mesh->vertices.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &g.ebo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(std::uint32_t)),
                 mesh->indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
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
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    } else if (log_) {
        log_("texture " + file.string() + " cannot be read; drawing without it");
    }
    textures_[file.string()] = tex;
    return tex ? tex : white_tex_;
}

void GlRenderBackend::draw_shadow_map(const FrameDesc& f, Mat4& light_view_proj) {
    const int size = f.quality.shadow_map_size > 0 ? f.quality.shadow_map_size : 1024;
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
        shadow_size_ = size;
        shadow_cache_.invalidate();
    }
    // Fit the map to the part of the main view nearest the eye.
    const ViewDesc& v = f.views[static_cast<size_t>(f.shadow_view)];
    const float radius = f.shadow_distance * 0.5f;
    const Vec3 forward = v.camera ? v.camera->transform().forward() : Vec3(0, 0, 1);
    Vec3 center = v.eye + forward * radius;
    const Vec3 dir = glm::normalize(f.light.direction);
    const Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    Mat4 light_view = glm::lookAt(center - dir * (radius * 4), center, up);
    // Snap the centre to whole texels so shadows do not shimmer as the camera moves.
    const float texel = 2 * radius / static_cast<float>(size);
    Vec4 origin = light_view * Vec4(center, 1);
    const Vec2 snap = Vec2(std::floor(origin.x / texel) * texel, std::floor(origin.y / texel) * texel) - Vec2(origin);
    light_view = glm::translate(Mat4(1), Vec3(snap, 0)) * light_view;
    const Mat4 proj = glm::ortho(-radius, radius, -radius, radius, 0.1f, radius * 8);
    light_view_proj = proj * light_view;
    // The pass costs llvmpipe a good third of a frame: keep the map while
    // nothing in it has changed.
    if (!shadow_cache_.needs_redraw(f, light_view_proj, size)) return;
    ++shadow_redraws_;
    const int before = draw_calls_;

    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_);
    glViewport(0, 0, size, size);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(programs_->depth);
    bound_vao_ = 0;
    // Only what lies inside the map's box can darken anything: the rest
    // would be clipped away after costing a draw.
    const Frustum box(light_view_proj);
    auto draw = [&](const std::shared_ptr<Mesh>& mesh, int submesh, const Mat4& mvp) {
        GpuMesh& g = upload(mesh);
        if (submesh < 0 || submesh >= static_cast<int>(g.submeshes.size())) return;
        const SubMesh& sm = g.submeshes[static_cast<size_t>(submesh)];
        if (sm.count == 0) return;
        glUniformMatrix4fv(programs_->depth_mvp, 1, GL_FALSE, glm::value_ptr(mvp));
        bind_vao(g.vao);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sm.count), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(sm.first) * sizeof(std::uint32_t)));
        ++draw_calls_;
    };
    for (const BatchDesc& b : f.shadow_batches)
        if (box.sees(b.center, b.radius)) draw(b.mesh, 0, light_view_proj);
    for (const DrawItem& item : f.shadow_casters)
        if (item.batch < 0 && box.sees(item.center, item.radius)) draw(item.mesh, item.submesh, light_view_proj * item.model);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    shadow_draw_calls_ = draw_calls_ - before;
}

void GlRenderBackend::bind_vao(unsigned vao) {
    if (vao == bound_vao_) return;
    glBindVertexArray(vao);
    bound_vao_ = vao;
}

void GlRenderBackend::draw_sky(const FrameDesc& f, const ViewDesc& v) {
    const Material* sky = f.skybox;
    const Programs& p = *programs_;
    glUseProgram(p.sky);
    Mat4 rot_view = v.view;
    rot_view[3] = Vec4(0, 0, 0, 1);
    const Mat4 inv = glm::inverse(v.projection * rot_view);
    glUniformMatrix4fv(p.s.inv_view_proj, 1, GL_FALSE, glm::value_ptr(inv));
    set3(p.s.top, sky->sky_top);
    set3(p.s.horizon, sky->sky_horizon);
    set3(p.s.bottom, sky->sky_bottom);
    const Vec3 sun = f.has_light ? -glm::normalize(f.light.direction) : Vec3(0, 1, 0);
    glUniform3f(p.s.sun_dir, sun.x, sun.y, sun.z);
    set3(p.s.sun_color, f.has_light ? f.light.color : Color::white());
    glUniform1f(p.s.sun_size, f.has_light ? sky->sun_size : 0.0f);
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

void GlRenderBackend::draw_items(const FrameDesc& f, const ViewDesc& v, const std::vector<DrawItem>& items) {
    (void)v;
    const Programs& p = *programs_;
    const bool can_shadow = shadow_size_ > 0 && f.shadow_view >= 0;
    const Material* current = nullptr;
    int receive = -1;
    bool identity_set = false;
    auto draw = [&](const std::shared_ptr<Mesh>& mesh, int submesh, const Material& m, bool receive_shadows,
                    const Mat4* model) {
        GpuMesh& g = upload(mesh);
        if (submesh < 0 || submesh >= static_cast<int>(g.submeshes.size())) return;
        const SubMesh& sm = g.submeshes[static_cast<size_t>(submesh)];
        if (sm.count == 0) return;
        if (&m != current) {
            glUniform4f(p.l.color, m.color.r, m.color.g, m.color.b, m.color.a);
            glUniform2f(p.l.tex_scale, m.texture_scale.x, m.texture_scale.y);
            glUniform1i(p.l.unlit, m.shading != Shading::lit ? 1 : 0);
            glUniform1f(p.l.smoothness, m.smoothness);
            glUniform1f(p.l.reflectivity, m.reflectivity);
            const unsigned tex = texture_for(m.texture);
            if (tex != bound_tex_) {
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, tex);
                bound_tex_ = tex;
            }
            current = &m;
        }
        const int r = receive_shadows && can_shadow ? 1 : 0;
        if (r != receive) {
            glUniform1i(p.l.shadows, r);
            receive = r;
        }
        // Batches are baked into the world with their winding already put
        // right, so they need neither a model matrix nor a mirrored face.
        bool mirrored = false;
        if (model) {
            glUniformMatrix4fv(p.l.model, 1, GL_FALSE, glm::value_ptr(*model));
            const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(*model)));
            glUniformMatrix3fv(p.l.normal_matrix, 1, GL_FALSE, glm::value_ptr(nm));
            mirrored = glm::determinant(glm::mat3(*model)) < 0;
            identity_set = false;
        } else if (!identity_set) {
            const Mat4 one(1);
            const glm::mat3 nm(1);
            glUniformMatrix4fv(p.l.model, 1, GL_FALSE, glm::value_ptr(one));
            glUniformMatrix3fv(p.l.normal_matrix, 1, GL_FALSE, glm::value_ptr(nm));
            identity_set = true;
        }
        // Outward faces wind clockwise on screen after the flip into GL's
        // view space; a mirrored object turns them round again.
        const int cull = m.double_sided ? 0 : mirrored ? 2 : 1;
        if (cull != cull_state_) {
            if (cull == 0) {
                glDisable(GL_CULL_FACE);
            } else {
                if (cull_state_ <= 0) glEnable(GL_CULL_FACE);
                glFrontFace(cull == 2 ? GL_CCW : GL_CW);
            }
            cull_state_ = cull;
        }
        bind_vao(g.vao);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sm.count), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(sm.first) * sizeof(std::uint32_t)));
        ++draw_calls_;
    };
    for (const DrawItem& item : items) {
        if (item.batch >= 0 && static_cast<size_t>(item.batch) < f.batches.size()) {
            // A batch draws with the first of its members the view sees.
            if (batch_drawn_[static_cast<size_t>(item.batch)]) continue;
            batch_drawn_[static_cast<size_t>(item.batch)] = 1;
            const BatchDesc& b = f.batches[static_cast<size_t>(item.batch)];
            draw(b.mesh, 0, *b.material, b.receive_shadows, nullptr);
        } else {
            draw(item.mesh, item.submesh, *item.material, item.receive_shadows, &item.model);
        }
    }
}

void GlRenderBackend::draw_view(const FrameDesc& f, const ViewDesc& v, const Mat4& light_view_proj, bool shadows) {
    glViewport(v.viewport.x, v.viewport.y, v.viewport.z, v.viewport.w);
    glScissor(v.viewport.x, v.viewport.y, v.viewport.z, v.viewport.w);
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    const bool sky = v.clear == ClearFlags::skybox && f.skybox;
    switch (v.clear) {
    case ClearFlags::skybox:
        if (sky) {
            glClear(GL_DEPTH_BUFFER_BIT);
        } else {
            glClearColor(v.background.r, v.background.g, v.background.b, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        break;
    case ClearFlags::solid_color:
        glClearColor(v.background.r, v.background.g, v.background.b, v.background.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
    case ClearFlags::depth:
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
    case ClearFlags::nothing:
        break;
    }
    const Programs& p = *programs_;
    auto use_lit = [&] {
        glUseProgram(p.lit);
        const Mat4 view_proj = v.projection * v.view;
        glUniformMatrix4fv(p.l.view_proj, 1, GL_FALSE, glm::value_ptr(view_proj));
        glUniformMatrix4fv(p.l.light_view_proj, 1, GL_FALSE, glm::value_ptr(light_view_proj));
        glUniform1i(p.l.texture, 0);
        glUniform1i(p.l.shadow_map, 1);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadows ? shadow_tex_ : 0);
        glActiveTexture(GL_TEXTURE0);
        glUniform1f(p.l.shadow_texel, shadow_size_ > 0 ? 2.0f / static_cast<float>(shadow_size_) : 0.0f);
        const Vec3 dir = f.has_light ? glm::normalize(f.light.direction) : Vec3(0, -1, 0);
        glUniform3f(p.l.light_dir, dir.x, dir.y, dir.z);
        set3(p.l.light_color, f.has_light ? f.light.color : Color::black(), f.has_light ? f.light.intensity : 0.0f);
        set3(p.l.ambient, f.ambient);
        glUniform3f(p.l.eye, v.eye.x, v.eye.y, v.eye.z);
        set3(p.l.refl_top, f.reflection.top);
        set3(p.l.refl_horizon, f.reflection.horizon);
        set3(p.l.refl_bottom, f.reflection.bottom);
    };
    use_lit();
    batch_drawn_.assign(f.batches.size(), 0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    draw_items(f, v, v.opaque);
    if (sky) draw_sky(f, v);
    if (!v.transparent.empty()) {
        // The sky program replaced the lit one and its uniforms stay with it.
        if (sky) use_lit();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        draw_items(f, v, v.transparent);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
}

void GlRenderBackend::render(const FrameDesc& f) {
    draw_calls_ = 0;
    shadow_draw_calls_ = 0;
    if (++frame_ % 600 == 0) sweep_meshes();
    // Every batch goes up now, seen or not: its CPU copy is freed after this.
    for (const auto* list : {&f.batches, &f.shadow_batches})
        for (const BatchDesc& b : *list) upload(b.mesh);
    bound_vao_ = 0;
    bound_tex_ = 0;
    cull_state_ = -1;
    glBindVertexArray(0);
    glDisable(GL_CULL_FACE);
    Mat4 light_view_proj(1);
    const bool shadows = f.shadow_view >= 0 && !f.views.empty();
    if (shadows) draw_shadow_map(f, light_view_proj);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (f.views.empty()) {
        // Nothing looks at the scene: a plain background, not last frame's picture.
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, f.width, f.height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (const ViewDesc& v : f.views) draw_view(f, v, light_view_proj, shadows);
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
