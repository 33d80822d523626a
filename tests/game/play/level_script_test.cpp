/*
 * Tests how a level starts: the car is spawned, the environment and cameras are set up, and a
 * fly-in carries the start camera to the vehicle camera rig before the controls appear. The Level
 * fixture builds a controller, a rig and a level object with ten car templates, but the level only
 * comes to life in open(). Whatever a test varies, such as a saved car index, a script field or a
 * template, is therefore set between constructing Level and calling open(). After that, frames()
 * steps single frames and run() advances by seconds, and the tests read the results from the
 * script, the controller and the engine log.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/describe.hpp"
#include "platform/vehicle/vehicle_controller.hpp"
#include "tests/game/play/play_fixture.hpp"

namespace ts {
namespace {

// A car template: a body with its front and rear sensor-camera mounts.
std::string car_prefab(int n) {
    // The number only changes the name, so car_prefab(5) yields "Car5" and a test can tell which
    // template was spawned. The two mount paths in PlayerColission must match the names of the
    // children below, because the sensor camera tests look up "Front" and "Rear" on the spawned
    // car.
    return R"({ "name": "Car)" + std::to_string(n) + R"(", "tag": "Player",
      "components": [ { "type": "VehicleController" },
                      { "type": "PlayerColission", "forwardSensorCamPos": "./Front", "BackSensorCamPos": "./Rear" } ],
      "children": [ { "name": "Front", "position": [0, 1, 2] }, { "name": "Rear", "position": [0, 1, -2] } ] })";
}

// The controller with the vehicle camera the fly-in aims at, and a level
// object whose LevelScript is created once `open()` runs.
struct Level : test::PlayFixture {
    LevelScript* script = nullptr;
    GameObject* rig = nullptr;
    Camera* vehicle_camera = nullptr;

    explicit Level(const char* mode = "classicmode") : PlayFixture(mode, 2) {
        Engine& e = *f.engine;
        e.registry().add<VehicleController>("VehicleController");
        rig = e.create_object("VehicleCamRig");
        // This pose is the end point of the fly-in, and the fly-in test measures its final
        // distance against it.
        rig->transform().set_position(Vec3(0, 2, -6));
        rig->transform().set_euler_angles(Vec3(10, 0, 0));
        gm->VehicleCamRig = rig->add_component<VehicleCamera>();
        GameObject* cam = e.create_object("VehicleCam", &rig->transform());
        vehicle_camera = cam->add_component<Camera>();
        // Starts disabled so that finding it enabled later proves the fly-in switched it on.
        vehicle_camera->set_enabled(false);
        gm->VehicleCam = cam;
        gm->sensorCam->game_object().set_active(true);
        // The controller starts after its rig and camera references are filled in and before the
        // level object is made.
        start_controller();

        script = make_level(true);
        GameObject* level_root = &script->game_object();
        script->camspeed = 20;
        // Selects the environment whose skybox the first-frame test expects to be named "forest".
        script->_Env_Check = 1;
        GameObject* spawn = e.create_object("Spawn", &level_root->transform());
        spawn->transform().set_position(Vec3(5, 0, 7));
        spawn->transform().set_euler_angles(Vec3(0, 90, 0));
        script->IntanstiatePoint = spawn;
        GameObject* view = e.create_object("StartView", &level_root->transform());
        // The start view lies (10, 10, 20) away from the rig at (0, 2, -6), about 24.5 units, so
        // the fly-in at camspeed 20 spans many frames.
        view->transform().set_position(Vec3(10, 12, 14));
        view->transform().set_euler_angles(Vec3(30, 45, 0));
        script->Startcam = view;
        // Entry i belongs to saved car index i, while files and names count from 1: index 4 maps
        // to Car_Template_5, prefabs/car5.json and "Car5". Keep the order, or the car selection
        // test fails.
        Asset<Prefab>* templates[] = {&script->Car_Template_1, &script->Car_Template_2, &script->Car_Template_3,
                                      &script->Car_Template_4, &script->Car_Template_5, &script->Car_Template_6,
                                      &script->Car_Template_7, &script->Car_Template_8, &script->Car_Template_9,
                                      &script->Car_Template_10};
        for (int i = 0; i < 10; ++i) {
            const std::string file = "prefabs/car" + std::to_string(i + 1) + ".json";
            // The file has to exist before load_prefab reads it on the next line.
            f.content.write(file, car_prefab(i + 1));
            *templates[i] = {file, e.load_prefab(file)};
        }
    }

    // The level scene's objects come to life.
    void open() { open_level(); }
    // The camera that actually moves. The script's Startcam is only the view it is placed at on
    // the first frame.
    Transform& start_cam() { return gm->levelstartcam->transform(); }
};

TEST(LevelScript, RegistersWithTheControllerWhenCreated) {
    Level l;
    l.open();
    EXPECT_EQ(l.script->GameManagerScript, l.gm);
    EXPECT_EQ(l.gm->leveldata, l.script) << "before any first frame";
    // The car is spawned on the first frame, so it does not exist yet right after open().
    EXPECT_FALSE(l.script->wreckClone);
}

TEST(LevelScript, SpawnsTheSelectedCarAtTheSpawnPoint) {
    const struct {
        int car;
        // Covers the first, a middle and the last valid index, then one just past each end; both
        // out-of-range values fall back to Car1.
        const char* name;
    } cases[] = {{0, "Car1"}, {4, "Car5"}, {9, "Car10"}, {10, "Car1"}, {-1, "Car1"}};
    for (const auto& c : cases) {
        Level l;
        l.prefs.set_int(keys::SelCarDB, c.car);
        l.open();
        l.frames(1);
        GameObject* car = l.script->wreckClone.get();
        EXPECT_FALSE(l.shown(l.gm->LoadingPanel)) << c.car;
        ASSERT_TRUE(car) << c.car;
        EXPECT_EQ(car->name, c.name);
        const int driven = keys::car_index.contains(c.car) ? c.car : 0;  // a damaged index drives the free car
        // For index 4 this expects prefabs/car5.json; for 10 or -1, driven is 0 and it expects
        // prefabs/car1.json.
        EXPECT_EQ(l.script->PlayerTemplate.name, "prefabs/car" + std::to_string(driven + 1) + ".json");
        EXPECT_NEAR(glm::length(car->transform().position() - Vec3(5, 0, 7)), 0, 1e-4);
        EXPECT_NEAR(car->transform().euler_angles().y, 90, 1e-3);
    }
}

// A level whose car cannot be made cannot be played: the cover stays up and
// the game is told why, in one line that names the file at fault.
TEST(LevelScript, ACarThatCannotBeMadeIsALoadFailure) {
    const struct {
        const char* label;
        const char* prefab;  // what car1.json holds; null leaves Car_Template_1 unset
        const char* file;    // the file the failure names, "" for the scene of the level
        const char* field;
        const char* message;
    } cases[] = {
        {"template not set", nullptr, "", "LevelScript.Car_Template_1", "not set"},
        {"template that does not build", R"({ "name": "Car1", "components": [ { "type": "Bogus" } ] })",
         "prefabs/car1.json", "Bogus", "unknown type"},
        {"template without a VehicleController", R"({ "name": "Shell", "children": [ { "name": "Seat" } ] })",
         "prefabs/car1.json", "", "a car template needs a VehicleController"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Level l;
        if (c.prefab) {
            l.f.content.write("prefabs/car1.json", c.prefab);
            // The fixture has already loaded a good car1.json, so the rewritten file must be
            // loaded again and assigned for the script to see it.
            l.script->Car_Template_1 = {"prefabs/car1.json", l.f.engine->load_prefab("prefabs/car1.json")};
        } else {
            l.script->Car_Template_1 = {};
        }
        l.prefs.set_int(keys::SelCarDB, 0);
        // Counted before open(), so that loading the level may add exactly one line.
        const size_t lines = l.f.engine->log().lines().size();
        l.open();
        // The second frame shows that the failure is reported once and not repeated on every
        // frame.
        l.frames(2);
        EXPECT_FALSE(l.script->wreckClone);
        EXPECT_FALSE(l.f.engine->find("Shell")) << "a half-made car does not stay";
        EXPECT_TRUE(l.shown(l.gm->LoadingPanel)) << "the level cannot be played";
        const auto failures = l.f.engine->take_load_failures();
        ASSERT_EQ(failures.size(), 1u);
        const SceneLoadError& e = failures[0];
        // An empty file name in the table stands for the active scene's own path; otherwise the
        // name is joined to the content folder to give the full path the error carries.
        const std::string file = *c.file ? (l.f.content.path() / c.file).string() : l.f.engine->active_scene()->path();
        EXPECT_EQ(e.file, file);
        EXPECT_EQ(e.field, c.field);
        EXPECT_EQ(e.message, c.message);
        ASSERT_EQ(l.f.engine->log().lines().size(), lines + 1) << "one line per fault";
        EXPECT_EQ(l.f.engine->log().lines().back(), e.text());
    }
}

TEST(LevelScript, FirstFrameSetsTheLevelUp) {
    Level l;
    // A slowed clock and a busy indicator are put in place first, so the checks below show that
    // the first frame resets both rather than finding them already right.
    l.f.engine->time().time_scale = 0.5f;
    l.device.start_busy();
    l.open();
    l.frames(1);
    EXPECT_EQ(l.f.engine->time().time_scale, 1);
    EXPECT_FALSE(l.device.busy_shown());
    EXPECT_FALSE(l.shown(l.gm->LoadingPanel)) << "hidden on the first frame, a second before the fly-in";
    EXPECT_FALSE(l.script->startanim);
    EXPECT_NEAR(glm::length(l.start_cam().position() - Vec3(10, 12, 14)), 0, 1e-4);
    EXPECT_NEAR(glm::length(l.start_cam().euler_angles() - Vec3(30, 45, 0)), 0, 1e-3);
    ASSERT_TRUE(l.render.skybox);
    EXPECT_EQ(l.render.skybox->name, "forest") << "the environment is applied";
}

TEST(LevelScript, SensorCameraStartsOnTheMountOfTheParkingDirection) {
    for (bool forward : {true, false}) {
        Level l;
        l.script->forwardparking = forward;
        l.open();
        l.frames(1);
        ASSERT_TRUE(l.script->wreckClone);
        Transform* mount = l.script->wreckClone->transform().find(forward ? "Front" : "Rear");
        Transform& cam = l.gm->sensorCam->transform();
        EXPECT_EQ(cam.parent(), mount) << forward;
        EXPECT_EQ(cam.local_position(), Vec3(0, 0, 0));
        EXPECT_NEAR(glm::length(cam.local_euler_angles()), 0, 1e-4);
    }
}

TEST(LevelScript, GearChangesMoveTheSensorCameraAndTheSensorTarget) {
    Level l;
    l.open();
    l.frames(1);
    ASSERT_TRUE(l.script->wreckClone);
    GameObject* sensor_object = l.f.engine->create_object("Sensor");
    sensor_object->set_active(false);  // its own moments play no part here
    auto* sensor = sensor_object->add_component<SensorScript>();
    sensor->ForwardTarget = &l.f.engine->create_object("FrontTarget")->transform();
    sensor->BackwardTarget = &l.f.engine->create_object("BackTarget")->transform();
    l.gm->sensor = sensor;
    Transform& cam = l.gm->sensorCam->transform();
    const Transform* car = &l.script->wreckClone->transform();
    // Going reverse, forward, reverse checks the switch in both directions, including back to a
    // mount that was used before.
    for (bool forward : {false, true, false}) {
        // Both the active state and the offset are spoiled before each change, so the checks fail
        // if the gear call leaves either one alone.
        l.gm->sensorCam->game_object().set_active(true);
        cam.set_local_position(Vec3(3, 3, 3));
        if (forward) l.gm->ForwardSensorCamPos();
        else l.gm->ReverseSensorCamPos();
        EXPECT_EQ(cam.parent(), car->find(forward ? "Front" : "Rear")) << forward;
        EXPECT_EQ(cam.local_position(), Vec3(0, 0, 0));
        EXPECT_FALSE(l.gm->sensorCam->game_object().active_self()) << "only a detection turns it on";
        EXPECT_EQ(sensor->Target, forward ? sensor->ForwardTarget : sensor->BackwardTarget);
    }
}

TEST(LevelScript, ReverseStartMovesTheGearLeverAfterAShortDelay) {
    const struct {
        bool reverse_start;
        // Without a lever in the scene the reverse start must still run through, leaving the
        // script's GearLever reference empty.
        bool lever_present;
        int lever_after;
    } cases[] = {{true, true, 1}, {false, true, 0}, {true, false, 0}};
    for (const auto& c : cases) {
        Level l;
        GearLever* lever = nullptr;
        if (c.lever_present) {
            GameObject* o = l.f.engine->create_object("GearLever");
            o->tag = GearLever::tag;
            lever = o->add_component<GearLever>();
        }
        l.script->ReverseParkingBool = c.reverse_start;
        l.open();
        // The lever must still be at 0 after 0.25 seconds and moved by 0.35, which brackets the
        // delay between those two times.
        l.run(0.25);
        if (lever) {
            EXPECT_EQ(lever->value, 0);
        }
        l.run(0.1);
        if (lever) {
            EXPECT_EQ(lever->value, c.lever_after) << c.reverse_start;
        }
        // With a forward start the reference stays empty even though a lever exists.
        EXPECT_EQ(static_cast<bool>(l.script->GearLever), c.reverse_start && c.lever_present);
    }
}

TEST(LevelScript, FlyInReachesTheVehicleCameraAndThenShowsTheControls) {
    for (const char* mode : {"classicmode", "SteeringParking"}) {
        SCOPED_TRACE(mode);
        Level l(mode);
        l.open();
        l.run(0.95);
        EXPECT_FALSE(l.script->startanim);
        EXPECT_NEAR(glm::length(l.start_cam().position() - Vec3(10, 12, 14)), 0, 1e-4) << "waits a second";
        l.run(0.1);
        EXPECT_TRUE(l.script->startanim);

        // One frame moves at most camspeed x frame time.
        const Vec3 before = l.start_cam().position();
        l.frames(1);
        // At 60 frames a second and camspeed 20, one step is 20 / 60, about 0.333 units. The
        // remaining distance is far larger, so this first step is not cut short by arrival.
        EXPECT_NEAR(glm::length(l.start_cam().position() - before), 20.0f / 60.0f, 1e-3);
        EXPECT_FALSE(l.shown(l.gm->ControlsBTnPanel));
        EXPECT_TRUE(l.shown(l.gm->Gearlock));

        // The position alone needs about 24.5 / 20 seconds, some 74 frames. The limit of 600
        // frames keeps a fly-in that never arrives from hanging the test; the checks below then
        // fail instead.
        int guard = 0;
        while (!l.shown(l.gm->ControlsBTnPanel) && ++guard < 600) l.frames(1);
        // The controls come only once both position and angles are within 0.01 of the rig.
        EXPECT_LE(glm::length(l.start_cam().position() - l.rig->transform().position()), 0.01f);
        EXPECT_LE(glm::length(l.start_cam().euler_angles() - l.rig->transform().euler_angles()), 0.01f);
        EXPECT_FALSE(l.script->startanim);
        EXPECT_FALSE(l.gm->levelstartcam->game_object().active_self());
        EXPECT_TRUE(l.vehicle_camera->enabled());
        EXPECT_TRUE(l.shown(l.gm->ControlsBTnPanel));
        EXPECT_FALSE(l.shown(l.gm->Gearlock));
        // The control button stays hidden in SteeringParking mode, although the panel itself is
        // shown in both modes.
        EXPECT_EQ(l.shown(l.gm->ControlBtn), std::string(mode) != "SteeringParking");
    }
}

TEST(LevelScript, FlyInStandsStillWithoutSpeedOrTime) {
    for (bool stop_time : {false, true}) {
        Level l;
        if (!stop_time) l.script->camspeed = 0;
        l.open();
        l.run(1.1);
        ASSERT_TRUE(l.script->startanim);
        // Time is stopped only after the fly-in has begun, so this tests the movement itself and
        // not the one-second wait before it.
        if (stop_time) l.f.engine->time().time_scale = 0;
        const Vec3 before = l.start_cam().position();
        l.run(5);
        // Compared exactly, without a tolerance, because not even a tiny step is allowed.
        EXPECT_EQ(l.start_cam().position(), before) << stop_time;
        EXPECT_TRUE(l.script->startanim);
        EXPECT_FALSE(l.shown(l.gm->ControlsBTnPanel)) << "the controls never appear";
    }
}

TEST(LevelScript, FlyInCrossesAnglesTheLongWay) {
    Level l;
    l.script->Startcam->transform().set_euler_angles(Vec3(10, 350, 0));
    // Pitch and roll match the start view, so yaw is the only angle that changes. The short way
    // from 350 to 10 is 20 degrees up through 0; the way taken is 340 degrees down.
    l.rig->transform().set_euler_angles(Vec3(10, 10, 0));
    l.script->camspeed = 60;
    l.open();
    l.run(1.0);
    // Only a few frames of movement have passed, so yaw should sit a little under 350. The short
    // way would have put it above 350, and the lower bound of 300 rules out a jump towards 10.
    l.frames(2);
    const float yaw = l.start_cam().euler_angles().y;
    EXPECT_LT(yaw, 350) << "moves down from 350 towards 10, not up through 0";
    EXPECT_GT(yaw, 300);
}

}  // namespace
}  // namespace ts
