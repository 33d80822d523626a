// The rim screen in the real menu scene at the phone and desktop shapes:
// the camera shows the wheels being coloured, and no colour, buy or back
// button covers any part of them.

#include <gtest/gtest.h>

#include <string>

#include "platform/render/render.hpp"
#include "tests/support/scenario_game.hpp"
#include "tests/support/widget_layout.hpp"

namespace ts {
namespace {

const Vec2 screens[] = {{1280, 720}, {800, 360}, {2400, 1080}, {720, 1280}};

std::string name_of(Vec2 s) { return std::to_string(static_cast<int>(s.x)) + "x" + std::to_string(static_cast<int>(s.y)); }

// Where a world point shows on the screen, in pixels from the bottom left;
// false behind the camera.
bool on_screen_at(const Camera& cam, Vec2 screen, const Vec3& p, Vec2& out) {
    const Vec4 clip = cam.projection_matrix(screen.x / screen.y) * cam.view_matrix() * Vec4(p, 1);
    if (clip.w <= 0) return false;
    out = Vec2((clip.x / clip.w + 1) * 0.5f * screen.x, (clip.y / clip.w + 1) * 0.5f * screen.y);
    return true;
}

TEST(RimScreen, TheCameraShowsTheWheelsClearOfEveryButtonAtEveryScreenShape) {
    for (Vec2 screen : screens) {
        for (int car = 0; car < 10; ++car) {
            SCOPED_TRACE(name_of(screen) + ", car index " + std::to_string(car));
            AppOptions o;
            o.device.screen_width = static_cast<int>(screen.x);
            o.device.screen_height = static_cast<int>(screen.y);
            test::ScenarioGame g(o);
            // Coins for a preview, too few for a new-car prompt over the screen.
            ASSERT_TRUE(g.run("set-int PolicyCheckDB 1\nset-int GraphicDB 1\nset-int HighScoreDB 3000\nstart 1\nframes 2\n"
                              "click /Canvas/UI/MenuPanel/ModeRow/ClassicBtn\nframes 2\nset MenuSc.CarCounter " +
                              std::to_string(car) +
                              "\nframes 2\nclick /Canvas/UI/GaragePanel/CustomBtnsPanel/RimsBtn\nframes 2\n"
                              "click /Canvas/UI/RimPanel/Color3\nframes 30\n"))
                << g.out;
            GameObject* panel = g.at("/Canvas/UI/RimPanel");
            GameObject* cam_object = g.at("/MainCam");
            ASSERT_TRUE(panel && cam_object);
            ASSERT_TRUE(panel->active_in_hierarchy());
            const Camera* cam = cam_object->get_component<Camera>();
            ASSERT_TRUE(cam);

            const std::vector<test::PressableWidget> buttons = test::pressable_widgets(*panel, screen);
            EXPECT_GE(buttons.size(), 14u) << "twelve colours, buy and back";
            for (const std::string& fault : test::layout_faults(buttons, screen)) ADD_FAILURE() << fault;

            // The two wheels on the camera's side: their hubs and rims.
            const std::string wheels = "/Garage/MenuCars/Car" + std::to_string(car + 1) + "/WheelModels/";
            for (const char* w : {"FR", "RR"}) {
                GameObject* wheel = g.at(wheels + w);
                ASSERT_TRUE(wheel) << w;
                const Transform& t = wheel->transform();
                const float r = t.lossy_scale().y * 0.5f;
                const Vec3 c = t.position();
                for (const Vec3& p : {c, c + Vec3(0, r, 0), c - Vec3(0, r, 0), c + Vec3(0, 0, r), c - Vec3(0, 0, r)}) {
                    Vec2 px;
                    ASSERT_TRUE(on_screen_at(*cam, screen, p, px)) << w << " is behind the camera";
                    EXPECT_TRUE(px.x > 0 && px.x < screen.x && px.y > 0 && px.y < screen.y)
                        << w << " off the screen at " << px.x << ", " << px.y;
                    for (const test::PressableWidget& b : buttons)
                        EXPECT_FALSE(b.rect.contains(px)) << b.path << " covers wheel " << w;
                }
            }
        }
    }
}

}  // namespace
}  // namespace ts
