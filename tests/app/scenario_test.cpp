// The scenario runner in process: targets that reach list elements, other
// components and inactive objects; argument checks; the start scene; the
// frame driver; the device clock.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/game_app.hpp"
#include "app/scenario.hpp"
#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"
#include "tests/support/scenario_game.hpp"
#include "tests/support/temp_dir.hpp"

namespace ts {
namespace {

// A panel's counter: counts its hits, also while its object is inactive.
class Counter : public Behaviour {
public:
    int hits = 0;
    void Hit() { ++hits; }
    // The strings are the names that scripts and scene files use, as in "Counter.hits" and
    // "Counter.Hit"; renaming one here breaks those texts, not the build.
    static void describe(Describe<Counter>& d) { d.field("hits", &Counter::hits).method("Hit", &Counter::Hit); }
};

// Lists of every kind the runner reads, and methods of every argument kind.
class Board : public Behaviour {
public:
    // Filled from object paths in the scene. The entries sit under the closed panel, and the
    // middle one, /Panel/B, carries no Counter, which gives a script a valid reference with a
    // missing component.
    std::vector<Ref<GameObject>> Buttons;
    std::vector<std::string> Names;
    std::vector<float> Weights;
    std::vector<Ref<GameObject>> Widgets;
    Ref<GameObject> Panel;
    float speed = 1;
    int total = 0;
    std::string title;
    // Panel is dereferenced unchecked, so a scene that uses Open must set it. Turning the panel on
    // also makes its children read as active, though they are not touched themselves.
    void Open() { Panel->set_active(true); }
    void Add(int n) { total += n; }
    void Scale(float f) { speed *= f; }
    void Rename(std::string s) { title = std::move(s); }
    // A script reaches a member by the name published here; one that is not in the list is
    // refused, as Close is with "Board publishes no method Close".
    static void describe(Describe<Board>& d) {
        d.field("Buttons", &Board::Buttons)
            .field("Names", &Board::Names)
            .field("Weights", &Board::Weights)
            .field("Widgets", &Board::Widgets)
            .field("Panel", &Board::Panel)
            .field("speed", &Board::speed)
            .field("total", &Board::total)
            .field("title", &Board::title)
            .method("Open", &Board::Open)
            .method("Add", &Board::Add)
            .method("Scale", &Board::Scale)
            .method("Rename", &Board::Rename);
    }
};

// content is declared before game, so it is destroyed after it and the folder outlives the app
// that reads from it.
struct Fixture {
    test::TempDir content;
    std::unique_ptr<test::ScenarioGame> game;

    Fixture() {
        // The Panel starts inactive, with Counters on A and C. A's comes first, so a bare
        // "Counter" means A's and "Counter#1" means C's.
        content.write("scenes/splash.json", R"({ "objects": [
          { "name": "Board", "components": [ { "type": "Board", "Buttons": ["/Panel/A", "/Panel/B", "/Panel/C"],
              "Names": ["first", "second"], "Weights": [0.5, 2], "Panel": "/Panel", "Widgets": ["/Canvas/Go"] } ] },
          { "name": "Canvas", "components": [ { "type": "Canvas" }, { "type": "RectTransform" } ], "children": [
            { "name": "Go", "components": [ { "type": "RectTransform", "size_delta": [200, 80] }, { "type": "Image" },
                { "type": "Button", "on_click": [ { "target": "/Board", "type": "Board", "method": "Add", "arg": 5 } ] } ] } ] },
          { "name": "Panel", "active": false, "children": [
            { "name": "A", "components": [ { "type": "Counter" } ] },
            { "name": "B" },
            { "name": "C", "components": [ { "type": "Counter" } ] } ] } ] })");
        content.write("scenes/menu.json", R"({ "objects": [ { "name": "Menu" } ] })");
        // The three files are the three build indices that scripts use: splash is 0, menu 1,
        // gameplay 2.
        content.write("scenes/gameplay.json", R"({ "objects": [ { "name": "Play" } ] })");
        AppOptions o;
        o.content_dir = content.path();
        game = std::make_unique<test::ScenarioGame>(o);
        // The splash scene names these types, so they have to be registered before a script first
        // loads it; run comes after the constructor.
        game->engine().registry().add<Counter>("Counter");
        game->engine().registry().add<Board>("Board");
    }
    bool run(const std::string& script) { return game->run(script); }
    const std::string& out() const { return game->out; }
};

TEST(ScenarioTargetsTest, ListElementsOtherComponentsAndInactiveObjects) {
    Fixture f;
    // One script, since later lines build on earlier ones. C's counter is hit twice and A's once,
    // and total goes 3 - 1 = 2, then 7 after the click adds its 5. Open comes near the end because
    // the lines at the top need the panel closed.
    EXPECT_TRUE(f.run("start 0\n"
                      // The panel is closed: its buttons read as inactive, their counters still answer.
                      "expect-active Board.Buttons[0] false\n"
                      "expect-active Board.Panel false\n"
                      "call Board.Buttons[2]->Counter.Hit\n"
                      "call Board.Buttons[2]->Counter.Hit\n"
                      "expect-field Board.Buttons[2]->Counter.hits 2\n"
                      "call Counter.Hit\n"
                      "expect-field /Panel/A->Counter.hits 1\n"
                      "expect-field Counter#1.hits 2\n"
                      // Plain lists read and write by element.
                      "expect-field Board.Names[1] second\n"
                      "expect-field Board.Weights[1] 2\n"
                      "set Board.Weights[0] 4.25\n"
                      "expect-field Board.Weights[0] 4.25\n"
                      "set Board.Names[0] one more\n"
                      "expect-field Board.Names[0] one more\n"
                      // Methods of each argument kind.
                      "call Board.Add 3\n"
                      "call Board.Add -1\n"
                      "expect-field Board.total 2\n"
                      "call Board.Scale 2.5\n"
                      "expect-field Board.speed 2.5\n"
                      "call Board.Rename Park Forward\n"
                      "expect-field Board.title Park Forward\n"
                      "click Board.Widgets[0]\n"
                      "expect-field Board.total 7\n"
                      "call Board.Open\n"
                      "expect-active Board.Buttons[1] true\n"
                      "expect-active Board.Buttons[2]->Counter true\n"))
        << f.out();
    // Looks at the object itself, so a set that merely changed what the runner reports would not
    // pass.
    auto* board = f.game->engine().find_object_of_type<Board>();
    ASSERT_TRUE(board);
    EXPECT_FLOAT_EQ(board->Weights[0], 4.25f);
    EXPECT_EQ(board->Names[0], "one more");
}

TEST(ScenarioTargetsTest, BadArgumentsFailNamingTheLine) {
    Fixture f;
    // All the cases run on this one started game, so a refused line that still changed something
    // can show up in the checks after the loop. ASSERT stops here if the scene is not up, as the
    // targets would be missing.
    ASSERT_TRUE(f.run("start 0\n")) << f.out();
    const struct {
        const char* line;
        // A piece of the error that tells the reason. For the limits, a day is 86400 s: 86401 is
        // one second past it, and 5184061 frames at 60 a second are just over 86401 s.
        const char* message;
    } cases[] = {
        // Waits: finite, not negative, at most a day of game time.
        {"wait nan", "expected seconds, got 'nan'"},
        {"wait inf", "expected seconds, got 'inf'"},
        {"wait -1", "expected seconds"},
        {"wait 0x10", "expected seconds"},
        {"wait 1e300", "more than a day of game time"},
        {"wait 86401", "more than a day of game time"},
        {"frames 5184061", "more than a day of game time"},
        {"hold gas 1e300", "more than a day of game time"},
        {"hold gas nan", "expected seconds"},
        // Extra words.
        {"wait 1 2", "unexpected '2'"},
        {"frames 3 4", "unexpected '4'"},
        {"expect-int HighScoreDB 0 0", "unexpected '0'"},
        {"steer 0.5 now", "unexpected 'now'"},
        {"press gas brake", "unexpected 'brake'"},
        {"start 0 1", "unexpected '1'"},
        {"back-key now", "unexpected 'now'"},
        {"expect-url a b", "unexpected 'b'"},
        {"expect-url", "expected URL"},
        {"expect-url https://example.com/", "nothing opened"},
        // Values out of their range.
        {"gear 7", "expected N (0 drive, 1 reverse), got '7'"},
        {"gear -1", "expected N (0 drive, 1 reverse)"},
        {"start 9", "expected a scene build index 0 to 2"},
        {"set-float Volume inf", "expected a number, got 'inf'"},
        {"set-float Volume 1e39", "expected a number"},
        {"expect-float Volume 0 -1", "TOL at least 0"},
        {"advance-clock nan", "expected HOURS"},
        {"advance-clock 1e9", "expected HOURS"},
        {"place Board 0 nan 0 0", "finite numbers"},
        // Methods get exactly what they take.
        {"call Counter.Hit now", "Hit takes no argument, got 'now'"},
        {"call Board.Add 1.5", "Add takes a whole number"},
        {"call Board.Add 1 2", "Add takes a whole number"},
        {"call Board.Scale nan", "Scale takes a number"},
        {"call Board.Close", "Board publishes no method Close"},
        {"call Board.Buttons[0]", "expected TARGET.METHOD"},
        {"set Board.speed nan", "'nan' does not fit speed"},
        {"set Board.Weights[1] inf", "'inf' does not fit Weights"},
        // Targets that do not resolve.
        {"expect-field Board.Names[5] x", "Board.Names has 2 element(s)"},
        {"expect-field Board.speed[0] 1", "Board.speed is not a list"},
        {"expect-field Board.Buttons[0] x", "is not a list of plain values"},
        {"expect-active Board.Names[0] true", "Board.Names[0] is not a list of references"},
        {"expect-active Board.speed true", "Board.speed is not a reference"},
        {"expect-active Board.Buttons[x] true", "bad list index"},
        {"expect-field Board.Buttons[1]->Counter.hits 0", "/Panel/B has 0 Counter component(s)"},
        {"expect-field Counter#2.hits 0", "found 2 Counter component(s)"},
        {"expect-field /Nowhere->Counter.hits 0", "no object at /Nowhere"},
        {"expect-field Board.->Counter.hits 0", "expected a name after the dot"},
        {"expect-field Board.nothing 0", "Board has no field nothing"},
        {"click Board.Buttons[0]", "/Panel/A is inactive"},
        {"click Board.Widgets[1]", "Board.Widgets has 1 element(s)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_FALSE(f.run("frames 1\n" + std::string(c.line) + "\n"));
        EXPECT_NE(f.out().find("scenario:2: " + std::string(c.line) + ": "), std::string::npos) << f.out();
        EXPECT_NE(f.out().find(c.message), std::string::npos) << f.out();
    }
    // Nothing of the refused lines ran: no day went by, no value was changed.
    EXPECT_LT(f.game->engine().time().time, 120);
    // The cases aimed nan at speed, by set and by Scale, and inf at Weights[1]. A NaN that got
    // through would fail here too, since it equals nothing.
    auto* board = f.game->engine().find_object_of_type<Board>();
    EXPECT_FLOAT_EQ(board->speed, 1);
    EXPECT_FLOAT_EQ(board->Weights[1], 2);
}

TEST(ScenarioRunnerTest, StartsInTheSceneItIsGiven) {
    {
        Fixture f;
        f.game->runner->set_start_scene(1);
        EXPECT_TRUE(f.run("frames 1\nexpect-scene 1\n")) << f.out();
    }
    {
        Fixture f;
        f.game->runner->set_start_scene(2);
        EXPECT_TRUE(f.run("start\nexpect-scene 2\n")) << f.out();
    }
    {
        Fixture f;
        // Set to 2 while the script asks for 1, so the two sources disagree and the result shows
        // which one counts.
        f.game->runner->set_start_scene(2);
        EXPECT_TRUE(f.run("start 1\nexpect-scene 1\n")) << f.out() << "the script's own index wins";
    }
}

TEST(ScenarioRunnerTest, EveryFrameGoesThroughTheFrameDriver) {
    Fixture f;
    int frames = 0;
    // The driver stands in for the runner's own stepping: it has to run app->frame itself, and
    // returning false with error set ends the script.
    f.game->runner->set_frame_driver([&](double dt, std::string& error) {
        ++frames;
        f.game->app->frame(dt);
        // 100 is what the first script uses up, so that one passes and the next script's first
        // frame, number 101, is turned down.
        if (frames <= 100) return true;
        error = "the window was closed";
        return false;
    });
    EXPECT_TRUE(f.run("wait 1\nframes 10\nhold gas 0.5\n")) << f.out();
    // At 60 frames a second wait 1 takes 60, and hold gas 0.5 takes 30.
    EXPECT_EQ(frames, 60 + 10 + 30);
    // Equal counts mean that no frame ran behind the driver's back.
    EXPECT_EQ(f.game->engine().time().frame_count, frames);
    EXPECT_FALSE(f.run("frames 1\nexpect-scene 0\n"));
    EXPECT_NE(f.out().find("scenario:1: frames 1: the window was closed"), std::string::npos) << f.out();
}

// A load that fails after start stops the game when no scene has a message
// panel to show it, as the real game does, and the script says why.
TEST(ScenarioRunnerTest, AFailedLoadThatNoPanelTakesStopsTheGame) {
    for (const bool panel : {false, true}) {
        SCOPED_TRACE(panel ? "a panel takes it" : "no panel");
        Fixture f;
        // Spoils the menu after the fixture wrote a good one; nothing has loaded it yet, and the
        // start below goes to scene 2.
        f.content.write("scenes/menu.json", "{");
        if (panel)
            f.content.write("scenes/gameplay.json", R"({ "objects": [ { "name": "Messages", "components": [ { "type": "MessagePanel" } ] } ] })");
        ASSERT_TRUE(f.run("start 2\n")) << f.out();
        // Asked for between two scripts, so that the failure turns up in the frames line of the
        // next one and not in a load the script made.
        f.game->engine().load_scene(1);
        const bool ran = f.run("frames 3\n");
        EXPECT_EQ(ran, panel) << f.out();
        // A fault that a panel took is not kept as one that ends the game, so it is null in that
        // pass and set in the other.
        EXPECT_EQ(f.game->app->content_fault() == nullptr, panel);
        if (panel) continue;
        const std::string menu = (f.content.path() / "scenes/menu.json").string();
        EXPECT_NE(f.out().find("scenario:1: frames 3: the game stopped: " + menu + ": (file): JSON"), std::string::npos)
            << f.out();
        EXPECT_EQ(f.game->engine().time().frame_count, 2) << "a frame to take it, then no more";
    }
}

TEST(ScenarioRunnerTest, AdvanceClockMovesTheDeviceClock) {
    Fixture f;
    using namespace std::chrono;
    const auto before = f.game->app->device().now();
    ASSERT_TRUE(f.run("advance-clock 48\nadvance-clock -0.5\n")) << f.out();
    // A period of 3600 seconds held as a double keeps the half hour: 48 - 0.5 = 47.5. The
    // difference also holds the real time the script took, for which 0.01 hours leaves 36 seconds.
    const double hours = duration<double, std::ratio<3600>>(f.game->app->device().now() - before).count();
    EXPECT_NEAR(hours, 47.5, 0.01);
}

}  // namespace
}  // namespace ts
