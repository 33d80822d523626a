/*
 * Exercises the gear button with its lever and mirror, and the bumper sensor that switches the
 * sensor camera when something comes close. The Aids fixture starts the controller, opens a level
 * and then builds a car whose sensor has a trigger volume. Cases press the button, set the lever
 * or move objects, then let frames or seconds run before they look, because the sensor and the
 * mirror react over time and not at the call. Obstacles are created far ahead and moved in later,
 * so the sensor sees a real entry. The cases that loop over obstacle_kinds repeat this for both
 * sorts of obstacle.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/game/play/play_fixture.hpp"

namespace ts {
namespace {

using test::sprite;

// The controller, the gear button with its lever and mirror, a level and its
// car with the sensor on its front bumper. The physics world is in, so the
// sensor's trigger is a real one.
struct Aids : test::PlayFixture {
    Camera* sensor_cam = nullptr;
    GameObject* front_mount = nullptr;
    GameObject* back_mount = nullptr;
    Transform* front_target = nullptr;
    Transform* back_target = nullptr;
    SensorScript* sensor = nullptr;
    ParkingCheckSc* check = nullptr;
    ChangeGearBtn* button = nullptr;
    GearLever* lever = nullptr;
    GameObject* mirror = nullptr;
    // The toggle case compares these two by pointer, while the UpdateGearSprite case compares the
    // names as text, so both the objects and their names matter.
    Asset<Sprite> forward_sprite = sprite("forward");
    Asset<Sprite> reverse_sprite = sprite("reverse");

    // The scene is built in stages: button, mirror and lever exist before the controller starts,
    // and the level is open before the car is made. One frame runs after the level opens and one
    // after the car is in place. With forwardparking true the sensor starts on the front bumper,
    // with false on the rear one.
    explicit Aids(bool forwardparking = true) : PlayFixture("impossible", 2, true) {
        Engine& e = *f.engine;
        sensor_cam = gm->sensorCam.get();
        GameObject* ui = object("GearButton");
        button = ui->add_component<ChangeGearBtn>();
        button->GearButtonImage = ui->add_component<Image>();
        button->ForwardSprite = forward_sprite;
        button->ReverseSprite = reverse_sprite;
        mirror = object("CarMirror", false);
        button->CarMirror = mirror;
        GameObject* lever_object = object("GearLeverObject");
        lever_object->tag = GearLever::tag;
        lever = lever_object->add_component<GearLever>();
        button->GearLever = lever;
        start_controller();

        make_level(forwardparking);
        open_level();
        frames(1);

        make_car([&](GameObject& c) {
            auto* contacts = c.add_component<PlayerColission>();
            check = c.add_component<ParkingCheckSc>();
            // The mounts are what the camera is parented to when the gear changes. The bumper
            // transforms further down are a separate pair, which the sensor follows.
            front_mount = e.create_object("FrontMount", &c.transform());
            back_mount = e.create_object("BackMount", &c.transform());
            contacts->forwardSensorCamPos = front_mount;
            contacts->BackSensorCamPos = back_mount;
            front_target = &e.create_object("FrontBumper", &c.transform())->transform();
            // With the car at the origin and the sensor on this bumper, the trigger, 2 units deep,
            // covers z 3 to 5. The obstacle positions in the cases below are chosen from that
            // range.
            front_target->set_local_position(Vec3(0, 0, 4));
            back_target = &e.create_object("RearBumper", &c.transform())->transform();
            back_target->set_local_position(Vec3(0, 0, -4));
            // Turned half round, so that the rear target's forward points away from the car. The
            // sensor takes over the target's rotation as well as its position.
            back_target->set_local_euler_angles(Vec3(0, 180, 0));
            GameObject* sensor_object = e.create_object("Sensor", &c.transform());
            auto* volume = sensor_object->add_component<BoxCollider>();
            volume->is_trigger = true;
            volume->size = Vec3(2, 1, 2);
            sensor = sensor_object->add_component<SensorScript>();
            sensor->ForwardTarget = front_target;
            sensor->BackwardTarget = back_target;
        });
        level->wreckClone = car;
        frames(1);
    }

    // An obstacle put where the game wants it, outside the car's own box:
    // static (a wall, a barrier, a parked car) or on a kinematic body.
    GameObject* obstacle(const char* tag, Vec3 at, bool with_body) {
        // The tag also serves as the object's name. The box is a unit cube, so it reaches half a
        // unit to each side of the given position.
        GameObject* o = f.engine->create_object(tag);
        o->tag = tag;
        o->transform().set_position(at);
        // A kinematic body is not moved by gravity or contacts, so the obstacle stays exactly
        // where the test puts it.
        if (with_body) o->add_component<Rigidbody>()->is_kinematic = true;
        o->add_component<BoxCollider>()->size = Vec3(1, 1, 1);
        return o;
    }
    VehicleCamera* vehicle_camera(int view) { return camera_rig(view); }
    bool camera_on() const { return sensor_cam->game_object().active_self(); }
    // Null until a sprite has been set, so callers that want the name must check first.
    const Sprite* picture() const { return button->GearButtonImage->sprite.get(); }
};

TEST(DrivingAidsTest, GearButtonTogglesReverseAndBackToDrive) {
    Aids a;
    // Both are switched on beforehand, so the checks after the click show that the button turned
    // them off and not merely that they began that way.
    a.gm->handIcon->game_object().set_active(true);
    a.sensor_cam->game_object().set_active(true);

    a.button->ChangeGearButton();
    EXPECT_EQ(a.lever->value, 1);
    EXPECT_EQ(a.picture(), a.reverse_sprite.get());
    EXPECT_FALSE(a.gm->handIcon->game_object().active_self());
    EXPECT_EQ(a.sensor_cam->transform().parent(), &a.back_mount->transform());
    EXPECT_EQ(a.sensor->Target.get(), a.back_target);
    EXPECT_FALSE(a.camera_on()) << "moving the camera switches it off";

    a.mirror->set_active(true);
    a.sensor_cam->game_object().set_active(true);
    // The second press takes the lever from 1 back to 0 and has to undo each effect of the first:
    // picture, camera mount and sensor target. The mirror was switched on by hand so that its
    // going off can be seen.
    a.button->ChangeGearButton();
    EXPECT_EQ(a.lever->value, 0);
    EXPECT_EQ(a.picture(), a.forward_sprite.get());
    EXPECT_FALSE(a.mirror->active_self());
    EXPECT_EQ(a.sensor_cam->transform().parent(), &a.front_mount->transform());
    EXPECT_EQ(a.sensor->Target.get(), a.front_target);
    EXPECT_FALSE(a.camera_on()) << "off until the next detection";

    a.lever->value = 2;
    a.button->ChangeGearButton();
    EXPECT_EQ(a.lever->value, 2) << "a value that is neither gear is left alone";
    EXPECT_EQ(a.picture(), a.forward_sprite.get());
}

// The picture shows the opposite of the current lever value: 0 gives the reverse sprite and 1 the
// forward one. At 0 the driver's view switches the mirror on, while the chase view leaves it as it
// was. At 1 the mirror goes off, and at 3 nothing changes.
TEST(DrivingAidsTest, UpdateGearSpriteShowsTheGearAboutToBeTaken) {
    struct Case {
        int value;
        bool driver_view;
        bool mirror_before;
        const char* picture;  // null: unchanged
        bool mirror_after;
    };
    const Case cases[] = {
        {0, true, false, "reverse", true}, {0, false, false, "reverse", false}, {0, false, true, "reverse", true},
        {1, true, true, "forward", false}, {3, true, true, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("value " + std::to_string(c.value) + (c.driver_view ? " driver" : " chase"));
        Aids a;
        a.vehicle_camera(c.driver_view ? VehicleCamera::driver_view : VehicleCamera::chase_view);
        a.lever->value = c.value;
        a.mirror->set_active(c.mirror_before);
        a.button->UpdateGearSprite();
        // The button starts without a sprite, so "none" in the row for value 3 shows that the
        // picture was not touched.
        EXPECT_EQ(a.picture() ? a.picture()->name : std::string("none"), c.picture ? c.picture : "none");
        EXPECT_EQ(a.mirror->active_self(), c.mirror_after);
    }
}

TEST(DrivingAidsTest, MirrorShowsOnlyInReverseInTheDriversSeatView) {
    Aids a;
    a.mirror->set_active(true);
    a.f.frames(1);
    EXPECT_TRUE(a.mirror->active_self()) << "no vehicle camera: left alone";

    VehicleCamera* cam = a.vehicle_camera(VehicleCamera::chase_view);
    // The press puts the lever at 1, where it stays while the view changes. So the view alone
    // decides the next two checks and the lever alone the last one.
    a.button->ChangeGearButton();
    a.f.frames(1);
    EXPECT_FALSE(a.mirror->active_self()) << "never in the chase view";
    cam->set_view(VehicleCamera::driver_view);
    a.f.frames(1);
    EXPECT_TRUE(a.mirror->active_self());
    a.lever->value = 0;
    a.f.frames(1);
    EXPECT_FALSE(a.mirror->active_self());
}

TEST(DrivingAidsTest, SensorStandsAloneAndFollowsTheBumperOfTheLevelsDirection) {
    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "forward level" : "reverse level");
        Aids a(forward);
        EXPECT_EQ(a.sensor->transform().parent(), nullptr);
        EXPECT_EQ(a.gm->sensor.get(), a.sensor);
        EXPECT_EQ(a.sensor->gm.get(), a.gm);
        EXPECT_EQ(a.sensor->parkingCheck.get(), a.check);
        Transform* target = forward ? a.front_target : a.back_target;
        EXPECT_EQ(a.sensor->Target.get(), target);

        // Yaw 90 turns the car's forward to +x, so the front bumper lands at x 14 and the rear one
        // at x 6. The sensor is no longer a child of the car, so it has to catch up by itself, and
        // one frame must be enough.
        a.car->transform().set_position_and_rotation(Vec3(10, 0, -3), quat_from_euler(Vec3(0, 90, 0)));
        a.f.frames(1);
        EXPECT_NEAR(glm::length(a.sensor->transform().position() - target->position()), 0, 1e-4f);
        EXPECT_NEAR(glm::length(a.sensor->transform().forward() - target->forward()), 0, 1e-4f);
    }
}

// Most obstacles are static; the sensor must see those as well as bodies.
const struct ObstacleKind {
    // Only a label for the trace, so that a failure tells which kind of obstacle was in use.
    const char* name;
    bool with_body;
} obstacle_kinds[] = {{"static", false}, {"kinematic body", true}};

// At z 4.5 the cube spans 4 to 5 and lies inside the trigger, at z 20 it is well clear. The list
// has changed 0.3 seconds after each move but the camera has not; at 0.5 seconds it has. Switching
// on and switching off are both held to this.
TEST(DrivingAidsTest, TrafficNearTheBumperSwitchesTheCameraOnAndOffAfterADelay) {
    for (const ObstacleKind& k : obstacle_kinds) {
        SCOPED_TRACE(k.name);
        Aids a;
        GameObject* traffic = a.obstacle("Traffic", Vec3(0, 0, 20), k.with_body);
        // Time passes with the obstacle outside first, so that the move that follows counts as an
        // entry.
        a.f.run_for(0.2);
        traffic->transform().set_position(Vec3(0, 0, 4.5f));
        a.f.run_for(0.3);
        EXPECT_EQ(a.sensor->colliders.size(), 1u) << "each obstacle once";
        EXPECT_FALSE(a.camera_on());
        a.f.run_for(0.2);
        EXPECT_TRUE(a.camera_on());

        traffic->transform().set_position(Vec3(0, 0, 20));
        a.f.run_for(0.3);
        EXPECT_TRUE(a.sensor->colliders.empty());
        EXPECT_TRUE(a.camera_on());
        a.f.run_for(0.2);
        EXPECT_FALSE(a.camera_on());
    }
}

// The car drives up to a wall that never moves, and backs away from it.
TEST(DrivingAidsTest, DrivingUpToAStaticWallSwitchesTheCameraOnAndBackingOffSwitchesItOff) {
    Aids a;
    a.obstacle("Untagged", Vec3(0, 0, 8), false);
    a.f.run_for(0.5);
    // The wall's near face is at z 7.5 and the trigger reaches 5 units ahead of the car, so they
    // meet at z 2.5. At the last step, 3.5, the overlap is certain. Steps of 0.25 are exact in
    // binary, so the loop does reach 3.5.
    for (float z = 0; z <= 3.5f; z += 0.25f) {
        a.car->transform().set_position(Vec3(0, 0, z));
        a.f.frames(1);
    }
    a.f.run_for(1);
    EXPECT_EQ(a.sensor->colliders.size(), 1u);
    EXPECT_TRUE(a.camera_on()) << "the car stands at the wall, the camera stays on";
    // From z -2 the trigger covers only 1 to 3, far short of the wall.
    a.car->transform().set_position(Vec3(0, 0, -2));
    a.f.run_for(1);
    EXPECT_TRUE(a.sensor->colliders.empty());
    EXPECT_FALSE(a.camera_on());
}

TEST(DrivingAidsTest, OnlyUntaggedObstaclesAndTrafficAreNoticed) {
    for (const ObstacleKind& k : obstacle_kinds) {
        SCOPED_TRACE(k.name);
        Aids a;
        GameObject* zone = a.obstacle("ParkF", Vec3(0, 0, 20), k.with_body);
        GameObject* road = a.obstacle("Road", Vec3(0.5f, 0, 20), k.with_body);
        a.f.run_for(0.2);
        zone->transform().set_position(Vec3(0, 0, 4.5f));
        road->transform().set_position(Vec3(0.5f, 0, 4.5f));
        a.f.run_for(1);
        EXPECT_TRUE(a.sensor->colliders.empty());
        EXPECT_FALSE(a.camera_on());
        // The two ignored obstacles stay inside the trigger while this one joins them, so a count
        // of 1 shows that the tag filter works for each obstacle separately. The x offsets keep
        // all three within the trigger's width of 2.
        GameObject* o = a.obstacle("Untagged", Vec3(-0.5f, 0, 20), k.with_body);
        a.f.run_for(0.2);
        o->transform().set_position(Vec3(-0.5f, 0, 4.5f));
        a.f.run_for(1);
        EXPECT_EQ(a.sensor->colliders.size(), 1u);
        EXPECT_TRUE(a.camera_on());
    }
}

TEST(DrivingAidsTest, OnceParkedAnObstacleInsideKeepsTheCameraOff) {
    for (const ObstacleKind& k : obstacle_kinds) {
        SCOPED_TRACE(k.name);
        Aids a;
        GameObject* o = a.obstacle("Untagged", Vec3(0, 0, 20), k.with_body);
        a.f.run_for(0.2);
        o->transform().set_position(Vec3(0, 0, 4.5f));
        a.f.run_for(1);
        ASSERT_TRUE(a.camera_on());
        a.check->LevelCompleteBool = false;  // parked
        a.f.run_for(0.5);
        EXPECT_FALSE(a.camera_on());
        // The obstacle has not left, so the extra second shows that its presence does not bring
        // the camera back. The list still holds it, which means that the list alone does not
        // decide the camera.
        a.f.run_for(1);
        EXPECT_FALSE(a.camera_on());
        EXPECT_EQ(a.sensor->colliders.size(), 1u);
    }
}

TEST(DrivingAidsTest, AnObstacleRemovedInsideTheSensorStillLetsTheCameraGoDark) {
    for (const ObstacleKind& k : obstacle_kinds) {
        for (bool destroy : {true, false}) {
            SCOPED_TRACE(std::string(k.name) + (destroy ? " destroyed" : " switched off"));
            Aids a;
            GameObject* traffic = a.obstacle("Traffic", Vec3(0, 0, 20), k.with_body);
            a.f.run_for(0.2);
            traffic->transform().set_position(Vec3(0, 0, 4.5f));
            a.f.run_for(1);
            ASSERT_TRUE(a.camera_on());
            // Neither way moves the obstacle out of the trigger, so the sensor has to drop it from
            // its list without seeing it leave. The 0.6 seconds that follow cover both noticing
            // this and the delay before the camera goes off.
            if (destroy) a.f.engine->destroy(traffic);
            else traffic->set_active(false);
            a.f.run_for(0.6);
            EXPECT_TRUE(a.sensor->colliders.empty());
            EXPECT_FALSE(a.camera_on());
        }
    }
}

}  // namespace
}  // namespace ts
