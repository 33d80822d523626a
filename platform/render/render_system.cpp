/*
 * Turns the scene into a frame description once per build and has the backend draw it. build_into
 * reads the settings and light, turns each material slot into a candidate, and track notes whether
 * its renderer has settled. Settled opaque slots are merged by regroup into cached world-space
 * batches, which must happen before the batches are copied into the frame and before the cameras
 * cull the candidates. The view with the largest viewport then steers gather_casters, which fits
 * the shadow box and lists what casts into it. ShadowMapCache compares such a frame with what the
 * shadow map last showed, so unchanged parts need no new drawing.
 */
#include "platform/render/render_system.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include <glm/gtc/matrix_transform.hpp>
#include "platform/engine/engine.hpp"

namespace ts {

// A point is inside when -w <= x, y, z <= w in clip space, so the sum and difference of the
// matrix's last row with each other row give six planes whose positive side is inside. Dividing by
// the normal's length makes the plane value a real distance, which sees compares with a radius;
// the 1e-9 floor keeps a degenerate matrix from dividing by zero.
Frustum::Frustum(const Mat4& m) {
    auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    planes[0] = row(3) + row(0);
    planes[1] = row(3) - row(0);
    planes[2] = row(3) + row(1);
    planes[3] = row(3) - row(1);
    planes[4] = row(3) + row(2);
    planes[5] = row(3) - row(2);
    for (Vec4& p : planes) p /= std::max(glm::length(Vec3(p)), 1e-9f);
}

// Conservative: a sphere is rejected when it lies wholly behind one plane, so one just outside a
// corner may still pass. That costs a needless draw but drops nothing visible.
bool Frustum::sees(const Vec3& c, float r) const {
    for (const Vec4& p : planes)
        if (glm::dot(Vec3(p), c) + p.w < -r) return false;
    return true;
}

// Distance to a plane changes linearly along the path, so when both ends are more than r behind
// the same plane, everything between them is too. Ends behind different planes prove nothing, and
// the sweep is kept.
bool Frustum::sees_sweep(const Vec3& from, const Vec3& to, float r) const {
    for (const Vec4& p : planes)
        if (glm::dot(Vec3(p), from) + p.w < -r && glm::dot(Vec3(p), to) + p.w < -r) return false;
    return true;
}

// Fits a square box of half-width distance / 2 round a point that far ahead of the eye. Its centre
// is held on a grid in light space, so small camera moves return exactly the same matrix;
// ShadowMapCache::update compares it with == and would redraw the whole map for the slightest
// change.
Mat4 ShadowFit::fit(const Vec3& eye, const Vec3& forward, const Vec3& light_direction, float distance, int size) {
    const float radius = distance * 0.5f;
    const Vec3 dir = glm::normalize(light_direction);
    // lookAt needs an up vector that is not parallel to the view direction, so a nearly vertical
    // light takes Z instead of Y.
    const Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    const Mat4 rotation = glm::lookAt(Vec3(0), dir, up);
    // World width of one texel: a distance of 40 and a size of 2048 give 40 / 2048, about 0.0195.
    const float texel = 2 * radius / static_cast<float>(std::max(size, 1));
    const Vec3 center = Vec3(rotation * Vec4(eye + forward * radius, 1));
    // The depth range reaches far beyond the casters, so it moves in big steps.
    const float depth_step = radius * 0.25f;
    // A new light direction, texel size or distance changes the grid itself, so the old snapped
    // centre means nothing and all three coordinates are rounded afresh below.
    if (!valid_ || dir != direction_ || texel != texel_ || distance != distance_) {
        valid_ = false;
        direction_ = dir;
        texel_ = texel;
        distance_ = distance;
    }
    const float slack = slack_texels * texel;
    // The centre stays put until it drifts more than the slack on either axis, then both axes jump
    // to whole texels. Jumping by whole texels keeps the edges of still shadows from crawling.
    if (!valid_ || std::abs(center.x - snapped_.x) > slack || std::abs(center.y - snapped_.y) > slack) {
        snapped_.x = std::round(center.x / texel) * texel;
        snapped_.y = std::round(center.y / texel) * texel;
    }
    if (!valid_ || std::abs(center.z - snapped_.z) > depth_step) snapped_.z = std::round(center.z / depth_step) * depth_step;
    valid_ = true;
    // Looking down -Z at the centre from four radii towards the light.
    const Mat4 view = glm::translate(Mat4(1), Vec3(-snapped_.x, -snapped_.y, -snapped_.z - radius * 4)) * rotation;
    // The snapped centre sits four radii in front of the light's viewpoint, in the middle of a
    // range eight radii deep. For a distance of 40 that is 80 of 160 metres, which leaves room for
    // tall casters towards the light.
    return glm::ortho(-radius, radius, -radius, radius, 0.1f, radius * 8) * view;
}

namespace {

// The texels of a map of `size` that a mesh placed by `placed` (into the
// light's clip space) may cover, a texel of margin all round, clipped to the map.
glm::ivec4 texels_of(const Mesh& mesh, const Mat4& placed, int size) {
    // The box's eight corners enclose the mesh, so their extent after the transform covers it
    // whatever the rotation, at the price of some spare texels.
    const Vec3 lo = mesh.bounds_min(), hi = mesh.bounds_max();
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (int k = 0; k < 8; ++k) {
        // Bits 0, 1 and 2 of k choose the low or high x, y and z, which runs through the eight
        // corners.
        const Vec4 c = placed * Vec4(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z, 1);
        const float w = c.w != 0 ? c.w : 1;
        x0 = std::min(x0, c.x / w);
        x1 = std::max(x1, c.x / w);
        y0 = std::min(y0, c.y / w);
        y1 = std::max(y1, c.y / w);
    }
    const float s = static_cast<float>(size);
    // Maps -1..1 to 0..size, rounding outwards. With size 1024, v = 0.1 gives t = 563.2, so a low
    // edge becomes 562 and a high edge 565. A mesh well off the map has both edges clamped to the
    // same side, giving a width or height of 0 that update skips.
    auto texel = [&](float v, bool up) {
        const float t = (v * 0.5f + 0.5f) * s;
        return static_cast<int>(std::clamp(up ? std::ceil(t) + 1 : std::floor(t) - 1, 0.0f, s));
    };
    const int ax = texel(x0, false), ay = texel(y0, false), bx = texel(x1, true), by = texel(y1, true);
    return {ax, ay, bx - ax, by - ay};
}

// Smallest rectangle holding both, as x, y, width, height. An empty rectangle would still stretch
// the result to its corner, so callers pass only those with some area.
glm::ivec4 bounding(const glm::ivec4& a, const glm::ivec4& b) {
    const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return {x, y, std::max(a.x + a.z, b.x + b.z) - x, std::max(a.y + a.w, b.y + b.w) - y};
}

}  // namespace

// Lists what falls into the light's box, then compares it entry by entry with what the map last
// showed. The result asks for nothing, for the rectangles in parts_, or for the whole map.
// casters_ runs parallel to now_ and points into f, so f must stay unchanged for as long as
// casters_ is read.
ShadowMapCache::Redraw ShadowMapCache::update(const FrameDesc& f, const Mat4& light_view_proj, int size) {
    const Frustum box(light_view_proj);
    now_.clear();
    casters_.clear();
    for (const BatchDesc& b : f.shadow_batches)
        if (b.mesh && box.sees(b.center, b.radius)) {
            const glm::ivec4 texels = texels_of(*b.mesh, light_view_proj, size);
            // Batch vertices are already in world space, so the light's matrix alone places them
            // and one submesh covers the mesh.
            now_.push_back({b.mesh->id(), 0, 1, light_view_proj, texels});
            casters_.push_back({&b, nullptr, texels});
        }
    // Casters with a batch index are drawn through their batch above; listing them again would
    // draw them twice.
    for (const DrawItem& item : f.shadow_casters)
        if (item.batch < 0 && item.mesh && box.sees(item.center, item.radius)) {
            const Mat4 placed = light_view_proj * item.model;
            const glm::ivec4 texels = texels_of(*item.mesh, placed, size);
            now_.push_back({item.mesh->id(), item.submesh, item.submesh_count, placed, texels});
            casters_.push_back({nullptr, &item, texels});
        }
    // The map spans 2 in the light's clip space: a texel is 2 / size there.
    const float tolerance = tolerance_texels * 2 / static_cast<float>(std::max(size, 1));
    auto near = [&](const Mat4& a, const Mat4& b) {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                if (std::abs(a[c][r] - b[c][r]) > tolerance) return false;
        return true;
    };
    // Entries are matched by position in the list, so a caster that comes, goes or changes order
    // forces a whole redraw, as does any change to the light's matrix or the map size.
    bool same = valid_ && size == size_ && light_view_proj == light_view_proj_ && now_.size() == last_.size();
    for (size_t i = 0; same && i < now_.size(); ++i) {
        const Entry &a = now_[i], &b = last_[i];
        same = a.mesh == b.mesh && a.submesh == b.submesh && a.submesh_count == b.submesh_count;
    }
    auto whole = [&] {
        // Swapping keeps both lists' storage, so the next update can fill now_ again without
        // allocating.
        std::swap(now_, last_);
        light_view_proj_ = light_view_proj;
        size_ = size;
        valid_ = true;
        return Redraw::whole;
    };
    if (!same) return whole();
    // What the map shows stays the reference until it is drawn again, so
    // slow creep adds up to a redraw.
    bool moved = false;
    for (size_t i = 0; i < now_.size() && !moved; ++i) moved = !near(now_[i].placed, last_[i].placed);
    if (!moved) return Redraw::none;
    // Once the map is drawn again, everything that moved at all is drawn
    // where it is now, as a whole redraw would draw it.
    parts_.clear();
    for (size_t i = 0; i < now_.size(); ++i) {
        if (now_[i].placed == last_[i].placed) continue;
        // Both rectangles are needed: the old one to erase the shadow where the caster was, the
        // new one to draw it where it is now.
        for (const glm::ivec4& r : {last_[i].texels, now_[i].texels})
            if (r.z > 0 && r.w > 0) parts_.push_back(r);
        last_[i] = now_[i];
    }
    // Moved, but nowhere on the map.
    if (parts_.empty()) return Redraw::none;
    // Overlapping rectangles become one, so no texel is drawn twice.
    for (bool merged = true; merged;) {
        // A merged rectangle may reach ones that were already compared, so the search starts over
        // after each merge. It ends because each merge removes a rectangle.
        merged = false;
        for (size_t a = 0; a < parts_.size() && !merged; ++a)
            for (size_t b = a + 1; b < parts_.size() && !merged; ++b)
                if (overlap(parts_[a], parts_[b])) {
                    parts_[a] = bounding(parts_[a], parts_[b]);
                    parts_.erase(parts_.begin() + static_cast<std::ptrdiff_t>(b));
                    merged = true;
                }
    }
    // Too many small parts collapse into one rectangle round them all, which can be far larger
    // than their sum; the area test below then decides whether parts still pay.
    if (static_cast<int>(parts_.size()) > max_parts) {
        for (size_t k = 1; k < parts_.size(); ++k) parts_[0] = bounding(parts_[0], parts_[k]);
        parts_.resize(1);
    }
    long long area = 0;
    for (const glm::ivec4& r : parts_) area += static_cast<long long>(r.z) * r.w;
    // No call to whole() is needed here: the loop above already brought last_ up to date, and the
    // matrix and size are known to be equal. As a measure, a 512 by 512 part of a 1024 map is a
    // quarter of it.
    if (static_cast<float>(area) > most_of_map * static_cast<float>(size) * static_cast<float>(size)) return Redraw::whole;
    return Redraw::parts;
}

namespace {

// Slot in the upper 32 bits, generation in the lower: slot 3, generation 2 gives 0x300000002.
// Objects that share a slot but differ in generation thus get separate tracking entries.
std::uint64_t key_of(const Object& o) { return static_cast<std::uint64_t>(o.slot()) << 32 | o.generation(); }

// Looks at the object and its ancestors, since a child moves along with a body above it. The
// component is matched by its type name, so this code needs no physics header.
bool has_rigidbody(GameObject& go) {
    for (Transform* t = &go.transform(); t; t = t->parent())
        for (const auto& c : t->game_object().components())
            if (c->type_name() == "Rigidbody") return true;
    return false;
}

// Appends one submesh of `src`, placed by `model`, to `dst`'s only submesh.
// Mirrored placements get their winding turned back, as Mesh::append does.
void bake(Mesh& dst, const Mesh& src, int submesh, const Mat4& model, std::vector<std::uint32_t>& remap) {
    const SubMesh& sm = src.submeshes[static_cast<size_t>(submesh)];
    // The inverse transpose keeps normals perpendicular to their surface under uneven scale, where
    // the model matrix itself would tilt them.
    const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(model)));
    const bool mirrored = glm::determinant(glm::mat3(model)) < 0;
    // UINT32_MAX marks a source vertex not copied yet. Only vertices the submesh uses are copied,
    // and shared ones once: if dst holds 100 vertices, the first one met becomes index 100 and
    // later uses find it here. The caller passes the list in so its storage is reused.
    remap.assign(src.vertices.size(), UINT32_MAX);
    auto vertex = [&](std::uint32_t i) {
        if (remap[i] == UINT32_MAX) {
            const Vertex& v = src.vertices[i];
            remap[i] = static_cast<std::uint32_t>(dst.vertices.size());
            dst.vertices.push_back({Vec3(model * Vec4(v.position, 1)), glm::normalize(nm * v.normal), v.uv});
        }
        return remap[i];
    };
    // Stepping while k + 2 < count leaves out an incomplete triangle at the end.
    for (std::uint32_t k = 0; k + 2 < sm.count; k += 3) {
        const std::uint32_t a = src.indices[sm.first + k], b = src.indices[sm.first + k + 1],
                            c = src.indices[sm.first + k + 2];
        // Checked before any vertex is copied, because remap has exactly one entry per source
        // vertex.
        if (a >= src.vertices.size() || b >= src.vertices.size() || c >= src.vertices.size()) continue;
        dst.indices.push_back(vertex(a));
        dst.indices.push_back(vertex(mirrored ? c : b));
        dst.indices.push_back(vertex(mirrored ? b : c));
    }
}

}  // namespace

// Where fog distance is measured from. Once the view is pitched down by at least half its field of
// view, the horizon is out of the picture, and the origin moves along the view to the ground at y
// = 0, so height alone does not fog the level. With 60 degrees the threshold is sin 30 = 0.5; an
// eye at y = 100 with down = 0.5 would move 200 metres and is held to 150. The forward vector must
// have unit length.
Vec3 fog_origin_for(const Vec3& eye, const Vec3& forward, float vertical_fov_degrees) {
    constexpr float farthest = 150;  // metres: past that the level is small anyway
    const float down = -forward.y;
    if (eye.y <= 0 || down <= 0 || down < std::sin(glm::radians(vertical_fov_degrees * 0.5f))) return eye;
    return eye + forward * std::min(eye.y / down, farthest);
}

// Compares a renderer with what was recorded last build and decides whether it may be batched.
// Call it once per build for each drawn renderer, before regroup, which relies on the flags and on
// the slot lists sized here.
void RenderSystem::track(MeshRenderer& r, const Mesh& mesh, const Mat4& model, Tracked& t) const {
    const long long now = build_count_;
    bool changed = false;
    // build_count_ is raised before tracking starts, so 0 can only mean an entry just created. The
    // search for a rigid body is done this once.
    if (t.seen == 0) {
        t.dynamic = has_rigidbody(r.game_object());
        t.model = model;
        t.stable_since = now;
        changed = true;
    } else if (t.model != model) {
        t.model = model;
        // One move is enough to stay out of batches for as long as the entry lives; rebaking a
        // batch for something that moves now and then would cost more than drawing it alone.
        t.dynamic = true;
    }
    const size_t slots = r.materials.size();
    // The slot count is compared before the loop, so t.materials and t.transparent can be indexed
    // by slot. The transparent flag is kept beside the pointer because it can change while the
    // material stays the same object.
    bool same = t.mesh_id == mesh.id() && t.layer == r.game_object().layer && t.cast_shadows == r.cast_shadows &&
                t.receive_shadows == r.receive_shadows && t.materials.size() == slots;
    for (size_t i = 0; same && i < slots; ++i) {
        const Material* m = r.shared_material(static_cast<int>(i));
        same = t.materials[i] == m && t.transparent[i] == (m && m->transparent);
    }
    if (!same) {
        t.mesh_id = mesh.id();
        t.layer = r.game_object().layer;
        t.cast_shadows = r.cast_shadows;
        t.receive_shadows = r.receive_shadows;
        t.materials.resize(slots);
        t.transparent.resize(slots);
        for (size_t i = 0; i < slots; ++i) {
            const Material* m = r.shared_material(static_cast<int>(i));
            t.materials[i] = m;
            t.transparent[i] = m && m->transparent;
        }
        // The old indices belong to the old slots. -1 means the slot is drawn by itself until
        // regroup gives it a batch.
        t.batch.assign(slots, -1);
        t.shadow_batch.assign(slots, -1);
        // Restarts the wait, so a renderer whose look keeps changing does not cause a rebake each
        // time.
        t.stable_since = now;
        changed = true;
    }
    // Slots past the last submesh draw it again over itself: keep those
    // objects apart, so the order of the two draws stays theirs.
    const bool eligible = batching_ && !t.dynamic && now - t.stable_since >= settle_frames &&
                          static_cast<int>(slots) <= mesh.submesh_count();
    // Regrouping is needed when a renderer enters or leaves the eligible set, and also when it
    // changed but stays eligible, which can happen if settle_frames is 0.
    if (eligible != t.eligible || (changed && t.eligible)) grouping_stale_ = true;
    t.eligible = eligible;
    t.seen = now;
}

// Sorts eligible slots into groups by grid cell and draw state, then makes a batch of each group
// with two or more members. Shadow groups need the cell alone, as a depth map does not care about
// material or layer. The groups point into all_ and its tracking entries, so both must be complete
// and stay unchanged meanwhile.
void RenderSystem::regroup(bool shadows) const {
    using Key = std::tuple<int, int, int, const Material*, int, bool>;
    std::map<Key, std::vector<const Candidate*>> groups;
    std::map<std::tuple<int, int, int>, std::vector<const Candidate*>> shadow_groups;
    // Old indices refer to batch lists that are about to be replaced. Slots that end up in no
    // batch keep the -1.
    for (auto& [key, t] : tracked_) {
        std::fill(t.batch.begin(), t.batch.end(), -1);
        std::fill(t.shadow_batch.begin(), t.shadow_batch.end(), -1);
    }
    for (const Candidate& c : all_) {
        const Tracked& t = *c.tracked;
        if (!t.eligible || t.transparent[static_cast<size_t>(c.slot)]) continue;
        // Very large objects gain nothing from merging and would spoil culling.
        if (c.item.radius > batch_cell) continue;
        if (shadows && c.flat && t.receive_shadows && c.item.radius > flat_receiver_apart) continue;
        // floor, not a plain cast, which rounds towards zero and would make the cells round the
        // origin twice as wide. With a cell of 10, x = -0.5 falls in cell -1 and x = 0.5 in cell
        // 0.
        const glm::ivec3 cell(glm::floor(c.item.center / batch_cell));
        groups[Key(cell.x, cell.y, cell.z, c.item.material, t.layer, t.receive_shadows)].push_back(&c);
        // Flat casters are left out: most frames they cast onto nothing.
        if (shadows && t.cast_shadows && !c.flat) shadow_groups[{cell.x, cell.y, cell.z}].push_back(&c);
    }
    std::vector<std::uint32_t> remap;
    // Takes over a batch from the last grouping when its members and draw state are the same, and
    // bakes a new one otherwise. Either way each member slot then learns the batch's index in out.
    auto build = [&](std::vector<CachedBatch>& old, std::vector<CachedBatch>& out,
                     const std::vector<const Candidate*>& members, const Material* material, bool receive) {
        if (members.size() < 2) return;
        // Null marks a shadow group; colour groups have a material, since slots without one yield
        // no candidate.
        const bool shadow = material == nullptr;
        std::vector<Member> ids;
        ids.reserve(members.size());
        for (const Candidate* c : members) ids.emplace_back(c->key, c->slot);
        const int index = static_cast<int>(out.size());
        auto same = std::find_if(old.begin(), old.end(), [&](const CachedBatch& b) {
            // Members are compared by key and slot, not by place, because a renderer that has
            // moved is dynamic and does not get here. A batch already taken over has lost its mesh
            // pointer in the move, so the mesh test passes over it.
            return b.desc.mesh && b.members == ids && b.desc.material == material && b.desc.receive_shadows == receive;
        });
        if (same != old.end()) {
            out.push_back(std::move(*same));
            out.back().fresh = false;
        } else {
            auto mesh = std::make_shared<Mesh>();
            mesh->name = "static batch";
            for (const Candidate* c : members) bake(*mesh, *c->item.mesh, c->item.submesh, c->item.model, remap);
            mesh->submeshes = {{0, static_cast<std::uint32_t>(mesh->indices.size())}};
            mesh->recalculate_bounds();
            CachedBatch b;
            // Only the depth pass asks. Members come renderer by renderer,
            // each with all its slots that went in; a renderer with some
            // slots left out has holes.
            b.desc.closed = shadow;
            for (size_t i = 0; i < members.size() && b.desc.closed;) {
                size_t j = i;
                while (j < members.size() && members[j]->key == members[i]->key) ++j;
                const Mesh& m = *members[i]->item.mesh;
                // A renderer whose mesh has three submeshes, one of them transparent, brings two
                // members: 2 is not 3, so the batch is not closed.
                b.desc.closed = static_cast<int>(j - i) == m.submesh_count() && m.closed();
                i = j;
            }
            b.members = std::move(ids);
            b.desc.material = material;
            b.desc.receive_shadows = receive;
            b.desc.center = (mesh->bounds_min() + mesh->bounds_max()) * 0.5f;
            b.desc.radius = glm::length(mesh->bounds_max() - mesh->bounds_min()) * 0.5f;
            b.desc.members = static_cast<int>(members.size());
            // Moved last, since the bounds above are still read through this pointer.
            b.desc.mesh = std::move(mesh);
            b.fresh = true;
            out.push_back(std::move(b));
        }
        for (const Candidate* c : members) (shadow ? c->tracked->shadow_batch : c->tracked->batch)[static_cast<size_t>(c->slot)] = index;
    };
    std::vector<CachedBatch> next, next_shadow;
    for (const auto& [key, members] : groups) build(batches_, next, members, std::get<3>(key), std::get<5>(key));
    for (const auto& [key, members] : shadow_groups) build(shadow_batches_, next_shadow, members, nullptr, true);
    // Replacing the lists lets go of old batches that no group took over.
    batches_ = std::move(next);
    shadow_batches_ = std::move(next_shadow);
    // build_into compares this with the current state, because switching shadows on or off changes
    // which groups exist.
    grouped_shadows_ = shadows;
    grouping_stale_ = false;
}

// Tells whether a flat caster has any receiver behind it as seen from the light. It tests against
// the endless plane rather than the caster's outline, so it may say yes needlessly but does not
// miss a receiver that reaches behind the plane by more than the tolerance.
bool RenderSystem::shades_anything(const Candidate& flat, const Vec3& light_direction) const {
    // Only points on the plane's far side from the light can be in its
    // shadow; look for a receiver that reaches there.
    const float k = glm::dot(light_direction, flat.flat_normal);
    if (k == 0) return false;  // edge-on: no area in the map
    // light_direction is the way the light travels, so a negative k means the normal already faces
    // the light.
    const Vec3 n = k < 0 ? flat.flat_normal : -flat.flat_normal;  // towards the light
    const float plane = glm::dot(flat.item.center, n);
    // What sinks less than this into the plane is hidden by it anyway.
    constexpr float tolerance = 1e-3f;
    // Finds how low each receiver's box reaches along n. Over ground at y = 0, a box centred at 1
    // with half-height 1 gives 1 - 1 - 0 = 0 and does not count; centred at 0.5 it gives -0.5, so
    // the ground could shade its lower part.
    for (const Candidate& c : all_) {
        if (c.key == flat.key || !c.item.receive_shadows) continue;
        if (glm::dot(c.item.center, n) - glm::dot(c.box_half, glm::abs(n)) - plane < -tolerance) return true;
    }
    return false;
}

// Fills f in place, so a frame passed in again keeps the storage of its lists. What must be empty
// is cleared on the way, and leftover views are cut off at the end.
void RenderSystem::build_into(FrameDesc& f) const {
    const long long now = ++build_count_;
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
        f.skybox = nullptr;
        f.reflection = Cubemap{};
        f.shadow_distance = RenderSettings{}.shadow_distance;
    }
    f.quality = quality ? quality->current() : QualitySettings{}.current();
    // Fog comes from a sky material with a positive fog_end. Otherwise fog_end is set to 0, which
    // the culling below reads as no fog.
    const bool fog = f.skybox && f.skybox->shading == Shading::sky && f.skybox->fog_end > 0;
    f.fog_color = fog ? f.skybox->sky_horizon : Color::black();
    f.fog_start = fog ? f.skybox->fog_start : 0;
    f.fog_end = fog ? f.skybox->fog_end : 0;

    f.has_light = false;
    f.light = FrameLight{};
    if (Light* l = engine_.find_object_of_type<Light>()) {
        f.has_light = true;
        f.light.direction = glm::normalize(l->transform().forward());
        f.light.color = l->color;
        f.light.intensity = l->intensity;
        // Shadows need both the light and the quality level to allow them.
        f.light.shadows = l->shadows && f.quality.shadows;
    }
    const bool shadows = f.has_light && f.light.shadows;

    all_.clear();
    f.shadow_casters.clear();
    f.shadow_boxes.clear();
    for (MeshRenderer* r : engine_.find_objects_of_type<MeshRenderer>()) {
        MeshFilter* filter = r->game_object().get_component<MeshFilter>();
        if (!filter) continue;
        const std::shared_ptr<Mesh>& mesh = filter->shared_mesh();
        if (!mesh || mesh->submesh_count() == 0) continue;
        const Mat4 model = r->transform().world_matrix();
        const std::uint64_t key = key_of(*r);
        // Candidates keep a pointer to this entry while later renderers add theirs, so tracked_
        // must be a container whose entries stay in place on insertion.
        Tracked& t = tracked_[key];
        track(*r, *mesh, model, t);
        const Vec3 lo = mesh->bounds_min(), hi = mesh->bounds_max();
        const Vec3 center = Vec3(model * Vec4((lo + hi) * 0.5f, 1));
        // The largest axis scale keeps the sphere round the mesh under uneven scale: a 2 by 2 by 2
        // box scaled by 1, 3, 1 gets a radius of 1.732 * 3, about 5.2.
        const float scale = std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
        const float radius = glm::length(hi - lo) * 0.5f * scale;
        const glm::mat3 m3(model);
        // Absolute matrix entries times the half extents give the half size of the world-aligned
        // box round the turned mesh. A unit half-box turned 45 degrees about Y reaches 0.707 +
        // 0.707 = 1.414 along X.
        const Vec3 box_half = glm::mat3(glm::abs(m3[0]), glm::abs(m3[1]), glm::abs(m3[2])) * ((hi - lo) * 0.5f);
        // A mesh with no thickness along one of its axes (a plane).
        const Vec3 size = hi - lo;
        const float longest = std::max({size.x, size.y, size.z});
        int flat_axis = -1;
        for (int a = 0; a < 3; ++a)
            if (longest > 0 && size[a] <= longest * 1e-6f) flat_axis = a;
        Vec3 flat_normal(0, 1, 0);
        // A model that squashes space to nothing has no inverse to carry the normal through, so
        // such a mesh is treated as not flat.
        if (flat_axis >= 0 && std::abs(glm::determinant(m3)) > 1e-12f) {
            Vec3 axis(0);
            axis[flat_axis] = 1;
            flat_normal = glm::normalize(glm::transpose(glm::inverse(m3)) * axis);
        } else {
            flat_axis = -1;
        }
        for (int i = 0; i < r->material_count(); ++i) {
            const Material* m = r->shared_material(i);
            if (!m) continue;
            Candidate& c = all_.emplace_back();
            c.item.mesh = mesh;
            // Slots past the last submesh draw that one again.
            c.item.submesh = std::min(i, mesh->submesh_count() - 1);
            c.item.material = m;
            c.item.model = model;
            c.item.cast_shadows = r->cast_shadows;
            c.item.receive_shadows = r->receive_shadows;
            c.item.center = center;
            c.item.radius = radius;
            c.item.layer = r->game_object().layer;
            c.tracked = &t;
            c.key = key;
            c.slot = i;
            c.box_half = box_half;
            c.flat = flat_axis >= 0;
            c.flat_normal = flat_normal;
        }
    }
    // Renderers gone since the last frame leave their batches.
    for (auto it = tracked_.begin(); it != tracked_.end();) {
        if (it->second.seen == now) {
            ++it;
            continue;
        }
        if (it->second.eligible) grouping_stale_ = true;
        // Only entries not seen in this build are erased, so no candidate's pointer is left
        // dangling.
        it = tracked_.erase(it);
    }
    if (shadows != grouped_shadows_) grouping_stale_ = true;
    // Must come after the loop above, so no vanished renderer counts, and before the batch lists
    // and indices are copied into the frame.
    if (grouping_stale_) regroup(shadows);
    f.batches.clear();
    for (const CachedBatch& b : batches_) f.batches.push_back(b.desc);
    f.shadow_batches.clear();
    if (shadows)
        for (const CachedBatch& b : shadow_batches_) f.shadow_batches.push_back(b.desc);
    for (Candidate& c : all_) {
        const Tracked& t = *c.tracked;
        c.item.batch = t.eligible && !c.item.material->transparent ? t.batch[static_cast<size_t>(c.slot)] : -1;
    }
    cameras_ = engine_.find_objects_of_type<Camera>();
    // Equal depths keep creation order (an insertion sort, which allocates nothing).
    for (size_t i = 1; i < cameras_.size(); ++i)
        for (size_t j = i; j > 0 && cameras_[j]->depth < cameras_[j - 1]->depth; --j) std::swap(cameras_[j], cameras_[j - 1]);
    int biggest = -1;
    size_t count = 0;
    for (Camera* cam : cameras_) {
        const glm::ivec4 viewport = cam->pixel_rect(width_, height_);
        // Also keeps the aspect ratio below from dividing by zero.
        if (viewport.z <= 0 || viewport.w <= 0) continue;
        // Views from the last frame are filled again so their draw lists keep their storage; count
        // says how many are valid so far.
        if (f.views.size() <= count) f.views.emplace_back();
        ViewDesc& v = f.views[count];
        v.camera = cam;
        v.viewport = viewport;
        v.view = cam->view_matrix();
        v.projection = cam->projection_matrix(static_cast<float>(v.viewport.z) / static_cast<float>(v.viewport.w));
        v.eye = cam->transform().position();
        v.clear = cam->clear_flags;
        v.background = cam->background_color;
        v.opaque.clear();
        v.transparent.clear();
        const Frustum frustum(v.projection * v.view);
        const Vec3 forward = cam->transform().forward();
        v.fog_origin = fog_origin_for(v.eye, forward, cam->field_of_view);
        for (const Candidate& c : all_) {
            if (!cam->draws_layer(c.item.layer) || !frustum.sees(c.item.center, c.item.radius)) continue;
            // Wholly inside the fog it shows as the sky behind it: not drawn.
            if (f.fog_end > 0 && glm::length(c.item.center - v.fog_origin) - c.item.radius > f.fog_end) continue;
            auto& list = c.item.material->transparent ? v.transparent : v.opaque;
            list.push_back(c.item);
            // Depth along the view direction, not straight-line distance, which matches how the
            // depth buffer orders things.
            list.back().view_depth = glm::dot(c.item.center - v.eye, forward);
        }
        // Opaque items go nearest first, so the depth test can reject what they hide. Transparent
        // ones go farthest first, because blending needs what lies behind to be there already.
        std::sort(v.opaque.begin(), v.opaque.end(), [](const DrawItem& a, const DrawItem& b) { return a.view_depth < b.view_depth; });
        std::sort(v.transparent.begin(), v.transparent.end(),
                  [](const DrawItem& a, const DrawItem& b) { return a.view_depth > b.view_depth; });
        // The largest viewport in pixels leads the shadows; on a tie the camera drawn first keeps
        // the role.
        const long long area = static_cast<long long>(v.viewport.z) * v.viewport.w;
        if (biggest < 0 || area > static_cast<long long>(f.views[static_cast<size_t>(biggest)].viewport.z) *
                                      f.views[static_cast<size_t>(biggest)].viewport.w)
            biggest = static_cast<int>(count);
        ++count;
    }
    f.views.resize(count);
    f.shadow_view = biggest;
    if (shadows && biggest >= 0) gather_casters(f);
    // Batched casters are listed too, so an empty list means nothing casts, and -1 tells that
    // there is no shadow view.
    if (f.shadow_casters.empty()) f.shadow_view = -1;
}

// Needs f.shadow_view to be a valid index and the views, light and quality to be filled in
// already. Lists the casters whose shadows may be seen, with one box per renderer for what is
// drawn into the map.
void RenderSystem::gather_casters(FrameDesc& f) const {
    const ViewDesc& main = f.views[static_cast<size_t>(f.shadow_view)];
    const Vec3 forward = main.camera ? main.camera->transform().forward() : Vec3(0, 0, 1);
    f.shadow_map_size = f.quality.shadow_map_size > 0 ? f.quality.shadow_map_size : 1024;
    f.shadow_view_proj = shadow_fit_.fit(main.eye, forward, f.light.direction, f.shadow_distance, f.shadow_map_size);
    const Frustum box(f.shadow_view_proj);
    // A shadow runs from its caster along the light until it falls below the
    // lowest point that takes shadows; a caster whose run misses every view
    // darkens nothing anyone sees.
    const Vec3 dir = glm::normalize(f.light.direction);
    float lowest = 0;
    bool any_receiver = false;
    for (const Candidate& c : all_)
        if (c.item.receive_shadows) {
            // Bottom of the receiver's world box; the lowest of these is where shadows stop
            // mattering.
            const float y = c.item.center.y - c.box_half.y;
            lowest = any_receiver ? std::min(lowest, y) : y;
            any_receiver = true;
        }
    // Without receivers the caster list stays empty, and build_into then switches the shadow view
    // off.
    if (!any_receiver) return;
    std::vector<Frustum>& views = view_frusta_;
    views.clear();
    for (const ViewDesc& v : f.views) views.emplace_back(v.projection * v.view);
    auto seen = [&](const Candidate& c) {
        if (!box.sees(c.item.center, c.item.radius)) return false;
        // Light from below the horizon: keep to the box alone.
        if (dir.y > -1e-3f) return true;
        // Length of the path until the top of the sphere passes the lowest receiver. A centre at y
        // = 5 with radius 1, lowest 0 and dir.y = -0.5 gives 6 / 0.5 = 12. The 0 stops a caster
        // below that level from sweeping back towards the light.
        const float run = std::max(0.0f, (c.item.center.y + c.item.radius - lowest) / -dir.y);
        const Vec3 end = c.item.center + dir * run;
        for (const Frustum& v : views)
            if (v.sees_sweep(c.item.center, end, c.item.radius)) return true;
        return false;
    };
    std::uint64_t tested = 0, cast_by = 0;
    // A separate flag, because 0 could be a real key.
    bool have_tested = false, tested_seen = false;
    for (const Candidate& c : all_) {
        const Tracked& t = *c.tracked;
        if (!c.item.cast_shadows || c.item.material->transparent) continue;
        // A plane under everything, like the ground, would fill the whole
        // shadow map and darken nothing.
        if (c.flat && !shades_anything(c, f.light.direction)) continue;
        // One renderer's slots share a place, so one test serves them all.
        if (!have_tested || tested != c.key) {
            have_tested = true;
            tested = c.key;
            tested_seen = seen(c);
        }
        if (!tested_seen) continue;
        const int batch = t.eligible ? t.shadow_batch[static_cast<size_t>(c.slot)] : -1;
        // Neighbouring slots of one renderer cast in one draw; a slot past
        // the last submesh adds nothing to a depth map.
        if (!f.shadow_casters.empty() && cast_by == c.key) {
            DrawItem& prev = f.shadow_casters.back();
            // Slots with submeshes 0, 1 and 2 and the same batch become one item with a count of
            // 3. If slot 1 is transparent, submesh 2 does not follow on from 0 and starts an item
            // of its own.
            const int next = prev.submesh + prev.submesh_count;
            if (prev.batch == batch && c.item.submesh >= prev.submesh && c.item.submesh < next) continue;
            if (prev.batch == batch && c.item.submesh == next) {
                ++prev.submesh_count;
                continue;
            }
        }
        f.shadow_casters.push_back(c.item);
        f.shadow_casters.back().batch = batch;
        // Renderers in a shadow batch get their box in the loop below instead.
        if (batch < 0 && (f.shadow_boxes.empty() || cast_by != c.key)) f.shadow_boxes.push_back({c.item.center, c.box_half});
        cast_by = c.key;
    }
    // A shadow batch is drawn whole, so all its members count.
    std::uint64_t boxed = 0;
    bool any_boxed = false;
    for (const Candidate& c : all_) {
        const Tracked& t = *c.tracked;
        // The slots of one renderer are neighbours in all_, so remembering the last key is enough
        // to give it a single box.
        if (!t.eligible || t.shadow_batch[static_cast<size_t>(c.slot)] < 0 || (any_boxed && boxed == c.key)) continue;
        f.shadow_boxes.push_back({c.item.center, c.box_half});
        boxed = c.key;
        any_boxed = true;
    }
}

// Builds a separate frame without drawing it. It shares the tracking and batches with render_now
// and counts as a build, so calling it also brings renderers closer to being settled.
FrameDesc RenderSystem::build_frame() const {
    FrameDesc f;
    build_into(f);
    return f;
}

// Draws the scene, then the UI on top of it. frame_ is kept between calls so its lists need not be
// allocated again.
void RenderSystem::render_now() {
    build_into(frame_);
    backend_.render(frame_);
    // The backend has its own copy of new batches now; ours would only take room.
    for (auto* cache : {&batches_, &shadow_batches_})
        for (CachedBatch& b : *cache)
            if (b.fresh) {
                // Cleared whatever the backend does, so a batch is looked at once. Lists are
                // emptied only after render has run and only if the backend uploads batches;
                // another backend still reads the vertices from here each frame.
                b.fresh = false;
                if (backend_.uploads_batches()) {
                    // Swapped for empty lists: assigning {} would keep the room.
                    std::vector<Vertex>().swap(b.desc.mesh->vertices);
                    std::vector<std::uint32_t>().swap(b.desc.mesh->indices);
                }
            }
    if (ui_painter_) ui_painter_();
    ++frames_;
}

}  // namespace ts
