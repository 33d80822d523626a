// The shipped gameplay scene at phone shapes: in every control style and on
// every panel, no two widgets a player can press overlap and none is off the
// screen. Rectangles come from the real rect transforms and canvas scaling.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/play/game_manager.hpp"
#include "platform/vehicle/controls.hpp"
#include "tests/support/scenario_game.hpp"
#include "tests/support/widget_layout.hpp"

namespace ts {
namespace {

// 16:9, 20:9 small and large, portrait.
const Vec2 screens[] = {{1280, 720}, {800, 360}, {2400, 1080}, {720, 1280}};

std::string name_of(Vec2 s) { return std::to_string(int(s.x)) + "x" + std::to_string(int(s.y)); }

struct Layout : test::ScenarioGame {
    // Plays until the fly-in has handed over the controls.
    void drive(const std::string& mode, int level, int style) {
        ASSERT_TRUE(run("set-string levelmode " + mode + "\nset-int currentlevel " + std::to_string(level) +
                        "\nset-int ControlSelect " + std::to_string(style) +
                        "\nstart 2\nwait 6\nexpect-active GameManager.ControlsBTnPanel true\n"))
            << out;
    }
    GameManager& gm() { return *engine().find_object_of_type<GameManager>(); }

    // Checks everything pressable under `root` at every screen shape.
    void expect_clear(const GameObject& root, size_t at_least) {
        for (Vec2 screen : screens) {
            SCOPED_TRACE(root.path() + " at " + name_of(screen));
            const std::vector<test::PressableWidget> widgets = test::pressable_widgets(root, screen);
            EXPECT_GE(widgets.size(), at_least) << "the widgets under test are there";
            for (const std::string& fault : test::layout_faults(widgets, screen)) ADD_FAILURE() << fault;
        }
    }
};

TEST(LevelLayoutTest, DrivingControlsNeverOverlapInAnyStyle) {
    const struct {
        const char* what;
        const char* mode;
        int level;
        int style;
        std::vector<const char*> pressable;  // must be among the pressable widgets
        std::vector<const char*> hidden;     // must not be
    } cases[] = {
        {"arrows", "classicmode", 1, 0, {"LeftBtn", "RightBtn", "GasBtn", "brake", "Gear", "ControlBtn"},
         {"RegularSteering", "Joystick", "SteeringspeedBrake"}},
        {"steering wheel", "classicmode", 2, 1, {"RegularSteering", "GasBtn", "brake", "Gear", "ControlBtn"},
         {"LeftBtn", "Joystick", "SteeringspeedBrake"}},
        {"tilt", "classicmode", 3, 2, {"GasBtn", "brake", "Gear", "PauseBtn", "ViewBtn"},
         {"LeftBtn", "RegularSteering", "Joystick"}},
        {"joystick", "impossible", 2, 3, {"Joystick", "GasBtn", "brake", "Gear"}, {"LeftBtn", "RegularSteering"}},
        // The Touch Steering wheel drives with its own pedal: the plain pedals are gone.
        {"Touch Steering", "SteeringParking", 2, 0, {"SteeringspeedBrake", "SteeringWheelGas", "Gear", "PauseBtn"},
         {"GasBtn", "brake", "LeftBtn", "RegularSteering", "ControlBtn"}},
        {"Touch Steering tutorial", "SteeringParking", 1, 1, {"SteeringspeedBrake", "SteeringWheelGas", "Gear"},
         {"GasBtn", "brake", "RegularSteering", "ControlBtn"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Layout g;
        g.drive(c.mode, c.level, c.style);
        if (HasFatalFailure()) return;
        const GameObject* canvas = g.engine().find_path("/Canvas");
        ASSERT_TRUE(canvas);
        g.expect_clear(*canvas, c.pressable.size());
        std::vector<std::string> names;
        for (const auto& w : test::pressable_widgets(*canvas, screens[0]))
            names.push_back(w.path.substr(w.path.rfind('/') + 1));
        auto has = [&](const char* n) { return std::find(names.begin(), names.end(), n) != names.end(); };
        for (const char* n : c.pressable) EXPECT_TRUE(has(n)) << n << " can be pressed";
        for (const char* n : c.hidden) EXPECT_FALSE(has(n)) << n << " is not in this style";
    }
}

TEST(LevelLayoutTest, PanelsFitEveryScreenAndTheirButtonsNeverOverlap) {
    Layout g;
    g.drive("classicmode", 3, 0);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(g.run("call GameManager.PauseButtonClick\nframes 1\nexpect-active GameManager.PausePanel true\n"))
        << g.out;
    g.expect_clear(*g.gm().PausePanel, 7);  // resume, restart, menu, four styles
    ASSERT_TRUE(g.run("call GameManager.Resume\nframes 1\nset GameManager.LevelCompleteBool true\nframes 1\n"
                      "expect-active GameManager.LevelCompletePanel true\nexpect-active GameManager.RateUSPanel true\n"))
        << g.out;
    g.expect_clear(*g.gm().LevelCompletePanel, 4);  // double coins, menu, next, restart
    g.expect_clear(*g.gm().RateUSPanel, 2);
    ASSERT_TRUE(g.run("set GameManager.LevelFailBool true\nframes 1\nexpect-active GameManager.LevelFailedPanel true\n"))
        << g.out;
    g.expect_clear(*g.gm().LevelFailedPanel, 2);
}

// The end panel's buttons sit in one row centred on the card, also when the
// next-level button is hidden after a mode's last level.
TEST(LevelLayoutTest, EndPanelButtonRowIsCentred) {
    Layout g;
    g.drive("classicmode", 1, 0);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(g.run("set GameManager.LevelCompleteBool true\nframes 1\n")) << g.out;
    GameObject* card = g.engine().find_path("/Canvas/LevelCompletePanel/Card");
    ASSERT_TRUE(card);
    for (Vec2 screen : screens) {
        SCOPED_TRACE(name_of(screen));
        const UiRect c = layout_rect(*card, screen);
        for (bool with_next : {true, false}) {
            g.gm().nextLevelBtn->set_active(with_next);
            float lo = 1e9f, hi = -1e9f, y = 0;
            int n = 0;
            for (const char* b : {"MenuBtn", "nextLevelBtn", "RestartBtn"}) {
                const Transform* t = card->transform().find(b);
                ASSERT_TRUE(t);
                if (!t->game_object().active_self()) continue;
                const UiRect r = layout_rect(t->game_object(), screen);
                lo = std::min(lo, r.min.x);
                hi = std::max(hi, r.max().x);
                if (n++ > 0) {
                    EXPECT_NEAR(r.center().y, y, 0.5f) << b << " is in the row";
                }
                y = r.center().y;
            }
            EXPECT_NEAR((lo + hi) / 2, c.center().x, 0.5f) << (with_next ? "with" : "without") << " next";
        }
    }
}

}  // namespace
}  // namespace ts
