#pragma once
// Where on a flat receiver a shadow can fall. The software renderer pays for
// every shadow-map lookup of every pixel, and most of a ground plane is far
// from anything that casts; the parts a shadow may reach are found on the
// CPU, cell by cell, so the rest can be drawn without the lookup and look
// the same.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/render/mesh.hpp"
#include "platform/render/render_system.hpp"

namespace ts {

// A submesh that is one flat rectangle with its normal and texture
// coordinates spread evenly over it, as a plane is. Corners at `origin`,
// `origin + u`, `origin + v` and `origin + u + v`, in the mesh's space.
struct FlatRect {
    Vec3 origin{0, 0, 0}, u{0, 0, 0}, v{0, 0, 0};
    Vec3 normal{0, 1, 0};
    Vec2 uv_origin{0, 0}, uv_u{0, 0}, uv_v{0, 0};
    // Whether its triangles turn from u to v about u x v (as seen from the
    // side u x v points to), so the pieces cut from it face the same way.
    bool counter_clockwise = true;

    // Null when the submesh is anything else.
    static std::optional<FlatRect> of(const Mesh& mesh, int submesh);
    // The vertex at (a, b), both 0..1 across the rectangle.
    Vertex at(float a, float b) const;
};

// The shadow map as the lit shader reads it.
struct ShadowLookup {
    // From the world to the map's texture coordinates (x, y) and depth (z),
    // each 0..1; orthographic.
    Mat4 to_map{1};
    // How far from a pixel's own place the filter reads, in texture
    // coordinates, and the least depth bias the shader subtracts.
    float reach = 0;
    float min_bias = 0;
    // The smallest depth step the map stores.
    float depth_step = 0;
};

// The parts of a flat rectangle that a shadow may reach: for each caster
// box that can darken some point of it, the part where the map reads that
// box's texels, as a convex piece. What no piece covers no shadow reaches.
// Keeps its working lists from call to call.
class ShadowReach {
public:
    // For `rect` placed in the world by `model`: appends each piece's
    // triangles, turned as the rectangle's own, to `vertices` and `indices`
    // (in mesh space; the indices count from the start of `vertices`);
    // pieces may overlap. Returns the number of pieces, or -1 when the
    // rectangle stands edge-on to the light and cannot be told apart this
    // way. `reached`, when given, gets the pieces' summed area as a part of
    // the rectangle's.
    int find(const FlatRect& rect, const Mat4& model, const ShadowLookup& lookup, const std::vector<WorldBox>& casters,
             std::vector<Vertex>& vertices, std::vector<std::uint32_t>& indices, float* reached = nullptr);

private:
    std::vector<std::pair<double, double>> points_, hull_, scratch_;
};

}  // namespace ts
