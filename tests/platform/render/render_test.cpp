// Meshes, material slots and instances, cameras and settings, through the
// null backend: what each camera would draw, in which order and where.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/render/gl_texture.hpp"
#include "platform/render/render.hpp"
#include "platform/render/render_system.hpp"
#include "tests/support/engine_fixture.hpp"

namespace ts {
namespace {

// Runs the real render system on a null backend, so a test can read what a frame would have drawn
// from backend.last. The engine comes from the base class and so outlives the render system.
// Members are destroyed in reverse order, which lets the system go before the backend it was built
// with.
struct RenderFixture : test::EngineFixture {
    NullRenderBackend backend;
    std::unique_ptr<RenderSystem> render;

    RenderFixture() : test::EngineFixture({"scenes/a.json"}) {
        content.write("materials/red.json", R"({ "color": "#FF0000" })");
        content.write("materials/blue.json", R"({ "color": [0, 0, 1] })");
        content.write("materials/white.json", R"({ "color": "#FFFFFF", "smoothness": 0.8 })");
        content.write("materials/glass.json", R"({ "color": "#FFFFFF80", "transparent": true })");
        // Besides the plain colours there are two skies. The settings test expects "forest" to be
        // the skybox at the start, though nothing here selects it, so renaming that file breaks a
        // test far from this line.
        content.write("materials/forest.json", R"({ "shader": "sky", "sky_top": "#2050A0" })");
        content.write("materials/desert.json", R"({ "shader": "sky", "sky_top": "#5080C0", "sky_bottom": "#C0A060" })");
        register_render_types(engine->registry());
        install_render_assets(*engine);
        render = std::make_unique<RenderSystem>(*engine, backend);
        engine->add_system(render.get());
    }
    // The system must leave the engine first. The unique_ptr frees it right after this body, while
    // the engine in the base class is still alive and would be left holding a dead pointer.
    ~RenderFixture() { engine->remove_system(render.get()); }

    // Overwrites the one scene file the engine was set up with and loads it as scene 0, so a test
    // can call it again to replace its scene. On false the reason is in the last line of the
    // engine's log.
    bool load(const std::string& scene) {
        content.write("scenes/a.json", scene);
        return engine->load_scene_now(0);
    }
    // Runs one frame and hands out a reference to the backend's own record, not a copy. The next
    // call writes to the same object, so a reference kept from an earlier call then shows the
    // newer frame; check the values of one frame before asking for another.
    const FrameDesc& frame() {
        frames(1);
        return backend.last;
    }
};

// Adds up the signed volumes of the tetrahedra between the origin and the triangles. For a closed
// mesh the position of the origin cancels out, and the sign tells which way the faces are wound:
// positive for outward. A centred unit box has 12 triangles of area 0.5 at distance 0.5, so each
// gives 0.5 * 0.5 / 3 = 1/12 and the sum is 1.
double signed_volume(const Mesh& m) {
    double v = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const Vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                   c = m.vertices[m.indices[i + 2]].position;
        v += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return v;
}

// Volume, closedness and normals are checked together because each catches something else: a
// flipped face lowers the volume, a gap breaks closedness, and a normal on the wrong side shows
// only in the comparison with the face.
TEST(PrimitivesTest, ClosedShapesFaceOutwardWithTheirVolume) {
    // Culling and lighting rely on outward winding and normals that agree with it.
    const struct {
        const char* name;
        // The exact volume of the ideal shape. For the rounded box with radius 0.1, twelve edges
        // of length 0.8 lose a square less a quarter circle, about 0.0206, and the eight corners
        // lose a cube less a sphere, about 0.0038, which leaves roughly 0.9756.
        double volume;
        // Flat facets cut the corners of a curve, so the round shapes get a wider margin than the
        // box, which is exact up to float error.
        double tolerance;
    } cases[] = {
        {"box", 1.0, 1e-5},
        {"rounded_box", 1.0 - (12 - 3 * 3.14159265) * 0.1 * 0.1 * (1 - 0.2) - (8 - 4.0 / 3 * 3.14159265) * 0.001, 0.01},
        {"cylinder", 3.14159265 * 0.25, 0.01},
        {"cone", 3.14159265 * 0.25 / 3, 0.01},
        {"sphere", 3.14159265 / 6, 0.02},
    };
    for (const auto& c : cases) {
        auto m = make_primitive(c.name);
        ASSERT_TRUE(m) << c.name;
        EXPECT_NEAR(signed_volume(*m), c.volume, c.tolerance) << c.name;
        EXPECT_TRUE(m->closed()) << c.name;
        for (size_t i = 0; i + 2 < m->indices.size(); i += 3) {
            const Vertex& a = m->vertices[m->indices[i]];
            // The cross product of two edges points to the side from which the triangle runs
            // counter-clockwise. A positive dot product with the vertex normal means that winding
            // and lighting agree on the outside.
            const Vec3 face = glm::cross(m->vertices[m->indices[i + 1]].position - a.position,
                                         m->vertices[m->indices[i + 2]].position - a.position);
            // A triangle with two corners in one point has a zero cross product and faces nowhere,
            // so the strict comparison below would fail on it although nothing is wrong.
            if (glm::length(face) < 1e-6f) continue;  // the sphere's poles
            ASSERT_GT(glm::dot(face, a.normal), 0) << c.name << " triangle " << i / 3;
        }
        EXPECT_NEAR(m->bounds_max().y - m->bounds_min().y, 1.0, 1e-4) << c.name;
    }
    EXPECT_FALSE(make_primitive("teapot"));
}

// Slot 0 is the tyre and slot 1 the rim. Materials are given by slot number, so swapping the two
// would paint the tyre with the rim's material without any error.
TEST(PrimitivesTest, WheelHasTyreAndRimSlotsAndPlaneFacesUp) {
    auto w = make_primitive("wheel");
    ASSERT_EQ(w->submesh_count(), 2);
    EXPECT_GT(w->submeshes[0].count, 0u);
    EXPECT_GT(w->submeshes[1].count, 0u);
    // The axle is X: one unit wide, one unit across.
    EXPECT_NEAR(w->bounds_max().x - w->bounds_min().x, 1.0, 1e-4);
    EXPECT_NEAR(w->bounds_max().z - w->bounds_min().z, 1.0, 1e-3);
    // The rim stays inside the tyre's radius.
    const SubMesh rim = w->submeshes[1];
    // Walks the submesh through the index list, because a submesh is a range of indices and not of
    // vertices. The distance is taken in y and z, across the X axle, and the limit is 0.5 * 0.64 =
    // 0.32.
    for (std::uint32_t i = rim.first; i < rim.first + rim.count; ++i) {
        const Vec3 p = w->vertices[w->indices[i]].position;
        ASSERT_LE(std::hypot(p.y, p.z), 0.5f * 0.64f + 1e-4f);
    }
    auto p = make_primitive("plane");
    const Vertex& a = p->vertices[p->indices[0]];
    // The height of the cross product is positive only when the triangle is wound
    // counter-clockwise seen from above.
    EXPECT_GT(glm::cross(p->vertices[p->indices[1]].position - a.position, p->vertices[p->indices[2]].position - a.position).y, 0);
}

// The last argument of append picks the target slot, while -1 keeps the slots of the source mesh.
// Appending to slot 2 of an empty mesh makes three submeshes, the first two empty, so that slot
// numbers stay equal to submesh indices.
TEST(PrimitivesTest, AppendKeepsSlotsApartAndMirroringKeepsWinding) {
    Mesh m;
    m.append(primitives::box(), Mat4(1), 2);
    ASSERT_EQ(m.submesh_count(), 3);
    EXPECT_EQ(m.submeshes[0].count, 0u);
    EXPECT_EQ(m.submeshes[2].count, 36u);
    // The wheel brings slots 0 and 1, which exist already, so the count stays at three and the
    // triangles fill the submeshes that were empty.
    m.append(primitives::wheel(), glm::scale(Mat4(1), Vec3(-1, 1, 1)), -1);
    ASSERT_EQ(m.submesh_count(), 3);
    EXPECT_GT(m.submeshes[0].count, 0u);  // the tyre joined slot 0
    const std::uint64_t before = m.id();
    Mesh box;
    // A scale with one negative axis mirrors the box and would turn its triangles inside out. The
    // volume of +2 shows that append reversed their order; without that the sum would be -2.
    box.append(primitives::box(), glm::scale(Mat4(1), Vec3(-2, 1, 1)), 0);
    EXPECT_NEAR(signed_volume(box), 2.0, 1e-4);
    EXPECT_NE(Mesh(m).id(), before);  // a copy is a different mesh to a backend
}

TEST(PrimitivesTest, OnlySolidsWoundOutwardAreClosed) {
    // The depth pass draws the faces of closed meshes towards the light
    // alone; anything else must keep both.
    EXPECT_FALSE(make_primitive("plane")->closed());
    EXPECT_FALSE(make_primitive("wheel")->closed());  // the rim is two discs
    Mesh pair;
    pair.append(primitives::box(), Mat4(1), 0);
    pair.append(primitives::cylinder(), glm::scale(glm::translate(Mat4(1), Vec3(0.5f, 0, 0)), Vec3(-1, 2, 1)), 1);
    EXPECT_TRUE(pair.closed());  // overlapping and mirrored parts as well
    // Takes the first triangle out of the box in slot 0. The ranges must follow the index list:
    // slot 0 gets three indices shorter and slot 1 starts three earlier, or the second range would
    // run past the end and the mesh would be wrong for a reason other than the hole.
    Mesh holed = pair;
    holed.indices.erase(holed.indices.begin(), holed.indices.begin() + 3);
    holed.submeshes[0].count -= 3;
    holed.submeshes[1].first -= 3;
    EXPECT_FALSE(holed.closed());
    Mesh inside_out = primitives::sphere();
    // Swapping two corners of a triangle reverses its winding and leaves the surface as tight as
    // before, so this case isolates the rule about facing outward.
    for (size_t i = 0; i + 2 < inside_out.indices.size(); i += 3) std::swap(inside_out.indices[i + 1], inside_out.indices[i + 2]);
    inside_out.mark_changed();
    EXPECT_FALSE(inside_out.closed());
    Mesh torn = primitives::box();
    EXPECT_TRUE(torn.closed());
    // Moves one vertex and not the others that share its corner, so the faces around that corner
    // no longer meet. closed() has already answered true for this mesh, hence the mark_changed()
    // after the edit in place.
    torn.vertices[0].position.x -= 0.01f;  // a crack wider than a hair
    torn.mark_changed();
    EXPECT_FALSE(torn.closed());
    Mesh bad = primitives::box();
    // The answer has to be a plain false: closed() may not read the position behind an index
    // before it knows that the vertex exists.
    bad.indices[5] = 99;  // an index past the points
    EXPECT_FALSE(bad.closed());
    // An empty mesh has no open edge either, yet it counts as not closed.
    EXPECT_FALSE(Mesh().closed());
}

TEST(TextureTest, MipChainsHalveDownToOneTexelAveragingWhatTheyCover) {
    // One channel shown; the other three carry the same value plus 1, 2, 3.
    auto picture = [](int w, int h, const std::vector<int>& values, int pitch) {
        // Rows are pitch bytes apart, which may be more than four bytes a texel. The padding stays
        // zero, so code that took the rows as tightly packed would mix zeros into its averages and
        // miss the expected values.
        std::vector<std::uint8_t> rgba(static_cast<size_t>(pitch) * static_cast<size_t>(h), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c)
                    rgba[static_cast<size_t>(y * pitch + x * 4 + c)] = static_cast<std::uint8_t>(values[static_cast<size_t>(y * w + x)] + c);
        return rgba;
    };
    struct Case {
        int w, h;
        std::vector<int> values;
        std::vector<std::string> levels;  // size and the red channel of each level
    };
    // In the 4x2 case the first texel of the next level is (0 + 10 + 40 + 50) / 4 = 25 and the
    // second (20 + 30 + 60 + 70) / 4 = 45, and the last level is their mean, 35. In the 3x1 case
    // all three texels fold into one: (0 + 30 + 90) / 3 = 40.
    const Case cases[] = {
        {1, 1, {7}, {"1x1 7"}},
        {4, 2, {0, 10, 20, 30, 40, 50, 60, 70}, {"4x2 0 10 20 30 40 50 60 70", "2x1 25 45", "1x1 35"}},
        // A last odd column folds into its neighbour: 3 wide halves to 1.
        {3, 1, {0, 30, 90}, {"3x1 0 30 90", "1x1 40"}},
        {1, 3, {10, 20, 60}, {"1x3 10 20 60", "1x1 30"}},
    };
    for (const Case& c : cases) {
        const int pitch = c.w * 4 + 8;  // rows with padding at their ends
        const auto rgba = picture(c.w, c.h, c.values, pitch);
        const std::vector<MipLevel> levels = build_mip_chain(rgba.data(), c.w, c.h, pitch);
        std::vector<std::string> got;
        for (const MipLevel& l : levels) {
            std::string s = std::to_string(l.width) + "x" + std::to_string(l.height);
            // The levels come out tightly packed, whatever the pitch of the source was.
            ASSERT_EQ(l.rgba.size(), static_cast<size_t>(l.width * l.height * 4));
            for (size_t i = 0; i < l.rgba.size(); i += 4) {
                s += " " + std::to_string(l.rgba[i]);
                // Alpha was written as red plus 3, and averaging keeps a constant offset. A mix-up
                // of channels or a step of the wrong size would change the difference.
                EXPECT_EQ(l.rgba[i + 3], l.rgba[i] + 3);  // every channel alike
            }
            got.push_back(s);
        }
        EXPECT_EQ(got, c.levels) << c.w << "x" << c.h;
    }
    // No pixels or no width gives an empty chain, so a caller can test for that instead of getting
    // a level without data.
    EXPECT_TRUE(build_mip_chain(nullptr, 4, 4, 16).empty());
    EXPECT_TRUE(build_mip_chain(picture(1, 1, {1}, 4).data(), 0, 1, 4).empty());
}

TEST(MaterialTest, FilesParseOrFailWithTheField) {
    std::string error;
    // The folder passed in is what the relative texture name is joined to. The hexadecimal colour
    // is read as red, green, blue, so green is 0x20, that is 32 / 255.
    auto m = parse_material("car", R"({ "shader": "unlit", "color": "#102030", "texture": "paint.png",
        "smoothness": 0.9, "reflectivity": 0.5, "double_sided": true })", "/c/materials", error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->shading, Shading::unlit);
    EXPECT_NEAR(m->color.g, 32 / 255.0, 1e-6);
    EXPECT_EQ(m->texture, std::filesystem::path("/c/materials/paint.png"));
    EXPECT_TRUE(m->double_sided);

    const struct {
        const char* text;
        // A word the error must contain, in most rows the field at fault, so that whoever edits
        // the material file can find it.
        const char* names;
    } bad[] = {
        {R"({ "colour": "#FFF" })", "colour"},
        {R"({ "color": "red" })", "color"},
        {R"({ "color": [1, 0] })", "color"},
        {R"({ "shader": "toon" })", "shader"},
        {R"({ "texture": "../../etc/passwd" })", "texture"},
        {R"({ "smoothness": "high" })", "smoothness"},
        {R"([1, 2])", "object"},
        {R"({ "world_uv": 1 })", "world_uv"},
        {R"({ "shader": "sky", "fog_start": -5, "fog_end": 50 })", "fog_start"},
        {R"({ "shader": "sky", "fog_start": 60, "fog_end": 50 })", "fog_end"},
    };
    for (const auto& b : bad) {
        // Cleared so that a message left by the row before cannot satisfy the search below.
        error.clear();
        EXPECT_FALSE(parse_material("x", b.text, "/c", error)) << b.text;
        EXPECT_NE(error.find(b.names), std::string::npos) << error;
    }
    auto ground = parse_material("grass", R"({ "texture": "grass.png", "texture_scale": [0.125, 0.125],
        "world_uv": true })", "/c/materials", error);
    ASSERT_TRUE(ground) << error;
    EXPECT_TRUE(ground->world_uv);
    auto foggy = parse_material("forest", R"({ "shader": "sky", "fog_start": 30, "fog_end": 115 })", "/c", error);
    ASSERT_TRUE(foggy) << error;
    EXPECT_EQ(foggy->fog_start, 30);
    EXPECT_EQ(foggy->fog_end, 115);

    // Colours can also be set by property name. An unknown name stores nothing, so reading it back
    // gives an empty result rather than some default colour.
    Material sky;
    sky.set_color("_Color", Color(0.5f, 0.5f, 0.5f));
    sky.set_color("_Glow", Color(1, 0, 0));  // unknown: ignored
    EXPECT_EQ(sky.get_color("_Color")->r, 0.5f);
    EXPECT_FALSE(sky.get_color("_Glow"));
}

// shared_material() gives the asset that several renderers may point to, while material() gives a
// renderer its own copy for one slot. Code that recolours a single object must go through
// material(), or everything with the same asset changes colour.
TEST(RendererTest, InstancesChangeOneObjectAndSlotsKeepTheirOrder) {
    RenderFixture f;
    // A body whose paint sits in slot 2, and a second object sharing "red".
    ASSERT_TRUE(f.load(R"({ "objects": [
      { "name": "Cam", "position": [0, 1, -10], "components": [ { "type": "Camera" } ] },
      { "name": "Body", "components": [
          { "type": "MeshFilter", "parts": [
              { "primitive": "rounded_box", "scale": [2, 0.6, 4], "slot": 0 },
              { "primitive": "box", "position": [0, 0.5, 0], "scale": [1.6, 0.4, 2], "slot": 1 },
              { "primitive": "box", "position": [0, 0.1, 2], "scale": [1.8, 0.2, 0.1], "slot": 2 } ] },
          { "type": "MeshRenderer", "materials": ["white", "glass", "red"] } ] },
      { "name": "Other", "position": [3, 0, 0], "components": [
          { "type": "MeshFilter", "mesh": "box" }, { "type": "MeshRenderer", "materials": ["red"] } ] } ] })"))
        << f.engine->log().lines().back();
    auto* body = f.engine->find("Body")->get_component<MeshRenderer>();
    auto* other = f.engine->find("Other")->get_component<MeshRenderer>();
    const Material* shared_red = other->shared_material(0);
    ASSERT_EQ(body->shared_material(2), shared_red);

    // The first call for a slot makes the instance and later calls return the same one, so edits
    // add up. The slots that were not asked for keep pointing at the shared asset.
    Material* paint = body->material(2);
    ASSERT_NE(paint, shared_red);
    paint->color = Color(0, 0.8f, 0);
    EXPECT_EQ(body->material(2), paint);  // the same instance every time
    EXPECT_EQ(shared_red->color, Color(1, 0, 0));
    EXPECT_TRUE(body->is_instance(2));
    EXPECT_FALSE(body->is_instance(0));
    // The body has three materials, in slots 0 to 2. Asking for a slot past them gives null and
    // adds none.
    EXPECT_EQ(body->material(3), nullptr);

    const FrameDesc& fr = f.frame();
    ASSERT_EQ(fr.views.size(), 1u);
    int painted = 0, glass = 0;
    // The three opaque items are the body's white slot 0, its painted slot 2 and the other
    // object's box. The glass in slot 1 goes to the transparent list, and that must not shift the
    // submesh numbers of the slots after it.
    for (const DrawItem& d : fr.views[0].opaque) {
        if (d.material == paint) {
            ++painted;
            EXPECT_EQ(d.submesh, 2);
        }
        if (d.material == shared_red) {
            EXPECT_EQ(d.submesh, 0);  // "Other"
        }
    }
    for (const DrawItem& d : fr.views[0].transparent) glass += d.submesh == 1;
    EXPECT_EQ(painted, 1);
    EXPECT_EQ(glass, 1);
    EXPECT_EQ(fr.views[0].opaque.size(), 3u);

    // A new shared material replaces the slot and its instance.
    body->set_shared_material(2, f.engine->assets().get<Material>("blue"));
    // The slot now shows the asset itself, so the green given to the old instance is gone.
    EXPECT_FALSE(body->is_instance(2));
    EXPECT_EQ(body->shared_material(2)->color, Color(0, 0, 1));
}

// A wrong material, mesh, primitive or part field stops the scene load instead of leaving an
// invisible object, and the last log line carries the offending name.
TEST(RendererTest, BadReferencesFailTheLoadWithTheName) {
    const struct {
        const char* component;
        const char* name;
    } cases[] = {
        {R"({ "type": "MeshRenderer", "materials": ["chrome"] })", "chrome"},
        {R"({ "type": "MeshFilter", "mesh": "teapot" })", "teapot"},
        {R"({ "type": "MeshFilter", "parts": [ { "primitive": "torus" } ] })", "torus"},
        {R"({ "type": "MeshFilter", "parts": [ { "primitive": "box", "colour": 1 } ] })", "colour"},
    };
    for (const auto& c : cases) {
        // A new fixture for each row keeps the log free of lines from the row before, so the line
        // that is searched belongs to this load.
        RenderFixture f;
        EXPECT_FALSE(f.load(std::string(R"({ "objects": [ { "name": "Thing", "components": [ )") + c.component + "] } ] }"));
        ASSERT_FALSE(f.engine->log().lines().empty());
        EXPECT_NE(f.engine->log().lines().back().find(c.name), std::string::npos) << f.engine->log().lines().back();
    }
}

// Filters are matched by the contents of their part lists, so A and B get one mesh between them,
// while C differs in one scale, 0.8 for 0.7, and gets its own. Sharing also means that an edit to
// the mesh of A would show on B.
TEST(RendererTest, FiltersWithTheSamePartsShareOneMesh) {
    RenderFixture f;
    const char* cone = R"({ "type": "MeshFilter", "parts": [
        { "primitive": "cone", "position": [0, 0.4, 0], "scale": [0.3, 0.7, 0.3], "slot": 0 },
        { "primitive": "cylinder", "position": [0, 0.4, 0], "scale": [0.2, 0.1, 0.2], "slot": 1 } ] })";
    const char* taller = R"({ "type": "MeshFilter", "parts": [
        { "primitive": "cone", "position": [0, 0.4, 0], "scale": [0.3, 0.8, 0.3], "slot": 0 },
        { "primitive": "cylinder", "position": [0, 0.4, 0], "scale": [0.2, 0.1, 0.2], "slot": 1 } ] })";
    ASSERT_TRUE(f.load(std::string(R"({ "objects": [
      { "name": "A", "components": [ )") + cone + R"( ] },
      { "name": "B", "position": [2, 0, 0], "components": [ )" + cone + R"( ] },
      { "name": "C", "components": [ )" + taller + R"( ] } ] })"))
        << f.engine->log().lines().back();
    auto mesh = [&](const char* name) { return f.engine->find(name)->get_component<MeshFilter>()->shared_mesh(); };
    ASSERT_TRUE(mesh("A"));
    EXPECT_EQ(mesh("A"), mesh("B"));
    EXPECT_NE(mesh("A"), mesh("C"));
    EXPECT_EQ(mesh("A")->submesh_count(), 2);
    // Gone with the last filter that used it: a new one is built afresh.
    const std::uint64_t old_id = mesh("A")->id();
    // Replaces the scene, which drops A and B, then asks for the same parts once more. The old
    // mesh is remembered by its id, since holding the mesh could keep it alive and a new one might
    // land at the same address.
    f.load(std::string(R"({ "objects": [ { "name": "D", "components": [ )") + cone + " ] } ] }");
    EXPECT_NE(mesh("D")->id(), old_id);
}

// The optional "segments" field lowers the detail of round parts. Its effect is checked by
// comparing triangle counts with the primitives built directly.
TEST(RendererTest, PartsTakeFewerSegmentsOrFailTheLoad) {
    RenderFixture f;
    ASSERT_TRUE(f.load(R"({ "objects": [
      { "name": "Round", "components": [ { "type": "MeshFilter", "parts": [ { "primitive": "cylinder" } ] } ] },
      { "name": "Low", "components": [ { "type": "MeshFilter", "parts": [ { "primitive": "cylinder", "segments": 6 } ] } ] },
      { "name": "Ball", "components": [ { "type": "MeshFilter", "parts": [ { "primitive": "sphere", "segments": 6 } ] } ] } ] })"))
        << f.engine->log().lines().back();
    auto triangles = [&](const char* name) {
        return f.engine->find(name)->get_component<MeshFilter>()->shared_mesh()->indices.size() / 3;
    };
    EXPECT_EQ(triangles("Round"), primitives::cylinder(24).indices.size() / 3);
    EXPECT_EQ(triangles("Low"), primitives::cylinder(6).indices.size() / 3);
    // For a sphere the number counts the steps around, and the rings from pole to pole are half of
    // it: 6 becomes 3 rings by 6 segments.
    EXPECT_EQ(triangles("Ball"), primitives::sphere(3, 6).indices.size() / 3);
    EXPECT_LT(triangles("Low"), triangles("Round"));
    // Two segments cannot enclose a volume, so the load fails and names the field rather than
    // building a flat shape.
    EXPECT_FALSE(f.load(R"({ "objects": [ { "name": "Bad", "components": [
      { "type": "MeshFilter", "parts": [ { "primitive": "cone", "segments": 2 } ] } ] } ] })"));
    EXPECT_NE(f.engine->log().lines().back().find("segments"), std::string::npos) << f.engine->log().lines().back();
}

TEST(CameraTest, EnabledCamerasDrawInDepthOrderWithViewportsLayersAndClipping) {
    RenderFixture f;
    // The viewports asserted below are fractions of this size. The mirror's rect starts at 0.7 and
    // spans 0.3 both ways, which gives 700 and 350 for its corner and 300 by 150 pixels.
    f.render->set_screen_size(1000, 500);
    ASSERT_TRUE(f.load(R"({ "objects": [
      { "name": "Mirror", "position": [0, 1, -10], "components": [
          { "type": "Camera", "depth": 5, "rect": [0.7, 0.7, 0.3, 0.3], "clear_flags": 3, "culling_mask": 2 } ] },
      { "name": "Main", "position": [0, 1, -10], "components": [ { "type": "Camera", "far_clip_plane": 100 } ] },
      { "name": "Off", "components": [ { "type": "Camera", "depth": 9 } ] },
      { "name": "Near", "components": [ { "type": "MeshFilter", "mesh": "box" }, { "type": "MeshRenderer", "materials": ["red"] } ] },
      { "name": "Marked", "layer": 1, "position": [2, 0, 0], "components": [
          { "type": "MeshFilter", "mesh": "sphere" }, { "type": "MeshRenderer", "materials": ["blue"] } ] },
      { "name": "Far", "position": [0, 0, 150], "components": [
          { "type": "MeshFilter", "mesh": "box" }, { "type": "MeshRenderer", "materials": ["red"] } ] },
      { "name": "Behind", "position": [0, 0, -30], "components": [
          { "type": "MeshFilter", "mesh": "box" }, { "type": "MeshRenderer", "materials": ["red"] } ] } ] })"))
        << f.engine->log().lines().back();
    // Its depth of 9 would put it last among the cameras, but a disabled camera yields no view at
    // all, so two views remain.
    f.engine->find("Off")->get_component<Camera>()->set_enabled(false);
    // The mesh names in draw order, so one string checks both what was culled and how the rest was
    // sorted.
    auto names = [](const ViewDesc& v) {
        std::string s;
        for (const DrawItem& d : v.opaque) s += d.mesh->name + " ";
        return s;
    };
    const FrameDesc& fr = f.frame();
    ASSERT_EQ(fr.views.size(), 2u);
    EXPECT_EQ(fr.views[0].camera->game_object().name, "Main");
    EXPECT_EQ(fr.views[1].camera->game_object().name, "Mirror");
    EXPECT_EQ(fr.views[0].viewport, glm::ivec4(0, 0, 1000, 500));
    EXPECT_EQ(fr.views[1].viewport, glm::ivec4(700, 350, 300, 150));
    EXPECT_EQ(fr.views[1].clear, ClearFlags::depth);
    // Front to back; the far box is past 100 m and the other one behind the eye.
    EXPECT_EQ(names(fr.views[0]), "box sphere ");
    // A culling mask has one bit for each layer. The value 2 is bit 1, so this camera sees layer 1
    // alone, where the sphere is, although both cameras stand in the same place.
    EXPECT_EQ(names(fr.views[1]), "sphere ");

    // The far plane moves at run time, as a memory check would set it.
    f.engine->find("Main")->get_component<Camera>()->far_clip_plane = 200;
    f.engine->find("Off")->get_component<Camera>()->set_enabled(true);
    f.engine->find("Mirror")->set_active(false);
    // Switching off a whole object removes its camera just as disabling the component does. The
    // far box is 160 m from the eye, beyond the old limit of 100 and within the new one of 200, so
    // it now comes last in the list.
    const FrameDesc& again = f.frame();
    ASSERT_EQ(again.views.size(), 2u);
    EXPECT_EQ(again.views[1].camera->game_object().name, "Off");
    EXPECT_EQ(names(again.views[0]), "box sphere box ");
}

// An object may be skipped only when all of it lies past the fog's end. The middle box has its
// centre at 60.4 and its near face at 59.9, just short of 60, so it must stay; a test on the
// centre alone would make it pop out while still faintly visible.
TEST(RenderSettingsTest, ASkysFogHidesWhatLiesWhollyInsideIt) {
    RenderFixture f;
    f.content.write("materials/hazy.json", R"({ "shader": "sky", "sky_horizon": "#C0D0E0", "fog_start": 20, "fog_end": 60 })");
    // Boxes along the view: one short of the fog's end, one reaching into it
    // from beyond, one wholly past it.
    ASSERT_TRUE(f.load(R"({ "objects": [
      { "name": "Eye", "components": [ { "type": "Camera" } ] },
      { "name": "Near", "position": [0, 0, 40], "components": [
          { "type": "MeshFilter", "mesh": "box" }, { "type": "MeshRenderer", "materials": ["red"] } ] },
      { "name": "Edge", "position": [0, 0, 60.4], "components": [
          { "type": "MeshFilter", "mesh": "box" }, { "type": "MeshRenderer", "materials": ["blue"] } ] },
      { "name": "Gone", "position": [0, 0, 90], "components": [
          { "type": "MeshFilter", "mesh": "sphere" }, { "type": "MeshRenderer", "materials": ["white"] } ] } ] })"))
        << f.engine->log().lines().back();
    auto drawn = [](const FrameDesc& fr) {
        std::string s;
        for (const DrawItem& d : fr.views.at(0).opaque) s += d.material->name + " ";
        return s;
    };
    RenderSettings& settings = f.engine->required_service<RenderSettings>();
    EXPECT_EQ(drawn(f.frame()), "red blue white ") << "the forest sky here has no fog";
    // A fog end of zero is how the frame says that there is no fog, and then nothing is skipped
    // for its sake.
    EXPECT_EQ(f.frame().fog_end, 0);

    // The fog belongs to the sky material, so changing the skybox is enough to switch it on for
    // the next frame without touching the scene.
    settings.set_skybox(Asset<Material>{"hazy", f.engine->assets().get<Material>("hazy")});
    const FrameDesc& fr = f.frame();
    EXPECT_EQ(drawn(fr), "red blue ");
    EXPECT_EQ(fr.fog_start, 20);
    EXPECT_EQ(fr.fog_end, 60);
    EXPECT_NEAR(fr.fog_color.b, 0xE0 / 255.0, 1e-6) << "the fog takes the horizon's colour";
}

TEST(RenderSettingsTest, SkyboxReflectionAndQualityAreServices) {
    RenderFixture f;
    auto* settings = f.engine->service<RenderSettings>();
    auto* quality = f.engine->service<QualitySettings>();
    ASSERT_TRUE(settings);
    ASSERT_TRUE(quality);
    ASSERT_TRUE(settings->skybox);
    EXPECT_EQ(settings->skybox->name, "forest");
    // Until a reflection is set explicitly, its colours come from the current skybox.
    EXPECT_EQ(settings->reflection().top, settings->skybox->sky_top);

    Asset<Material> desert{"desert", f.engine->assets().get<Material>("desert")};
    settings->set_skybox(desert);
    Asset<Cubemap> cube{"forest", f.engine->assets().get<Cubemap>("forest")};
    ASSERT_TRUE(cube);  // a sky material serves as a cube map
    // From here on sky and reflection are independent: the skybox is the desert while the
    // reflection shows the top colour of the forest.
    settings->set_custom_reflection(cube);
    EXPECT_EQ(settings->reflection().top, f.engine->assets().get<Material>("forest")->sky_top);
    // A material counts as a cube map only if it uses the sky shader. The others give null instead
    // of a blank cube.
    EXPECT_FALSE(f.engine->assets().get<Cubemap>("red"));  // not a sky

    // The scene is loaded after the settings were changed, and the frame still shows the desert,
    // so a scene load leaves the chosen skybox in place.
    ASSERT_TRUE(f.load(R"({ "objects": [
      { "name": "Sun", "rotation": [50, 30, 0], "components": [ { "type": "Light" } ] },
      { "name": "Cam", "position": [0, 1, -10], "components": [ { "type": "Camera" } ] },
      { "name": "Car", "components": [ { "type": "MeshFilter", "mesh": "box" }, { "type": "MeshRenderer", "materials": ["red"] } ] } ] })"));
    const FrameDesc& fr = f.frame();
    EXPECT_EQ(fr.skybox, desert.get());
    EXPECT_TRUE(fr.light.shadows);
    EXPECT_EQ(fr.shadow_casters.size(), 1u);
    EXPECT_LT(fr.light.direction.y, -0.5f);  // the sun shines down

    // The lowest level switches shadows off, and the list of casters then comes out empty too, not
    // just the flag on the light.
    quality->set_quality_level(0);
    EXPECT_FALSE(f.frame().light.shadows);
    EXPECT_TRUE(f.backend.last.shadow_casters.empty());
    // A level past the end is clamped to the last one rather than refused, so a stored setting
    // stays usable when there are fewer levels.
    quality->set_quality_level(7);
    EXPECT_EQ(quality->quality_level(), static_cast<int>(quality->levels().size()) - 1);
}

// Objects keep their own draw items when they are merged, and the batch field of an item says
// which batch covers it, with -1 for one drawn alone. The test follows the same boxes through
// settling, merging, moving and hiding, so its steps depend on their order.
TEST(StaticBatchTest, StillObjectsMergeAndLeaveTheBatchWhenTheyMoveOrGo) {
    RenderFixture f;
    ASSERT_TRUE(f.load(R"({ "objects": [
      { "name": "Sun", "rotation": [50, 30, 0], "components": [ { "type": "Light" } ] },
      { "name": "Cam", "position": [0, 1, -10], "components": [ { "type": "Camera" } ] },
      { "name": "A", "components": [ { "type": "MeshFilter", "mesh": "box" }, { "type": "MeshRenderer", "materials": ["red"] } ] },
      { "name": "B", "position": [2, 0, 0], "components": [ { "type": "MeshFilter", "mesh": "box" }, { "type": "MeshRenderer", "materials": ["red"] } ] },
      { "name": "C", "position": [4, 0, 0], "scale": [-1, 1, 1], "components": [ { "type": "MeshFilter", "mesh": "box" }, { "type": "MeshRenderer", "materials": ["red"] } ] },
      { "name": "Marked", "layer": 1, "position": [1, 0, 2], "components": [ { "type": "MeshFilter", "mesh": "box" }, { "type": "MeshRenderer", "materials": ["red"] } ] },
      { "name": "Pane", "position": [0, 2, 0], "components": [ { "type": "MeshFilter", "mesh": "box" }, { "type": "MeshRenderer", "materials": ["glass"] } ] },
      { "name": "Pane2", "position": [2, 2, 0], "components": [ { "type": "MeshFilter", "mesh": "box" }, { "type": "MeshRenderer", "materials": ["glass"] } ] } ] })"))
        << f.engine->log().lines().back();
    // Each view item and shadow caster, by the x of its object.
    auto batches = [](const std::vector<DrawItem>& items) {
        // Writes the rounded x of an object and its batch, so "2:0" is the box at x = 2 in batch
        // 0. The boxes stand at x = 0, 1, 2 and 4, which makes that number enough to tell them
        // apart.
        std::string s;
        for (const DrawItem& d : items) s += std::to_string(static_cast<int>(std::lround(d.model[3].x))) + ":" + std::to_string(d.batch) + " ";
        return s;
    };
    // Works on a copy sorted by x, because the frame's own order follows the distance from the
    // camera and would change when a box moves.
    auto sorted = [](std::vector<DrawItem> items) {
        std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) { return a.model[3].x < b.model[3].x; });
        return items;
    };
    // Nothing merges before the objects have settled.
    EXPECT_TRUE(f.frame().batches.empty());
    f.frames(RenderSystem::settle_frames);
    const FrameDesc& fr = f.frame();
    // The three red boxes on layer 0 merge; the one on another layer and
    // the blended panes do not.
    ASSERT_EQ(fr.batches.size(), 1u);
    EXPECT_EQ(fr.batches[0].members, 3);
    EXPECT_EQ(fr.batches[0].material->name, "red");
    EXPECT_EQ(batches(sorted(fr.views[0].opaque)), "0:0 1:-1 2:0 4:0 ");
    for (const DrawItem& d : fr.views[0].transparent) EXPECT_EQ(d.batch, -1);
    // The merged mesh sits in the world, mirrored box wound outward still.
    const Mesh& merged = *fr.batches[0].mesh;
    EXPECT_NEAR(merged.bounds_min().x, -0.5f, 1e-4f);
    EXPECT_NEAR(merged.bounds_max().x, 4.5f, 1e-4f);
    // Three unit boxes give 3. If the mirrored one had kept its inverted winding it would count as
    // -1, and the sum would be 1.
    EXPECT_GT(signed_volume(merged), 2.9);
    EXPECT_LT(signed_volume(merged), 3.1);
    // Every opaque caster, whatever its layer, shares one shadow batch.
    ASSERT_EQ(fr.shadow_batches.size(), 1u);
    // Shadows need no material, so red boxes of different layers can go together here though not
    // in the view. The two panes are blended and cast nothing, which leaves four members.
    EXPECT_EQ(fr.shadow_batches[0].members, 4);
    EXPECT_TRUE(fr.shadow_batches[0].closed);
    EXPECT_EQ(batches(sorted(fr.shadow_casters)), "0:0 1:0 2:0 4:0 ");

    // A box that moves is drawn on its own from then on, even once still.
    f.engine->find("B")->transform().set_position(Vec3(2, 0, 3));
    // Long enough for the moved box to count as settled again if that were possible. It still has
    // no batch afterwards, so an object that moved once is not merged a second time.
    f.frames(RenderSystem::settle_frames + 2);
    const FrameDesc& moved = f.frame();
    ASSERT_EQ(moved.batches.size(), 1u);
    EXPECT_EQ(moved.batches[0].members, 2);
    EXPECT_EQ(batches(sorted(moved.views[0].opaque)), "0:0 1:-1 2:-1 4:0 ");
    // The batch was rebuilt without the moved box. With that box at z = 3 still in it, the bounds
    // would reach 3.5.
    EXPECT_NEAR(moved.batches[0].mesh->bounds_max().z, 0.5f, 1e-4f);

    // A hidden box leaves; one left alone needs no batch.
    f.engine->find("C")->set_active(false);
    // A and C were the last two in the batch, so hiding C leaves A alone and the batch goes. The
    // shadow batch lives on, since it also holds the box from the other layer.
    const FrameDesc& hidden = f.frame();
    EXPECT_TRUE(hidden.batches.empty());
    EXPECT_EQ(batches(sorted(hidden.views[0].opaque)), "0:-1 1:-1 2:-1 ");
    ASSERT_EQ(hidden.shadow_batches.size(), 1u);
    EXPECT_EQ(hidden.shadow_batches[0].members, 2);  // the still ones at 0 and 1

    // Without shadows there is nothing to batch for them.
    f.engine->service<QualitySettings>()->set_quality_level(0);
    EXPECT_TRUE(f.frame().shadow_batches.empty());
}

// Once the backend says it has taken a batch, the merged vertices and indices are freed. Code that
// runs later must use what the batch description stores, such as the radius, and not measure the
// mesh again.
TEST(StaticBatchTest, ABackendThatUploadsBatchesLeavesNoCpuCopyBehind) {
    RenderFixture f;
    f.backend.uploads = true;
    ASSERT_TRUE(f.load(R"({ "objects": [
      { "name": "Sun", "rotation": [50, 30, 0], "components": [ { "type": "Light" } ] },
      { "name": "Cam", "position": [0, 1, -10], "components": [ { "type": "Camera" } ] },
      { "name": "A", "components": [ { "type": "MeshFilter", "mesh": "box" }, { "type": "MeshRenderer", "materials": ["red"] } ] },
      { "name": "B", "position": [2, 0, 0], "components": [ { "type": "MeshFilter", "mesh": "box" }, { "type": "MeshRenderer", "materials": ["red"] } ] } ] })"));
    f.frames(RenderSystem::settle_frames + 1);
    const FrameDesc& fr = f.frame();
    ASSERT_EQ(fr.batches.size(), 1u);
    ASSERT_EQ(fr.shadow_batches.size(), 1u);
    for (const BatchDesc* b : {&fr.batches[0], &fr.shadow_batches[0]}) {
        // Capacity is checked and not size, because clearing a vector empties it but keeps its
        // memory.
        EXPECT_EQ(b->mesh->vertices.capacity(), 0u);
        EXPECT_EQ(b->mesh->indices.capacity(), 0u);
        EXPECT_GT(b->radius, 1.0f);  // what the frame needs of it stays
    }
}

// A flat plane can shade only what lies beyond it as seen from the sun, so it is left out when
// nothing there receives shadows. Solid boxes cast in all of these cases.
TEST(ShadowCasterTest, PlanesCastOnlyWhenSomethingReachesTheirFarSide) {
    RenderFixture f;
    ASSERT_TRUE(f.load(R"({ "objects": [
      { "name": "Sun", "rotation": [50, 30, 0], "components": [ { "type": "Light" } ] },
      { "name": "Cam", "position": [0, 4, -10], "components": [ { "type": "Camera" } ] },
      { "name": "Ground", "scale": [40, 1, 40], "components": [ { "type": "MeshFilter", "mesh": "plane" }, { "type": "MeshRenderer", "materials": ["blue"] } ] },
      { "name": "Box", "position": [0, 0.5, 0], "components": [ { "type": "MeshFilter", "mesh": "box" }, { "type": "MeshRenderer", "materials": ["red"] } ] },
      { "name": "Roof", "position": [0, 3, 0], "scale": [4, 1, 4], "components": [ { "type": "MeshFilter", "mesh": "plane" }, { "type": "MeshRenderer", "materials": ["red"] } ] } ] })"))
        << f.engine->log().lines().back();
    // Draws a new frame at every call, so changes made to the objects just before it are included.
    auto casters = [&] {
        std::string s;
        for (const DrawItem& d : f.frame().shadow_casters) s += d.mesh->name + " ";
        return s;
    };
    // The roof shades the box and the ground; the ground, under everything, shades nothing.
    EXPECT_EQ(casters(), "box plane ");
    // Ground and roof are both called "plane" in the list. The height of 3 proves that the second
    // entry is the roof.
    EXPECT_NEAR(f.backend.last.shadow_casters[1].model[3].y, 3.0f, 1e-5f);
    GameObject* box = f.engine->find("Box");
    GameObject* roof = f.engine->find("Roof");
    struct Case {
        Vec3 box, roof, roof_angles;
        bool box_receives, ground_receives;
        const char* casters;
    };
    // With its centre at y = 0.3 the unit box reaches down to -0.2, below the ground plane, so the
    // ground gains something to shade and joins the casters. At 0.5 the box just touches the
    // ground and nothing lies beneath. Switching receive_shadows off on the box has the same
    // effect as lifting it.
    const Case cases[] = {
        {{0, 0.5f, 0}, {0, 3, 0}, {0, 0, 180}, true, true, "box plane "},          // upside down, it shades the same
        {{0, 0.3f, 0}, {0, 3, 0}, {0, 0, 0}, true, true, "plane box plane "},      // sunk into the ground
        {{0, 0.3f, 0}, {0, 3, 0}, {0, 0, 0}, false, true, "box plane "},           // ... but takes no shadows
        {{0, 0.5f, 0}, {0, 2, 4}, {90, 0, 0}, true, false, "box "},                // a wall behind the box, seen from the sun
        {{0, 0.5f, 8}, {0, 2, 4}, {90, 0, 0}, true, false, "box plane "},          // a wall between them
        {{0, 0.5f, 8}, {0, 2, 4}, {90, 0, 0}, false, false, "box "},
    };
    // Sets all the poses and flags in each round, so a row does not depend on the rows before it
    // and can be moved or removed.
    for (const Case& c : cases) {
        box->transform().set_position(c.box);
        roof->transform().set_position(c.roof);
        roof->transform().set_euler_angles(c.roof_angles);
        box->get_component<MeshRenderer>()->receive_shadows = c.box_receives;
        f.engine->find("Ground")->get_component<MeshRenderer>()->receive_shadows = c.ground_receives;
        EXPECT_EQ(casters(), c.casters) << c.box.y << " " << c.box.z << " " << c.roof_angles.x << " " << c.box_receives;
    }

    // Ground alone: no caster, so no shadow pass at all.
    box->set_active(false);
    roof->set_active(false);
    EXPECT_EQ(casters(), "");
    EXPECT_EQ(f.backend.last.shadow_view, -1);
}

// Whether a plane casts depends on what lies beyond it at the time, so it stays an item of its own
// in the shadow pass. Without the two planes one box is left, and a single object makes no batch.
TEST(ShadowCasterTest, FlatCastersStayOutOfShadowBatches) {
    RenderFixture f;
    ASSERT_TRUE(f.load(R"({ "objects": [
      { "name": "Sun", "rotation": [50, 30, 0], "components": [ { "type": "Light" } ] },
      { "name": "Cam", "position": [0, 4, -10], "components": [ { "type": "Camera" } ] },
      { "name": "A", "position": [0, 2, 0], "components": [ { "type": "MeshFilter", "mesh": "plane" }, { "type": "MeshRenderer", "materials": ["red"] } ] },
      { "name": "B", "position": [1, 2, 0], "components": [ { "type": "MeshFilter", "mesh": "plane" }, { "type": "MeshRenderer", "materials": ["red"] } ] },
      { "name": "Low", "position": [0.5, 0.5, 0], "components": [ { "type": "MeshFilter", "mesh": "box" }, { "type": "MeshRenderer", "materials": ["red"] } ] } ] })"));
    f.frames(RenderSystem::settle_frames + 1);
    const FrameDesc& fr = f.frame();
    EXPECT_EQ(fr.batches.size(), 1u);  // drawn merged all the same
    EXPECT_TRUE(fr.shadow_batches.empty());
    ASSERT_EQ(fr.shadow_casters.size(), 3u);
    for (const DrawItem& d : fr.shadow_casters) EXPECT_EQ(d.batch, -1) << d.mesh->name;
}

TEST(ShadowCasterTest, ShadowBatchesAreClosedOnlyWithEveryMemberWhole) {
    // A slot that casts no shadow leaves a hole in what the batch holds.
    const char* cone = R"({ "type": "MeshFilter", "parts": [
        { "primitive": "cone", "position": [0, 0.4, 0], "scale": [0.3, 0.7, 0.3], "slot": 0 },
        { "primitive": "cylinder", "position": [0, 0.4, 0], "scale": [0.2, 0.1, 0.2], "slot": 1 } ] })";
    for (const char* second : {"blue", "glass"}) {
        RenderFixture f;
        ASSERT_TRUE(f.load(std::string(R"({ "objects": [
          { "name": "Sun", "rotation": [50, 30, 0], "components": [ { "type": "Light" } ] },
          { "name": "Cam", "position": [0, 4, -10], "components": [ { "type": "Camera" } ] },
          { "name": "A", "components": [ )") + cone + R"(, { "type": "MeshRenderer", "materials": ["red", "blue"] } ] },
          { "name": "B", "position": [1, 0, 0], "components": [ )" + cone + R"(, { "type": "MeshRenderer", "materials": ["red", ")" +
                           second + R"("] } ] } ] })"))
            << f.engine->log().lines().back();
        f.frames(RenderSystem::settle_frames + 1);
        const FrameDesc& fr = f.frame();
        ASSERT_EQ(fr.shadow_batches.size(), 1u) << second;
        // With "blue" both slots of B cast and the batch keeps its closed mark. With "glass" the
        // cylinder of B drops out, and the mark must go even though the batch still forms, because
        // the depth pass draws a single side of closed meshes.
        EXPECT_EQ(fr.shadow_batches[0].closed, std::string(second) == "blue") << second;
    }
}

// A caster matters if its shadow can fall into a view, whether or not the caster itself is seen.
// Being inside the light's box is not enough, and being out of view is not enough to drop it.
TEST(ShadowCasterTest, CastersWhoseShadowMissesEveryViewStayOut) {
    RenderFixture f;
    // The sun shines down and towards +x and +z; the camera looks along +z.
    ASSERT_TRUE(f.load(R"({ "objects": [
      { "name": "Sun", "rotation": [50, 30, 0], "components": [ { "type": "Light" } ] },
      { "name": "Cam", "position": [0, 4, -10], "components": [ { "type": "Camera" } ] },
      { "name": "Ground", "scale": [60, 1, 60], "components": [ { "type": "MeshFilter", "mesh": "plane" }, { "type": "MeshRenderer", "materials": ["blue"] } ] },
      { "name": "Front", "position": [0, 0.5, 5], "components": [ { "type": "MeshFilter", "mesh": "box" }, { "type": "MeshRenderer", "materials": ["red"] } ] },
      { "name": "Aside", "position": [-16, 0.5, 0], "components": [ { "type": "MeshFilter", "mesh": "box" }, { "type": "MeshRenderer", "materials": ["red"] } ] },
      { "name": "Overhead", "position": [-8, 14, 0], "components": [ { "type": "MeshFilter", "mesh": "box" }, { "type": "MeshRenderer", "materials": ["red"] } ] } ] })"))
        << f.engine->log().lines().back();
    const FrameDesc& fr = f.frame();
    ASSERT_GE(fr.shadow_view, 0);
    // One frustum is the volume of the shadow map and the other that of the camera. Asking both
    // shows that the two boxes differ in where their shadows fall and in nothing else.
    const Frustum box(fr.shadow_view_proj), view(fr.views[0].projection * fr.views[0].view);
    std::string casters;
    for (const DrawItem& d : fr.shadow_casters) casters += std::to_string(static_cast<int>(d.model[3].x)) + " ";
    // Both boxes off to the side are in the light's box and out of view;
    // only the one up high throws its shadow into the view.
    for (const char* name : {"Aside", "Overhead"}) {
        const Vec3 p = f.engine->find(name)->transform().position();
        // The radius of 0.9 covers a unit box, whose half diagonal is about 0.87. If the light's
        // box missed one of them, its absence from the casters would prove nothing about the rule
        // tested here.
        EXPECT_TRUE(box.sees(p, 0.9f)) << name;
        EXPECT_FALSE(view.sees(p, 0.9f)) << name;
    }
    // The entries are the x positions: 0 is the box in front and -8 the one overhead. The ground
    // also stands at x = 0 but has nothing beneath it to shade, so it adds no entry.
    EXPECT_EQ(casters, "0 -8 ");

    // Turned to face them, the camera sees the box aside and it casts again.
    f.engine->find("Cam")->transform().set_euler_angles(Vec3(0, -90, 0));
    casters.clear();
    for (const DrawItem& d : f.frame().shadow_casters) casters += std::to_string(static_cast<int>(d.model[3].x)) + " ";
    EXPECT_NE(casters.find("-16"), std::string::npos) << casters;
}

// One caster item can cover a run of submeshes, from submesh for submesh_count of them, which
// saves draw calls since the depth pass needs no material. A slot that does not cast ends the run.
TEST(ShadowCasterTest, NeighbouringSlotsOfOneRendererCastInOneGo) {
    struct Case {
        const char* materials;
        const char* casters;  // submesh and count of each
    };
    // With glass in the middle the run breaks into "0+1 2+1": submesh 0 alone, then submesh 2
    // alone. The ground never appears in these strings, because the lowest box rests on it and
    // reaches no deeper.
    const Case cases[] = {
        {R"("red", "blue", "white")", "0+3 "},
        {R"("red", "glass", "white")", "0+1 2+1 "},   // blended slots cast no shadow
        {R"("red", "blue", "white", "red")", "0+3 "},  // a slot past the last submesh adds nothing
        {R"("glass", "red", "blue")", "1+2 "},
    };
    for (const Case& c : cases) {
        RenderFixture f;
        ASSERT_TRUE(f.load(std::string(R"({ "objects": [
          { "name": "Sun", "rotation": [50, 30, 0], "components": [ { "type": "Light" } ] },
          { "name": "Cam", "position": [0, 2, -8], "components": [ { "type": "Camera" } ] },
          { "name": "Ground", "scale": [40, 1, 40], "components": [ { "type": "MeshFilter", "mesh": "plane" }, { "type": "MeshRenderer", "materials": ["blue"] } ] },
          { "name": "Body", "components": [ { "type": "MeshFilter", "parts": [
              { "primitive": "box", "position": [0, 0.5, 0], "slot": 0 },
              { "primitive": "box", "position": [0, 1.5, 0], "slot": 1 },
              { "primitive": "box", "position": [0, 2.5, 0], "slot": 2 } ] },
            { "type": "MeshRenderer", "materials": [)") + c.materials + "] } ] } ] }"))
            << f.engine->log().lines().back();
        std::string casters;
        for (const DrawItem& d : f.frame().shadow_casters)
            casters += std::to_string(d.submesh) + "+" + std::to_string(d.submesh_count) + " ";
        EXPECT_EQ(casters, c.casters) << c.materials;
    }
}

// A light box that followed the camera exactly would sample the scene at new points each frame,
// and shadow edges would shimmer. The fit therefore remembers its last box, so the result of a
// call depends on the calls before it.
TEST(ShadowFitTest, TheLightBoxStaysPutForSmallMovesAndMovesInWholeTexels) {
    const Vec3 light = glm::normalize(Vec3(0.3f, -0.8f, 0.5f));
    const Vec3 forward = glm::normalize(Vec3(0.2f, -0.3f, 1));
    const float distance = 40;
    const int size = 1024;
    const float texel = distance / static_cast<float>(size);  // the box is `distance` wide
    ShadowFit fit;
    const Vec3 eye(3.3f, 4.1f, -7.7f);
    const Mat4 first = fit.fit(eye, forward, light, distance, size);
    EXPECT_FLOAT_EQ(fit.texel(), texel);
    // The box is centred on the view's near part.
    const Vec4 middle = first * Vec4(eye + forward * (distance * 0.5f), 1);
    // Clip space is 2 wide over the whole map, so a texel is 2 / size and this limit allows the
    // centre to be off by two texels, the price of holding the box still and moving it in steps.
    EXPECT_LT(std::abs(middle.x), 4.0f / size);
    EXPECT_LT(std::abs(middle.y), 4.0f / size);
    EXPECT_GT(middle.z, -1);
    EXPECT_LT(middle.z, 1);
    // A camera that sways by less than a texel or two moves nothing.
    for (const Vec3 sway : {Vec3(0.3f, 0, 0), Vec3(0, 0.5f, 0.2f), Vec3(-0.4f, -0.2f, 0.3f)})
        EXPECT_EQ(fit.fit(eye + sway * texel, forward, light, distance, size), first);
    // Further on, the box moves by whole texels and keeps its orientation.
    for (const Vec3 move : {Vec3(0.5f, 0, 0), Vec3(3.7f, 0.2f, -2.9f), Vec3(-12, 1, 20)}) {
        const Mat4 moved = fit.fit(eye + move, forward, light, distance, size);
        // The smallest of these moves is 0.5 m, close to 13 texels of 0.039 m, so the box has to
        // follow.
        EXPECT_NE(moved, first);
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) EXPECT_NEAR(moved[c][r], first[c][r], 1e-6f);
        // The map spans 2 in clip space over `size` texels.
        const Vec2 shift = Vec2(moved[3] - first[3]) * (static_cast<float>(size) / 2);
        // The shift is in texels here and must be a whole number. The margin of 0.02 covers float
        // error in the matrices.
        EXPECT_NEAR(shift.x, std::round(shift.x), 2e-2f) << move.x;
        EXPECT_NEAR(shift.y, std::round(shift.y), 2e-2f) << move.x;
        // Goes back to the starting eye, so that the next move is made from there and not on top
        // of the last one.
        fit.fit(eye, forward, light, distance, size);
    }
    // A turned sun starts afresh.
    const Mat4 turned = fit.fit(eye, forward, glm::normalize(Vec3(-0.3f, -0.8f, 0.5f)), distance, size);
    // The largest change in the rotation part. While the camera moved, the same entries agreed
    // within 1e-6, so 0.01 clearly marks a new orientation.
    float turn = 0;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) turn = std::max(turn, std::abs(turned[c][r] - first[c][r]));
    EXPECT_GT(turn, 0.01f);
}

// update() compares the frame with what it recorded when the map was last drawn. A call that asks
// for a redraw also records the new state, which is why the same frame gives none on the next
// call.
TEST(ShadowMapCacheTest, RedrawsOnlyWhenWhatTheLightBoxSeesChanges) {
    auto box_mesh = std::make_shared<Mesh>(primitives::box());
    auto batch_mesh = std::make_shared<Mesh>(primitives::box());
    FrameDesc f;
    DrawItem a;
    a.mesh = box_mesh;
    a.radius = 1;
    // Shares the mesh of the first caster but sits 500 m away, far outside the light box, to show
    // that changes out there do not cost a redraw.
    DrawItem far = a;
    far.center = Vec3(500, 0, 0);
    far.model = glm::translate(Mat4(1), far.center);
    f.shadow_casters = {a, far};
    BatchDesc b;
    b.mesh = batch_mesh;
    b.radius = 1;
    f.shadow_batches = {b};
    // A box of 20 m by 20 m around the origin, moved back by 40 so that the origin lies in the
    // middle of the depth range from 0.1 to 80.
    const Mat4 light = glm::ortho(-10.f, 10.f, -10.f, 10.f, 0.1f, 80.f) * glm::translate(Mat4(1), Vec3(0, 0, -40));

    ShadowMapCache cache;
    // Drawing parts and drawing the whole map both count as a redraw here; the next test tells
    // them apart.
    auto needs_redraw = [&cache](const FrameDesc& frame, const Mat4& light_box, int size) {
        return cache.update(frame, light_box, size) != ShadowMapCache::Redraw::none;
    };
    EXPECT_TRUE(needs_redraw(f, light, 1024));
    EXPECT_FALSE(needs_redraw(f, light, 1024));
    // Outside the box nothing counts.
    f.shadow_casters[1].model = glm::translate(Mat4(1), Vec3(501, 0, 0));
    EXPECT_FALSE(needs_redraw(f, light, 1024));

    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps build on each other. After "caster gone" the first entry is the one that was far
    // away, and the next step brings in that same caster by its centre, so the order of the rows
    // matters.
    const Step steps[] = {
        {"caster moved", [&] { f.shadow_casters[0].model = glm::translate(Mat4(1), Vec3(0.01f, 0, 0)); }},
        {"other submesh", [&] { f.shadow_casters[0].submesh = 1; }},
        {"mesh edited", [&] { box_mesh->mark_changed(); }},
        {"batch rebuilt", [&] { f.shadow_batches[0].mesh = std::make_shared<Mesh>(primitives::box()); }},
        {"caster gone", [&] { f.shadow_casters.erase(f.shadow_casters.begin()); }},
        {"caster came into the box", [&] { f.shadow_casters[0].center = Vec3(0); }},
        {"now batched", [&] { f.shadow_casters[0].batch = 0; }},
    };
    for (const Step& s : steps) {
        s.change();
        EXPECT_TRUE(needs_redraw(f, light, 1024)) << s.what;
        // Asking again without a change must give false, or a single change would redraw the map
        // in every later frame.
        EXPECT_FALSE(needs_redraw(f, light, 1024)) << s.what;
    }
    EXPECT_TRUE(needs_redraw(f, glm::translate(light, Vec3(0.1f, 0, 0)), 1024)) << "the box moved";
    // Going back to the earlier box is a change as well: the cache knows the last state alone, not
    // older ones.
    EXPECT_TRUE(needs_redraw(f, light, 1024));
    EXPECT_TRUE(needs_redraw(f, light, 2048)) << "another size";
    cache.invalidate();
    EXPECT_TRUE(needs_redraw(f, light, 2048)) << "contents lost";
    EXPECT_FALSE(needs_redraw(f, light, 2048));

    // A caster that creeps by a tenth of a texel a frame keeps the map
    // until it is a quarter texel from where the map shows it.
    const float texel = 20.0f / 2048;
    // Takes the caster out of the batch and back to the origin, and the call below records that as
    // the starting point for the creep.
    f.shadow_casters[0].batch = -1;
    f.shadow_casters[0].model = Mat4(1);
    EXPECT_TRUE(needs_redraw(f, light, 2048));
    int redraws = 0;
    // Offsets are measured from where the map shows the caster, not from the last frame; otherwise
    // steps of 0.1 texel would never add up. The offset passes 0.25 at i = 3, where the map is
    // redrawn, and again at i = 6 and i = 9, so ten frames cost three redraws.
    for (int i = 1; i <= 10; ++i) {
        f.shadow_casters[0].model = glm::translate(Mat4(1), Vec3(0.1f * texel * static_cast<float>(i), 0, 0));
        redraws += needs_redraw(f, light, 2048);
    }
    EXPECT_EQ(redraws, 3);
}

// Parts are texel rectangles given as x, y, width and height. They must cover the old place, to
// wipe the stale shadow, and the new place, to draw the current one, while a caster that stood
// still elsewhere is left alone.
TEST(ShadowMapCacheTest, PartsHoldWhereAMovedCasterWasAndIsAndNothingElse) {
    // Looking down at the x-y plane, 20 m across on 1000 texels: world x
    // is texel 50 x + 500.
    const Mat4 light = glm::ortho(-10.f, 10.f, -10.f, 10.f, 0.1f, 80.f) * glm::translate(Mat4(1), Vec3(0, 0, -40));
    const int size = 1000;
    auto texel = [](float metres) { return 50 * metres + 500; };
    auto box_mesh = std::make_shared<Mesh>(primitives::box());
    // Centre, radius and model matrix are set from the same values, because the cache reads the
    // position from more than one of them.
    auto caster = [&](Vec3 at, float scale = 1) {
        DrawItem d;
        d.mesh = box_mesh;
        d.center = at;
        d.radius = scale;
        d.model = glm::scale(glm::translate(Mat4(1), at), Vec3(scale));
        return d;
    };
    // The texels a unit box at `at` covers, as a part must hold them.
    auto holds = [&](const glm::ivec4& r, Vec3 at) {
        return r.x <= texel(at.x - 0.5f) && r.x + r.z >= texel(at.x + 0.5f) && r.y <= texel(at.y - 0.5f) &&
               r.y + r.w >= texel(at.y + 0.5f);
    };
    // A strict overlap test, so a part that merely borders on the box does not count as touching
    // it.
    auto touches = [&](const glm::ivec4& r, Vec3 at) {
        return r.x < texel(at.x + 0.5f) && r.x + r.z > texel(at.x - 0.5f) && r.y < texel(at.y + 0.5f) &&
               r.y + r.w > texel(at.y - 0.5f);
    };
    const Vec3 still(-5, -5, 0), from(5, 0, 0);
    struct Case {
        const char* what;
        Vec3 to;
        size_t parts;  // 0: drawn whole
        float scale = 1;
    };
    // In the short move the two places, x from 4.5 to 5.5 and from 5.1 to 6.1, overlap and share
    // one part. In the long one 5 m lie between them, so two small parts beat one tall one. The
    // caster of scale 14 covers 700 of 1000 texels each way, where parts would save next to
    // nothing.
    const Case cases[] = {
        {"a short move: one part over both places", Vec3(5.6f, 0.3f, 0), 1},
        {"a long move: a part at each end", Vec3(5, 6, 0), 2},
        {"a caster over most of the map", Vec3(0, 1, 0), 0, 14},
    };
    for (const Case& c : cases) {
        FrameDesc f;
        // Every case starts with a new cache, whose first update draws the whole map and so
        // records where the casters stand.
        f.shadow_casters = {caster(still), caster(from, c.scale)};
        ShadowMapCache cache;
        ASSERT_EQ(cache.update(f, light, size), ShadowMapCache::Redraw::whole) << c.what;
        f.shadow_casters[1] = caster(c.to, c.scale);
        const ShadowMapCache::Redraw r = cache.update(f, light, size);
        ASSERT_EQ(cache.casters().size(), 2u);
        if (c.parts == 0) {
            EXPECT_EQ(r, ShadowMapCache::Redraw::whole) << c.what;
            continue;
        }
        ASSERT_EQ(r, ShadowMapCache::Redraw::parts) << c.what;
        ASSERT_EQ(cache.parts().size(), c.parts) << c.what;
        bool held_from = false, held_to = false;
        for (const glm::ivec4& part : cache.parts()) {
            held_from = held_from || holds(part, from);
            held_to = held_to || holds(part, c.to);
            EXPECT_FALSE(touches(part, still)) << c.what;
            // Not much more than the two places.
            EXPECT_LE(part.z, texel(std::abs(c.to.x - from.x) + 1) - 500 + 4) << c.what;
            // Subtracting 500 turns the position formula into a length: 50 texels a metre for the
            // distance moved plus the box itself, and 4 texels to spare. For the short move that
            // allows 69 texels in height.
            EXPECT_LE(part.w, texel(std::abs(c.to.y - from.y) + 1) - 500 + 4) << c.what;
        }
        EXPECT_TRUE(held_from && held_to) << c.what;
        // Where it went the map now holds it: standing on there changes nothing.
        EXPECT_EQ(cache.update(f, light, size), ShadowMapCache::Redraw::none) << c.what;
    }
    // One that crept by a tenth of a texel keeps the map alone, but is drawn
    // where it is now once another moves on.
    FrameDesc f;
    f.shadow_casters = {caster(still), caster(from)};
    ShadowMapCache cache;
    cache.update(f, light, size);
    // A texel is 0.02 m here, so 0.002 m is a tenth of one, below the quarter texel that would
    // call for a redraw.
    f.shadow_casters[0].model = glm::translate(f.shadow_casters[0].model, Vec3(0.002f, 0, 0));
    EXPECT_EQ(cache.update(f, light, size), ShadowMapCache::Redraw::none);
    f.shadow_casters[1] = caster(from + Vec3(0.5f, 0, 0));
    // The second caster moves 25 texels and forces a redraw. The one that crept is brought up to
    // date in the same pass and gets a part of its own, which makes two; their order is left open.
    ASSERT_EQ(cache.update(f, light, size), ShadowMapCache::Redraw::parts);
    ASSERT_EQ(cache.parts().size(), 2u);
    EXPECT_TRUE(holds(cache.parts()[0], still) || holds(cache.parts()[1], still));
}

}  // namespace
}  // namespace ts

// A view looking down at the level measures its fog from the ground it is
// aimed at; a view whose picture holds the horizon keeps the eye, so the
// fog still hides where the land ends.
TEST(FogOriginTest, MovesToTheGroundOnlyWhenTheHorizonIsOutOfTheView) {
    struct Case {
        const char* what;
        ts::Vec3 eye, forward;
        float fov;
        ts::Vec3 want;
    };
    const float s45 = std::sqrt(0.5f);
    // The upper edge of the view decides, at the downward angle less half the field of view. At 45
    // degrees with a view of 60 it is 15 below the horizon, so the origin follows the view to the
    // ground: from 40 m up that is 40 m ahead. With a view of 100 the edge is 5 above it and the
    // eye stays. An eye below the ground stays too.
    const Case cases[] = {
        {"level", {0, 2, 0}, {0, 0, 1}, 60, {0, 2, 0}},
        {"chase, 15 degrees down", {0, 4, 0}, {0, -0.2588f, 0.9659f}, 60, {0, 4, 0}},
        {"overview, 45 degrees down", {0, 40, 0}, {0, -s45, s45}, 60, {0, 0, 40}},
        {"45 degrees down, a view so tall it holds the horizon", {0, 40, 0}, {0, -s45, s45}, 100, {0, 40, 0}},
        {"straight down", {5, 30, 5}, {0, -1, 0}, 60, {5, 0, 5}},
        {"far above, no farther than 150 m", {0, 300, 0}, {0, -1, 0}, 60, {0, 150, 0}},
        {"under the ground", {0, -1, 0}, {0, -1, 0}, 60, {0, -1, 0}},
        {"looking up", {0, 10, 0}, {0, 0.5f, 0.866f}, 60, {0, 10, 0}},
    };
    for (const Case& c : cases) {
        // The field of view is passed in degrees and the forward vector has unit length, as the
        // cap of 150 m is measured along it: from 300 m straight up the origin stops at a height
        // of 150.
        const ts::Vec3 got = ts::fog_origin_for(c.eye, c.forward, c.fov);
        EXPECT_NEAR(glm::length(got - c.want), 0, 1e-3f) << c.what;
    }
}
