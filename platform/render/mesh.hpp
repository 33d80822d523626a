#pragma once
// Triangle meshes and the procedural primitives that content is built from,
// so cars, cones and barriers need no modelling tool.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.hpp"

namespace ts {

struct Vertex {
    Vec3 position{0, 0, 0};
    Vec3 normal{0, 1, 0};
    Vec2 uv{0, 0};
};

// A range of indices drawn with one material slot.
struct SubMesh {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

class Mesh {
public:
    Mesh();
    Mesh(const Mesh& o);
    Mesh(Mesh&& o) noexcept;
    Mesh& operator=(const Mesh& o);
    Mesh& operator=(Mesh&& o) noexcept;

    std::string name;
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<SubMesh> submeshes;

    // Unique per mesh for the life of the process, so a backend's GPU copy
    // never belongs to a different mesh at a reused address.
    std::uint64_t id() const { return id_; }
    // Call after editing the lists in place.
    void mark_changed();
    int submesh_count() const { return static_cast<int>(submeshes.size()); }
    // Bounding box in mesh space.
    Vec3 bounds_min() const { return bounds_min_; }
    Vec3 bounds_max() const { return bounds_max_; }
    void recalculate_bounds();
    // Whether the triangles bound a solid, wound outward: every edge has a
    // face on each side, turning opposite ways. Points closer than a hair
    // count as one, as seams repeat them with other normals. Kept until
    // the mesh changes.
    bool closed() const;

    // Appends another mesh's triangles, moved by `m`, into submesh `slot`
    // (the submesh list grows as needed). Keeps the other's own submeshes
    // apart when `slot` is negative: its submesh k lands in slot k.
    void append(const Mesh& other, const Mat4& m, int slot);

private:
    std::uint64_t id_;
    mutable std::uint64_t closed_for_ = 0;  // the id `closed_` was worked out for
    mutable bool closed_ = false;
    Vec3 bounds_min_{0, 0, 0};
    Vec3 bounds_max_{0, 0, 0};
};

// A shell lofted through cross-sections, for car bodies: each row of
// `points` is one section, `columns` points from the mirror plane's bottom
// round the +X side to its top; the -X half is the mirror image. The quad
// between rows r, r+1 and columns c, c+1 draws in submesh
// faces[r * (columns - 1) + c], or not at all where that is -1. The first
// and last rows are closed by caps: strip c joins columns c and c + 1 to
// their mirror images, in submesh first_cap[c] (last_cap[c]); one entry
// serves every strip, none or -1 leaves the end open. Normals are smooth
// within a submesh except across bends sharper than `crease` degrees.
// Faces turn outward, or in when `inward` (a lining seen from inside).
struct ShellLoft {
    int columns = 0;
    std::vector<Vec3> points;
    std::vector<int> faces;
    std::vector<int> first_cap;
    std::vector<int> last_cap;
    float crease = 40;
    bool inward = false;

    int rows() const { return columns > 0 ? static_cast<int>(points.size()) / columns : 0; }
    // What is wrong with the lists, or empty.
    std::string fault() const;
};

// The primitives, unit sized and centred on the origin unless said:
//   box          1 x 1 x 1
//   rounded_box  1 x 1 x 1 with edges rounded by `bevel` (0..0.5)
//   plane        1 x 1 in the XZ plane, facing +Y
//   cylinder     radius 0.5, height 1 along Y
//   cone         base radius 0.5 at y = -0.5, tip at y = 0.5
//   sphere       radius 0.5
//   wheel        radius 0.5, width 1 along the X axle; submesh 0 is the
//                tyre, submesh 1 the rim (radius `rim` of the wheel's, 0..1)
//   tyre         radius 0.5, width 1 along the X axle: tread, rounded
//                shoulders and bulging side walls down to the bead at
//                radius `rim` of the wheel's
//   spoked_rim   fits that tyre: a barrel with a lip, `spokes` spokes and
//                a hub, its face towards +X, set back from the side wall
//   shell        lofted from a ShellLoft (in its own units)
namespace primitives {
Mesh box();
Mesh rounded_box(float bevel = 0.1f, int segments = 1);
Mesh plane(int subdivisions = 1);
Mesh cylinder(int segments = 24);
Mesh cone(int segments = 24);
Mesh sphere(int rings = 12, int segments = 24);
Mesh wheel(float rim = 0.64f, int segments = 24);
Mesh tyre(float rim = 0.64f, int segments = 24);
Mesh spoked_rim(float rim = 0.64f, int spokes = 5, int segments = 24);
Mesh shell(const ShellLoft& loft);
}  // namespace primitives

// A primitive by name ("box", "rounded_box", "plane", "cylinder", "cone",
// "sphere", "wheel", "tyre", "spoked_rim"); null for any other name ("shell"
// needs its sections).
std::shared_ptr<Mesh> make_primitive(std::string_view name);
const std::vector<std::string_view>& primitive_names();

// Faces that flicker: two triangles facing the same way in one plane (within
// `tolerance` metres and about a degree) whose insides overlap, which the
// depth test cannot order. Triangles that only share an edge or a corner,
// and faces back to back, do not count.
struct Triangle {
    Vec3 p[3];
};
struct CoplanarOverlap {
    size_t a = 0, b = 0;  // indices into the list checked, a < b
};
// Appends the mesh's triangles, moved by `m`.
void append_triangles(const Mesh& mesh, const Mat4& m, std::vector<Triangle>& out);
// At most `limit` overlaps, in no particular order.
std::vector<CoplanarOverlap> coplanar_overlaps(const std::vector<Triangle>& tris, float tolerance = 0.002f,
                                               size_t limit = 32);

}  // namespace ts
