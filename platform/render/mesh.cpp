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

// A triangle wound so that its face turns towards `want`; nothing for a
// sliver without area.
void add_tri_facing(std::vector<std::uint32_t>& out, const Mesh& m, std::uint32_t a, std::uint32_t b,
                    std::uint32_t c, Vec3 want) {
    const Vec3 pa = m.vertices[a].position, pb = m.vertices[b].position, pc = m.vertices[c].position;
    const Vec3 face = glm::cross(pb - pa, pc - pa);
    if (glm::dot(face, face) < 1e-18f) return;
    out.push_back(a);
    if (glm::dot(face, want) >= 0) {
        out.push_back(b);
        out.push_back(c);
    } else {
        out.push_back(c);
        out.push_back(b);
    }
}

// Index lists per submesh, gathered into the mesh's one list at the end.
struct Slots {
    std::vector<std::vector<std::uint32_t>> lists;
    std::vector<std::uint32_t>& operator[](int slot) {
        if (static_cast<size_t>(slot) >= lists.size()) lists.resize(static_cast<size_t>(slot) + 1);
        return lists[static_cast<size_t>(slot)];
    }
    void finish(Mesh& m) {
        m.indices.clear();
        m.submeshes.clear();
        for (const auto& l : lists) {
            m.submeshes.push_back({static_cast<std::uint32_t>(m.indices.size()), static_cast<std::uint32_t>(l.size())});
            m.indices.insert(m.indices.end(), l.begin(), l.end());
        }
        if (m.submeshes.empty()) m.submeshes.push_back({0, 0});
        m.recalculate_bounds();
    }
};

// A quad of four new vertices with one normal per corner, as two triangles
// turned towards `want`.
void add_quad_facing(Mesh& m, std::vector<std::uint32_t>& out, const Vec3 (&p)[4], const Vec3 (&n)[4], Vec3 want,
                     const Vec2 (&uv)[4]) {
    const std::uint32_t i = static_cast<std::uint32_t>(m.vertices.size());
    for (int k = 0; k < 4; ++k) add_vertex(m, p[k], n[k], uv[k]);
    add_tri_facing(out, m, i, i + 1, i + 2, want);
    add_tri_facing(out, m, i, i + 2, i + 3, want);
}

// Revolves (x, radius) points round the X axle. The profile runs so that
// its outside lies to the right of the way it goes (in x, radius); bends
// gentler than `crease` degrees are shaded smooth.
void add_lathe(Mesh& m, std::vector<std::uint32_t>& out, const std::vector<Vec2>& profile, bool loop, int segments,
               float crease) {
    const size_t n = profile.size();
    if (n < 2) return;
    const size_t spans = loop ? n : n - 1;
    std::vector<Vec2> normal(spans, Vec2(0));
    for (size_t k = 0; k < spans; ++k) {
        const Vec2 d = profile[(k + 1) % n] - profile[k];
        const float len = glm::length(d);
        if (len > 1e-7f) normal[k] = Vec2(d.y, -d.x) / len;
    }
    const float cos_crease = std::cos(crease * pi / 180);
    // The normal at either end of span k: its own, or bent towards its
    // neighbour's where the bend is gentle.
    auto end_normal = [&](size_t k, bool far) {
        Vec2 v = normal[k];
        const bool has = far ? (loop || k + 1 < spans) : (loop || k > 0);
        if (has) {
            const size_t o = far ? (k + 1) % spans : (k + spans - 1) % spans;
            if (glm::dot(normal[o], normal[k]) >= cos_crease) v += normal[o];
        }
        const float len = glm::length(v);
        return len > 1e-7f ? v / len : normal[k];
    };
    for (size_t k = 0; k < spans; ++k) {
        if (normal[k] == Vec2(0)) continue;
        const Vec2 a = profile[k], b = profile[(k + 1) % n];
        const Vec2 na = end_normal(k, false), nb = end_normal(k, true);
        for (int j = 0; j < segments; ++j) {
            const float t0 = 2 * pi * static_cast<float>(j) / static_cast<float>(segments);
            const float t1 = 2 * pi * static_cast<float>(j + 1) / static_cast<float>(segments);
            auto at = [](Vec2 q, float t) { return Vec3(q.x, q.y * std::sin(t), q.y * std::cos(t)); };
            auto dir = [](Vec2 q, float t) { return Vec3(q.x, q.y * std::sin(t), q.y * std::cos(t)); };
            const Vec3 p[4] = {at(a, t0), at(b, t0), at(b, t1), at(a, t1)};
            const Vec3 nn[4] = {dir(na, t0), dir(nb, t0), dir(nb, t1), dir(na, t1)};
            const float u0 = static_cast<float>(j) / static_cast<float>(segments);
            const float u1 = static_cast<float>(j + 1) / static_cast<float>(segments);
            const float v0 = static_cast<float>(k) / static_cast<float>(spans);
            const float v1 = static_cast<float>(k + 1) / static_cast<float>(spans);
            const Vec2 uv[4] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
            const float tm = (t0 + t1) / 2;
            add_quad_facing(m, out, p, nn, dir(normal[k], tm), uv);
        }
    }
}

// A solid of eight corners (0-3 one end, 4-7 the other, both in the same
// turning order) with flat faces, each turned away from its middle.
void add_block(Mesh& m, std::vector<std::uint32_t>& out, const Vec3 (&c)[8]) {
    Vec3 mid(0);
    for (const Vec3& p : c) mid += p / 8.0f;
    const int faces[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}};
    for (const auto& f : faces) {
        const Vec3 p[4] = {c[f[0]], c[f[1]], c[f[2]], c[f[3]]};
        Vec3 n = glm::cross(p[2] - p[0], p[3] - p[1]);
        const Vec3 centre = (p[0] + p[1] + p[2] + p[3]) / 4.0f;
        if (glm::dot(n, centre - mid) < 0) n = -n;
        const float len = glm::length(n);
        if (len < 1e-9f) continue;
        n /= len;
        const Vec3 nn[4] = {n, n, n, n};
        const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        add_quad_facing(m, out, p, nn, n, uv);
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

Mesh tyre(float rim, int segments) {
    rim = std::clamp(rim, 0.05f, 0.9f);
    segments = std::max(segments, 6);
    const float ri = 0.5f * rim, h = 0.5f - ri;
    // Out along the +X wall, over the tread, in along the -X wall and back
    // under the bead: the outside is to the right all the way round.
    std::vector<Vec2> profile = {
        {0.44f, ri},  {0.5f, ri + 0.5f * h},  {0.45f, ri + 0.9f * h},  {0.34f, 0.5f},
        {-0.34f, 0.5f}, {-0.45f, ri + 0.9f * h}, {-0.5f, ri + 0.5f * h}, {-0.44f, ri},
    };
    Mesh m;
    Slots slots;
    add_lathe(m, slots[0], profile, true, segments, 50);
    slots.finish(m);
    m.name = "tyre";
    return m;
}

Mesh spoked_rim(float rim, int spokes, int segments) {
    rim = std::clamp(rim, 0.2f, 0.9f);
    spokes = std::clamp(spokes, 0, 16);
    segments = std::max(segments, 6);
    const float ri = 0.5f * rim - 0.004f;  // just inside the tyre's bead
    Mesh m;
    Slots slots;
    auto& out = slots[0];
    // The barrel: a lip facing out, the dish behind it, the far flange.
    const float lip = 0.36f, back = -0.40f, wall = std::min(0.05f, ri * 0.25f);
    add_lathe(m, out, {{back, ri}, {back, ri - wall}, {lip, ri - wall}, {lip, ri}}, true, segments, 30);
    // The hub, standing proud of the spokes' roots.
    const float hub = std::max(ri * 0.28f, 0.04f);
    add_lathe(m, out, {{0.33f, 0}, {0.33f, hub}, {0.08f, hub}, {0.08f, 0}}, false, std::max(segments / 2, 6), 30);
    // Spokes from the hub to the dish, leaning back towards the rim.
    const float root = hub * 0.85f, tip = ri - wall * 0.8f;
    const float w_root = std::min(0.07f, 2 * root * std::sin(pi / std::max(spokes, 1)) * 0.7f);
    const float w_tip = std::min(w_root * 1.5f, 2 * tip * std::sin(pi / std::max(spokes, 1)) * 0.45f);
    for (int i = 0; i < spokes; ++i) {
        const float a = 2 * pi * static_cast<float>(i) / static_cast<float>(spokes);
        const Vec3 er(0, std::sin(a), std::cos(a)), et(0, std::cos(a), -std::sin(a));
        const float f0 = 0.30f, f1 = 0.26f, t = 0.09f;  // face at the root and the tip, thickness
        const Vec3 c[8] = {
            Vec3(f0, 0, 0) + er * root - et * w_root * 0.5f, Vec3(f0, 0, 0) + er * root + et * w_root * 0.5f,
            Vec3(f0 - t, 0, 0) + er * root + et * w_root * 0.5f, Vec3(f0 - t, 0, 0) + er * root - et * w_root * 0.5f,
            Vec3(f1, 0, 0) + er * tip - et * w_tip * 0.5f, Vec3(f1, 0, 0) + er * tip + et * w_tip * 0.5f,
            Vec3(f1 - t, 0, 0) + er * tip + et * w_tip * 0.5f, Vec3(f1 - t, 0, 0) + er * tip - et * w_tip * 0.5f,
        };
        add_block(m, out, c);
    }
    slots.finish(m);
    m.name = "spoked_rim";
    return m;
}

Mesh shell(const ShellLoft& loft) {
    Mesh m;
    m.name = "shell";
    if (!loft.fault().empty()) {
        finish(m);
        return m;
    }
    const int cols = loft.columns, rows = loft.rows();
    auto P = [&](int r, int c) { return loft.points[static_cast<size_t>(r * cols + c)]; };
    auto slot_of = [&](int r, int c) { return loft.faces[static_cast<size_t>(r * (cols - 1) + c)]; };
    // Rows that run towards +Z turn the quads' natural winding inward.
    float z_first = 0, z_last = 0;
    for (int c = 0; c < cols; ++c) {
        z_first += P(0, c).z;
        z_last += P(rows - 1, c).z;
    }
    const float turn = (z_last > z_first ? -1.0f : 1.0f) * (loft.inward ? -1.0f : 1.0f);
    // Each quad's unit normal (zero for a quad without area).
    std::vector<Vec3> fn(static_cast<size_t>((rows - 1) * (cols - 1)), Vec3(0));
    auto quad_normal = [&](int r, int c) -> Vec3& { return fn[static_cast<size_t>(r * (cols - 1) + c)]; };
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < cols; ++c) {
            const Vec3 n = glm::cross(P(r + 1, c + 1) - P(r, c), P(r, c + 1) - P(r + 1, c)) * turn;
            const float len = glm::length(n);
            if (len > 1e-9f) quad_normal(r, c) = n / len;
        }
    const float cos_crease = std::cos(std::clamp(loft.crease, 0.0f, 180.0f) * pi / 180);
    // The normal a quad's corner at grid point (i, j) takes: the quads round
    // the point in the same slot and bent less than the crease, and their
    // mirror images where the point lies on the mirror plane.
    auto corner_normal = [&](int r, int c, int i, int j) {
        const Vec3 own = quad_normal(r, c);
        const int slot = slot_of(r, c);
        const bool seam = std::fabs(P(i, j).x) < 1e-5f;
        Vec3 sum(0);
        for (int dr = -1; dr <= 0; ++dr)
            for (int dc = -1; dc <= 0; ++dc) {
                const int qr = i + dr, qc = j + dc;
                if (qr < 0 || qc < 0 || qr + 1 >= rows || qc + 1 >= cols || slot_of(qr, qc) != slot) continue;
                const Vec3 o = quad_normal(qr, qc);
                if (glm::dot(o, own) >= cos_crease) sum += o;
                const Vec3 mirrored(-o.x, o.y, o.z);
                if (seam && glm::dot(mirrored, own) >= cos_crease) sum += mirrored;
            }
        const float len = glm::length(sum);
        return len > 1e-7f ? sum / len : own;
    };
    Slots slots;
    const float du = 1.0f / static_cast<float>(cols - 1), dv = 1.0f / static_cast<float>(rows - 1);
    // A quad fallen flat onto a line still joins the edges along it (a long
    // one on one side, two short ones on the other): triangles without area,
    // wound as the grid runs, keep the shell closed there.
    auto bridge = [&](int slot, const Vec3 (&p)[4]) {
        auto tri = [&](int a, int b, int c, bool mirror) {
            const Vec3 pa = p[a], pb = p[b], pc = p[c];
            if (pa == pb || pb == pc || pa == pc) return;
            const std::uint32_t i = static_cast<std::uint32_t>(m.vertices.size());
            const float sx = mirror ? -1.0f : 1.0f;
            for (const Vec3& q : {pa, pb, pc}) add_vertex(m, Vec3(q.x * sx, q.y, q.z), Vec3(0, 1, 0), {0, 0});
            const bool flip = (turn < 0) != mirror;
            auto& out = slots[slot];
            out.push_back(i);
            out.push_back(flip ? i + 2 : i + 1);
            out.push_back(flip ? i + 1 : i + 2);
        };
        for (bool mirror : {false, true}) {
            tri(0, 1, 2, mirror);
            tri(0, 2, 3, mirror);
        }
    };
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < cols; ++c) {
            const int slot = slot_of(r, c);
            const Vec3 n = quad_normal(r, c);
            if (slot < 0) continue;
            if (n == Vec3(0)) {
                const Vec3 p[4] = {P(r, c), P(r + 1, c), P(r + 1, c + 1), P(r, c + 1)};
                bridge(slot, p);
                continue;
            }
            const int gi[4][2] = {{r, c}, {r + 1, c}, {r + 1, c + 1}, {r, c + 1}};
            Vec3 p[4], nn[4];
            Vec2 uv[4];
            for (int k = 0; k < 4; ++k) {
                p[k] = P(gi[k][0], gi[k][1]);
                nn[k] = corner_normal(r, c, gi[k][0], gi[k][1]);
                uv[k] = Vec2(static_cast<float>(gi[k][1]) * du, static_cast<float>(gi[k][0]) * dv);
            }
            add_quad_facing(m, slots[slot], p, nn, n, uv);
            // Its mirror image on the -X side.
            Vec3 mp[4], mn[4];
            for (int k = 0; k < 4; ++k) {
                mp[k] = Vec3(-p[k].x, p[k].y, p[k].z);
                mn[k] = Vec3(-nn[k].x, nn[k].y, nn[k].z);
            }
            add_quad_facing(m, slots[slot], mp, mn, Vec3(-n.x, n.y, n.z), uv);
        }
    // The ends: the end row's outline closed along the mirror plane, in
    // bands of one slot each (cut across at the outline's own points, so
    // their edges meet the sides' end to end and the shell stays closed),
    // each band cut into triangles between its points; turned away from
    // the next row in.
    auto fill = [&](const std::vector<Vec3>& poly, int slot, const Vec3& away) {
        auto area2 = [&](size_t a, size_t b, size_t c) {
            const Vec2 pa(poly[a]), pb(poly[b]), pc(poly[c]);
            return (pb.x - pa.x) * (pc.y - pa.y) - (pb.y - pa.y) * (pc.x - pa.x);
        };
        float total = 0;
        for (size_t i = 1; i + 1 < poly.size(); ++i) total += area2(0, i, i + 1);
        const float turn = total >= 0 ? 1.0f : -1.0f;
        // Ear clipping in the (x, y) plane.
        std::vector<std::array<size_t, 3>> tris;
        std::vector<size_t> left(poly.size());
        for (size_t i = 0; i < left.size(); ++i) left[i] = i;
        while (left.size() >= 3) {
            bool clipped = false;
            for (size_t i = 0; i < left.size() && !clipped; ++i) {
                const size_t a = left[(i + left.size() - 1) % left.size()], b = left[i], c = left[(i + 1) % left.size()];
                if (area2(a, b, c) * turn <= 1e-9f) continue;
                bool inside = false;
                for (size_t o : left) {
                    if (o == a || o == b || o == c) continue;
                    if (area2(a, b, o) * turn >= 0 && area2(b, c, o) * turn >= 0 && area2(c, a, o) * turn >= 0) {
                        inside = true;
                        break;
                    }
                }
                if (inside) continue;
                tris.push_back({a, b, c});
                left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
                clipped = true;
            }
            // Only a straight run of points left: triangles without area
            // join its edges to the last diagonal.
            if (!clipped) {
                for (size_t i = 1; i + 1 < left.size(); ++i) tris.push_back({left[0], left[i], left[i + 1]});
                break;
            }
        }
        // The outline's turn says which way round faces `away`: the same
        // way for every triangle, slivers included.
        auto& out = slots[slot];
        for (const auto& t : tris)
            for (float side : {1.0f, -1.0f}) {
                const std::uint32_t i = static_cast<std::uint32_t>(m.vertices.size());
                for (size_t k : t) {
                    const Vec3 p = poly[k];
                    add_vertex(m, Vec3(p.x * side, p.y, p.z), away, {0.5f + p.x * side, p.y});
                }
                const Vec3 a = m.vertices[i].position;
                const Vec3 n = glm::cross(m.vertices[i + 1].position - a, m.vertices[i + 2].position - a);
                const float len = glm::length(n);
                if (len > 1e-9f)
                    for (int k = 0; k < 3; ++k)
                        m.vertices[i + static_cast<std::uint32_t>(k)].normal = n / len * (glm::dot(n, away) < 0 ? -1.0f : 1.0f);
                const bool ccw = turn * side * (glm::dot(Vec3(0, 0, 1), away) >= 0 ? 1.0f : -1.0f) > 0;
                out.push_back(i);
                out.push_back(ccw ? i + 1 : i + 2);
                out.push_back(ccw ? i + 2 : i + 1);
            }
    };
    auto cap = [&](const std::vector<int>& caps, int row, int inner) {
        if (caps.empty()) return;
        Vec3 here(0), next(0);
        for (int c = 0; c < cols; ++c) {
            here += P(row, c);
            next += P(inner, c);
        }
        const Vec3 away = glm::normalize(here - next) * (loft.inward ? -1.0f : 1.0f);
        std::vector<int> ring;  // columns, repeats dropped
        for (int c = 0; c < cols; ++c) {
            const Vec3 p = P(row, c);
            if (ring.empty() || glm::length(Vec2(p) - Vec2(P(row, ring.back()))) > 1e-5f) ring.push_back(c);
        }
        auto strip = [&](int c) { return caps.size() == 1 ? caps[0] : caps[static_cast<size_t>(c)]; };
        // The edge from ring[i] to ring[i + 1] ends the strip before ring[i + 1].
        for (size_t s = 0; s + 1 < ring.size();) {
            const int slot = strip(ring[s + 1] - 1);
            size_t e = s + 1;
            while (e + 1 < ring.size() && strip(ring[e + 1] - 1) == slot) ++e;
            std::vector<Vec3> poly;
            for (size_t i = s; i <= e; ++i) poly.push_back(P(row, ring[i]));
            const Vec3 top = P(row, ring[e]), bottom = P(row, ring[s]);
            if (std::fabs(top.x) > 1e-5f) poly.emplace_back(0, top.y, top.z);
            if (std::fabs(bottom.x) > 1e-5f) poly.emplace_back(0, bottom.y, bottom.z);
            if (slot >= 0 && poly.size() >= 3) fill(poly, slot, away);
            s = e;
        }
    };
    cap(loft.first_cap, 0, 1);
    cap(loft.last_cap, rows - 1, rows - 2);
    slots.finish(m);
    return m;
}

}  // namespace primitives

const std::vector<std::string_view>& primitive_names() {
    static const std::vector<std::string_view> names = {"box",   "rounded_box", "plane",      "cylinder", "cone",
                                                        "sphere", "wheel",       "tyre",       "spoked_rim", "shell"};
    return names;
}

std::shared_ptr<Mesh> make_primitive(std::string_view name) {
    Mesh m;
    if (name == "box") m = primitives::box();
    else if (name == "rounded_box") m = primitives::rounded_box();
    else if (name == "plane") m = primitives::plane();
    else if (name == "cylinder") m = primitives::cylinder();
    else if (name == "cone") m = primitives::cone();
    else if (name == "sphere") m = primitives::sphere();
    else if (name == "wheel") m = primitives::wheel();
    else if (name == "tyre") m = primitives::tyre();
    else if (name == "spoked_rim") m = primitives::spoked_rim();
    else return nullptr;
    return std::make_shared<Mesh>(std::move(m));
}

}  // namespace ts

namespace ts {

std::string ShellLoft::fault() const {
    if (columns < 2) return "a shell needs at least two columns";
    if (points.size() % static_cast<size_t>(columns) != 0) return "the points do not fill whole rows";
    const int r = rows();
    if (r < 2) return "a shell needs at least two rows";
    if (faces.size() != static_cast<size_t>((r - 1) * (columns - 1)))
        return "faces needs one slot per quad: " + std::to_string((r - 1) * (columns - 1));
    for (const std::vector<int>* caps : {&first_cap, &last_cap})
        if (caps->size() > 1 && caps->size() != static_cast<size_t>(columns - 1))
            return "a cap needs one slot, or one per strip: " + std::to_string(columns - 1);
    for (const Vec3& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return "a point is not a number";
    auto bad = [](int s) { return s < -1 || s > 31; };
    if (std::any_of(faces.begin(), faces.end(), bad) || std::any_of(first_cap.begin(), first_cap.end(), bad) ||
        std::any_of(last_cap.begin(), last_cap.end(), bad))
        return "slots must be -1..31";
    return {};
}

void append_triangles(const Mesh& mesh, const Mat4& m, std::vector<Triangle>& out) {
    for (const SubMesh& sm : mesh.submeshes)
        for (std::uint64_t k = sm.first; k + 2 < std::uint64_t{sm.first} + sm.count && k + 2 < mesh.indices.size();
             k += 3) {
            Triangle t;
            bool ok = true;
            for (int j = 0; j < 3; ++j) {
                const std::uint32_t i = mesh.indices[k + static_cast<std::uint64_t>(j)];
                if (i >= mesh.vertices.size()) ok = false;
                else t.p[j] = Vec3(m * Vec4(mesh.vertices[i].position, 1));
            }
            if (ok) out.push_back(t);
        }
}

namespace {

struct Face {
    Vec3 n;
    Vec3 lo, hi;
    size_t index;
};

// Whether two triangles in one plane (normal n) overlap by more than
// `slack` on every axis that could part them.
bool overlap_in_plane(const Triangle& a, const Triangle& b, Vec3 n, float slack) {
    for (const Triangle* t : {&a, &b})
        for (int e = 0; e < 3; ++e) {
            Vec3 axis = glm::cross(n, t->p[(e + 1) % 3] - t->p[e]);
            const float len = glm::length(axis);
            if (len < 1e-9f) continue;
            axis /= len;
            float a0 = 1e30f, a1 = -1e30f, b0 = 1e30f, b1 = -1e30f;
            for (int k = 0; k < 3; ++k) {
                const float pa = glm::dot(axis, a.p[k]), pb = glm::dot(axis, b.p[k]);
                a0 = std::min(a0, pa);
                a1 = std::max(a1, pa);
                b0 = std::min(b0, pb);
                b1 = std::max(b1, pb);
            }
            if (std::min(a1, b1) - std::max(a0, b0) <= slack) return false;
        }
    return true;
}

}  // namespace

std::vector<CoplanarOverlap> coplanar_overlaps(const std::vector<Triangle>& tris, float tolerance, size_t limit) {
    std::vector<CoplanarOverlap> found;
    // Normals are sorted into cells a little wider than the angle allowed,
    // so that two faces alike in turn are in one cell or next-door ones.
    constexpr float cell = 0.05f;
    const float cos_same = std::cos(1.2f * pi / 180);
    const float slack = std::max(tolerance * 0.25f, 1e-5f);
    std::vector<Face> faces;
    faces.reserve(tris.size());
    for (size_t i = 0; i < tris.size(); ++i) {
        const Triangle& t = tris[i];
        const Vec3 n = glm::cross(t.p[1] - t.p[0], t.p[2] - t.p[0]);
        const float len = glm::length(n);
        // Slivers draw nothing to fight over.
        if (!(len > 1e-8f) || !std::isfinite(len)) continue;
        faces.push_back({n / len, glm::min(glm::min(t.p[0], t.p[1]), t.p[2]) - Vec3(tolerance),
                         glm::max(glm::max(t.p[0], t.p[1]), t.p[2]) + Vec3(tolerance), i});
    }
    auto key_of = [](glm::ivec3 c) {
        return static_cast<std::uint64_t>(c.x + 64) << 16 | static_cast<std::uint64_t>(c.y + 64) << 8 |
               static_cast<std::uint64_t>(c.z + 64);
    };
    std::unordered_map<std::uint64_t, std::vector<size_t>> cells;
    for (size_t f = 0; f < faces.size(); ++f) {
        const Vec3 q = glm::floor(faces[f].n / cell);
        cells[key_of(glm::ivec3(q))].push_back(f);
    }
    auto same_plane = [&](const Face& a, const Face& b) {
        if (glm::dot(a.n, b.n) < cos_same) return false;
        const Triangle &ta = tris[a.index], &tb = tris[b.index];
        for (int k = 0; k < 3; ++k)
            if (std::fabs(glm::dot(a.n, tb.p[k] - ta.p[0])) > tolerance ||
                std::fabs(glm::dot(b.n, ta.p[k] - tb.p[0])) > tolerance)
                return false;
        return overlap_in_plane(ta, tb, a.n, slack);
    };
    for (const auto& [key, own] : cells) {
        const glm::ivec3 c(static_cast<int>(key >> 16 & 0xFF) - 64, static_cast<int>(key >> 8 & 0xFF) - 64,
                           static_cast<int>(key & 0xFF) - 64);
        // This cell's faces against each other and against faces of the
        // next-door cells that come later in key order, each pair once.
        struct Entry {
            size_t face;
            bool own;
        };
        std::vector<Entry> list;
        for (size_t f : own) list.push_back({f, true});
        for (int d = 0; d < 27; ++d) {
            const glm::ivec3 o = c + glm::ivec3(d % 3 - 1, d / 3 % 3 - 1, d / 9 - 1);
            const std::uint64_t k = key_of(o);
            if (k <= key) continue;
            auto it = cells.find(k);
            if (it == cells.end()) continue;
            for (size_t f : it->second) list.push_back({f, false});
        }
        // Sweep along x: only boxes that meet there are compared.
        std::sort(list.begin(), list.end(), [&](const Entry& a, const Entry& b) { return faces[a.face].lo.x < faces[b.face].lo.x; });
        std::vector<size_t> active;
        for (size_t i = 0; i < list.size(); ++i) {
            const Face& fi = faces[list[i].face];
            size_t keep = 0;
            for (size_t j : active) {
                const Face& fj = faces[list[j].face];
                if (fj.hi.x < fi.lo.x) continue;
                active[keep++] = j;
                if (!list[i].own && !list[j].own) continue;
                if (fj.hi.y < fi.lo.y || fi.hi.y < fj.lo.y || fj.hi.z < fi.lo.z || fi.hi.z < fj.lo.z) continue;
                if (same_plane(fi, fj)) {
                    found.push_back({std::min(fi.index, fj.index), std::max(fi.index, fj.index)});
                    if (found.size() >= limit) return found;
                }
            }
            active.resize(keep);
            active.push_back(i);
        }
    }
    return found;
}

}  // namespace ts
