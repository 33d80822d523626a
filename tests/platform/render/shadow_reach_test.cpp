// Which parts of a flat receiver a shadow may reach. The pieces found must
// hold every point the lit shader could darken (checked against a direct
// search of the shadow map's texels around each point), and stay near the
// casters, so the rest can be drawn without the lookup.

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <optional>
#include <vector>

#include "platform/render/mesh.hpp"
#include "platform/render/render_system.hpp"
#include "platform/render/shadow_reach.hpp"

namespace ts {
namespace {

TEST(FlatRectTest, PlanesAreRectanglesOtherShapesAndUnevenPlanesAreNot) {
    for (int subdivisions : {1, 4}) {
        const Mesh plane = primitives::plane(subdivisions);
        const std::optional<FlatRect> r = FlatRect::of(plane, 0);
        ASSERT_TRUE(r) << subdivisions;
        // Every vertex is where the rectangle puts it, with its normal and uv.
        for (const Vertex& v : plane.vertices) {
            const float a = (v.position.x - r->origin.x) / r->u.x, b = (v.position.z - r->origin.z) / r->v.z;
            const Vertex at = r->at(a, b);
            EXPECT_NEAR(glm::length(at.position - v.position), 0, 1e-6);
            EXPECT_NEAR(glm::length(at.normal - v.normal), 0, 1e-6);
            EXPECT_NEAR(glm::length(at.uv - v.uv), 0, 1e-6);
        }
    }
    EXPECT_FALSE(FlatRect::of(primitives::box(), 0));
    EXPECT_FALSE(FlatRect::of(primitives::cone(), 0));
    Mesh bent = primitives::plane(2);
    bent.vertices[4].uv += Vec2(0.2f, 0);  // the middle one: uv no longer even
    EXPECT_FALSE(FlatRect::of(bent, 0));
    Mesh half = primitives::plane(1);
    half.indices.resize(3);
    half.submeshes[0].count = 3;
    EXPECT_FALSE(FlatRect::of(half, 0));
}

// The shadow map as the lit shader reads it, and a direct answer to
// whether it can darken a point: is there a texel within reach whose column
// passes through a caster box nearer the light than the point less the bias?
struct Scene {
    int size = 2048;
    Mat4 light_view_proj{1};
    ShadowLookup lookup;
    Mat4 from_map{1};
    std::vector<WorldBox> boxes;

    explicit Scene(Vec3 light_dir) {
        ShadowFit fit;
        light_view_proj = fit.fit(Vec3(0, 2, -10), glm::normalize(Vec3(0, -0.2f, 1)), light_dir, 40, size);
        lookup.to_map = glm::scale(glm::translate(Mat4(1), Vec3(0.5f)), Vec3(0.5f)) * light_view_proj;
        const float texel = 1.0f / static_cast<float>(size);
        lookup.reach = 2 * texel * 1.001f;
        lookup.min_bias = 1.5f * 2 * texel * 0.999f;
        lookup.depth_step = 1.0f / 65535;
        from_map = glm::inverse(lookup.to_map);
    }

    // The nearest depth of the boxes along the map's column through (x, y).
    std::optional<float> column_depth(float x, float y) const {
        const Vec3 p0 = Vec3(from_map * Vec4(x, y, 0, 1)), p1 = Vec3(from_map * Vec4(x, y, 1, 1));
        std::optional<float> best;
        for (const WorldBox& b : boxes) {
            float t0 = 0, t1 = 1;
            for (int k = 0; k < 3; ++k) {
                const float d = p1[k] - p0[k], lo = b.center[k] - b.half[k] - p0[k], hi = b.center[k] + b.half[k] - p0[k];
                if (std::abs(d) < 1e-12f) {
                    if (lo > 0 || hi < 0) t0 = 2;
                    continue;
                }
                const float a = std::min(lo / d, hi / d), c = std::max(lo / d, hi / d);
                t0 = std::max(t0, a);
                t1 = std::min(t1, c);
            }
            if (t0 <= t1 && (!best || t0 < *best)) best = t0;
        }
        return best;
    }
    bool can_darken(const Vec3& world) const {
        const Vec3 p = Vec3(lookup.to_map * Vec4(world, 1));
        const float texel = 1.0f / static_cast<float>(size);
        // The texel centres the four filtered taps read.
        const float cx = std::floor(p.x * static_cast<float>(size) - 0.5f), cy = std::floor(p.y * static_cast<float>(size) - 0.5f);
        for (int j = -1; j <= 2; ++j)
            for (int i = -1; i <= 2; ++i) {
                const float tx = (cx + static_cast<float>(i) + 0.5f) * texel, ty = (cy + static_cast<float>(j) + 0.5f) * texel;
                const std::optional<float> d = column_depth(tx, ty);
                if (d && *d < p.z - lookup.min_bias) return true;
            }
        return false;
    }
};

// Whether (a, b) lies in one of the pieces' triangles, in the rectangle's terms.
bool in_pieces(const FlatRect& r, const std::vector<Vertex>& vertices, const std::vector<std::uint32_t>& indices, float a,
               float b) {
    auto ab = [&](std::uint32_t i) {
        const Vec3 d = vertices[i].position - r.origin;
        return Vec2(d.x / r.u.x, d.z / r.v.z);
    };
    auto cross = [](Vec2 p, Vec2 q, Vec2 s) { return (q.x - p.x) * (s.y - p.y) - (q.y - p.y) * (s.x - p.x); };
    const Vec2 s(a, b);
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const Vec2 p0 = ab(indices[t]), p1 = ab(indices[t + 1]), p2 = ab(indices[t + 2]);
        const float c0 = cross(p0, p1, s), c1 = cross(p1, p2, s), c2 = cross(p2, p0, s);
        if ((c0 >= -1e-9f && c1 >= -1e-9f && c2 >= -1e-9f) || (c0 <= 1e-9f && c1 <= 1e-9f && c2 <= 1e-9f)) return true;
    }
    return false;
}

TEST(ShadowReachTest, PiecesHoldEveryPointACasterCanDarkenAndLittleElse) {
    const struct {
        const char* what;
        Vec3 light;
        WorldBox box;
        bool reaches;
    } cases[] = {
        {"a cone on the ground", {0.3f, -1, 0.4f}, {{1, 0.35f, 4}, {0.2f, 0.35f, 0.2f}}, true},
        {"a car, low sun", {-0.8f, -0.5f, 0.3f}, {{-2, 0.75f, 8}, {1, 0.75f, 2.2f}}, true},
        {"a road lying on it", {0.3f, -1, 0.4f}, {{0, 0.01f, 5}, {3, 0, 12}}, false},
        {"a box under it", {0.3f, -1, 0.4f}, {{2, -1, 5}, {1, 0.5f, 1}}, false},
    };
    const FlatRect rect = *FlatRect::of(primitives::plane(1), 0);
    // A 60 m ground, turned a little, as a level scales its plane.
    const Mat4 model = glm::scale(glm::rotate(Mat4(1), 0.3f, Vec3(0, 1, 0)), Vec3(60, 1, 60));
    const Mat4 to_local = glm::inverse(model);
    for (const auto& c : cases) {
        Scene scene(c.light);
        scene.boxes = {c.box};
        std::vector<Vertex> vertices;
        std::vector<std::uint32_t> indices;
        ShadowReach reach;
        float reached = -1;
        const int n = reach.find(rect, model, scene.lookup, scene.boxes, vertices, indices, &reached);
        ASSERT_GE(n, 0) << c.what;
        EXPECT_EQ(n > 0, c.reaches) << c.what;
        EXPECT_EQ(reached > 0, c.reaches) << c.what;
        EXPECT_LT(reached, 0.05f) << c.what;
        int darkened = 0, outside = 0;
        // Points every 5 cm over the 20 m around the box.
        for (float z = c.box.center.z - 10; z <= c.box.center.z + 10; z += 0.05f)
            for (float x = c.box.center.x - 10; x <= c.box.center.x + 10; x += 0.05f) {
                const Vec3 local = Vec3(to_local * Vec4(x, 0, z, 1));
                const float a = (local.x - rect.origin.x) / rect.u.x, b = (local.z - rect.origin.z) / rect.v.z;
                const bool dark = scene.can_darken(Vec3(x, 0, z));
                darkened += dark;
                if (dark) {
                    EXPECT_TRUE(in_pieces(rect, vertices, indices, a, b)) << c.what << " at " << x << ", " << z;
                }
                outside += in_pieces(rect, vertices, indices, a, b) ? 0 : 1;
            }
        EXPECT_EQ(darkened > 0, c.reaches) << c.what;
        // Far from the box nothing is in reach.
        if (c.reaches) {
            EXPECT_GT(outside, 401 * 401 / 2) << c.what;
        }
    }
}

TEST(ShadowReachTest, EdgeOnToTheLightCannotBeTold) {
    Scene scene({0, -1, 0});
    scene.boxes = {{{0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}}};
    const FlatRect rect = *FlatRect::of(primitives::plane(1), 0);
    // Stood up on its edge, with the light straight down.
    const Mat4 wall = glm::rotate(glm::scale(Mat4(1), Vec3(10)), 1.5707964f, Vec3(1, 0, 0));
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    EXPECT_EQ(ShadowReach().find(rect, wall, scene.lookup, scene.boxes, vertices, indices), -1);
    EXPECT_TRUE(vertices.empty());
}

}  // namespace
}  // namespace ts
