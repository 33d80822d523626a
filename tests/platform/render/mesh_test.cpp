// The car primitives (tyre, spoked rim, lofted shell) and the check for
// faces that flicker, on small made-up meshes.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/mesh.hpp"

namespace ts {
namespace {

double signed_volume(const Mesh& m) {
    double v = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const Vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                   c = m.vertices[m.indices[i + 2]].position;
        v += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return v;
}

// Every triangle's winding agrees with its vertex normals, so culling and
// lighting see the same side.
void expect_normals_agree(const Mesh& m, const std::string& what) {
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const Vertex& a = m.vertices[m.indices[i]];
        const Vec3 face = glm::cross(m.vertices[m.indices[i + 1]].position - a.position,
                                     m.vertices[m.indices[i + 2]].position - a.position);
        ASSERT_GT(glm::dot(face, a.normal), 0) << what << " triangle " << i / 3;
    }
}

// A box-like tube along -Z: four corners a section, the top one on the
// mirror plane, rows at z = 1, 0, -1.
ShellLoft tube(float half_width = 0.5f) {
    ShellLoft s;
    s.columns = 4;
    for (float z : {1.0f, 0.0f, -1.0f})
        for (Vec3 p : {Vec3(0, 0, z), Vec3(half_width, 0, z), Vec3(half_width, 1, z), Vec3(0, 1, z)}) s.points.push_back(p);
    s.faces.assign(6, 0);
    s.first_cap = {1};
    s.last_cap = {2};
    s.crease = 30;
    return s;
}

TEST(CarPrimitivesTest, TyreRimAndShellAreSolidsFacingOut) {
    const Mesh tyre = primitives::tyre(0.64f, 20);
    const Mesh rim = primitives::spoked_rim(0.64f, 5, 20);
    const Mesh box = primitives::shell(tube());
    for (const Mesh* m : {&tyre, &rim, &box}) {
        SCOPED_TRACE(m->name);
        EXPECT_TRUE(m->closed());
        EXPECT_GT(signed_volume(*m), 0);
        expect_normals_agree(*m, m->name);
    }
    // The shell is the box it was lofted as: 1 x 1 x 2.
    EXPECT_NEAR(signed_volume(box), 2.0, 1e-4);
    EXPECT_NEAR(box.bounds_min().x, -0.5f, 1e-6);
    ASSERT_EQ(box.submesh_count(), 3);
    EXPECT_EQ(box.submeshes[1].count, 12u) << "the front cap: one strip, a quad each side of the mirror plane";
    // The tyre stays within its unit size and round its bead; the rim
    // inside the bead, its face set back from the side wall.
    EXPECT_NEAR(tyre.bounds_max().y, 0.5f, 1e-3);
    EXPECT_NEAR(tyre.bounds_max().x - tyre.bounds_min().x, 1.0f, 1e-3);
    for (const Vertex& v : rim.vertices) {
        ASSERT_LT(std::hypot(v.position.y, v.position.z), 0.32f) << "inside the bead";
        ASSERT_LT(v.position.x, 0.45f) << "behind the side wall";
    }
    // More spokes, more rim; none leaves the barrel and hub.
    EXPECT_GT(primitives::spoked_rim(0.64f, 8).indices.size(), primitives::spoked_rim(0.64f, 4).indices.size());
    EXPECT_TRUE(primitives::spoked_rim(0.64f, 0).closed());
}

TEST(CarPrimitivesTest, ShellSlotsHolesCapsAndLinings) {
    // The side quads of the middle span are glass (slot 3); the top span
    // of the rear half is a hole.
    ShellLoft s = tube();
    s.faces = {0, 0, 0, 3, 3, -1};
    s.first_cap = {1, 4, 1};
    const Mesh m = primitives::shell(s);
    ASSERT_EQ(m.submesh_count(), 5);
    EXPECT_EQ(m.submeshes[3].count, 24u) << "two quads and their mirror images";
    EXPECT_EQ(m.submeshes[4].count, 12u) << "the front cap's middle strip";
    EXPECT_FALSE(m.closed()) << "the hole";
    // Rows running the other way give the same outward solid.
    ShellLoft back = tube();
    for (int r = 0; r < back.rows(); ++r)
        for (int c = 0; c < back.columns; ++c) back.points[static_cast<size_t>(r * 4 + c)].z *= -1;
    EXPECT_NEAR(signed_volume(primitives::shell(back)), 2.0, 1e-4);
    // A lining faces in.
    ShellLoft lining = tube();
    lining.inward = true;
    const Mesh in = primitives::shell(lining);
    EXPECT_NEAR(signed_volume(in), -2.0, 1e-4);
    expect_normals_agree(in, "lining");
    // Bends sharper than the crease keep their edge; the seam at the mirror
    // plane is smooth across.
    for (const Vertex& v : primitives::shell(tube()).vertices)
        ASSERT_NEAR(std::max({std::fabs(v.normal.x), std::fabs(v.normal.y), std::fabs(v.normal.z)}), 1, 1e-5)
            << "a box's corners stay sharp and its roof flat across the seam";
    // A rounded section is shaded smooth, across the seam too.
    ShellLoft round;
    round.columns = 7;
    for (float z : {1.0f, -1.0f})
        for (int k = 0; k < 7; ++k) {
            const float a = 3.14159265f * (static_cast<float>(k) / 6 - 0.5f);
            round.points.emplace_back(std::cos(a), std::sin(a), z);
        }
    round.faces.assign(6, 0);
    for (const Vertex& v : primitives::shell(round).vertices) {
        const Vec2 radial = glm::normalize(Vec2(v.position.x, v.position.y));
        ASSERT_GT(glm::dot(radial, Vec2(v.normal.x, v.normal.y)), 0.98f) << "smooth like the circle";
    }
    // Ends cut from the outline itself close the shell even where points
    // line up along its bottom or the outline is a U (a pickup's bed).
    for (bool bed : {false, true}) {
        ShellLoft u;
        u.columns = 7;
        const Vec2 outline[7] = {{0, 0}, {0.3f, 0}, {0.5f, 0}, {0.5f, 1}, {0.4f, 1}, {0.4f, bed ? 0.3f : 1.1f}, {0, bed ? 0.3f : 1.1f}};
        for (float z : {1.0f, 0.2f, -1.0f})
            for (Vec2 p : outline) u.points.emplace_back(p.x, p.y, z);
        u.faces.assign(12, 0);
        u.first_cap = {1};
        u.last_cap = {2};
        const Mesh closed = primitives::shell(u);
        EXPECT_TRUE(closed.closed()) << (bed ? "a U" : "points in a line");
        const double volume = bed ? 2 * (2 * 0.5 * 0.3 + 2 * 0.1 * 0.7) : 2 * (2 * 0.5 * 1 + 2 * 0.4 * 0.1);
        EXPECT_NEAR(signed_volume(closed), volume, 1e-4);
    }
    // An end in two slots (a bumper under a painted face) keeps each to its
    // own band: no triangle of the bumper's slot reaches above the bumper.
    {
        ShellLoft f;
        f.columns = 5;
        for (float z : {1.0f, -1.0f})
            for (Vec2 p : {Vec2(0, 0), Vec2(0.5f, 0), Vec2(0.5f, 0.3f), Vec2(0.45f, 1), Vec2(0, 1)})
                f.points.emplace_back(p.x, p.y, z);
        f.faces.assign(4, 0);
        f.first_cap = {2, 2, 1, 1};
        f.last_cap = {1};
        const Mesh m = primitives::shell(f);
        EXPECT_TRUE(m.closed());
        ASSERT_EQ(m.submesh_count(), 3);
        double bumper = 0;
        const SubMesh& sm = m.submeshes[2];
        for (std::uint32_t i = sm.first; i + 2 < sm.first + sm.count; i += 3) {
            const Vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                       c = m.vertices[m.indices[i + 2]].position;
            for (const Vec3& v : {a, b, c}) EXPECT_LE(v.y, 0.3f + 1e-5f) << "the bumper's slot above the bumper";
            bumper += glm::length(glm::cross(b - a, c - a)) / 2;
        }
        EXPECT_NEAR(bumper, 2 * 0.5 * 0.3, 1e-4) << "the band under the bumper's top, both halves";
    }
    // Collapsed points make no slivers.
    ShellLoft pinched = tube();
    pinched.points[1] = pinched.points[0];
    const Mesh p = primitives::shell(pinched);
    for (size_t i = 0; i + 2 < p.indices.size(); i += 3) {
        const Vec3 a = p.vertices[p.indices[i]].position;
        EXPECT_GT(glm::length(glm::cross(p.vertices[p.indices[i + 1]].position - a, p.vertices[p.indices[i + 2]].position - a)),
                  1e-6f);
    }
}

TEST(CarPrimitivesTest, ShellSpecsSayWhatIsWrong) {
    const struct {
        const char* what;
        void (*spoil)(ShellLoft&);
        const char* says;
    } cases[] = {
        {"one column", [](ShellLoft& s) { s.columns = 1; }, "two columns"},
        {"a part row", [](ShellLoft& s) { s.points.pop_back(); }, "whole rows"},
        {"one row", [](ShellLoft& s) { s.points.resize(4); s.faces.clear(); }, "two rows"},
        {"a face short", [](ShellLoft& s) { s.faces.pop_back(); }, "one slot per quad: 6"},
        {"two cap slots", [](ShellLoft& s) { s.first_cap = {1, 2}; }, "one per strip: 3"},
        {"slot too high", [](ShellLoft& s) { s.faces[2] = 32; }, "-1..31"},
        {"not a number", [](ShellLoft& s) { s.points[5].y = NAN; }, "not a number"},
    };
    EXPECT_EQ(tube().fault(), "");
    for (const auto& c : cases) {
        ShellLoft s = tube();
        c.spoil(s);
        EXPECT_NE(s.fault().find(c.says), std::string::npos) << c.what << ": " << s.fault();
        EXPECT_EQ(primitives::shell(s).indices.size(), 0u) << c.what;
    }
}

std::vector<Triangle> boxes(const std::vector<Mat4>& placed) {
    std::vector<Triangle> out;
    for (const Mat4& m : placed) append_triangles(primitives::box(), m, out);
    return out;
}

Mat4 at(Vec3 p, Vec3 size = Vec3(1)) { return glm::scale(glm::translate(Mat4(1), p), size); }

TEST(CoplanarOverlapTest, FindsFacesThatShareAPlaneAndOverlap) {
    const Mat4 base = at(Vec3(0));
    const struct {
        const char* what;
        std::vector<Mat4> boxes;
        bool flickers;
    } cases[] = {
        {"a box alone", {base}, false},
        {"overlapping, tops level", {base, at(Vec3(0.5f, 0, 0.3f))}, true},
        {"a light flush with the front", {base, at(Vec3(0.2f, 0.1f, 0.47f), Vec3(0.3f, 0.1f, 0.06f))}, true},
        {"a light standing 5 mm proud", {base, at(Vec3(0.2f, 0.1f, 0.475f), Vec3(0.3f, 0.1f, 0.06f))}, false},
        {"a light within the tolerance", {base, at(Vec3(0.2f, 0.1f, 0.471f), Vec3(0.3f, 0.1f, 0.06f))}, true},
        {"side by side, sharing a face", {base, at(Vec3(1, 0, 0))}, false},
        {"side by side, sharing an edge only", {base, at(Vec3(1, 1, 0))}, false},
        {"stacked: bottom against top", {base, at(Vec3(0, 1, 0))}, false},
        {"turned a few degrees", {base, glm::rotate(at(Vec3(0.3f, 0, 0)), 0.1f, glm::normalize(Vec3(1, 1, 1)))}, false},
        {"turned flat on the same floor", {base, glm::rotate(at(Vec3(0.3f, 0, 0)), 0.5f, Vec3(0, 1, 0))}, true},
        {"the same box twice", {base, base}, true},
        {"far apart", {base, at(Vec3(40, 0, 0))}, false},
    };
    for (const auto& c : cases) {
        const std::vector<Triangle> tris = boxes(c.boxes);
        const auto found = coplanar_overlaps(tris);
        EXPECT_EQ(!found.empty(), c.flickers) << c.what;
        for (const CoplanarOverlap& o : found) {
            EXPECT_LT(o.a, o.b) << c.what;
            EXPECT_LT(o.a, size_t{12}) << c.what << ": one triangle from each box";
            EXPECT_GE(o.b, size_t{12}) << c.what;
        }
    }
    // The list stops at the limit.
    EXPECT_EQ(coplanar_overlaps(boxes({base, base}), 0.002f, 3).size(), 3u);
    // Every primitive alone is clean, and so is a shell.
    for (std::string_view name : primitive_names()) {
        auto m = make_primitive(name);
        if (!m) continue;
        std::vector<Triangle> tris;
        append_triangles(*m, Mat4(1), tris);
        EXPECT_TRUE(coplanar_overlaps(tris).empty()) << name;
    }
}

}  // namespace
}  // namespace ts
