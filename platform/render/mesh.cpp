/*
 * Holds mesh data operations and generates the built-in shapes. The shape functions add vertices
 * and triangles through small helpers, then call a finishing step that declares the submesh and
 * bounds; the wheel instead joins two finished meshes with append. A mesh's id stands for its
 * current content: assignment, append and mark_changed draw a new one from a shared counter, and
 * the cached answer of the closed-surface test is tied to it. Code that edits vertices or indices
 * directly must therefore recalculate the bounds and mark the change itself.
 */
#include "platform/render/mesh.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <unordered_map>

namespace ts {

namespace {

// Atomic, so meshes created on different threads still get different ids.
std::atomic<std::uint64_t> next_mesh_id{1};
constexpr float pi = 3.14159265358979f;

// Triangles are wound so that (b - a) x (c - a) points out of the surface.
void add_tri(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    m.indices.push_back(a);
    m.indices.push_back(b);
    m.indices.push_back(c);
}

std::uint32_t add_vertex(Mesh& m, Vec3 p, Vec3 n, Vec2 uv) {
    m.vertices.push_back({p, n, uv});
    return static_cast<std::uint32_t>(m.vertices.size() - 1);
}

// A quad a-b-c-d, counter-clockwise seen from outside.
void add_quad(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    // The four vertices belong to this quad alone, which keeps its normal flat; the next face adds
    // its own at the same corners. The quad is split along a-c.
    const std::uint32_t i = add_vertex(m, a, n, {0, 0});
    add_vertex(m, b, n, {1, 0});
    add_vertex(m, c, n, {1, 1});
    add_vertex(m, d, n, {0, 1});
    add_tri(m, i, i + 1, i + 2);
    add_tri(m, i, i + 2, i + 3);
}

// Call it after the last triangle: the single submesh covers the indices present now and replaces
// any earlier submeshes.
void finish(Mesh& m) {
    m.submeshes = {{0, static_cast<std::uint32_t>(m.indices.size())}};
    m.recalculate_bounds();
}

// A ring of quads between two circles around the Y axis (or an X axle when
// `axle_x`), normals from `normal_of`.
template <class F>
void add_band(Mesh& m, int segments, float r0, float y0, float r1, float y1, bool axle_x, F normal_of) {
    const std::uint32_t base = static_cast<std::uint32_t>(m.vertices.size());
    // One column more than there are segments: the last repeats the first position with u = 1
    // instead of 0, so the texture does not run backwards across the seam. Four segments give 10
    // vertices and 8 triangles.
    for (int i = 0; i <= segments; ++i) {
        const float a = 2 * pi * static_cast<float>(i) / static_cast<float>(segments);
        const float c = std::cos(a), s = std::sin(a);
        // For an axle the height runs along X and the circle lies in the YZ plane, with angle 0 at
        // +Z.
        auto place = [&](float r, float y) { return axle_x ? Vec3(y, s * r, c * r) : Vec3(c * r, y, s * r); };
        const float u = static_cast<float>(i) / static_cast<float>(segments);
        add_vertex(m, place(r0, y0), normal_of(c, s, 0), {u, 0});
        add_vertex(m, place(r1, y1), normal_of(c, s, 1), {u, 1});
    }
    for (int i = 0; i < segments; ++i) {
        const std::uint32_t a = base + static_cast<std::uint32_t>(i) * 2;
        // Winding depends on the direction the band runs.
        if (y1 > y0) {
            add_tri(m, a, a + 1, a + 3);
            add_tri(m, a, a + 3, a + 2);
        } else {
            add_tri(m, a, a + 3, a + 1);
            add_tri(m, a, a + 2, a + 3);
        }
    }
}

// A flat disc at height y facing +Y (up) or -Y, or at x facing +X/-X.
void add_disc(Mesh& m, int segments, float r_in, float r_out, float h, bool facing_positive, bool axle_x) {
    const Vec3 n = axle_x ? Vec3(facing_positive ? 1.f : -1.f, 0, 0) : Vec3(0, facing_positive ? 1.f : -1.f, 0);
    const std::uint32_t base = static_cast<std::uint32_t>(m.vertices.size());
    // With r_in = 0 the inner vertices all lie at the centre, and one triangle of each pair has no
    // area. That is harmless to closed(), which skips edges whose ends coincide.
    for (int i = 0; i <= segments; ++i) {
        const float a = 2 * pi * static_cast<float>(i) / static_cast<float>(segments);
        const float c = std::cos(a), s = std::sin(a);
        auto place = [&](float r) { return axle_x ? Vec3(h, s * r, c * r) : Vec3(c * r, h, s * r); };
        add_vertex(m, place(r_in), n, {0.5f + 0.5f * c * r_in, 0.5f + 0.5f * s * r_in});
        add_vertex(m, place(r_out), n, {0.5f + 0.5f * c * r_out, 0.5f + 0.5f * s * r_out});
    }
    for (int i = 0; i < segments; ++i) {
        const std::uint32_t a = base + static_cast<std::uint32_t>(i) * 2;
        // Increasing angle turns the same way about +Y and about the +X axle.
        if (facing_positive) {
            add_tri(m, a, a + 3, a + 1);
            add_tri(m, a, a + 2, a + 3);
        } else {
            add_tri(m, a, a + 1, a + 3);
            add_tri(m, a, a + 3, a + 2);
        }
    }
}

}  // namespace

Mesh::Mesh() : id_(next_mesh_id++) {}
// Delegating first gives the members their initial values; the assignment then copies the content
// and draws the id that stays.
Mesh::Mesh(const Mesh& o) : Mesh() { *this = o; }
Mesh::Mesh(Mesh&& o) noexcept : Mesh() { *this = std::move(o); }

// Assigned meshes are new content: a fresh id makes backends upload again.
Mesh& Mesh::operator=(const Mesh& o) {
    name = o.name;
    vertices = o.vertices;
    indices = o.indices;
    submeshes = o.submeshes;
    bounds_min_ = o.bounds_min_;
    bounds_max_ = o.bounds_max_;
    // The cached result of closed() is not copied. It belongs to the former id, so the next call
    // works it out for the new content.
    id_ = next_mesh_id++;
    return *this;
}

Mesh& Mesh::operator=(Mesh&& o) noexcept {
    name = std::move(o.name);
    vertices = std::move(o.vertices);
    indices = std::move(o.indices);
    submeshes = std::move(o.submeshes);
    bounds_min_ = o.bounds_min_;
    bounds_max_ = o.bounds_max_;
    id_ = next_mesh_id++;
    return *this;
}

// Needed after direct edits to the public vectors; without it closed() would go on returning the
// answer for the old content.
void Mesh::mark_changed() { id_ = next_mesh_id++; }

void Mesh::recalculate_bounds() {
    if (vertices.empty()) {
        bounds_min_ = bounds_max_ = Vec3(0);
        return;
    }
    // Starts from a real vertex and not from zero, or a mesh far from the origin would get bounds
    // that stretch to it.
    bounds_min_ = bounds_max_ = vertices[0].position;
    for (const Vertex& v : vertices) {
        bounds_min_ = glm::min(bounds_min_, v.position);
        bounds_max_ = glm::max(bounds_max_, v.position);
    }
}

// Tells whether the triangles enclose a volume with their front sides outward. Vertices at nearly
// the same place are merged first, then edge directions are balanced and the signed volume is
// checked. It costs a pass over the whole mesh, so the answer is kept until the id changes.
bool Mesh::closed() const {
    if (closed_for_ == id_) return closed_;
    // Recorded together with a false result before the work starts, so that the early returns
    // below are cached as well.
    closed_for_ = id_;
    closed_ = false;
    // One point for each cluster within `hair` of each other: a grid of
    // hair-sized cells, each holding the first point that fell in it, and
    // a point takes any such point in its own or a neighbouring cell.
    Vec3 lo(0), hi(0);
    if (!vertices.empty()) lo = hi = vertices[0].position;
    for (const Vertex& v : vertices) {
        if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y) || !std::isfinite(v.position.z)) return false;
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    // The tolerance grows with the mesh: a largest extent of 1 gives 0.00001, one of 100 gives
    // 0.001.
    const float hair = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}) * 1e-5f;
    // No extent means no volume; this also covers a mesh without vertices. Dividing by `hair`
    // below needs it above zero.
    if (!(hair > 0) || !std::isfinite(hair)) return false;
    // Packs 21 bits per axis into 63. The extent is about 100000 cells at most, well under
    // 2097152, so cells do not collide; a neighbour at -1 wraps to 2097151, which no point
    // occupies.
    auto cell_key = [](const std::array<long long, 3>& c) {
        return static_cast<std::uint64_t>(c[0] & 0x1FFFFF) << 42 | static_cast<std::uint64_t>(c[1] & 0x1FFFFF) << 21 |
               static_cast<std::uint64_t>(c[2] & 0x1FFFFF);
    };
    std::unordered_map<std::uint64_t, std::uint32_t> cells;
    cells.reserve(vertices.size());
    // Maps each vertex to the first one found at its place. Shapes repeat vertices where normals
    // or texture coordinates differ: box() has 24 vertices on 8 corners, and its faces share edges
    // only after this merge.
    std::vector<std::uint32_t> point(vertices.size());
    for (std::uint32_t i = 0; i < vertices.size(); ++i) {
        // Measured from the lowest corner, so the values are not negative and the cast to an
        // integer rounds down.
        const Vec3 p = (vertices[i].position - lo) / hair;
        const std::array<long long, 3> c{static_cast<long long>(p.x), static_cast<long long>(p.y), static_cast<long long>(p.z)};
        point[i] = i;
        bool found = false;
        for (int d = 0; d < 27 && !found; ++d) {
            // Spells d in base 3 to visit the block of neighbours: 0 is (-1, -1, -1), 13 the
            // point's own cell and 26 (1, 1, 1). Two points closer than `hair` can lie on either
            // side of a cell border.
            const std::array<long long, 3> n{c[0] + d % 3 - 1, c[1] + d / 3 % 3 - 1, c[2] + d / 9 - 1};
            auto it = cells.find(cell_key(n));
            if (it == cells.end()) continue;
            const Vec3 gap = glm::abs(vertices[it->second].position - vertices[i].position);
            if (std::max({gap.x, gap.y, gap.z}) <= hair) {
                point[i] = it->second;
                found = true;
            }
        }
        // Only points that matched nothing enter the grid, so point[] leads straight to a
        // representative and never through a chain.
        if (!found) cells.try_emplace(cell_key(c), i);
    }
    // Each edge a -> b, keyed by its two points and the way it runs; the
    // surface is closed when every pair of points is crossed as often one
    // way as the other.
    std::vector<std::uint64_t> edges;
    // Sums a . (b x c), six times the signed volume: a unit box facing outward gives 6, the same
    // box inside out gives -6.
    double volume = 0;
    for (const SubMesh& sm : submeshes)
        for (std::uint64_t k = sm.first; k + 2 < std::uint64_t{sm.first} + sm.count; k += 3) {
            // A submesh that reaches past the index list makes the mesh not closed instead of
            // being read out of range.
            if (k + 2 >= indices.size()) return false;
            std::uint32_t t[3];
            for (int j = 0; j < 3; ++j) {
                if (indices[k + j] >= vertices.size()) return false;
                t[j] = point[indices[k + j]];
            }
            for (int j = 0; j < 3; ++j) {
                const std::uint32_t a = t[j], b = t[(j + 1) % 3];
                // Merging can collapse an edge to a point, as at the tip of a cone; it has no
                // direction to balance.
                if (a == b) continue;
                // Smaller point on top, larger below, direction in the lowest bit: 2 -> 5 and 5 ->
                // 2 differ only in that bit. The smaller index has 31 bits of room.
                edges.push_back(std::uint64_t{std::min(a, b)} << 33 | std::uint64_t{std::max(a, b)} << 1 | (a < b));
            }
            const Vec3 a = vertices[indices[k]].position, b = vertices[indices[k + 1]].position,
                       c = vertices[indices[k + 2]].position;
            volume += static_cast<double>(glm::dot(a, glm::cross(b, c)));
        }
    // An inside-out surface balances its edges too; only the sign of the volume tells it apart.
    if (edges.empty() || !(volume > 0)) return false;
    // Sorting brings all uses of an edge together, so one pass can count them.
    std::sort(edges.begin(), edges.end());
    for (size_t i = 0; i < edges.size();) {
        size_t j = i, forward = 0;
        while (j < edges.size() && edges[j] >> 1 == edges[i] >> 1) forward += edges[j++] & 1;
        // An edge between two matching triangles has 1 forward use out of 2. A border edge has a
        // single use and fails, which is why plane() is not closed.
        if (2 * forward != j - i) return false;
        i = j;
    }
    closed_ = true;
    return true;
}

// Adds a transformed copy of `other`. A negative slot keeps its submesh numbers, so submesh k
// joins submesh k here; otherwise all its triangles go to the given slot. `other` must be a
// different mesh, because its vertices are walked while this list grows.
void Mesh::append(const Mesh& other, const Mat4& m, int slot) {
    const std::uint32_t base = static_cast<std::uint32_t>(vertices.size());
    // Normals need the inverse transpose to stay perpendicular under uneven scaling, so `m` must
    // be invertible.
    const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
    // A mirroring transform turns triangles inside out; exchanging two corners below turns them
    // back.
    const bool mirrored = glm::determinant(glm::mat3(m)) < 0;
    for (const Vertex& v : other.vertices)
        vertices.push_back({Vec3(m * Vec4(v.position, 1)), glm::normalize(nm * v.normal), v.uv});
    // Indices are kept grouped by submesh: rebuild the list slot by slot.
    const int slots = std::max(slot + 1, slot < 0 ? other.submesh_count() : 0);
    // Slots without triangles are created as needed: appending to slot 1 of an empty mesh leaves
    // submesh 0 empty.
    std::vector<std::vector<std::uint32_t>> groups(static_cast<size_t>(std::max(slots, submesh_count())));
    for (int s = 0; s < submesh_count(); ++s) {
        const SubMesh& sm = submeshes[static_cast<size_t>(s)];
        groups[static_cast<size_t>(s)].assign(indices.begin() + sm.first, indices.begin() + sm.first + sm.count);
    }
    for (int k = 0; k < other.submesh_count(); ++k) {
        const SubMesh& sm = other.submeshes[static_cast<size_t>(k)];
        auto& g = groups[static_cast<size_t>(slot < 0 ? k : slot)];
        // Takes whole triangles only: with a count of 7, the seventh index is dropped.
        for (std::uint32_t i = 0; i + 2 < sm.count; i += 3) {
            const std::uint32_t a = other.indices[sm.first + i], b = other.indices[sm.first + i + 1],
                                c = other.indices[sm.first + i + 2];
            g.push_back(base + a);
            g.push_back(base + (mirrored ? c : b));
            g.push_back(base + (mirrored ? b : c));
        }
    }
    // Submesh starts move as the groups are laid end to end. Indices that belonged to no submesh
    // were not collected above and vanish here.
    indices.clear();
    submeshes.clear();
    for (const auto& g : groups) {
        submeshes.push_back({static_cast<std::uint32_t>(indices.size()), static_cast<std::uint32_t>(g.size())});
        indices.insert(indices.end(), g.begin(), g.end());
    }
    recalculate_bounds();
    mark_changed();
}

namespace primitives {

Mesh box() {
    Mesh m;
    const float h = 0.5f;
    add_quad(m, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});      // +Z
    add_quad(m, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {0, 0, -1}); // -Z
    add_quad(m, {h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}, {1, 0, 0});      // +X
    add_quad(m, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0}); // -X
    add_quad(m, {-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}, {0, 1, 0});      // +Y
    add_quad(m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0}); // -Y
    m.name = "box";
    finish(m);
    return m;
}

Mesh rounded_box(float bevel, int segments) {
    // A cube sphere-mapped near its edges: each face is a grid whose points
    // are pushed onto a rounded box of the given bevel radius.
    bevel = std::clamp(bevel, 0.0f, 0.5f);
    segments = std::max(segments, 1);
    // `segments` cells for the bevel on either side plus one for the flat middle: 2 segments make
    // 5 cells.
    const int n = segments * 2 + 1;  // grid cells per face edge
    Mesh m;
    // Normal, u and v for each face, chosen so that u x v equals the normal; the common triangle
    // order below relies on that to face outward.
    const Vec3 axes[6][3] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    // The half size of the box left inside the bevel. At a bevel of 0.5 it is 0 and the shape
    // becomes a sphere of radius 0.5.
    const float inner = 0.5f - bevel;
    for (const auto& f : axes) {
        const Vec3 normal = f[0], u = f[1], v = f[2];
        const std::uint32_t base = static_cast<std::uint32_t>(m.vertices.size());
        // Grid lines bunch at the bevels so the rounding gets the segments.
        auto coord = [&](int i) {
            // The outermost lines are exact constants, so neighbouring faces meet. With bevel 0.1
            // and 2 segments the lines fall at -0.5, -0.45, -0.4, 0.4, 0.45 and 0.5.
            if (i == 0) return -0.5f;
            if (i == n) return 0.5f;
            if (i <= segments) return -inner - bevel + bevel * static_cast<float>(i) / static_cast<float>(segments);
            if (i >= n - segments)
                return inner + bevel * static_cast<float>(i - (n - segments)) / static_cast<float>(segments);
            return 0.0f;
        };
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                const Vec3 p = normal * 0.5f + u * coord(i) + v * coord(j);
                // The nearest point of the inner box. The vertex is set `bevel` away from it
                // towards p: straight out on the flat part, along an arc at edges and corners.
                const Vec3 core = glm::clamp(p, Vec3(-inner), Vec3(inner));
                Vec3 d = p - core;
                const float len = glm::length(d);
                // Without a bevel p and core coincide and there is no direction to normalise, so
                // the face normal steps in.
                Vec3 nrm = len > 1e-6f ? d / len : normal;
                const Vec3 q = core + nrm * bevel;
                add_vertex(m, bevel > 0 ? q : p, bevel > 0 ? nrm : normal,
                           {static_cast<float>(i) / static_cast<float>(n), static_cast<float>(j) / static_cast<float>(n)});
            }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const std::uint32_t a = base + static_cast<std::uint32_t>(j * (n + 1) + i);
                const std::uint32_t w = static_cast<std::uint32_t>(n + 1);
                add_tri(m, a, a + 1, a + w + 1);
                add_tri(m, a, a + w + 1, a + w);
            }
    }
    m.name = "rounded_box";
    finish(m);
    return m;
}

Mesh plane(int subdivisions) {
    subdivisions = std::max(subdivisions, 1);
    Mesh m;
    const int n = subdivisions;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(n), v = static_cast<float>(j) / static_cast<float>(n);
            add_vertex(m, {u - 0.5f, 0, v - 0.5f}, {0, 1, 0}, {u, v});
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const std::uint32_t a = static_cast<std::uint32_t>(j * (n + 1) + i), w = static_cast<std::uint32_t>(n + 1);
            // Rows advance along +Z, so this order, not the one in rounded_box, turns the
            // triangles up.
            add_tri(m, a, a + w, a + w + 1);
            add_tri(m, a, a + w + 1, a + 1);
        }
    m.name = "plane";
    finish(m);
    return m;
}

Mesh cylinder(int segments) {
    Mesh m;
    // The side and the caps have separate vertices at the rim, which keeps the edge sharp in
    // shading.
    add_band(m, segments, 0.5f, -0.5f, 0.5f, 0.5f, false, [](float c, float s, int) { return Vec3(c, 0, s); });
    add_disc(m, segments, 0, 0.5f, 0.5f, true, false);
    add_disc(m, segments, 0, 0.5f, -0.5f, false, false);
    m.name = "cylinder";
    finish(m);
    return m;
}

Mesh cone(int segments) {
    Mesh m;
    // Radius 0.5 over height 1. The normal (c, 0.5, s) is perpendicular to the line from rim to
    // tip, (-0.5c, 1, -0.5s): the products cancel to 0.
    const float slope = 0.5f;  // radius over height
    add_band(m, segments, 0.5f, -0.5f, 0.0f, 0.5f, false, [slope](float c, float s, int) {
        return glm::normalize(Vec3(c, slope, s));
    });
    add_disc(m, segments, 0, 0.5f, -0.5f, false, false);
    m.name = "cone";
    finish(m);
    return m;
}

Mesh sphere(int rings, int segments) {
    Mesh m;
    // Fewer than two rings would leave just the poles. `segments` is used as given and must be
    // positive, since it divides the angle.
    rings = std::max(rings, 2);
    for (int j = 0; j <= rings; ++j) {
        const float t = pi * static_cast<float>(j) / static_cast<float>(rings);  // 0 at the bottom pole
        const float y = -std::cos(t), r = std::sin(t);
        for (int i = 0; i <= segments; ++i) {
            const float a = 2 * pi * static_cast<float>(i) / static_cast<float>(segments);
            const Vec3 n(std::cos(a) * r, y, std::sin(a) * r);
            add_vertex(m, n * 0.5f, n,
                       {static_cast<float>(i) / static_cast<float>(segments), static_cast<float>(j) / static_cast<float>(rings)});
        }
    }
    const std::uint32_t w = static_cast<std::uint32_t>(segments + 1);
    // The pole rows shrink almost to a point, so one triangle of each pair there has next to no
    // area; closed() merges those vertices within its tolerance.
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < segments; ++i) {
            const std::uint32_t a = static_cast<std::uint32_t>(j) * w + static_cast<std::uint32_t>(i);
            add_tri(m, a, a + w + 1, a + 1);
            add_tri(m, a, a + w, a + w + 1);
        }
    m.name = "sphere";
    finish(m);
    return m;
}

Mesh wheel(float rim, int segments) {
    // `rim` is the share of the radius taken by the hub, kept off 0 and 1 so that both tyre and
    // hub have some width: 0.6 gives an inner radius of 0.3.
    rim = std::clamp(rim, 0.05f, 0.95f);
    const float r = 0.5f, ri = r * rim, hw = 0.5f;
    Mesh tyre;
    // Tread, side walls, and the inner lip around the rim.
    add_band(tyre, segments, r, -hw, r, hw, true, [](float c, float s, int) { return Vec3(0, s, c); });
    add_disc(tyre, segments, ri, r, hw, true, true);
    add_disc(tyre, segments, ri, r, -hw, false, true);
    // The tyre's inside face shows in the dish around the rim.
    add_band(tyre, segments, ri, hw, ri, -hw, true, [](float c, float s, int) { return Vec3(0, -s, -c); });
    Mesh hub;
    // The rim sits inside the side walls so it reads as a dish.
    const float inset = hw * 0.7f;
    add_disc(hub, segments, 0, ri, inset, true, true);
    add_disc(hub, segments, 0, ri, -inset, false, true);
    // Both parts need their submeshes before append, which copies triangles only through them.
    finish(tyre);
    finish(hub);
    Mesh m;
    // The tyre becomes submesh 0 and the hub submesh 1, so they can be drawn with different
    // materials.
    m.append(tyre, Mat4(1), 0);
    m.append(hub, Mat4(1), 1);
    // append has already set submeshes and bounds; finish() here would fuse the two submeshes into
    // one.
    m.name = "wheel";
    return m;
}

}  // namespace primitives

const std::vector<std::string_view>& primitive_names() {
    // Built on first use and kept, so the returned reference stays valid. A new shape needs an
    // entry here and a branch in make_primitive.
    static const std::vector<std::string_view> names = {"box", "rounded_box", "plane", "cylinder", "cone", "sphere", "wheel"};
    return names;
}

// Builds a new mesh on each call with the shape's default arguments; callers share nothing, and an
// unknown name gives null.
std::shared_ptr<Mesh> make_primitive(std::string_view name) {
    Mesh m;
    if (name == "box") m = primitives::box();
    else if (name == "rounded_box") m = primitives::rounded_box();
    else if (name == "plane") m = primitives::plane();
    else if (name == "cylinder") m = primitives::cylinder();
    else if (name == "cone") m = primitives::cone();
    else if (name == "sphere") m = primitives::sphere();
    else if (name == "wheel") m = primitives::wheel();
    else return nullptr;
    return std::make_shared<Mesh>(std::move(m));
}

}  // namespace ts
