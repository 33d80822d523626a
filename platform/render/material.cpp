/*
 * Turns JSON text into materials and cubemaps, and reaches a material's colours through property
 * names such as "_Color". Both parsers fill a fresh object key by key and give up at the first
 * unknown key or bad value, setting `error` and returning null, so a caller never receives a
 * half-filled object. Keys left out keep the defaults of the type. The small readers report a
 * wrong JSON type by returning false, which the parsers turn into a message naming the key.
 */
#include "platform/render/material.hpp"

#include <nlohmann/json.hpp>

namespace ts {

namespace {

using Json = nlohmann::json;

// Takes either a string for parse_html_color or an array of three or four numbers. `out` is
// written only once the whole value has been read, so a failure halfway through an array leaves it
// as it was.
bool read_color(const Json& j, Color& out) {
    if (j.is_string()) {
        auto c = parse_html_color(j.get<std::string>());
        if (!c) return false;
        out = *c;
        return true;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Alpha starts at 1 so that three numbers give an opaque colour: [0.5, 0, 0] becomes {0.5,
        // 0, 0, 1}.
        float v[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) return false;
            v[i] = j[i].get<float>();
        }
        out = {v[0], v[1], v[2], v[3]};
        return true;
    }
    return false;
}

// Whole numbers pass as well, so 1 and 1.0 read alike, but a quoted "1" is refused.
bool read_float(const Json& j, float& out) {
    if (!j.is_number()) return false;
    out = j.get<float>();
    return true;
}

// Accepts only true and false; 0 and 1 are numbers in JSON and are refused.
bool read_bool(const Json& j, bool& out) {
    if (!j.is_boolean()) return false;
    out = j.get<bool>();
    return true;
}

}  // namespace

// An unknown name changes nothing and reports nothing. The names here must match those in
// get_color, or a colour could be set but not read back.
void Material::set_color(std::string_view property, const Color& c) {
    if (property == "_Color") color = c;
    else if (property == "_SkyTop") sky_top = c;
    else if (property == "_SkyHorizon") sky_horizon = c;
    else if (property == "_SkyBottom") sky_bottom = c;
}

std::optional<Color> Material::get_color(std::string_view property) const {
    if (property == "_Color") return color;
    if (property == "_SkyTop") return sky_top;
    if (property == "_SkyHorizon") return sky_horizon;
    if (property == "_SkyBottom") return sky_bottom;
    return std::nullopt;
}

// Knows the colour properties alone, since it asks get_color.
bool Material::has_property(std::string_view property) const { return get_color(property).has_value(); }

std::shared_ptr<Material> parse_material(std::string_view name, const std::string& json_text,
                                         const std::filesystem::path& folder, std::string& error) {
    // The false turns off exceptions, so malformed text comes back as a discarded value for the
    // next check to catch.
    Json j = Json::parse(json_text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "not a JSON object";
        return nullptr;
    }
    auto m = std::make_shared<Material>();
    m->name = std::string(name);
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        bool ok = true;
        if (key == "shader") {
            const std::string s = v.is_string() ? v.get<std::string>() : "";
            if (s == "lit") m->shading = Shading::lit;
            else if (s == "unlit") m->shading = Shading::unlit;
            else if (s == "sky") m->shading = Shading::sky;
            else ok = false;
        } else if (key == "color") {
            ok = read_color(v, m->color);
        } else if (key == "texture") {
            ok = v.is_string();
            if (ok) {
                const std::string t = v.get<std::string>();
                // Textures stay inside the materials folder.
                ok = !t.empty() && t.front() != '/' && t.find("..") == std::string::npos;
                // The path is only joined here, not opened, so a missing picture does not fail the
                // parse.
                if (ok) m->texture = folder / t;
            }
        } else if (key == "texture_scale") {
            ok = v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number();
            if (ok) m->texture_scale = {v[0].get<float>(), v[1].get<float>()};
        } else if (key == "world_uv") {
            ok = read_bool(v, m->world_uv);
        } else if (key == "fog_start") {
            // The read comes first, as the range test looks at the value it has just stored.
            ok = read_float(v, m->fog_start) && m->fog_start >= 0;
        } else if (key == "fog_end") {
            ok = read_float(v, m->fog_end) && m->fog_end >= 0;
        } else if (key == "smoothness") {
            ok = read_float(v, m->smoothness);
        } else if (key == "reflectivity") {
            ok = read_float(v, m->reflectivity);
        } else if (key == "transparent") {
            ok = read_bool(v, m->transparent);
        } else if (key == "double_sided") {
            ok = read_bool(v, m->double_sided);
        } else if (key == "sky_top") {
            ok = read_color(v, m->sky_top);
        } else if (key == "sky_horizon") {
            ok = read_color(v, m->sky_horizon);
        } else if (key == "sky_bottom") {
            ok = read_color(v, m->sky_bottom);
        } else if (key == "sun_size") {
            ok = read_float(v, m->sun_size);
        } else {
            error = "unknown field '" + key + "'";
            return nullptr;
        }
        if (!ok) {
            error = "bad value for '" + key + "'";
            return nullptr;
        }
    }
    // Checked after the loop because it needs both values, whichever key came first. With
    // fog_start 10, a fog_end of 10 is refused and 10.5 passes; a fog_end of 0 skips the test.
    if (m->fog_end > 0 && m->fog_end <= m->fog_start) {
        error = "fog_end must lie beyond fog_start";
        return nullptr;
    }
    return m;
}

std::shared_ptr<Cubemap> parse_cubemap(std::string_view name, const std::string& json_text, std::string& error) {
    Json j = Json::parse(json_text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "not a JSON object";
        return nullptr;
    }
    auto c = std::make_shared<Cubemap>();
    c->name = std::string(name);
    for (auto it = j.begin(); it != j.end(); ++it) {
        // A null target marks a key that is none of the three colours.
        Color* target = it.key() == "top" ? &c->top : it.key() == "horizon" ? &c->horizon
                                            : it.key() == "bottom" ? &c->bottom : nullptr;
        if (!target) {
            error = "unknown field '" + it.key() + "'";
            return nullptr;
        }
        if (!read_color(it.value(), *target)) {
            error = "bad value for '" + it.key() + "'";
            return nullptr;
        }
    }
    return c;
}

// Copies the colours, so later changes to `sky` do not reach the cubemap. The material's shading
// is not looked at.
Cubemap cubemap_from_sky(const Material& sky) {
    Cubemap c;
    c.name = sky.name;
    c.top = sky.sky_top;
    c.horizon = sky.sky_horizon;
    c.bottom = sky.sky_bottom;
    return c;
}

}  // namespace ts
