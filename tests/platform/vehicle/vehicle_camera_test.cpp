// The vehicle camera's three views: the chase view (its framings forwards
// and in reverse, the pull-in), the driver's seat and the view from above.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/render.hpp"
#include "tests/platform/vehicle/vehicle_fixture.hpp"

namespace ts {
namespace {

using test::TestVehicle;
using test::VehicleFixture;

struct Rig {
    VehicleCamera* rig;
    Transform* cam;
    Camera* lens;
};

Rig make_rig(VehicleFixture& v) {
    GameObject* o = v.engine().create_object("VehicleCamRig");
    GameObject* cam = v.engine().create_object("VehicleCam", &o->transform());
    Camera* lens = cam->add_component<Camera>();
    lens->field_of_view = 55;
    return {o->add_component<VehicleCamera>(), &cam->transform(), lens};
}

float euler_distance(const Transform& a, const Transform& b) { return glm::length(a.euler_angles() - b.euler_angles()); }

// Where a world point lands on the screen, -1..1 each way; z < 0 behind the camera.
Vec3 on_screen(const Camera& c, float aspect, const Vec3& p) {
    const Vec4 clip = c.projection_matrix(aspect) * c.view_matrix() * Vec4(p, 1);
    if (clip.w <= 0) return Vec3(0, 0, -1);
    return Vec3(clip.x / clip.w, clip.y / clip.w, 1);
}
bool in_view(const Camera& c, float aspect, const Vec3& p, float room = 1) {
    const Vec3 s = on_screen(c, aspect, p);
    return s.z > 0 && std::fabs(s.x) <= room && std::fabs(s.y) <= room;
}

float heading(const Vec3& forward) { return std::atan2(forward.x, forward.z) * rad_to_deg; }

TEST(VehicleCameraTest, ChaseViewSitsBehindAtItsOwnPitchWhateverTheCameraObjectIsGiven) {
    VehicleFixture v;
    v.ground();
    v.car(Vec3(5, VehicleFixture::rest_height, 5), 90);
    Rig r = make_rig(v);
    EXPECT_EQ(VehicleCamera::active(v.engine()), r.rig);
    v.steps(5);
    // Behind a car heading +x is -x.
    const Vec3 p = r.rig->transform().position();
    EXPECT_NEAR(p.x, 5 - r.rig->distance, 0.2f);
    EXPECT_NEAR(p.z, 5, 0.2f);

    // The level controller tilts the camera object on its first frame; the
    // chase view keeps the pitch its scene gives it, and the camera object
    // goes back onto the rig so the two agree.
    r.rig->pitch = 25;
    v.steps(1);
    Vec3 e = r.cam->euler_angles();
    ASSERT_NEAR(e.x, 25, 1e-3f);
    r.cam->set_euler_angles(Vec3(10, e.y, e.z));
    v.steps(1);
    EXPECT_NEAR(r.rig->pitch, 25, 1e-3f);
    EXPECT_LT(euler_distance(r.rig->transform(), *r.cam), 0.01f) << "rig and camera agree, so a fly-in can end";
    EXPECT_NEAR(r.cam->euler_angles().x, 25, 1e-3f);

    // A standing car leaves the rig exactly still.
    v.seconds(3);
    const Vec3 before = r.rig->transform().position();
    const Vec3 angles = r.rig->transform().euler_angles();
    v.seconds(2);
    EXPECT_EQ(r.rig->transform().position(), before);
    EXPECT_EQ(r.rig->transform().euler_angles(), angles);
}

TEST(VehicleCameraTest, ViewCounterCyclesChaseDriverOverheadAndTheDriverViewSitsInTheCar) {
    VehicleFixture v;
    v.ground();
    TestVehicle car = v.car();
    Rig r = make_rig(v);
    v.steps(2);
    EXPECT_FALSE(r.rig->in_driver_view());
    r.rig->ChangeView();
    EXPECT_EQ(r.rig->view, VehicleCamera::driver_view);
    v.steps(1);
    const Vec3 seat = car.root->transform().transform_point(car.controller->driver_view_point);
    EXPECT_LT(glm::length(r.cam->position() - seat), 1e-3f);
    r.rig->ChangeView();
    EXPECT_EQ(r.rig->view, VehicleCamera::overhead_view);
    v.steps(1);
    EXPECT_GT(r.cam->position().y, car.position().y + r.rig->overhead_height - 0.01f) << "high over the car";
    r.rig->ChangeView();
    EXPECT_EQ(r.rig->view, VehicleCamera::chase_view);
    // The camera key, once per press.
    v.engine().input().set_key(Key::c, true);
    v.steps(1);
    v.engine().input().begin_frame();
    v.steps(1);
    EXPECT_EQ(r.rig->view, VehicleCamera::driver_view);
    // Gone with its object: no active camera.
    r.rig->game_object().set_active(false);
    EXPECT_EQ(VehicleCamera::active(v.engine()), nullptr);
}

// A wall across the line from the car to the chase view's place pulls the
// camera in to the car's side of it at once; things that move (a cone) do
// not; once the wall is gone the camera eases back out.
TEST(VehicleCameraTest, PullsInFrontOfAWallAtOnceAndEasesOutWhenTheWayIsClear) {
    VehicleFixture v;
    v.ground();
    TestVehicle car = v.car();  // heading +z, so the camera wants to be at -z
    Rig r = make_rig(v);
    v.seconds(1);
    const float free_z = r.rig->transform().position().z;
    ASSERT_NEAR(free_z, -r.rig->distance, 0.2f);

    // A cone-sized box on a body of its own, right on the line: the camera stays.
    GameObject* cone = v.box("Cone", Vec3(0, 2.4f, -4), Vec3(0.6f, 0.6f, 0.6f));
    cone->add_component<Rigidbody>()->use_gravity = false;
    v.steps(2);
    EXPECT_NEAR(r.rig->transform().position().z, free_z, 0.05f) << "a cone does not pull the camera in";
    cone->set_active(false);

    GameObject* wall = v.box("Wall", Vec3(0, 3, -5), Vec3(12, 6, 0.4f));
    v.steps(2);  // the physics world picks the wall up on its next step
    const float wall_face = -5 + 0.2f;
    const Vec3 pulled = r.rig->transform().position();
    EXPECT_GT(pulled.z, wall_face) << "the camera is on the car's side of the wall";
    EXPECT_LT(pulled.z, wall_face + r.rig->pull_in_margin + 0.6f) << "and no nearer the car than it has to be";
    EXPECT_LT(pulled.z, car.position().z) << "still behind the car";

    wall->set_active(false);
    v.steps(2);
    EXPECT_LT(r.rig->transform().position().z, pulled.z) << "easing out";
    EXPECT_GT(r.rig->transform().position().z, free_z + 0.5f) << "not all at once";
    v.seconds(5);
    EXPECT_NEAR(r.rig->transform().position().z, free_z, 0.05f);
}

// Reverse gear: the camera rises and looks down more steeply, so the ground
// just behind the boot comes into view, without leaving the car's back or
// turning away from the way the car faces on the way.
TEST(VehicleCameraTest, InReverseItRisesAndLooksOverTheBootWithoutSwinging) {
    VehicleFixture v;
    v.ground();
    TestVehicle car = v.car(Vec3(0, VehicleFixture::rest_height, 0), 30);
    Rig r = make_rig(v);
    VehicleCamera& c = *r.rig;
    c.distance = 8, c.height = 4.4f, c.pitch = 16;
    c.reverse_distance = 8.5f, c.reverse_height = 6.2f, c.reverse_pitch = 36;
    v.seconds(1);
    const Vec3 fwd = car.root->transform().forward();
    // 2 m behind the rear of the 4 m shell, on the ground.
    const Vec3 behind_boot = car.position() - fwd * 4.0f - Vec3(0, VehicleFixture::rest_height, 0);
    EXPECT_FALSE(in_view(*r.lens, 16.0f / 9, behind_boot)) << "driving forwards, the view is ahead";

    car.controller->gear = VehicleController::reverse_gear;
    float last_height = r.cam->position().y;
    for (int i = 0; i < 150; ++i) {
        v.steps(1);
        const Vec3 at = r.cam->position();
        ASSERT_LT(glm::dot(at - car.position(), fwd), -3) << "frame " << i << ": the camera stays behind the car";
        ASSERT_NEAR(heading(r.cam->forward()), 30, 0.5f) << "frame " << i << ": no swing";
        ASSERT_GE(at.y, last_height - 1e-4f) << "frame " << i;
        last_height = at.y;
    }
    EXPECT_NEAR(r.cam->euler_angles().x, 36, 0.05f);
    EXPECT_NEAR(r.cam->position().y - car.position().y, 6.2f, 0.05f);
    EXPECT_NEAR(c.reverse_share(), 1, 1e-6f);
    for (const float aspect : {16.0f / 9, 20.0f / 9, 9.0f / 16})
        EXPECT_TRUE(in_view(*r.lens, aspect, behind_boot)) << "aspect " << aspect;

    // Back to drive: the forward framing again.
    car.controller->gear = VehicleController::drive_gear;
    v.seconds(3);
    EXPECT_NEAR(r.cam->euler_angles().x, 16, 0.05f);
    EXPECT_NEAR(r.cam->position().y - car.position().y, 4.4f, 0.05f);
}

// From above: the top of the screen is the way the car faces; with the spot
// near, both the car and the spot are in view at every screen shape; with it
// far, the view stays over the car at its lowest height.
TEST(VehicleCameraTest, OverheadFacesTheCarsWayAndFramesTheSpotWhenItIsNear) {
    for (const Vec2 screen : {Vec2(1280, 720), Vec2(800, 360), Vec2(2400, 1080), Vec2(720, 1280)}) {
        SCOPED_TRACE(std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y)));
        VehicleFixture v;
        v.ui.set_screen_size(static_cast<int>(screen.x), static_cast<int>(screen.y));
        const float aspect = screen.x / screen.y;
        v.ground();
        TestVehicle car = v.car(Vec3(0, VehicleFixture::rest_height, 0), 90);
        Rig r = make_rig(v);
        r.rig->focus_tags = {"ParkF", "ParkB"};
        r.rig->view = VehicleCamera::overhead_view;
        // A spot 18 m ahead and 9 m to the right of the car, across it.
        GameObject* front = v.engine().create_object("Front");
        front->tag = "ParkF";
        front->transform().set_position(Vec3(18, 0, -7.5f));
        GameObject* back = v.engine().create_object("Back");
        back->tag = "ParkB";
        back->transform().set_position(Vec3(18, 0, -10.5f));
        v.seconds(3);

        EXPECT_NEAR(heading(r.cam->forward()), 90, 0.5f) << "facing the way the car faces";
        const Vec3 spot(18, 0, -9);
        const Vec3 ground_car(car.position().x, 0, car.position().z);
        for (const Vec3& p : {ground_car, spot, spot + Vec3(0, 0, 3), spot - Vec3(0, 0, 3)})
            EXPECT_TRUE(in_view(*r.lens, aspect, p, 1 - r.rig->frame_margin)) << p.x << ", " << p.z;
        EXPECT_GT(r.cam->position().y, r.rig->overhead_height + 1) << "it climbed to take both";

        // Far off: over the car at the lowest height, the car in the middle.
        front->transform().set_position(Vec3(80, 0, -7.5f));
        back->transform().set_position(Vec3(80, 0, -10.5f));
        v.seconds(4);
        EXPECT_NEAR(r.cam->position().y - car.position().y, r.rig->overhead_height, 0.05f);
        const Vec3 s = on_screen(*r.lens, aspect, car.position());
        EXPECT_NEAR(s.x, 0, 0.02f);
        EXPECT_NEAR(s.y, 0, 0.05f);
    }
}

}  // namespace
}  // namespace ts
