#include "platform/render/render_system.hpp"

#include <algorithm>
#include <cmath>

namespace ts {

namespace {

struct Candidate {
    DrawItem item;
    Vec3 center;   // world
    float radius;  // world
    int layer;
};

struct Frustum {
    Vec4 planes[6];
    explicit Frustum(const Mat4& m) {
        auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
        planes[0] = row(3) + row(0);
        planes[1] = row(3) - row(0);
        planes[2] = row(3) + row(1);
        planes[3] = row(3) - row(1);
        planes[4] = row(3) + row(2);
        planes[5] = row(3) - row(2);
        for (Vec4& p : planes) p /= std::max(glm::length(Vec3(p)), 1e-9f);
    }
    bool sees(const Vec3& c, float r) const {
        for (const Vec4& p : planes)
            if (glm::dot(Vec3(p), c) + p.w < -r) return false;
        return true;
    }
};

}  // namespace

FrameDesc RenderSystem::build_frame() const {
    FrameDesc f;
    f.width = width_;
    f.height = height_;
    const RenderSettings* settings = engine_.service<RenderSettings>();
    const QualitySettings* quality = engine_.service<QualitySettings>();
    if (settings) {
        f.ambient = settings->ambient_light;
        f.skybox = settings->skybox.get();
        f.reflection = settings->reflection();
        f.shadow_distance = settings->shadow_distance;
    } else {
        f.ambient = RenderSettings{}.ambient_light;
    }
    f.quality = quality ? quality->current() : QualitySettings{}.current();

    if (Light* l = engine_.find_object_of_type<Light>()) {
        f.has_light = true;
        f.light.direction = glm::normalize(l->transform().forward());
        f.light.color = l->color;
        f.light.intensity = l->intensity;
        f.light.shadows = l->shadows && f.quality.shadows;
    }

    std::vector<Candidate> all;
    for (MeshRenderer* r : engine_.find_objects_of_type<MeshRenderer>()) {
        MeshFilter* filter = r->game_object().get_component<MeshFilter>();
        if (!filter) continue;
        const std::shared_ptr<Mesh>& mesh = filter->shared_mesh();
        if (!mesh || mesh->submesh_count() == 0) continue;
        const Mat4 model = r->transform().world_matrix();
        const Vec3 lo = mesh->bounds_min(), hi = mesh->bounds_max();
        const Vec3 center = Vec3(model * Vec4((lo + hi) * 0.5f, 1));
        const float scale = std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
        const float radius = glm::length(hi - lo) * 0.5f * scale;
        for (int i = 0; i < r->material_count(); ++i) {
            const Material* m = r->shared_material(i);
            if (!m) continue;
            Candidate c;
            c.item.mesh = mesh;
            c.item.submesh = std::min(i, mesh->submesh_count() - 1);
            c.item.material = m;
            c.item.model = model;
            c.item.cast_shadows = r->cast_shadows;
            c.item.receive_shadows = r->receive_shadows;
            c.center = center;
            c.radius = radius;
            c.layer = r->game_object().layer;
            if (c.item.cast_shadows && !m->transparent && f.has_light && f.light.shadows) f.shadow_casters.push_back(c.item);
            all.push_back(std::move(c));
        }
    }

    std::vector<Camera*> cameras = engine_.find_objects_of_type<Camera>();
    // Equal depths keep creation order.
    std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    int biggest = -1;
    for (Camera* cam : cameras) {
        ViewDesc v;
        v.camera = cam;
        v.viewport = cam->pixel_rect(width_, height_);
        if (v.viewport.z <= 0 || v.viewport.w <= 0) continue;
        v.view = cam->view_matrix();
        v.projection = cam->projection_matrix(static_cast<float>(v.viewport.z) / static_cast<float>(v.viewport.w));
        v.eye = cam->transform().position();
        v.clear = cam->clear_flags;
        v.background = cam->background_color;
        const Frustum frustum(v.projection * v.view);
        const Vec3 forward = cam->transform().forward();
        for (const Candidate& c : all) {
            if (!cam->draws_layer(c.layer) || !frustum.sees(c.center, c.radius)) continue;
            DrawItem item = c.item;
            item.view_depth = glm::dot(c.center - v.eye, forward);
            (item.material->transparent ? v.transparent : v.opaque).push_back(std::move(item));
        }
        std::sort(v.opaque.begin(), v.opaque.end(), [](const DrawItem& a, const DrawItem& b) { return a.view_depth < b.view_depth; });
        std::sort(v.transparent.begin(), v.transparent.end(),
                  [](const DrawItem& a, const DrawItem& b) { return a.view_depth > b.view_depth; });
        const long long area = static_cast<long long>(v.viewport.z) * v.viewport.w;
        if (biggest < 0 || area > static_cast<long long>(f.views[static_cast<size_t>(biggest)].viewport.z) *
                                      f.views[static_cast<size_t>(biggest)].viewport.w)
            biggest = static_cast<int>(f.views.size());
        f.views.push_back(std::move(v));
    }
    f.shadow_view = f.shadow_casters.empty() ? -1 : biggest;
    return f;
}

void RenderSystem::render_now() {
    backend_.render(build_frame());
    if (ui_painter_) ui_painter_();
    ++frames_;
}

}  // namespace ts
