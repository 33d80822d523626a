/*
 * Drives scene and prefab loading from JSON text to live objects: a test writes files into the
 * fixture's content folder, loads them through the engine and looks at the objects, the resolved
 * references, the errors and the log. Lamp, Keeper and Probe are small behaviours that are
 * registered by name so that the files can use them. In the fixture's scene list scenes/a.json has
 * build index 0 and scenes/b.json index 1, and a file must be written before it is loaded. Later
 * tests cover fields set from text, instantiation, the animator and transforms.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/animator.hpp"
#include "platform/engine/describe.hpp"
#include "tests/support/engine_fixture.hpp"

namespace ts {
namespace {

// A field whose decoder fails with something other than a load error.
struct Odd {
    // Throws a plain runtime_error to show that the loader turns this into a load error too, with
    // object and field filled in, instead of letting it escape. The "decoder throws something
    // else" case relies on it.
    static void load_field(Odd&, const Json&, LoadContext&) { throw std::runtime_error("odd value"); }
};

// Its described fields span the kinds the loader decodes: plain values, references to objects and
// to components, lists, method calls and a prefab asset. A file reaches a field by the name given
// in describe, not by the member's own name.
class Lamp : public Behaviour {
public:
    Odd odd;
    float interval = 0.5f;
    int count = 0;
    std::string label;
    Ref<GameObject> bulb;
    Ref<Transform> socket;
    Ref<Lamp> partner;
    std::vector<Ref<GameObject>> spares;
    std::vector<MethodCall> on_blink;
    Asset<Prefab> spare_kit;
    // This and the next field are left out of describe, so a file cannot set them; they record
    // what happened in awake.
    int awakes = 0;
    bool saw_bulb_in_awake = false;

    void Blink() { ++count; }
    // Takes an argument, so a call to it in a file must carry "arg". Blink takes none.
    void SetCount(int n) { count = n; }
    static void describe(Describe<Lamp>& d) {
        d.field("interval", &Lamp::interval)
            .field("count", &Lamp::count)
            .field("label", &Lamp::label)
            .field("bulb", &Lamp::bulb)
            .field("socket", &Lamp::socket)
            .field("partner", &Lamp::partner)
            .field("spares", &Lamp::spares)
            .field("on_blink", &Lamp::on_blink)
            .field("odd", &Lamp::odd)
            .field("spare_kit", &Lamp::spare_kit)
            .method("Blink", &Lamp::Blink)
            .method("SetCount", &Lamp::SetCount);
    }
    void awake() override {
        ++awakes;
        // Noted here because after the load the reference is resolved in any case; only a look
        // from inside awake can tell whether that happened in time.
        saw_bulb_in_awake = static_cast<bool>(bulb);
    }
};

// Makes its own object persistent as soon as it wakes, so that the object outlives the next single
// scene load.
class Keeper : public Behaviour {
public:
    void awake() override { engine().dont_destroy_on_load(&game_object()); }
};

struct SceneTest : ::testing::Test {
    test::EngineFixture f{{"scenes/a.json", "scenes/b.json"}};
    // Types must be registered before a load that names them, or that load fails with "unknown
    // type".
    void SetUp() override {
        f.engine->registry().add<Lamp>("Lamp");
        f.engine->registry().add<Keeper>("Keeper");
    }
    void write(const std::string& rel, const std::string& text) { f.content.write(rel, text); }
    // The full path, which is the form the engine uses for files in its errors.
    std::string content(const std::string& rel) const { return (f.content.path() / rel).string(); }
    std::string scene_b() const { return content("scenes/b.json"); }
};

// "./Bulb" starts at the object that holds the component and "/Lamp/Bulb" at the roots of the
// scene. Lamp refers to Other, which comes after it in the file, so references can be resolved
// only once the objects exist. Cone is built from a prefab, with its name, its position and the
// label of its Tip replaced by the scene.
const char* good_scene = R"({ "objects": [
  { "name": "Lamp", "tag": "Light", "position": [1, 2, 3], "rotation": [0, 90, 0],
    "components": [ { "type": "Lamp", "interval": 0.25, "label": "hall", "bulb": "./Bulb",
                      "socket": "/Lamp/Bulb", "partner": "/Other", "spares": ["/Other", "./Bulb"],
                      "on_blink": [ { "target": "/Other", "type": "Lamp", "method": "SetCount", "arg": 7 } ] } ],
    "children": [ { "name": "Bulb", "active": false } ] },
  { "name": "Other", "components": [ { "type": "Lamp" } ] },
  { "name": "Cone", "prefab": "prefabs/cone.json", "position": [5, 0, 0],
    "overrides": [ { "path": "Tip", "type": "Lamp", "values": { "label": "tip" } } ] } ] })";

// ".." must lead to the parent in the built copy and not to a name: in the scene above, that
// parent is called Cone and not ConeBase.
const char* cone_prefab = R"({ "name": "ConeBase", "tag": "Cone",
  "children": [ { "name": "Tip", "position": [0, 1, 0],
                  "components": [ { "type": "Lamp", "bulb": "..", "label": "plain" } ] } ] })";

TEST_F(SceneTest, LoadsObjectsFieldsReferencesAndPrefabs) {
    write("scenes/a.json", good_scene);
    write("prefabs/cone.json", cone_prefab);
    ASSERT_TRUE(f.engine->load_scene_now(0)) << f.engine->log().lines().back();
    EXPECT_EQ(f.engine->active_build_index(), 0);

    GameObject* lamp_obj = f.engine->find("Lamp");
    ASSERT_TRUE(lamp_obj);
    EXPECT_EQ(lamp_obj->tag, "Light");
    EXPECT_NEAR(lamp_obj->transform().euler_angles().y, 90.0f, 1e-3f);
    auto* lamp = lamp_obj->get_component<Lamp>();
    EXPECT_FLOAT_EQ(lamp->interval, 0.25f);
    EXPECT_EQ(lamp->label, "hall");
    ASSERT_TRUE(lamp->bulb);
    EXPECT_EQ(lamp->bulb->name, "Bulb");
    EXPECT_FALSE(lamp->bulb->active_in_hierarchy());
    // The path names an object, but the field is a Ref<Transform>, so the loader has to store the
    // component of that type found there.
    EXPECT_EQ(&lamp->socket->game_object(), lamp->bulb.get());
    EXPECT_TRUE(lamp->saw_bulb_in_awake) << "references resolve before any awake";
    ASSERT_EQ(lamp->spares.size(), 2u);
    EXPECT_EQ(lamp->spares[0]->name, "Other");

    ASSERT_EQ(lamp->on_blink.size(), 1u);
    // Runs SetCount(7) on Other as written in the file. partner leads to the same Lamp, so its
    // count shows that the call and its argument arrived.
    lamp->on_blink[0]();
    EXPECT_EQ(lamp->partner->count, 7);

    GameObject* cone = f.engine->find("Cone");
    ASSERT_TRUE(cone);
    // The scene's entry gives no tag, so the prefab's own one stays.
    EXPECT_EQ(cone->tag, "Cone");
    EXPECT_FLOAT_EQ(cone->transform().position().x, 5.0f);
    auto* tip = cone->transform().find("Tip")->game_object().get_component<Lamp>();
    EXPECT_EQ(tip->label, "tip");
    EXPECT_EQ(tip->bulb.get(), cone);
    EXPECT_EQ(f.engine->find_with_tag("Cone"), cone);
    // One each on Lamp, Other and the prefab's Tip.
    EXPECT_EQ(f.engine->find_objects_of_type<Lamp>().size(), 3u);
}

// The labels in the order in which the probes woke. Being global, it outlives each test, so a test
// that uses it has to clear it first.
std::vector<std::string> g_awakes;

// Records, in its awake, what of the scene it can already see.
class Probe : public Behaviour {
public:
    std::string label;
    // These two are switched off and on from inside awake, to see what that does to objects whose
    // turn has not come yet.
    Ref<GameObject> deactivate;
    Ref<GameObject> activate;
    size_t probes_seen = 0;
    size_t probes_seen_inactive = 0;
    GameObject* tagged_late = nullptr;
    GameObject* deep = nullptr;
    GameObject* leaf_in_prefab = nullptr;

    static void describe(Describe<Probe>& d) {
        d.field("label", &Probe::label).field("deactivate", &Probe::deactivate).field("activate", &Probe::activate);
    }
    void awake() override {
        g_awakes.push_back(label);
        // All lookups are made before the two switches at the end, so they show what the loader
        // had ready and not what this awake changed.
        Engine& e = engine();
        probes_seen = e.find_objects_of_type<Probe>().size();
        probes_seen_inactive = e.find_objects_of_type<Probe>(true).size();
        tagged_late = e.find_with_tag("Late");
        deep = e.find_path("/B/B1/B11");
        // Only the root of the probe prefab has this path below it; for the probes of the scene
        // the field stays null.
        if (Transform* t = transform().find("Inner/Leaf")) leaf_in_prefab = &t->game_object();
        if (GameObject* o = deactivate.get()) o->set_active(false);
        if (GameObject* o = activate.get()) o->set_active(true);
    }
};

TEST_F(SceneTest, EveryObjectIsFindableBeforeTheFirstAwakeAndAwakesRunInFileOrder) {
    f.engine->registry().add<Probe>("Probe");
    g_awakes.clear();
    write("scenes/a.json", R"({ "objects": [
      { "name": "A", "components": [ { "type": "Probe", "label": "a", "deactivate": "/C", "activate": "/D" } ] },
      { "name": "B", "components": [ { "type": "Probe", "label": "b" } ], "children": [
          { "name": "B1", "components": [ { "type": "Probe", "label": "b1" } ],
            "children": [ { "name": "B11", "components": [ { "type": "Probe", "label": "b11" } ] } ] },
          { "name": "B2", "components": [ { "type": "Probe", "label": "b2" } ] } ] },
      { "name": "C", "components": [ { "type": "Probe", "label": "c" } ] },
      { "name": "D", "active": false, "components": [ { "type": "Probe", "label": "d" } ] },
      { "name": "E", "tag": "Late", "components": [ { "type": "Probe", "label": "e" } ] } ] })");
    ASSERT_TRUE(f.engine->load_scene_now(0)) << f.engine->log().lines().back();

    auto* a = f.engine->find("A")->get_component<Probe>();
    // The file holds eight probes and D is inactive, which leaves 7 here and 8 when inactive ones
    // are counted too. C is still among the 7, because a switches it off only after counting.
    EXPECT_EQ(a->probes_seen, 7u) << "every active probe, the later ones too";
    EXPECT_EQ(a->probes_seen_inactive, 8u);
    EXPECT_EQ(a->tagged_late, f.engine->find("E"));
    EXPECT_EQ(a->deep, f.engine->find_path("/B/B1/B11"));
    ASSERT_TRUE(a->deep);
    // D was switched on inside a's awake, so it wakes there; C was switched
    // off before its turn, so it sleeps until it is switched on.
    EXPECT_EQ(g_awakes, (std::vector<std::string>{"a", "d", "b", "b1", "b11", "b2", "e"}));
    f.engine->find_path("/C")->set_active(true);
    EXPECT_EQ(g_awakes.back(), "c");
    EXPECT_EQ(g_awakes.size(), 8u) << "each wakes once";

    // An instantiated prefab follows the same rule inside itself.
    write("prefabs/probe.json", R"({ "name": "P", "components": [ { "type": "Probe", "label": "p" } ],
      "children": [ { "name": "Inner", "children": [ { "name": "Leaf", "components": [ { "type": "Probe", "label": "leaf" } ] } ] } ] })");
    auto prefab = f.engine->assets().get<Prefab>("prefabs/probe.json");
    ASSERT_TRUE(prefab);
    GameObject* p = f.engine->instantiate(*prefab, Vec3(0, 0, 0), quat_identity());
    ASSERT_TRUE(p);
    auto* root_probe = p->get_component<Probe>();
    // Eight from the scene, all active now that C and D are on, and the prefab's two. The leaf's
    // probe is counted although it has not woken yet.
    EXPECT_EQ(root_probe->probes_seen, 10u);
    EXPECT_TRUE(root_probe->leaf_in_prefab);
    // The last two entries belong to the prefab: the root wakes before what is below it.
    EXPECT_EQ(std::vector<std::string>(g_awakes.end() - 2, g_awakes.end()), (std::vector<std::string>{"p", "leaf"}));
}

// Engine::find_path, Transform::find and references in files must agree: "." and an empty step
// stay where they are, ".." goes up one level, and "./." is the object itself.
TEST_F(SceneTest, PathsReadTheSameWayEverywhere) {
    write("scenes/a.json", R"({ "objects": [
      { "name": "Root", "children": [ { "name": "A", "children": [ { "name": "B" } ] }, { "name": "A2", "active": false } ] },
      { "name": "Dup" },
      { "name": "Dup", "children": [ { "name": "X" } ] },
      { "name": "Ref", "components": [ { "type": "Lamp", "bulb": "/Root/A/../A2", "spares": ["/Root/./A//B", "./."] } ] },
      { "name": "Wide", "components": [ { "type": "Lamp", "bulb": "./Twin", "spares": ["./C9", "./C3/../C5"] } ],
        "children": [ { "name": "C0" }, { "name": "C1" }, { "name": "C2" }, { "name": "C3" }, { "name": "Twin", "tag": "first" },
                      { "name": "C5" }, { "name": "C6" }, { "name": "C7" }, { "name": "Twin" }, { "name": "C9" } ] } ] })");
    ASSERT_TRUE(f.engine->load_scene_now(0)) << f.engine->log().lines().back();
    GameObject* b = f.engine->find_path("/Root/A/B");
    GameObject* a2 = f.engine->find_path("/Root/A2");
    GameObject* x = nullptr;
    // Found by name in the flat list and not by path, because "/Dup/X" is one of the paths under
    // test: the first of the two roots named Dup has no X.
    for (const auto& o : f.engine->objects())
        if (o->name == "X") x = o.get();
    ASSERT_TRUE(b);
    ASSERT_TRUE(a2);
    ASSERT_TRUE(x);
    struct Case {
        const char* path;
        GameObject* want;
    };
    // A2 is inactive and is found all the same. A path without a leading slash finds nothing here,
    // as the engine has no object to start from, and neither does a step above a root.
    const Case cases[] = {
        {"/Root/A/B", b},       {"/Root/./A//B", b},     {"/Root/A/../A2", a2},  {"/Root/A2", a2},
        {"/Root/Nope", nullptr}, {"/Root/A/B/C", nullptr}, {"Root/A", nullptr},   {"", nullptr},
        {"/Root/..", nullptr},   {"/Dup/X", x},  // roots may share a name: the one that holds the rest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(f.engine->find_path(c.path), c.want);
    }
    // From an object, the same walk.
    Transform& a = f.engine->find_path("/Root/A")->transform();
    EXPECT_EQ(a.find("B"), &b->transform());
    EXPECT_EQ(a.find("./B"), &b->transform());
    EXPECT_EQ(a.find("../A2"), &a2->transform());
    EXPECT_EQ(a.find("../../Root"), nullptr) << "above a root there is nothing";
    // And in a scene file's references, on a wide object too, where the
    // first child of a name wins as everywhere.
    GameObject* wide = f.engine->find_path("/Wide");
    ASSERT_TRUE(wide);
    auto* wide_lamp = wide->get_component<Lamp>();
    EXPECT_EQ(wide_lamp->bulb.get(), f.engine->find_path("/Wide/Twin"));
    // Only the first Twin has a tag, so this tells the two apart even if the loader and find_path
    // should both pick the second one.
    EXPECT_EQ(wide_lamp->bulb->tag, "first");
    ASSERT_EQ(wide_lamp->spares.size(), 2u);
    EXPECT_EQ(wide_lamp->spares[0].get(), f.engine->find_path("/Wide/C9"));
    EXPECT_EQ(wide_lamp->spares[1].get(), f.engine->find_path("/Wide/C5"));
    auto* lamp = f.engine->find("Ref")->get_component<Lamp>();
    EXPECT_EQ(lamp->bulb.get(), a2);
    ASSERT_EQ(lamp->spares.size(), 2u);
    EXPECT_EQ(lamp->spares[0].get(), b);
    EXPECT_EQ(lamp->spares[1].get(), f.engine->find("Ref"));
}

// A scene that must be refused, with the parts of the error it must give. object, field and
// context are compared whole, message only in part. file is where the fault sits, which may be a
// prefab and not the scene that was loaded.
struct BadCase {
    const char* label;
    std::string scene;
    // What the structured error holds; the logged line is its text.
    std::string object;
    std::string field;
    std::string message;  // part of the message
    // The damaged file, content-relative, and part of where it was named or included.
    std::string file = "scenes/b.json";
    std::string context = "";
};

// `depth` objects, each the only child of the one before.
std::string nested_scene(int depth) {
    // The result is depth + 1 levels deep, counting the Leaf at the bottom: nested_scene(1) is one
    // N with a Leaf in it. A depth equal to the limit is therefore already one level too many.
    std::string s = R"({ "objects": [ )";
    for (int i = 0; i < depth; ++i) s += R"({ "name": "N", "children": [ )";
    s += R"({ "name": "Leaf" })";
    for (int i = 0; i < depth; ++i) s += " ] }";
    return s + " ] }";
}

// Gives the path of the innermost N of nested_scene: chain_path(2) is "/N/N".
std::string chain_path(int names) {
    std::string p;
    for (int i = 0; i < names; ++i) p += "/N";
    return p;
}

// Wraps raw JSON fields in a single object A with one Lamp, so a fault in a field is reported at
// "/A". The text is not escaped; it has to be valid JSON unless the case is about broken JSON.
std::string lamp_with(const std::string& values) {
    return R"({ "objects": [ { "name": "A", "components": [ { "type": "Lamp", )" + values + " } ] } ] }";
}

// `count` root objects, each with `components` lamps, or each a copy of `prefab`.
std::string many_objects(int count, int components, const std::string& prefab = "") {
    std::string s = R"({ "objects": [ )";
    for (int i = 0; i < count; ++i) {
        if (i) s += ", ";
        // With a prefab given, components is ignored and each entry carries nothing but the
        // prefab's path.
        if (!prefab.empty()) {
            s += R"({ "prefab": ")" + prefab + R"(" })";
            continue;
        }
        s += R"({ "name": "O", "components": [ )";
        for (int c = 0; c < components; ++c) s += c ? R"(, { "type": "Lamp" })" : R"({ "type": "Lamp" })";
        s += " ] }";
    }
    return s + " ] }";
}

TEST_F(SceneTest, BadFilesFailWithOneMessageAndLoadNothing) {
    write("prefabs/cone.json", cone_prefab);
    write("prefabs/broken.json", "{ \"name\": ");
    // The broken file is named from inside this prefab, so the error's context has to point here,
    // at /Outer, and not at the scene.
    write("prefabs/holds_broken.json", R"({ "name": "Outer", "children": [ { "name": "In", "prefab": "prefabs/broken.json" } ] })");
    write("prefabs/bad_type.json", R"({ "name": "Sign", "components": [ { "type": "Lamb" } ] })");
    // A hundred objects: a root and its 99 children.
    std::string hundred = R"({ "name": "Row", "children": [ )";
    for (int i = 0; i < 99; ++i) hundred += i ? R"(, { "name": "C" })" : R"({ "name": "C" })";
    // Takes a short scene over the object limit: max_file_objects / 100 + 1 copies make more than
    // max_file_objects objects whatever the limit is, though the scene has few entries of its own.
    write("prefabs/hundred.json", hundred + " ] }");
    // Both nesting cases expect the same path, the object whose children would pass the limit.
    // With 20000 levels the loader therefore has to give up there too, not at the bottom.
    const int limit = Engine::max_object_depth;
    const std::string too_deep = "nest more than " + std::to_string(limit) + " deep";
    // Which field is blamed shows when a fault is met. 1e400 does not even fit a double, so the
    // parser refuses it as "JSON" with no object, while 1e300 parses and is refused by the Lamp
    // field. 4294967296 is 2 to the 32nd, which would wrap to 0 in a 32-bit int. In the file-wide
    // component case each object stays at its own limit, so only the total can fail.
    const BadCase cases[] = {
        {"broken JSON", R"({ "objects": [ { "name": "A", )", "", "JSON", "parse error"},
        {"unknown type", R"({ "objects": [ { "name": "A", "components": [ { "type": "Lamb" } ] } ] })", "/A", "Lamb",
         "unknown type"},
        {"unknown field", lamp_with(R"("intervall": 1)"), "/A", "Lamp.intervall", "unknown field"},
        {"wrong value type", lamp_with(R"("interval": "fast")"), "/A", "Lamp.interval", "expected a number"},
        {"int given a fraction", lamp_with(R"("count": 1.5)"), "/A", "Lamp.count", "expected a whole number"},
        {"unknown path", lamp_with(R"("bulb": "/Nope")"), "/A", "Lamp.bulb \"/Nope\"", "no object at this path"},
        {"wrong component at path",
         R"({ "objects": [ { "name": "A", "components": [ { "type": "Lamp", "partner": "/B" } ] }, { "name": "B" } ] })",
         "/A", "Lamp.partner \"/B\"", "object has no Lamp component"},
        {"unknown method", lamp_with(R"("on_blink": [ { "target": ".", "type": "Lamp", "method": "Blinkk" } ])"), "/A",
         "Lamp.on_blink \"Lamp.Blinkk\"", "unknown method"},
        {"method argument missing", lamp_with(R"("on_blink": [ { "target": ".", "type": "Lamp", "method": "SetCount" } ])"),
         "/A", "Lamp.on_blink \"SetCount\"", "takes an integer"},
        {"unknown prefab", R"({ "objects": [ { "name": "A", "prefab": "prefabs/nope.json" } ] })", "", "prefabs/nope.json",
         "unknown prefab"},
        // A damaged file that the scene names is the one the message starts with.
        {"broken prefab", R"({ "objects": [ { "name": "A", "prefab": "prefabs/broken.json" } ] })", "", "",
         "JSON: parse error", "prefabs/broken.json", "named by " + scene_b() + ": prefab \"prefabs/broken.json\""},
        {"broken prefab inside a prefab", R"({ "objects": [ { "name": "A", "prefab": "prefabs/holds_broken.json" } ] })",
         "", "", "JSON: parse error", "prefabs/broken.json",
         "named by " + content("prefabs/holds_broken.json") + ": /Outer: prefab \"prefabs/broken.json\""},
        {"broken prefab named by a field", lamp_with(R"("spare_kit": "prefabs/broken.json")"), "", "", "JSON: parse error",
         "prefabs/broken.json", "named by " + scene_b() + ": /A: Lamp.spare_kit \"prefabs/broken.json\""},
        {"fault inside a prefab", R"({ "objects": [ { "name": "A", "prefab": "prefabs/bad_type.json" } ] })", "/Sign",
         "Lamb", "unknown type", "prefabs/bad_type.json", "included in " + scene_b()},
        {"bad override path",
         R"({ "objects": [ { "name": "A", "prefab": "prefabs/cone.json", "overrides": [ { "path": "Nose", "type": "Lamp", "values": {} } ] } ] })",
         "/A", "Nose", "no object at this path in the prefab"},
        {"unknown object key", R"({ "objects": [ { "name": "A", "postion": [0, 0, 0] } ] })", "", "postion", "unknown key"},
        {"decoder throws something else", lamp_with(R"("odd": 1)"), "/A", "Lamp.odd", "odd value"},
        {"bad position", R"({ "objects": [ { "name": "A", "position": [0, 0] } ] })", "/A", "position", "expected [x, y, z]"},
        // Numbers that do not fit would wrap, be undefined or turn into infinity.
        {"whole number beyond int", lamp_with(R"("count": 4294967296)"), "/A", "Lamp.count",
         "4294967296 is out of range for a whole number"},
        {"whole number below int", lamp_with(R"("count": -2147483649)"), "/A", "Lamp.count", "out of range"},
        {"whole number written as a huge float", lamp_with(R"("count": 1e300)"), "/A", "Lamp.count", "out of range"},
        {"float beyond float", lamp_with(R"("interval": 1e300)"), "/A", "Lamp.interval", "out of range for a float"},
        {"number beyond any range", lamp_with(R"("interval": 1e400)"), "", "JSON", "number overflow"},
        {"position beyond float", R"({ "objects": [ { "name": "A", "position": [0, -1e39, 0] } ] })", "/A", "position",
         "out of range for a float"},
        {"layer beyond int", R"({ "objects": [ { "name": "A", "layer": 4294967296 } ] })", "/A", "layer", "out of range"},
        {"method argument beyond int",
         lamp_with(R"("on_blink": [ { "target": ".", "type": "Lamp", "method": "SetCount", "arg": 3000000000 } ])"), "/A",
         "Lamp.on_blink", "out of range"},
        {"nesting too deep", nested_scene(limit), chain_path(limit), "children", too_deep},
        {"nesting far too deep", nested_scene(20000), chain_path(limit), "children", too_deep},
        // Sizes that would take seconds and gigabytes to build.
        {"too many objects", many_objects(Engine::max_file_objects + 1, 0), "", "",
         "more than " + std::to_string(Engine::max_file_objects) + " objects"},
        {"too many objects through prefabs", many_objects(Engine::max_file_objects / 100 + 1, 0, "prefabs/hundred.json"),
         "", "", "more than " + std::to_string(Engine::max_file_objects) + " objects, prefabs included"},
        {"too many components on one object", many_objects(1, Engine::max_object_components + 1), "/O", "components",
         "more than " + std::to_string(Engine::max_object_components) + " on one object"},
        {"too many components in the file",
         many_objects(Engine::max_file_components / Engine::max_object_components + 1, Engine::max_object_components), "/O",
         "components", "more than " + std::to_string(Engine::max_file_components) + " components"},
        {"file too large", lamp_with(R"("label": ")" + std::string(Engine::max_file_bytes, 'x') + R"(")"), "", "",
         "larger than 16 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        write("scenes/b.json", c.scene);
        // Counted anew for each case, because each failed load adds a line to the log while the
        // objects have to stay as they were.
        const size_t objects_before = f.engine->objects().size();
        const size_t lines_before = f.engine->log().lines().size();
        EXPECT_FALSE(f.engine->load_scene_now(1));
        EXPECT_EQ(f.engine->objects().size(), objects_before) << "nothing of the scene stays";
        // Stops the test here if there is no new line, since back() would then be the message of
        // the case before.
        ASSERT_EQ(f.engine->log().lines().size(), lines_before + 1);
        const std::string& msg = f.engine->log().lines().back();
        // With true, inactive lamps count as well, so a half-built scene that was merely switched
        // off would be found.
        EXPECT_EQ(f.engine->find_objects_of_type<Lamp>(true).size(), 0u);

        SceneLoadError e;
        // Loads the same file again by path, this time with an error to fill in. Its parts can be
        // checked one by one, and its text must equal the line logged by the first load.
        EXPECT_FALSE(f.engine->load_scene_file(f.content.path() / "scenes/b.json", nullptr, &e));
        EXPECT_EQ(f.engine->objects().size(), objects_before);
        EXPECT_EQ(e.file, content(c.file));
        EXPECT_EQ(e.object, c.object);
        EXPECT_EQ(e.field, c.field);
        EXPECT_NE(e.message.find(c.message), std::string::npos) << e.message;
        EXPECT_EQ(e.context, c.context);
        EXPECT_EQ(msg, e.text());
        // rfind from position 0 can match only at the very start, which makes this a starts-with
        // test.
        EXPECT_EQ(msg.rfind(content(c.file) + ": ", 0), 0u) << "the damaged file comes first: " << msg.substr(0, 300);
    }
}

TEST_F(SceneTest, NestingUpToTheLimitLoadsAndTheErrorTextNamesFileObjectAndField) {
    // limit - 1 nested objects and the Leaf fill the limit exactly, so this is the deepest scene
    // that loads.
    write("scenes/a.json", nested_scene(Engine::max_object_depth - 1));
    ASSERT_TRUE(f.engine->load_scene_now(0)) << f.engine->log().lines().back();
    EXPECT_TRUE(f.engine->find_path(chain_path(Engine::max_object_depth - 1) + "/Leaf"));

    // The values are file, object, field, message and context. text() joins them with ": ", writes
    // "(file)" when there is no object, skips an empty field and puts the context in brackets at
    // the end. Without a file only the message remains.
    const SceneLoadError with_object{"scenes/b.json", "/A/B", "Lamp.count", "expected a whole number", ""};
    EXPECT_EQ(with_object.text(), "scenes/b.json: /A/B: Lamp.count: expected a whole number");
    const SceneLoadError whole_file{"scenes/b.json", "", "", "cannot be read", ""};
    EXPECT_EQ(whole_file.text(), "scenes/b.json: (file): cannot be read");
    const SceneLoadError named{"prefabs/kit.json", "", "", "JSON: parse error", "named by scenes/b.json: /A: prefab"};
    EXPECT_EQ(named.text(), "prefabs/kit.json: (file): JSON: parse error (named by scenes/b.json: /A: prefab)");
    const SceneLoadError no_file{"", "", "", "no scene named \"Level9\"", ""};
    EXPECT_EQ(no_file.text(), "no scene named \"Level9\"");
}

TEST_F(SceneTest, LoadsThatFailDuringFramesAreKeptUntilTheGameTakesThem) {
    write("scenes/a.json", R"({ "objects": [ { "name": "Base" } ] })");
    // The scenes in levels/ are not in the build list; they are asked for by their bare name.
    write("levels/Bare.json", R"({ "objects": [ { "name": "Ground" } ] })");
    write("levels/Lit.json", R"({ "objects": [ { "name": "Ground", "components": [ { "type": "Lamp" } ] } ] })");
    ASSERT_TRUE(f.engine->load_scene_now(0));
    // Given to an additive load as a type the scene must hold. Bare has none, so it is refused
    // although its JSON is in order.
    const TypeInfo* lamp = f.engine->registry().find("Lamp");
    const size_t objects_before = f.engine->objects().size();
    const size_t lines_before = f.engine->log().lines().size();

    f.engine->load_scene_additive("Bare", lamp);  // a level without what makes it one
    f.engine->load_scene_additive("Nowhere");
    // Additive loads are queued, and one frame carries out both. The failures are kept in the
    // order of the requests, so Bare comes first.
    f.frames(1);
    EXPECT_EQ(f.engine->objects().size(), objects_before) << "nothing of either stays";
    EXPECT_FALSE(f.engine->is_scene_loaded("Bare"));
    ASSERT_EQ(f.engine->load_failures().size(), 2u);
    const SceneLoadError& bare = f.engine->load_failures()[0];
    EXPECT_EQ(bare.file, content("levels/Bare.json"));
    EXPECT_EQ(bare.message, "holds no Lamp");
    EXPECT_NE(f.engine->load_failures()[1].message.find("no scene named \"Nowhere\""), std::string::npos);
    ASSERT_EQ(f.engine->log().lines().size(), lines_before + 2) << "one line per fault";
    EXPECT_EQ(f.engine->log().lines()[lines_before], bare.text());

    // The same file with what it must hold loads, and the failures wait until taken.
    f.engine->load_scene_additive("Lit", lamp);
    f.frames(1);
    EXPECT_TRUE(f.engine->find("Ground"));
    // A load that succeeds does not clear earlier failures.
    EXPECT_EQ(f.engine->load_failures().size(), 2u);
    EXPECT_EQ(f.engine->take_load_failures().size(), 2u);
    EXPECT_TRUE(f.engine->load_failures().empty());
    // This count is still there after the list itself has been emptied.
    EXPECT_EQ(f.engine->load_failures_taken(), 2u);

    // A failed first scene stops the host: logged, not kept for a panel.
    write("scenes/b.json", "{");
    EXPECT_FALSE(f.engine->load_scene_now(1));
    EXPECT_TRUE(f.engine->load_failures().empty());
}

TEST_F(SceneTest, PlainFieldsSetFromTextRefuseNumbersThatDoNotFit) {
    Lamp* lamp = f.engine->create_object("l")->add_component<Lamp>();
    const TypeInfo& type = *f.engine->registry().find("Lamp");
    struct Case {
        const char* field;
        const char* text;
        bool fits;
        const char* reads_back;  // the field's text afterwards
    };
    // The rows run in order on the same lamp, so a refused text must leave what the last accepted
    // row wrote: count stays 42 and interval 0.25. -1e39 is a proper number, but beyond a float's
    // range of about 3.4e38. "inf", "nan" and the empty text are refused as well.
    const Case cases[] = {
        {"count", "42", true, "42"},          {"count", "4294967296", false, "42"}, {"count", "-2147483649", false, "42"},
        {"count", "1.5", false, "42"},        {"interval", "0.25", true, "0.25"},   {"interval", "1e300", false, "0.25"},
        {"interval", "-1e39", false, "0.25"}, {"interval", "inf", false, "0.25"},   {"interval", "nan", false, "0.25"},
        {"interval", "", false, "0.25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.text);
        const FieldInfo* field = type.find_field(c.field);
        ASSERT_TRUE(field);
        EXPECT_EQ(field->from_text(*lamp, c.text), c.fits);
        EXPECT_EQ(field->to_text(*lamp), c.reads_back);
    }
}

TEST_F(SceneTest, SingleLoadsKeepPersistentObjectsAndAsyncReportsDone) {
    write("scenes/a.json", R"({ "objects": [ { "name": "Keep", "components": [ { "type": "Keeper" } ] },
                                             { "name": "Drop", "components": [ { "type": "Lamp" } ] } ] })");
    write("scenes/b.json", R"({ "objects": [ { "name": "B" } ] })");
    write("levels/Level1.json", R"({ "objects": [ { "name": "L1", "components": [ { "type": "Lamp" } ] } ] })");
    ASSERT_TRUE(f.engine->load_scene_now(0));
    // A Ref turns false once its object is destroyed, so both can be asked after the load, when a
    // raw pointer to Drop would dangle.
    Ref<GameObject> keep(f.engine->find("Keep"));
    Ref<GameObject> drop(f.engine->find("Drop"));

    auto async = f.engine->load_scene_async(1);
    EXPECT_FALSE(async->done);
    EXPECT_EQ(f.engine->active_build_index(), 0) << "loads wait for the end of the frame";
    f.frames(1);
    EXPECT_TRUE(async->done);
    EXPECT_EQ(f.engine->active_build_index(), 1);
    // Keeper marked this object in its awake, so it survives the single load that removes Drop.
    EXPECT_TRUE(keep);
    EXPECT_FALSE(drop);
    EXPECT_TRUE(f.engine->find("B"));

    f.engine->load_scene_additive("Level1");
    f.frames(1);
    EXPECT_TRUE(f.engine->find("L1"));
    EXPECT_TRUE(f.engine->find("B"));
    // An additive load leaves the active scene as it is. That is why the reload below brings back
    // scenes/b.json and not Level1.
    EXPECT_EQ(f.engine->active_build_index(), 1);

    f.engine->reload_active_scene();
    f.frames(1);
    EXPECT_FALSE(f.engine->find("L1")) << "a single load drops additive scenes";
    EXPECT_TRUE(f.engine->find("B"));
    EXPECT_TRUE(keep);
}

TEST_F(SceneTest, InstantiateAtRunTimeAndDeferredDestroy) {
    write("prefabs/cone.json", cone_prefab);
    auto prefab = f.engine->assets().get<Prefab>("prefabs/cone.json");
    ASSERT_TRUE(prefab);
    GameObject* a = f.engine->instantiate(*prefab, Vec3(1, 0, 2), quat_from_euler(Vec3(0, 180, 0)));
    ASSERT_TRUE(a);
    EXPECT_FLOAT_EQ(a->transform().position().z, 2.0f);
    auto* tip = a->get_component_in_children<Lamp>();
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->awakes, 1) << "created inside the call that made it";
    // Tip sits one unit above the root on the axis of the half turn, so the rotation leaves its
    // height at 1.
    EXPECT_NEAR(tip->transform().position().y, 1.0f, 1e-5f);

    Ref<GameObject> ref(a);
    // The delay is in seconds: after 0.4 the object is still there, after 0.6 in all it is gone.
    // The tenth of a second on either side keeps the size of a frame from deciding the result.
    f.engine->destroy(a, 0.5f);
    f.run_for(0.4);
    EXPECT_TRUE(ref);
    f.run_for(0.2);
    EXPECT_FALSE(ref);
}

TEST_F(SceneTest, APrefabThatDoesNotBuildAtRunTimeIsOneLineNamingIt) {
    write("prefabs/odd.json", R"({ "name": "Odd", "children": [ { "name": "Part", "components": [ { "type": "Lamb" } ] } ] })");
    // This succeeds because the JSON is well formed. The unknown type only comes to light when the
    // objects are built, and by then Odd has been started, so it has to be removed again.
    auto prefab = f.engine->assets().get<Prefab>("prefabs/odd.json");
    ASSERT_TRUE(prefab);
    const size_t objects = f.engine->objects().size();
    const size_t lines = f.engine->log().lines().size();
    EXPECT_FALSE(f.engine->instantiate(*prefab, Vec3(0, 0, 0), quat_identity()));
    EXPECT_EQ(f.engine->objects().size(), objects);
    ASSERT_EQ(f.engine->log().lines().size(), lines + 1);
    EXPECT_EQ(f.engine->log().lines().back(), content("prefabs/odd.json") + ": /Odd/Part: Lamb: unknown type");

    // A caller that asks for the reason reports it itself: still one line per fault.
    SceneLoadError error;
    EXPECT_FALSE(f.engine->instantiate(*prefab, Vec3(0, 0, 0), quat_identity(), nullptr, &error));
    EXPECT_EQ(f.engine->log().lines().size(), lines + 1);
    EXPECT_EQ(error.file, content("prefabs/odd.json"));
    EXPECT_EQ(error.message, "unknown type");
    EXPECT_EQ(f.engine->objects().size(), objects);
}

TEST_F(SceneTest, AnimatorDrivesGateStatesAndLoopsWhileEnabled) {
    write("scenes/a.json", R"({ "objects": [
      { "name": "Gate", "components": [ { "type": "Animator", "parameters": ["Up", "down"], "states": [
          { "name": "open", "when": "Up", "keys": [ { "time": 0.5, "rotation": [0, 0, 80] } ] },
          { "name": "closed", "when": "down", "keys": [ { "time": 0.5, "rotation": [0, 0, 0] } ] } ] } ] },
      { "name": "Platform", "components": [ { "type": "Animator", "states": [
          { "name": "run", "loop": true, "keys": [ { "time": 0, "position": [0, 0, 0] },
                                                   { "time": 1, "position": [0, 0, 10] },
                                                   { "time": 2, "position": [0, 0, 0] } ] } ] } ] } ] })");
    ASSERT_TRUE(f.engine->load_scene_now(0)) << f.engine->log().lines().back();
    auto* gate = f.engine->find("Gate")->get_component<Animator>();
    EXPECT_TRUE(gate->has_parameter("Up"));
    EXPECT_TRUE(gate->has_state("open"));
    f.run_for(1.0);
    EXPECT_NEAR(gate->transform().local_euler_angles().z, 0.0f, 1e-3f) << "no parameter set: stays put";
    gate->set_bool("Up", true);
    f.run_for(0.25);
    // Halfway to the key at 0.5 s, which is about 40 of the 80 degrees at an even pace. The wide
    // bounds ask only that the gate is under way, neither at rest nor already there.
    const float half = gate->transform().local_euler_angles().z;
    EXPECT_GT(half, 20.0f);
    EXPECT_LT(half, 60.0f);
    f.run_for(0.5);
    EXPECT_NEAR(gate->transform().local_euler_angles().z, 80.0f, 1e-2f);
    // Cleared before "down" is set, so the conditions of the two states do not hold together.
    gate->set_bool("Up", false);
    gate->set_bool("down", true);
    f.run_for(0.6);
    EXPECT_NEAR(gate->transform().local_euler_angles().z, 0.0f, 1e-2f);

    auto* platform = f.engine->find("Platform")->get_component<Animator>();
    f.engine->time().time_scale = 1;
    platform->set_enabled(false);
    // The platform has run for 1.0 + 0.25 + 0.5 + 0.6 = 2.35 s, so it is 0.35 s into its second
    // loop, near z = 3.5. Half a second more, taken up from there, still rises to about 8.5, short
    // of the turn at 1 s. Changing the waits above moves this point and can make the last check
    // fail.
    const float z0 = platform->transform().position().z;
    f.run_for(0.5);
    EXPECT_FLOAT_EQ(platform->transform().position().z, z0) << "stands while disabled";
    platform->set_enabled(true);
    f.run_for(0.5);
    EXPECT_GT(platform->transform().position().z, z0);
}

TEST(TransformTest, EulerAnglesReadBackInRangeAndParentingKeepsWorldPose) {
    test::EngineFixture f;
    GameObject* p = f.engine->create_object("p");
    GameObject* c = f.engine->create_object("c");
    p->transform().set_position(Vec3(10, 0, 0));
    p->transform().set_euler_angles(Vec3(0, 90, 0));
    c->transform().set_position(Vec3(10, 0, 5));
    // Keeps the world pose and works out a new local one. The child is 5 along world Z from the
    // parent, and undoing the parent's 90 degree turn makes that -5 along its X.
    c->transform().set_parent(&p->transform());
    EXPECT_NEAR(c->transform().position().z, 5.0f, 1e-4f);
    EXPECT_NEAR(c->transform().local_position().x, -5.0f, 1e-4f) << "+Z world is -X in a parent turned 90 degrees";

    const Vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {350, 5, 0}, {0, 270, 0}, {-10, -90, 0}, {45, 180, 359}};
    for (const Vec3& e : cases) {
        Transform& t = c->transform();
        t.set_local_euler_angles(e);
        // The angles read back need not be those that were set, since several triples describe one
        // rotation. So only their range and the rotation they give are checked.
        const Vec3 back = t.local_euler_angles();
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
        // Same rotation, whatever the representation.
        const Quat a = quat_from_euler(e), b = quat_from_euler(back);
        // q and -q are the same rotation, so the dot product of two equal ones may be 1 or -1;
        // hence the absolute value.
        EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-4f);
    }
    // One value checked exactly: -10 has to come back as 360 - 10 = 350.
    c->transform().set_local_euler_angles(Vec3(-10, 0, 0));
    EXPECT_NEAR(c->transform().local_euler_angles().x, 350.0f, 1e-3f);
}

}  // namespace
}  // namespace ts
