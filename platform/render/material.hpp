#pragma once
// Materials: a colour, an optional texture and how the surface is shaded.
// Assets by name from content/materials/NAME.json, shared by every renderer
// that names them; a renderer's `material(i)` makes its own instance.
//
//   { "shader": "lit", "color": "#D02020", "texture": "asphalt.png",
//     "smoothness": 0.6, "reflectivity": 0.3, "double_sided": false }
//   { "shader": "sky", "sky_top": "#3A70C8", "sky_horizon": "#CFE3EE",
//     "sky_bottom": "#3C5A2A", "sun_size": 0.04, "fog_start": 30, "fog_end": 120 }
//   { "color": "#4F7A3A", "texture": "grass.png", "texture_scale": [0.25, 0.25], "world_uv": true }
//
// Colours are "#RRGGBB[AA]" text or [r, g, b(, a)] lists of 0..1 numbers.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/color.hpp"
#include "platform/engine/math.hpp"

namespace ts {

enum class Shading { lit, unlit, sky };

class Material {
public:
    std::string name;
    Shading shading = Shading::lit;
    Color color = Color::white();
    // A PNG next to the material files; empty = none.
    std::filesystem::path texture;
    Vec2 texture_scale{1, 1};
    // Texture coordinates from the world's x and z instead of the mesh's, so
    // grounds and roads of any size share one texel size and meet seamlessly.
    bool world_uv = false;
    float smoothness = 0.2f;    // 0 matte .. 1 glossy highlight
    float reflectivity = 0.0f;  // how much of the reflection cube map shows
    bool transparent = false;   // blended, drawn after the opaque objects
    bool double_sided = false;
    // The sky: a gradient from the ground below the horizon to the top.
    Color sky_top{0.23f, 0.44f, 0.78f, 1};
    Color sky_horizon{0.81f, 0.89f, 0.93f, 1};
    Color sky_bottom{0.24f, 0.35f, 0.17f, 1};
    float sun_size = 0.03f;  // 0 = no sun disc
    // Distance fog while this is the sky: lit surfaces fade to the horizon
    // colour from fog_start to fog_end metres from the eye, so the world's
    // edge melts into the sky. fog_end 0 = no fog.
    float fog_start = 0;
    float fog_end = 0;

    // Colour properties by shader name: "_Color" is the main colour, the
    // sky's are "_SkyTop", "_SkyHorizon" and "_SkyBottom". Unknown names are
    // ignored on set and read as nothing.
    void set_color(std::string_view property, const Color& c);
    std::optional<Color> get_color(std::string_view property) const;
    bool has_property(std::string_view property) const;
};

// The reflection that glossy materials show. A procedural cube map: the same
// three-colour gradient as a sky, from content/cubemaps/NAME.json, or taken
// from a sky material of that name.
struct Cubemap {
    std::string name;
    Color top{0.23f, 0.44f, 0.78f, 1};
    Color horizon{0.81f, 0.89f, 0.93f, 1};
    Color bottom{0.24f, 0.35f, 0.17f, 1};
};

// Parses a material file's text; on failure returns null with `error` set.
std::shared_ptr<Material> parse_material(std::string_view name, const std::string& json_text,
                                         const std::filesystem::path& folder, std::string& error);
std::shared_ptr<Cubemap> parse_cubemap(std::string_view name, const std::string& json_text, std::string& error);
Cubemap cubemap_from_sky(const Material& sky);

}  // namespace ts
