// Damaged content in play: each case copies the shipped content, damages one
// file and plays a scenario under tests/e2e/load_errors/ on it (also runnable
// by hand with `tightspot --headless --content-dir DIR --scenario FILE`):
//   level_fails.scn      a level that cannot be played shows the message panel
//                        over the loading cover, with its Menu button;
//   menu_button.scn      that button leads back to the menu;
//   menu_play_fails.scn  a gameplay scene that does not load leaves the menu
//                        where it is, with the panel over its loading cover;
//   back_in_menu.scn     its Menu button closes the panel and the loading
//                        cover and brings the main menu back.
// The test adds what a script cannot check: the reason names the damaged file
// first, the title follows the language, and the fault is one line in the log.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "game/play/level_script.hpp"
#include "game/play/message_panel.hpp"
#include "platform/vehicle/vehicle_controller.hpp"
#include "tests/support/scenario_game.hpp"

namespace ts {
namespace {

namespace fs = std::filesystem;
const fs::path scripts = fs::path(TS_SOURCE_DIR) / "tests" / "e2e" / "load_errors";

// The shipped content, copied so that a case can damage it.
struct DamagedContent {
    test::TempDir dir;
    fs::path root = dir.path() / "content";
    explicit DamagedContent(const std::function<void(const fs::path&)>& damage) {
        fs::copy(TS_CONTENT_DIR, root, fs::copy_options::recursive);
        damage(root);
    }
};

std::function<void(const fs::path&)> write(const std::string& file, const std::string& text) {
    return [file, text](const fs::path& root) { test::write_bytes(root / file, text); };
}

std::function<void(const fs::path&)> replace_first(const std::string& file, const std::string& from, const std::string& to) {
    return [file, from, to](const fs::path& root) {
        std::string text = test::read_bytes(root / file);
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << file << " has no " << from;
        test::write_bytes(root / file, text.replace(at, from.size(), to));
    };
}

struct Played : test::ScenarioGame {
    fs::path content;
    explicit Played(const DamagedContent& c) : ScenarioGame(with_content(c.root)), content(c.root) {}
    static AppOptions with_content(const fs::path& root) {
        AppOptions o;
        o.content_dir = root;
        return o;
    }
    // Log lines that name a file of the damaged content: the fault's, and no other.
    long fault_lines() {
        const auto& lines = engine().log().lines();
        return std::count_if(lines.begin(), lines.end(),
                             [this](const std::string& l) { return l.find(content.string()) != std::string::npos; });
    }
};

const char* const bad_json = "{ \"objects\": [ ";

TEST(LoadErrors, ALevelThatCannotBePlayedSaysWhyAndLeadsBackToTheMenu) {
    const struct {
        const char* label;
        std::function<void(const fs::path&)> damage;
        std::string reason;  // how the panel's line starts
        int language;
        const char* title;
        const char* menu;
    } cases[] = {
        {"level not JSON", write("levels/ClassicLevel1.json", bad_json), "levels/ClassicLevel1.json: (file): JSON: parse error",
         0, "Loading failed", "Menu"},
        {"level without its LevelScript", write("levels/ClassicLevel1.json", "{}"),
         "levels/ClassicLevel1.json: (file): holds no LevelScript", 2, "Laden fehlgeschlagen", "Menü"},
        {"car template not JSON", write("prefabs/cars/car1.json", bad_json), "prefabs/cars/car1.json: (file): JSON: parse error",
         6, "読み込みに失敗しました", "メニュー"},
        {"car template without a VehicleController", write("prefabs/cars/car1.json", "{}"),
         "prefabs/cars/car1.json: (file): a car template needs a VehicleController", 0, "Loading failed", "Menu"},
        {"car template that does not build",
         replace_first("prefabs/cars/car1.json", "\"type\": \"Rigidbody\"", "\"type\": \"Rigidbdy\""),
         "prefabs/cars/car1.json: /Car1: Rigidbdy: unknown type", 4, "Échec du chargement", "Menu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        DamagedContent content(c.damage);
        Played g(content);
        ASSERT_TRUE(g.run("set-int LanguageSet " + std::to_string(c.language) + "\n")) << g.out;
        ASSERT_TRUE(g.run_file(scripts / "level_fails.scn")) << g.out;
        EXPECT_EQ(g.text_at("/Canvas/MessagePanel/Card/Reason").rfind(c.reason, 0), 0u)
            << g.text_at("/Canvas/MessagePanel/Card/Reason");
        EXPECT_EQ(g.text_at("/Canvas/MessagePanel/Card/Title"), c.title);
        EXPECT_EQ(g.text_at("/Canvas/MessagePanel/Card/MenuBtn/Label"), c.menu);
        EXPECT_EQ(g.fault_lines(), 1) << "one line per fault";
        EXPECT_FALSE(g.engine().find_object_of_type<VehicleController>(true)) << "no car, not even half of one";
        EXPECT_FALSE(g.app->device().busy_shown());
        EXPECT_FALSE(g.app->content_fault()) << "shown to the player, so the game goes on";
        ASSERT_TRUE(g.run_file(scripts / "menu_button.scn")) << g.out;
    }
}

TEST(LoadErrors, AGameplaySceneThatDoesNotLoadLeavesThePlayerInTheMenu) {
    const struct {
        const char* label;
        std::function<void(const fs::path&)> damage;
        std::string reason;
        std::string named_by;  // "" when the gameplay scene is itself the damaged file
    } cases[] = {
        {"gameplay scene not JSON", write("scenes/gameplay.json", bad_json), "scenes/gameplay.json: (file): JSON: parse error",
         ""},
        // A picture that only the gameplay scene shows, cut short: refused when the scene loads, not by the decoder.
        {"picture cut short", [](const fs::path& root) {
             const std::string png = test::read_bytes(root / "sprites/ui_pedal.png");
             test::write_bytes(root / "sprites/ui_pedal.png", png.substr(0, png.size() / 2));
         },
         "sprites/ui_pedal.png: (file): cut short", "(named by scenes/gameplay.json: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        DamagedContent content(c.damage);
        Played g(content);
        ASSERT_TRUE(g.run_file(scripts / "menu_play_fails.scn")) << g.out;
        const std::string reason = g.text_at("/Canvas/UI/MessagePanel/Card/Reason");
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
        EXPECT_NE(reason.find(c.named_by), std::string::npos) << reason;
        EXPECT_EQ(g.text_at("/Canvas/UI/MessagePanel/Card/Title"), "Loading failed");
        EXPECT_EQ(g.fault_lines(), 1) << "one line per fault";
        ASSERT_TRUE(g.run_file(scripts / "back_in_menu.scn")) << g.out;
    }
}

}  // namespace
}  // namespace ts
