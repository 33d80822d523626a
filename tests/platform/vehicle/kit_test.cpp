// What the kit shows and plays around the driving: skid marks and particles
// under their switches, the engine sounds and the whole-axle operations (the
// vehicle camera has vehicle_camera_test.cpp).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/audio.hpp"
#include "tests/platform/vehicle/vehicle_fixture.hpp"

namespace ts {
namespace {

using test::TestVehicle;
using test::VehicleFixture;

// Up to speed, then the wheels locked: rubber on the road.
void skid(VehicleFixture& v, TestVehicle& car) {
    v.settings().handling_preset = HandlingPreset::simulation;  // no ABS
    car.controller->brake_capacity = 40000;  // brakes that out-pull the tyres
    v.input().scripted_gas = 1;
    while (car.speed_kmh() < 50 && v.engine().time().time < 30) v.steps(1);
    v.input().scripted_gas = 0;
    v.input().scripted_brake = 1;
    v.seconds(1);
}

TEST(SkidMarksTest, LockedWheelsLeaveMarksOnlyWhileTheSwitchAllows) {
    VehicleFixture v;
    v.ground();
    TestVehicle car = v.car();
    auto* marks = car.root->get_component<SkidMarks>();
    v.input().scripted_gas = 1;
    v.seconds(3);
    EXPECT_EQ(marks->count(), 0) << "rolling wheels leave no marks";
    skid(v, car);
    ASSERT_GT(marks->count(), 10);
    const SkidMark& m = marks->mark(marks->count() - 1);
    EXPECT_NEAR(m.corners[0].y, 0.02f, 0.01f) << "just above the road";
    EXPECT_NEAR(glm::length(m.corners[1] - m.corners[0]), marks->width, 1e-3f);
    EXPECT_GT(m.alpha(marks->lifetime), 0);

    v.settings().disable_skid_marks = true;
    v.steps(1);
    EXPECT_EQ(marks->count(), 0) << "switching off clears them";
    EXPECT_FALSE(marks->visible());
    v.input().scripted_brake = 0;
    skid(v, car);
    EXPECT_EQ(marks->count(), 0);
}

TEST(SkidMarksTest, MarksFadeAndExpireAndTheBufferNeverGrows) {
    VehicleFixture v;
    v.ground();
    TestVehicle car = v.car();
    auto* marks = car.root->get_component<SkidMarks>();
    marks->lifetime = 2;
    skid(v, car);
    ASSERT_GT(marks->count(), 0);
    v.seconds(3);  // to a stop
    const float newest = marks->mark(marks->count() - 1).age;
    v.seconds(marks->lifetime - newest + 0.1f);
    EXPECT_EQ(marks->count(), 0);
    // Far more slides than the buffer holds keep the newest.
    for (int i = 0; i < 12; ++i) {
        v.input().scripted_brake = 0;
        skid(v, car);
    }
    EXPECT_LE(marks->count(), marks->max_marks);
}

TEST(ParticlesTest, SparksAtAHardHitAndDustOnlyWhileTheSwitchAllows) {
    VehicleFixture v;
    v.ground();
    TestVehicle car = v.car();
    auto* fx = car.root->get_component<VehicleParticles>();
    v.box("Wall", Vec3(0, 1, 25), Vec3(8, 2, 1));
    v.input().scripted_gas = 1;
    int sparks = 0;
    for (int i = 0; i < 500 && sparks == 0; ++i) {
        v.steps(1);
        for (const Particle& p : fx->particles()) sparks += p.kind == ParticleKind::spark;
    }
    EXPECT_GT(sparks, 0);

    v.settings().disable_particles = true;
    v.steps(1);
    EXPECT_TRUE(fx->particles().empty());
    fx->emit_sparks(Vec3(0, 1, 0), Vec3(0, 1, 0), 8);
    EXPECT_TRUE(fx->particles().empty());
}

std::shared_ptr<AudioClip> clip(double seconds) {
    auto c = std::make_shared<AudioClip>();
    c->name = "test";
    c->channels = 1;
    c->sample_rate = 1000;
    c->frames = static_cast<std::int64_t>(seconds * 1000);
    return c;
}

TEST(EngineSoundTest, PitchFollowsTheEngineAndTheStartSoundIsAOneShot) {
    VehicleFixture v;
    v.with_audio();
    v.ground();
    // The controller takes its clips when it wakes, so build it by hand.
    GameObject* car = v.engine().create_object("Car");
    car->transform().set_position(Vec3(0, VehicleFixture::rest_height, 0));
    car->set_active(false);
    car->add_component<Rigidbody>()->mass = 1200;
    car->add_component<BoxCollider>()->size = Vec3(1.8f, 0.6f, 4);
    for (int i = 0; i < 4; ++i) {
        GameObject* w = v.engine().create_object("Wheel", &car->transform());
        w->transform().set_local_position(Vec3(i % 2 ? 0.8f : -0.8f, -0.2f, i < 2 ? 1.3f : -1.3f));
        w->add_component<WheelCollider>()->radius = VehicleFixture::wheel_radius;
    }
    auto* c = car->add_component<VehicleController>();
    c->engine_clip.ptr = clip(2);
    c->engine_start_clip.ptr = clip(0.5);
    car->set_active(true);

    AudioSource* loop = c->engine_sound();
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(loop->loop);
    EXPECT_TRUE(loop->is_playing());
    EXPECT_NE(&loop->game_object(), car) << "the car's own source keeps pitch 1";
    v.seconds(1);
    const float idle = loop->pitch;
    EXPECT_NEAR(idle, c->min_engine_pitch, 0.05f);
    v.input().scripted_gas = 1;
    v.seconds(6);
    EXPECT_GT(c->engine_rpm, c->min_engine_rpm + 1000);
    EXPECT_GT(loop->pitch, idle + 0.3f);

    AudioSource* start = c->play_engine_start_sound();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(&start->game_object(), car);
    EXPECT_FLOAT_EQ(start->min_distance, 5);
    EXPECT_FLOAT_EQ(start->max_distance, 10);
    EXPECT_FLOAT_EQ(start->volume, 1);
    EXPECT_FALSE(start->loop);
    EXPECT_TRUE(start->is_playing());
    EXPECT_EQ(start->clip.get(), c->engine_start_clip.get());
    const size_t sources = car->get_components<AudioSource>().size();
    v.seconds(1);
    EXPECT_EQ(car->get_components<AudioSource>().size(), sources - 1) << "removed when it ends";
    EXPECT_TRUE(loop->is_playing()) << "it only played a sound";

    // No clip: nothing to play.
    c->engine_start_clip = {};
    EXPECT_EQ(c->play_engine_start_sound(), nullptr);
}

TEST(AxleTest, SuspensionAndCamberApplyPerAxle) {
    VehicleFixture v;
    v.ground();
    TestVehicle car = v.car();
    set_front_suspension_distance(car.controller, 0.15f);
    set_rear_suspension_distance(car.controller, 0.25f);
    EXPECT_FLOAT_EQ(car.controller->wheel(0)->suspension_distance, 0.15f);
    EXPECT_FLOAT_EQ(car.controller->wheel(1)->suspension_distance, 0.15f);
    EXPECT_FLOAT_EQ(car.controller->wheel(2)->suspension_distance, 0.25f);
    EXPECT_FLOAT_EQ(car.controller->wheel(3)->suspension_distance, 0.25f);

    set_front_camber(car.controller, 3);
    set_rear_camber(car.controller, 6);
    v.seconds(2);
    // Each model leans its top towards the car by its axle's camber: its
    // axle (which the spin leaves alone) dips on the outside.
    const Vec3 up = car.root->transform().up();
    for (int i = 0; i < 4; ++i) {
        const Vec3 axle = car.models[static_cast<size_t>(i)]->right();
        const float dip = std::asin(std::clamp(glm::dot(axle, up), -1.0f, 1.0f)) * rad_to_deg;
        const float outwards = i % 2 == 0 ? -1.0f : 1.0f;  // left wheels point their axle to -x
        EXPECT_NEAR(dip * outwards, i < 2 ? 3 : 6, 0.05f) << "wheel " << i;
    }
    // No controller: nothing happens.
    set_front_suspension_distance(nullptr, 0.2f);
    set_rear_camber(nullptr, 2);
}

// Unset garage keys read 0.0 and are applied as such: the car must still
// stand on its wheels rather than sink onto its body.
TEST(AxleTest, ZeroSuspensionStillCarriesTheCar) {
    VehicleFixture v;
    v.ground();
    TestVehicle car = v.car();
    set_front_suspension_distance(car.controller, 0);
    set_rear_suspension_distance(car.controller, 0);
    v.seconds(3);
    for (int i = 0; i < 4; ++i) {
        WheelCollider* w = car.controller->wheel(i);
        EXPECT_GT(w->suspension_distance, 0);
        EXPECT_LT(w->compression(), 1) << "wheel " << i << " rests inside its travel";
    }
    EXPECT_LT(glm::length(car.body->velocity()), 0.05f);
    // The body (0.3 below the origin) stays clear of the road.
    EXPECT_GT(car.position().y - 0.3f, 0.05f);
    v.input().scripted_gas = 1;
    v.seconds(3);
    EXPECT_GT(car.speed_kmh(), 10) << "and it drives";
}

}  // namespace
}  // namespace ts

namespace ts {
namespace {

// The kit's behaviours on an engine that has their types but not the kit's
// services: each moment that needs them says so in the log, and the frames go on.
TEST(KitInstallTest, WithoutTheKitsServicesTheMomentsFailNamingWhatIsMissing) {
    test::EngineFixture f;
    register_vehicle_types(f.engine->registry());
    GameObject* car = f.engine->create_object("Car");
    car->add_component<VehicleController>();
    GameObject* rig = f.engine->create_object("Rig");
    rig->add_component<VehicleCamera>();
    f.frames(2);
    const auto& lines = f.engine->log().lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Exception in VehicleController.on_enable on /Car: the engine has no ts::DrivingInput service");
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Exception in VehicleCamera.on_enable on /Rig: the engine has no ts::VehicleCameras service"),
              lines.end());
    EXPECT_EQ(VehicleController::player(*f.engine), nullptr);
    EXPECT_EQ(VehicleCamera::active(*f.engine), nullptr);

    // Installed, the same pieces find each other.
    test::EngineFixture g;
    install_vehicle_kit(*g.engine);
    g.engine->create_object("Car")->add_component<VehicleController>();
    g.engine->create_object("Rig")->add_component<VehicleCamera>();
    g.frames(2);
    EXPECT_TRUE(g.engine->log().lines().empty()) << g.engine->log().lines().front();
    EXPECT_NE(VehicleController::player(*g.engine), nullptr);
    EXPECT_NE(VehicleCamera::active(*g.engine), nullptr);
}

}  // namespace
}  // namespace ts
