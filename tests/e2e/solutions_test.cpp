// Every level the gameplay scene lists ships with a solution: a script of
// driving commands in content/levels/solutions/ that takes the default car
// from the level's start into its spot. Each one is played twice in the real
// game, headless: both runs must complete the level without touching an
// obstacle and leave the car in the same place, bit for bit. A change to the
// physics, the car or a layout that breaks a level fails here. The last level
// of each mode is also solved with the longest and the fastest garage car,
// and every garage car drives every level's route (tools/levels/routes/) to
// its spot with the autopilot that records the solutions.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_app.hpp"
#include "app/options.hpp"
#include "app/registration.hpp"
#include "game/play/game_manager.hpp"
#include "game/play/level_script.hpp"
#include "game/play/player_colission.hpp"
#include "game/progress/keys.hpp"
#include "platform/engine/engine.hpp"
#include "tests/support/scenario_game.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/levels/autopilot.hpp"

namespace ts {
namespace {

struct ShippedLevel {
    std::string mode;   // as saved under "levelmode"
    int level = 0;      // 1-based, as the menu stores it
    std::string scene;  // the level scene it loads, and the solution's name
    bool tutorial = false;
};

// The levels as the game finds them: the gameplay scene's level lists, read
// without running the scene.
std::vector<ShippedLevel> shipped_levels(std::string& error) {
    EngineConfig config;
    config.content_dir = TS_CONTENT_DIR;
    config.build_scenes = build_scene_list();
    Engine engine(config);
    register_all_types(engine);
    const size_t before = engine.objects().size();
    if (!engine.load_scene_file(std::string(TS_CONTENT_DIR) + "/" + config.build_scenes.at(2), nullptr, &error))
        return {};
    // The scene never goes live, so its objects are looked at one by one.
    GameManager* gm = nullptr;
    for (size_t i = before; !gm && i < engine.objects().size(); ++i)
        gm = engine.objects()[i]->get_component<GameManager>();
    if (!gm) {
        error = "the gameplay scene has no GameManager";
        return {};
    }
    std::vector<ShippedLevel> out;
    const auto add = [&](const char* mode, const std::vector<std::string>& list) {
        // Entry 0 of a level list is not a level.
        for (size_t i = 1; i < list.size(); ++i) out.push_back({mode, static_cast<int>(i), list[i]});
    };
    add("classicmode", gm->freeparkinglevel);
    add("impossible", gm->impossiblelevel);
    add("SteeringParking", gm->SteeringLevels);
    for (ShippedLevel& l : out)
        if (l.mode == "SteeringParking" && l.level == 1) {
            // The first Touch Steering level plays the tutorial scene.
            l.scene = gm->tutorialLevel;
            l.tutorial = true;
        }
    return out;
}

// `variant` is "" for the default car's solution, or "longest" / "fastest".
std::string solution_file(const ShippedLevel& l, const std::string& variant = "") {
    return std::string(TS_CONTENT_DIR) + "/levels/solutions/" + l.scene + (variant.empty() ? "" : "." + variant) +
           ".scn";
}

std::string route_file(const ShippedLevel& l) {
    return std::string(TS_SOURCE_DIR) + "/tools/levels/routes/" + l.scene + ".route";
}

// The garage car a solution is for; 0 is the default car.
struct Car {
    int number = 0;
    bool upgraded = false;
};
void PrintTo(const Car& c, std::ostream* os) { *os << "car " << c.number << (c.upgraded ? ", every upgrade" : ""); }

// The commands a player has: pedals, steering, the gear lever and time.
// Anything else (placing the car, setting fields) would not prove the level.
bool only_driving_commands(const std::string& file, std::string& bad) {
    std::ifstream in(file);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        std::istringstream words(line);
        std::string command;
        if (!(words >> command) || command[0] == '#') continue;
        if (command != "press" && command != "release" && command != "hold" && command != "steer" &&
            command != "gear" && command != "wait") {
            bad = "line " + std::to_string(n) + ": " + line;
            return false;
        }
    }
    return true;
}

struct Drive {
    bool ran = false;
    std::string message;
    int contacts = 0;  // counted contacts (cones, barriers, crates, traffic) on the way
    bool completed = false;
    bool failed = false;
    int coins = 0;
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
};

GameObject* player_car(Engine& e) {
    LevelScript* level = e.find_object_of_type<LevelScript>();
    return level ? level->wreckClone.get() : nullptr;
}

// Plays a script from the level's start, as `tightspot --mode M --level N
// --scenario FILE` does, in a fresh game with a fresh store.
Drive drive(const ShippedLevel& l, const std::string& script_file, const std::string& script_text = {},
            Car car = {}) {
    AppOptions o;
    o.mode = l.mode;
    o.level = l.level;
    if (car.number) o.car = car.number;
    test::ScenarioGame g(o);
    apply_level_start(o, g.app->prefs());
    if (car.upgraded) autopilot::upgrade_selected_car_fully(g.app->prefs());
    g.runner->set_start_scene(2);
    Drive d;
    // A contact starts the car's three-second cool-down, so watching the flag
    // every frame sees every contact that the hit rules would count.
    bool armed = true;
    g.runner->set_frame_driver([&](double dt, std::string&) {
        g.app->frame(dt);
        if (GameObject* car = player_car(g.engine()))
            if (const PlayerColission* pc = car->get_component<PlayerColission>()) {
                if (armed && !pc->PlayerCrashBool) ++d.contacts;
                armed = pc->PlayerCrashBool;
            }
        return true;
    });
    std::ostringstream err;
    if (script_text.empty()) {
        d.ran = g.runner->run_file(script_file, err);
    } else {
        std::istringstream in(script_text);
        d.ran = g.runner->run(in, "script", err);
    }
    d.message = err.str();
    if (!d.ran) return d;
    d.completed = g.run("expect-active GameManager.LevelCompletePanel true\n");
    d.failed = g.run("expect-active GameManager.LevelFailedPanel true\n");
    d.coins = g.app->prefs().get_int(keys::HighScoreDB);
    if (GameObject* car = player_car(g.engine())) {
        d.position = car->transform().position();
        d.rotation = car->transform().rotation();
    }
    return d;
}

bool same_bits(const Drive& a, const Drive& b) {
    return std::memcmp(&a.position, &b.position, sizeof a.position) == 0 &&
           std::memcmp(&a.rotation, &b.rotation, sizeof a.rotation) == 0;
}

TEST(LevelSolutionsTest, EveryListedLevelIsSolvedTwiceTheSameWay) {
    std::string error;
    const std::vector<ShippedLevel> levels = shipped_levels(error);
    ASSERT_FALSE(levels.empty()) << error;
    for (const ShippedLevel& l : levels) {
        SCOPED_TRACE(l.mode + " level " + std::to_string(l.level) + " (" + l.scene + ")");
        const std::string file = solution_file(l);
        if (!std::ifstream(file)) {
            ADD_FAILURE() << "no solution: " << file;
            continue;
        }
        std::string bad;
        EXPECT_TRUE(only_driving_commands(file, bad)) << "a solution drives, nothing else: " << bad;

        const Drive first = drive(l, file);
        ASSERT_TRUE(first.ran) << first.message;
        EXPECT_TRUE(first.completed) << "the level-complete panel is not shown";
        EXPECT_FALSE(first.failed);
        EXPECT_EQ(first.contacts, 0) << "the solution touches an obstacle";
        EXPECT_EQ(first.coins, 900) << "a clean parking pays the full reward";

        const Drive second = drive(l, file);
        ASSERT_TRUE(second.ran) << second.message;
        EXPECT_TRUE(second.completed);
        EXPECT_TRUE(same_bits(first, second))
            << "the same inputs ended at x " << first.position.x << " z " << first.position.z << " and at x "
            << second.position.x << " z " << second.position.z;
    }
}

// The hardest level of each mode, solved again with the two cars that
// differ most from the default one.
TEST(LevelSolutionsTest, TheLastLevelOfEachModeIsSolvedByTheLongestAndTheFastestCar) {
    std::string error;
    const std::vector<ShippedLevel> levels = shipped_levels(error);
    ASSERT_FALSE(levels.empty()) << error;
    const struct {
        const char* variant;
        Car car;
    } variants[] = {{"longest", {autopilot::longest_car, false}}, {"fastest", {autopilot::fastest_car, true}}};
    for (size_t i = 0; i < levels.size(); ++i) {
        const ShippedLevel& l = levels[i];
        if (i + 1 < levels.size() && levels[i + 1].mode == l.mode) continue;
        for (const auto& v : variants) {
            SCOPED_TRACE(l.mode + " level " + std::to_string(l.level) + " with the " + v.variant + " car");
            const std::string file = solution_file(l, v.variant);
            ASSERT_TRUE(std::ifstream(file)) << "no solution: " << file;
            std::string bad;
            EXPECT_TRUE(only_driving_commands(file, bad)) << "a solution drives, nothing else: " << bad;
            const Drive first = drive(l, file, {}, v.car);
            ASSERT_TRUE(first.ran) << first.message;
            EXPECT_TRUE(first.completed);
            EXPECT_EQ(first.contacts, 0);
            EXPECT_EQ(first.coins, 900);
            const Drive second = drive(l, file, {}, v.car);
            EXPECT_TRUE(same_bits(first, second));
        }
    }
}

// Every spot can be reached by every garage car: the autopilot drives each
// level's route with the car and must park cleanly. One case per car, so the
// cars run side by side.
class EveryCarTest : public ::testing::TestWithParam<Car> {};

TEST_P(EveryCarTest, DrivesEveryLevelsRouteIntoItsSpot) {
    std::string error;
    const std::vector<ShippedLevel> levels = shipped_levels(error);
    ASSERT_FALSE(levels.empty()) << error;
    for (const ShippedLevel& l : levels) {
        SCOPED_TRACE(l.mode + " level " + std::to_string(l.level) + " (" + l.scene + ")");
        const auto route = autopilot::read_route(route_file(l), error);
        ASSERT_TRUE(route) << error;
        test::TempDir data;
        AppOptions o;
        o.headless = true;
        o.data_dir = data.path();
        o.mode = l.mode;
        o.level = l.level;
        o.car = GetParam().number;
        const autopilot::Drive d = autopilot::drive(o, *route, {.upgraded = GetParam().upgraded});
        EXPECT_TRUE(d.completed) << d.failure << " (car ended at x " << d.x << " z " << d.z << " yaw " << d.yaw << ")";
        EXPECT_EQ(d.contacts, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(GarageCars, EveryCarTest,
                         ::testing::Values(Car{1}, Car{2}, Car{3}, Car{4}, Car{5}, Car{6}, Car{7}, Car{8}, Car{9},
                                           Car{10}, Car{autopilot::fastest_car, true}),
                         [](const ::testing::TestParamInfo<Car>& info) {
                             return "Car" + std::to_string(info.param.number) + (info.param.upgraded ? "Upgraded" : "");
                         });

// The obstacles are really in the way: a player who only holds the gas parks
// nowhere. The tutorial is the one level meant to be driven straight in.
TEST(LevelSolutionsTest, HoldingTheGasAloneCompletesNoLevelButTheTutorial) {
    std::string error;
    const std::vector<ShippedLevel> levels = shipped_levels(error);
    ASSERT_FALSE(levels.empty()) << error;
    for (const ShippedLevel& l : levels) {
        SCOPED_TRACE(l.mode + " level " + std::to_string(l.level) + " (" + l.scene + ")");
        const Drive d = drive(l, {}, "wait 5\npress gas\nwait 40\n");
        ASSERT_TRUE(d.ran) << d.message;
        EXPECT_EQ(d.completed, l.tutorial);
        EXPECT_EQ(d.coins > 0, l.tutorial);
    }
}

}  // namespace
}  // namespace ts
