#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/animator.hpp"
#include "tests/support/engine_fixture.hpp"

namespace ts {
namespace {

class Lamp : public Behaviour {
public:
    float interval = 0.5f;
    int count = 0;
    std::string label;
    Ref<GameObject> bulb;
    Ref<Transform> socket;
    Ref<Lamp> partner;
    std::vector<Ref<GameObject>> spares;
    std::vector<MethodCall> on_blink;
    int awakes = 0;
    bool saw_bulb_in_awake = false;

    void Blink() { ++count; }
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
            .method("Blink", &Lamp::Blink)
            .method("SetCount", &Lamp::SetCount);
    }
    void awake() override {
        ++awakes;
        saw_bulb_in_awake = static_cast<bool>(bulb);
    }
};

class Keeper : public Behaviour {
public:
    void awake() override { engine().dont_destroy_on_load(&game_object()); }
};

struct SceneTest : ::testing::Test {
    test::EngineFixture f{{"scenes/a.json", "scenes/b.json"}};
    void SetUp() override {
        f.engine->registry().add<Lamp>("Lamp");
        f.engine->registry().add<Keeper>("Keeper");
    }
    void write(const std::string& rel, const std::string& text) { f.content.write(rel, text); }
};

const char* good_scene = R"({ "objects": [
  { "name": "Lamp", "tag": "Light", "position": [1, 2, 3], "rotation": [0, 90, 0],
    "components": [ { "type": "Lamp", "interval": 0.25, "label": "hall", "bulb": "./Bulb",
                      "socket": "/Lamp/Bulb", "partner": "/Other", "spares": ["/Other", "./Bulb"],
                      "on_blink": [ { "target": "/Other", "type": "Lamp", "method": "SetCount", "arg": 7 } ] } ],
    "children": [ { "name": "Bulb", "active": false } ] },
  { "name": "Other", "components": [ { "type": "Lamp" } ] },
  { "name": "Cone", "prefab": "prefabs/cone.json", "position": [5, 0, 0],
    "overrides": [ { "path": "Tip", "type": "Lamp", "values": { "label": "tip" } } ] } ] })";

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
    EXPECT_EQ(&lamp->socket->game_object(), lamp->bulb.get());
    EXPECT_TRUE(lamp->saw_bulb_in_awake) << "references resolve before any awake";
    ASSERT_EQ(lamp->spares.size(), 2u);
    EXPECT_EQ(lamp->spares[0]->name, "Other");

    ASSERT_EQ(lamp->on_blink.size(), 1u);
    lamp->on_blink[0]();
    EXPECT_EQ(lamp->partner->count, 7);

    GameObject* cone = f.engine->find("Cone");
    ASSERT_TRUE(cone);
    EXPECT_EQ(cone->tag, "Cone");
    EXPECT_FLOAT_EQ(cone->transform().position().x, 5.0f);
    auto* tip = cone->transform().find("Tip")->game_object().get_component<Lamp>();
    EXPECT_EQ(tip->label, "tip");
    EXPECT_EQ(tip->bulb.get(), cone);
    EXPECT_EQ(f.engine->find_with_tag("Cone"), cone);
    EXPECT_EQ(f.engine->find_objects_of_type<Lamp>().size(), 3u);
}

struct BadCase {
    const char* label;
    const char* scene;
    const char* names;  // text the one message must contain
};

TEST_F(SceneTest, BadFilesFailWithOneMessageAndLoadNothing) {
    write("prefabs/cone.json", cone_prefab);
    write("prefabs/broken.json", "{ \"name\": ");
    const BadCase cases[] = {
        {"broken JSON", R"({ "objects": [ { "name": "A", )", "JSON"},
        {"unknown type", R"({ "objects": [ { "name": "A", "components": [ { "type": "Lamb" } ] } ] })", "/A: Lamb: unknown type"},
        {"unknown field", R"({ "objects": [ { "name": "A", "components": [ { "type": "Lamp", "intervall": 1 } ] } ] })",
         "/A: Lamp.intervall: unknown field"},
        {"wrong value type", R"({ "objects": [ { "name": "A", "components": [ { "type": "Lamp", "interval": "fast" } ] } ] })",
         "/A: Lamp.interval"},
        {"int given a fraction", R"({ "objects": [ { "name": "A", "components": [ { "type": "Lamp", "count": 1.5 } ] } ] })",
         "Lamp.count"},
        {"unknown path", R"({ "objects": [ { "name": "A", "components": [ { "type": "Lamp", "bulb": "/Nope" } ] } ] })",
         "/A: Lamp.bulb \"/Nope\""},
        {"wrong component at path",
         R"({ "objects": [ { "name": "A", "components": [ { "type": "Lamp", "partner": "/B" } ] }, { "name": "B" } ] })",
         "/B"},
        {"unknown method",
         R"({ "objects": [ { "name": "A", "components": [ { "type": "Lamp", "on_blink": [ { "target": ".", "type": "Lamp", "method": "Blinkk" } ] } ] } ] })",
         "Lamp.Blinkk"},
        {"method argument missing",
         R"({ "objects": [ { "name": "A", "components": [ { "type": "Lamp", "on_blink": [ { "target": ".", "type": "Lamp", "method": "SetCount" } ] } ] } ] })",
         "SetCount"},
        {"unknown prefab", R"({ "objects": [ { "name": "A", "prefab": "prefabs/nope.json" } ] })", "prefabs/nope.json"},
        {"broken prefab", R"({ "objects": [ { "name": "A", "prefab": "prefabs/broken.json" } ] })", "prefabs/broken.json"},
        {"bad override path", R"({ "objects": [ { "name": "A", "prefab": "prefabs/cone.json", "overrides": [ { "path": "Nose", "type": "Lamp", "values": {} } ] } ] })",
         "Nose"},
        {"unknown object key", R"({ "objects": [ { "name": "A", "postion": [0, 0, 0] } ] })", "postion"},
        {"bad position", R"({ "objects": [ { "name": "A", "position": [0, 0] } ] })", "/A: position"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        write("scenes/b.json", c.scene);
        const size_t objects_before = f.engine->objects().size();
        const size_t lines_before = f.engine->log().lines().size();
        EXPECT_FALSE(f.engine->load_scene_now(1));
        EXPECT_EQ(f.engine->objects().size(), objects_before) << "nothing of the scene stays";
        ASSERT_EQ(f.engine->log().lines().size(), lines_before + 1);
        const std::string& msg = f.engine->log().lines().back();
        EXPECT_NE(msg.find(c.names), std::string::npos) << msg;
        if (std::string(c.label) != "broken prefab") {
            EXPECT_NE(msg.find("b.json"), std::string::npos) << msg;
        }
        EXPECT_EQ(f.engine->find_objects_of_type<Lamp>(true).size(), 0u);
    }
}

TEST_F(SceneTest, SingleLoadsKeepPersistentObjectsAndAsyncReportsDone) {
    write("scenes/a.json", R"({ "objects": [ { "name": "Keep", "components": [ { "type": "Keeper" } ] },
                                             { "name": "Drop", "components": [ { "type": "Lamp" } ] } ] })");
    write("scenes/b.json", R"({ "objects": [ { "name": "B" } ] })");
    write("levels/Level1.json", R"({ "objects": [ { "name": "L1", "components": [ { "type": "Lamp" } ] } ] })");
    ASSERT_TRUE(f.engine->load_scene_now(0));
    Ref<GameObject> keep(f.engine->find("Keep"));
    Ref<GameObject> drop(f.engine->find("Drop"));

    auto async = f.engine->load_scene_async(1);
    EXPECT_FALSE(async->done);
    EXPECT_EQ(f.engine->active_build_index(), 0) << "loads wait for the end of the frame";
    f.frames(1);
    EXPECT_TRUE(async->done);
    EXPECT_EQ(f.engine->active_build_index(), 1);
    EXPECT_TRUE(keep);
    EXPECT_FALSE(drop);
    EXPECT_TRUE(f.engine->find("B"));

    f.engine->load_scene_additive("Level1");
    f.frames(1);
    EXPECT_TRUE(f.engine->find("L1"));
    EXPECT_TRUE(f.engine->find("B"));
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
    EXPECT_NEAR(tip->transform().position().y, 1.0f, 1e-5f);

    Ref<GameObject> ref(a);
    f.engine->destroy(a, 0.5f);
    f.run_for(0.4);
    EXPECT_TRUE(ref);
    f.run_for(0.2);
    EXPECT_FALSE(ref);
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
    const float half = gate->transform().local_euler_angles().z;
    EXPECT_GT(half, 20.0f);
    EXPECT_LT(half, 60.0f);
    f.run_for(0.5);
    EXPECT_NEAR(gate->transform().local_euler_angles().z, 80.0f, 1e-2f);
    gate->set_bool("Up", false);
    gate->set_bool("down", true);
    f.run_for(0.6);
    EXPECT_NEAR(gate->transform().local_euler_angles().z, 0.0f, 1e-2f);

    auto* platform = f.engine->find("Platform")->get_component<Animator>();
    f.engine->time().time_scale = 1;
    platform->set_enabled(false);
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
    c->transform().set_parent(&p->transform());
    EXPECT_NEAR(c->transform().position().z, 5.0f, 1e-4f);
    EXPECT_NEAR(c->transform().local_position().x, -5.0f, 1e-4f) << "+Z world is -X in a parent turned 90 degrees";

    const Vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {350, 5, 0}, {0, 270, 0}, {-10, -90, 0}, {45, 180, 359}};
    for (const Vec3& e : cases) {
        Transform& t = c->transform();
        t.set_local_euler_angles(e);
        const Vec3 back = t.local_euler_angles();
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
        // Same rotation, whatever the representation.
        const Quat a = quat_from_euler(e), b = quat_from_euler(back);
        EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-4f);
    }
    c->transform().set_local_euler_angles(Vec3(-10, 0, 0));
    EXPECT_NEAR(c->transform().local_euler_angles().x, 350.0f, 1e-3f);
}

}  // namespace
}  // namespace ts
