/*
 * Finds which parts of a flat rectangular surface a shadow map's casters could darken, as
 * triangles to draw in its place. A submesh is first recognised as one rectangle with a corner,
 * two edges, a normal and linear texture coordinates. Each caster's box then goes into the map's
 * space and back onto the rectangle's own (a, b) coordinates, where its footprint is hulled,
 * clipped to the unit square and cut into a fan. The working lists are kept between calls, so
 * calls on one finder must not overlap.
 */
#include "platform/render/shadow_reach.hpp"

#include <algorithm>
#include <cmath>

namespace ts {

// Accepts only a rectangle in a coordinate plane of mesh space with its edges along the axes; a
// tilted one has no thin axis and gives nullopt.
std::optional<FlatRect> FlatRect::of(const Mesh& mesh, int submesh) {
    if (submesh < 0 || submesh >= mesh.submesh_count()) return std::nullopt;
    const SubMesh& sm = mesh.submeshes[static_cast<size_t>(submesh)];
    if (sm.count < 3 || sm.count % 3 != 0 || sm.first + sm.count > mesh.indices.size()) return std::nullopt;
    const auto index = [&](std::uint32_t k) { return mesh.indices[sm.first + k]; };
    Vec3 lo(0), hi(0);
    for (std::uint32_t k = 0; k < sm.count; ++k) {
        if (index(k) >= mesh.vertices.size()) return std::nullopt;
        const Vec3& p = mesh.vertices[index(k)].position;
        // The first point seeds both bounds; starting from zero would pull the origin into the
        // box.
        lo = k == 0 ? p : glm::min(lo, p);
        hi = k == 0 ? p : glm::max(hi, p);
    }
    const Vec3 size = hi - lo;
    const float longest = std::max({size.x, size.y, size.z});
    int flat = -1;
    // Thin is relative to the longest side: with a side of 10, up to 0.00001 passes. A mesh shrunk
    // to a point leaves no axis chosen.
    for (int a = 0; a < 3; ++a)
        if (longest > 0 && size[a] <= longest * 1e-6f) flat = a;
    if (flat < 0) return std::nullopt;
    // The two remaining axes in rising order: flat 0 gives 1 and 2, flat 1 gives 0 and 2, flat 2
    // gives 0 and 1.
    const int ai = flat == 0 ? 1 : 0, bi = flat == 2 ? 1 : 2;
    if (size[ai] <= 0 || size[bi] <= 0) return std::nullopt;

    FlatRect r;
    r.origin = lo;
    r.u[ai] = size[ai];
    r.v[bi] = size[bi];
    r.normal = mesh.vertices[index(0)].normal;
    // The triangles must tile the rectangle once, all turned the same way.
    const Vec3 axis = glm::cross(r.u, r.v);
    double area = 0;
    int turn = 0;
    for (std::uint32_t k = 0; k < sm.count; k += 3) {
        const Vec3 &p0 = mesh.vertices[index(k)].position, &p1 = mesh.vertices[index(k + 1)].position,
                   &p2 = mesh.vertices[index(k + 2)].position;
        // Twice the triangle's area, signed by its turn about u x v. A 2 by 3 rectangle of two
        // triangles gives 6 and 6, halved and summed to 6, which matches the full area; a hole
        // alone or a doubled triangle alone would not.
        const float signed_area = glm::dot(glm::cross(p1 - p0, p2 - p0), axis) / glm::length(axis);
        if (signed_area == 0) continue;
        const int t = signed_area > 0 ? 1 : -1;
        if (turn != 0 && t != turn) return std::nullopt;
        turn = t;
        area += std::abs(static_cast<double>(signed_area)) * 0.5;
    }
    const double full = static_cast<double>(size[ai]) * static_cast<double>(size[bi]);
    if (turn == 0 || std::abs(area - full) > full * 1e-4) return std::nullopt;
    // The turn is judged from the side u x v points to, which need not be the normal's side: for a
    // rectangle in x and z, u x v points along -y.
    r.counter_clockwise = turn > 0;
    // Texture coordinates from three corners, then every vertex must agree.
    const Vertex *c00 = nullptr, *c10 = nullptr, *c01 = nullptr;
    const float tol = longest * 1e-6f;
    for (std::uint32_t k = 0; k < sm.count; ++k) {
        const Vertex& vx = mesh.vertices[index(k)];
        const bool a0 = std::abs(vx.position[ai] - lo[ai]) <= tol, a1 = std::abs(vx.position[ai] - hi[ai]) <= tol;
        const bool b0 = std::abs(vx.position[bi] - lo[bi]) <= tol, b1 = std::abs(vx.position[bi] - hi[bi]) <= tol;
        if (a0 && b0) c00 = &vx;
        if (a1 && b0) c10 = &vx;
        if (a0 && b1) c01 = &vx;
    }
    if (!c00 || !c10 || !c01) return std::nullopt;
    r.uv_origin = c00->uv;
    r.uv_u = c10->uv - c00->uv;
    r.uv_v = c01->uv - c00->uv;
    // Vertices inside or along the edges are fine as long as at() would reproduce them. The
    // texture tolerance grows with the span, so heavily tiled coordinates are not refused for
    // rounding.
    for (std::uint32_t k = 0; k < sm.count; ++k) {
        const Vertex& vx = mesh.vertices[index(k)];
        const float a = (vx.position[ai] - lo[ai]) / size[ai], b = (vx.position[bi] - lo[bi]) / size[bi];
        if (glm::length(vx.normal - r.normal) > 1e-5f) return std::nullopt;
        const Vec2 uv = r.uv_origin + a * r.uv_u + b * r.uv_v;
        if (glm::length(vx.uv - uv) > 1e-5f * (1 + glm::length(r.uv_u) + glm::length(r.uv_v))) return std::nullopt;
    }
    return r;
}

Vertex FlatRect::at(float a, float b) const {
    Vertex vx;
    vx.position = origin + a * u + b * v;
    vx.normal = normal;
    vx.uv = uv_origin + a * uv_u + b * uv_v;
    return vx;
}

namespace {

using Point = std::pair<double, double>;

// Positive when o, a, b turn left: (0,0), (1,0), (0,1) gives 1.
double turn(const Point& o, const Point& a, const Point& b) {
    return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
}

// Counter-clockwise, without repeats; `points` is reordered.
void convex_hull(std::vector<Point>& points, std::vector<Point>& hull) {
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    hull.clear();
    if (points.size() < 3) return;
    // The first pass walks the sorted points forward for the lower chain, the second backward for
    // the upper one. `start` keeps the second from popping the first's points.
    for (int pass = 0; pass < 2; ++pass) {
        const size_t start = hull.size();
        for (size_t k = 0; k < points.size(); ++k) {
            const Point& p = pass == 0 ? points[k] : points[points.size() - 1 - k];
            while (hull.size() >= start + 2 && turn(hull[hull.size() - 2], hull.back(), p) <= 0) hull.pop_back();
            hull.push_back(p);
        }
        // Each chain ends on the point the other begins with, so it is dropped here. Points all on
        // one line leave a hull of two, which the caller skips.
        hull.pop_back();
    }
}

// What of the convex polygon lies inside 0 <= a, b <= 1.
void clip_to_unit_square(std::vector<Point>& poly, std::vector<Point>& scratch) {
    // Cuts by one side at a time, in the order a >= 0, a <= 1, b >= 0, b <= 1; each cut works on
    // the result of the one before.
    for (int edge = 0; edge < 4 && !poly.empty(); ++edge) {
        const int axis = edge / 2;
        const double bound = edge % 2;
        auto inside = [&](const Point& p) {
            const double v = axis == 0 ? p.first : p.second;
            return bound == 0 ? v >= 0 : v <= 1;
        };
        scratch.clear();
        for (size_t k = 0; k < poly.size(); ++k) {
            const Point &p = poly[k], &q = poly[(k + 1) % poly.size()];
            const bool pin = inside(p), qin = inside(q);
            if (pin) scratch.push_back(p);
            if (pin != qin) {
                const double pv = axis == 0 ? p.first : p.second, qv = axis == 0 ? q.first : q.second;
                // One end is inside and the other is not, so qv - pv cannot be zero. From -0.5 to
                // 1.5 against bound 0, t is 0.25. The clipped coordinate is then set to the bound
                // itself, free of rounding.
                const double t = (bound - pv) / (qv - pv);
                Point x(p.first + t * (q.first - p.first), p.second + t * (q.second - p.second));
                (axis == 0 ? x.first : x.second) = bound;
                scratch.push_back(x);
            }
        }
        poly.swap(scratch);
    }
}

double area(const std::vector<Point>& poly) {
    double twice = 0;
    for (size_t k = 0; k < poly.size(); ++k) {
        const Point &p = poly[k], &q = poly[(k + 1) % poly.size()];
        twice += p.first * q.second - q.first * p.second;
    }
    return twice / 2;
}

}  // namespace

// Returns the number of pieces appended, 0 when no caster reaches the rectangle, or -1 when it is
// too edge-on to tell. Both output lists are added to, not cleared. Pieces of different casters
// may overlap, so `reached`, the summed share of the rectangle, can exceed 1.
int ShadowReach::find(const FlatRect& rect, const Mat4& model, const ShadowLookup& lookup, const std::vector<WorldBox>& casters,
                      std::vector<Vertex>& vertices, std::vector<std::uint32_t>& indices, float* reached) {
    if (reached) *reached = 0;
    // The rectangle in the map's space: an affine map of (a, b).
    const Mat4 to_map = lookup.to_map * model;
    // Edges take w = 0 to leave out the translation. Nothing is divided by w, so the combined
    // matrix has to be affine.
    const Vec3 m0 = Vec3(to_map * Vec4(rect.origin, 1)), mu = Vec3(to_map * Vec4(rect.u, 0)), mv = Vec3(to_map * Vec4(rect.v, 0));
    const double det = static_cast<double>(mu.x) * mv.y - static_cast<double>(mv.x) * mu.y;
    // Edge-on, the map sees the rectangle as a line.
    const double longer = std::max(std::hypot(mu.x, mu.y), std::hypot(mv.x, mv.y));
    if (!(longer > 0) || std::abs(det) < longer * longer * 1e-3) return -1;
    // (x, y) in the map back to (a, b), and the rectangle's depth there.
    auto ab = [&](double x, double y) {
        const double dx = x - m0.x, dy = y - m0.y;
        return Point((mv.y * dx - mv.x * dy) / det, (mu.x * dy - mu.y * dx) / det);
    };
    // Depth change per unit of map x and y, solved so that stepping along mu or mv changes the
    // depth by its z.
    const double px = (static_cast<double>(mu.z) * mv.y - static_cast<double>(mv.z) * mu.y) / det;
    const double py = (static_cast<double>(mv.z) * mu.x - static_cast<double>(mu.z) * mv.x) / det;
    auto plane_depth = [&](double x, double y) { return m0.z + px * (x - m0.x) + py * (y - m0.y); };
    // A caster darkens a point only when it stands in front of it by more
    // than the bias, and the filter reads texels up to `reach` away, where
    // the rectangle's own depth differs by up to this much.
    const double need = static_cast<double>(lookup.min_bias) - (std::abs(px) + std::abs(py)) * lookup.reach -
                        2.0 * static_cast<double>(lookup.depth_step);

    std::vector<Point>&points = points_, &hull = hull_, &scratch = scratch_;
    double total = 0;
    int pieces = 0;
    for (const WorldBox& box : casters) {
        points.clear();
        double ahead = -1e30;
        for (int k = 0; k < 8; ++k) {
            const Vec3 corner = box.center + Vec3(k & 1 ? box.half.x : -box.half.x, k & 2 ? box.half.y : -box.half.y,
                                                  k & 4 ? box.half.z : -box.half.z);
            const Vec3 p = Vec3(lookup.to_map * Vec4(corner, 1));
            // How far the box gets in front of the rectangle's plane, at its foremost corner. With
            // min_bias 0.002, slopes of 0.1 and 0.1, reach 0.001 and depth_step 0, `need` is
            // 0.0018, so a lead of 0.0015 casts nothing.
            ahead = std::max(ahead, plane_depth(p.x, p.y) - p.z);
            // Where on the rectangle the map reads this corner's texels,
            // and those up to `reach` around them.
            for (int d = 0; d < 4; ++d)
                points.push_back(ab(p.x + (d & 1 ? lookup.reach : -lookup.reach), p.y + (d & 2 ? lookup.reach : -lookup.reach)));
        }
        // Flat on the rectangle, under it or too close in front to darken it.
        if (ahead <= need) continue;
        // The mapping is affine, so the hull of the widened corners covers the footprint of the
        // whole box.
        convex_hull(points, hull);
        clip_to_unit_square(hull, scratch);
        if (hull.size() < 3) continue;
        total += std::abs(area(hull));
        // A fan over the piece, turned as the rectangle's own triangles.
        const auto at = static_cast<std::uint32_t>(vertices.size());
        for (const Point& p : hull) vertices.push_back(rect.at(static_cast<float>(p.first), static_cast<float>(p.second)));
        // The hull runs counter-clockwise in (a, b). Four corners give 0 1 2 and 0 2 3; a
        // clockwise rectangle swaps the last two of each, so face culling treats the pieces like
        // the original.
        for (std::uint32_t k = 1; k + 1 < hull.size(); ++k) {
            indices.push_back(at);
            indices.push_back(at + (rect.counter_clockwise ? k : k + 1));
            indices.push_back(at + (rect.counter_clockwise ? k + 1 : k));
        }
        ++pieces;
    }
    if (reached) *reached = static_cast<float>(total);
    return pieces;
}

}  // namespace ts
