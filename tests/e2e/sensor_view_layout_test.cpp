// The parking feedback on the shipped gameplay scene at phone shapes: the
// framed sensor view, the "Straighten up" hint and the first level's
// controls hint stay clear of every widget
// a player can press, in every control style, and wholly on the screen; the
// frame hides neither the level's texts nor the hints under it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scenario_game.hpp"
#include "tests/support/widget_layout.hpp"

namespace ts {
namespace {

// 16:9, 20:9 small and large, portrait.
const Vec2 screens[] = {{1280, 720}, {800, 360}, {2400, 1080}, {720, 1280}};

bool on_screen(const UiRect& r, Vec2 screen) {
    return r.min.x >= -0.01f && r.min.y >= -0.01f && r.min.x + r.size.x <= screen.x + 0.01f &&
           r.min.y + r.size.y <= screen.y + 0.01f;
}

TEST(SensorViewLayoutTest, TheSensorViewAndTheHintLeaveEveryButtonClearAtEveryShape) {
    const struct {
        const char* what;
        const char* mode;
        int level;
        int style;
    } cases[] = {
        {"arrows", "classicmode", 1, 0},          {"steering wheel", "classicmode", 2, 1},
        {"tilt", "classicmode", 3, 2},            {"joystick", "impossible", 2, 3},
        {"Touch Steering", "SteeringParking", 2, 0},
    };
    const char* shown[] = {"/Canvas/HUD/SensorView/Frame", "/Canvas/HUD/StraightenPanel",
                           "/Canvas/HUD/ParkWarningPanel", "/Canvas/HUD/ControlsHint/Panel"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScenarioGame g;
        ASSERT_TRUE(g.run("set-string levelmode " + std::string(c.mode) + "\nset-int currentlevel " +
                          std::to_string(c.level) + "\nset-int ControlSelect " + std::to_string(c.style) +
                          "\nset-int ControlsHintDB 1\nstart 2\nwait 6\nexpect-active GameManager.ControlsBTnPanel true\n"))
            << g.out;
        const GameObject* canvas = g.at("/Canvas");
        ASSERT_TRUE(canvas);
        for (Vec2 screen : screens) {
            SCOPED_TRACE(std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y)));
            const std::vector<test::PressableWidget> widgets = test::pressable_widgets(*canvas, screen);
            ASSERT_GE(widgets.size(), 3u) << "the driving controls are there";
            for (const char* path : shown) {
                // The controls hint shows on classic levels only.
                if (std::string(path).find("ControlsHint") != std::string::npos && std::string(c.mode) != "classicmode")
                    continue;
                const GameObject* o = g.at(path);
                ASSERT_TRUE(o) << path;
                const UiRect r = layout_rect(*o, screen);
                EXPECT_TRUE(on_screen(r, screen)) << path << " is off the screen";
                for (const auto& w : widgets)
                    EXPECT_FALSE(test::overlap(r, w.rect)) << path << " covers " << w.path;
            }
            // Nor do they hide the level's own texts, or each other.
            const char* texts[] = {"/Canvas/HUD/ModeText", "/Canvas/HUD/LevelCounterText", "/Canvas/HUD/hitPanel"};
            const UiRect frame = layout_rect(*g.at(shown[0]), screen);
            for (const char* path : texts) {
                const GameObject* o = g.at(path);
                ASSERT_TRUE(o) << path;
                EXPECT_FALSE(test::overlap(frame, layout_rect(*o, screen))) << "the sensor view covers " << path;
            }
            for (const char* path : {shown[1], shown[2]})
                EXPECT_FALSE(test::overlap(frame, layout_rect(*g.at(path), screen))) << "the sensor view covers " << path;
        }
    }
}

}  // namespace
}  // namespace ts
