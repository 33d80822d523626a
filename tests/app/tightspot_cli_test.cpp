// Runs the real executable: its options, and scenario scripts end to end.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using Outcome = ts::test::ProgramRun;

// args reach a shell as they are, so callers quote; that is how --content-dir '' passes an empty
// value.
Outcome run(const std::string& args) { return ts::test::run_program(std::string(TS_BIN_DIR) + "/tightspot " + args); }

struct CliTest : ::testing::Test {
    // Each test gets a new fixture and so an empty data folder, while several runs inside one test
    // share it and its store.
    ts::test::TempDir data;
    ts::test::TempDir content;
    void SetUp() override {
        content.write("scenes/splash.json", R"({ "objects": [ { "name": "Splash" } ] })");
        // The layout gives the click tests their numbers. Volume is 400 wide with a range of 0 to
        // 10, so its middle means 5. Cover is a later sibling of Covered at the same spot and
        // larger, 300 by 100 over 100 by 60, so it takes the click.
        content.write("scenes/menu.json", R"({ "objects": [
          { "name": "Canvas", "components": [ { "type": "Canvas" }, { "type": "RectTransform" } ], "children": [
            { "name": "Volume", "components": [
                { "type": "RectTransform", "size_delta": [400, 60] }, { "type": "Image" },
                { "type": "Slider", "min_value": 0, "max_value": 10, "value": 2 } ] },
            { "name": "Name", "position": [0, 200, 0], "components": [
                { "type": "RectTransform", "size_delta": [400, 60] }, { "type": "Image" },
                { "type": "InputField", "text": "Hello there", "text_component": "./Label", "placeholder": "./Hint" } ],
              "children": [
                { "name": "Label", "components": [ { "type": "RectTransform" }, { "type": "Text" } ] },
                { "name": "Hint", "active": false, "components": [ { "type": "RectTransform" }, { "type": "Text" } ] } ] },
            { "name": "Covered", "position": [0, -200, 0], "components": [
                { "type": "RectTransform", "size_delta": [100, 60] }, { "type": "Image" }, { "type": "Button" } ] },
            { "name": "Cover", "position": [0, -200, 0], "components": [
                { "type": "RectTransform", "size_delta": [300, 100] }, { "type": "Image" } ] } ] },
          { "name": "Gate", "components": [ { "type": "Animator", "parameters": ["Up"], "speed": 1.5 } ] } ] })");
        // freeparkinglevel has three entries, yet entry 0 does not count as a level: the command
        // line accepts 1 to 2, and 3 is refused.
        content.write("scenes/gameplay.json", R"({ "objects": [
          { "name": "GM", "components": [ { "type": "GameManager", "freeparkinglevel": ["", "L1", "L2"] } ] } ] })");
    }
    // Paths go in unquoted, so the temporary folders must have no spaces in their names.
    std::string base() const {
        return "--headless --data-dir " + data.path().string() + " --content-dir " + content.path().string();
    }
    Outcome scenario(const std::string& text) {
        // Each call overwrites script.txt but keeps the store, so a second script in the same test
        // sees what the first one saved.
        const auto file = data.write("script.txt", text);
        return run(base() + " --scenario " + file.string());
    }
};

TEST_F(CliTest, HelpVersionAndBadOptions) {
    Outcome h = run("--help");
    EXPECT_EQ(h.status, 0);
    EXPECT_NE(h.output.find("--scenario FILE"), std::string::npos);
    EXPECT_NE(h.output.find("--memory-mb"), std::string::npos);
    EXPECT_EQ(run("--version").status, 0);

    // A usage error is one line that names the option and points at --help.
    const struct {
        const char* args;
        // The start of the message after "tightspot: "; as the output must begin with it, nothing
        // may be printed before.
        const char* names;
    } bad[] = {
        {"--bogus", "unknown option '--bogus'"},
        {"--frames", "--frames: needs a value"},
        {"--frames ten", "--frames"},
        {"--scene -1", "--scene"},
        {"--memory-mb 0", "--memory-mb"},
        {"--platform beos", "--platform"},
        {"--content-dir ''", "--content-dir: expected a folder"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.args);
        Outcome r = run(b.args);
        // 2 marks a usage error, as against 1 for a run that failed.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.output.find("tightspot: " + std::string(b.names)), 0u) << r.output;
        EXPECT_NE(r.output.find("(see --help)\n"), std::string::npos) << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    }
}

TEST_F(CliTest, WhatTheContentCannotServeStopsBeforeTheGame) {
    ts::test::TempDir empty;
    // Has no --content-dir, so that the cases with a missing or empty folder can give their own.
    const std::string rest = " --headless --frames 1 --data-dir " + data.path().string();
    const std::string in_content = rest + " --content-dir " + content.path().string();
    const struct {
        std::string args;
        std::string message;
    } cases[] = {
        {in_content + " --scene 3", "--scene: expected 0 to 2, got 3"},
        {rest + " --content-dir " + (content.path() / "nothing").string(), "--content-dir: no folder "},
        {rest + " --content-dir " + empty.path().string(), " is empty"},
        {in_content + " --scenario " + (data.path() / "missing.scn").string(), "--scenario: no file "},
        {in_content + " --mode classic --level 3", "--level: classicmode has levels 1 to 2, got 3"},
        {in_content + " --mode challenge --level 1", "--level: impossible has no levels"},
        {in_content + " --mode drift --level 1",
         "--mode: expected classicmode (classic), impossible (challenge) or SteeringParking (steering), got 'drift'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    }
    // Checked once after all the cases, since they share the data folder: a single case that got
    // as far as the store would leave the file behind.
    EXPECT_FALSE(std::filesystem::exists(data.path() / "prefs.sqlite")) << "no store was opened";
}

// Damaged content is not a bad command line: exit status 1 (0 where the game
// shows it in its message panel and goes on), and one line, which names the
// damaged file first, wherever in the content it sits.
TEST(CliContentTest, DamagedContentIsOneLineNamingTheFileAndExitsOne) {
    namespace fs = std::filesystem;
    // Half a file keeps its opening, so a cut picture still looks like a PNG at the start and
    // fails further in.
    const auto truncate = [](const fs::path& f) {
        const std::string bytes = ts::test::read_bytes(f);
        ts::test::write_bytes(f, bytes.substr(0, bytes.size() / 2));
    };
    const std::string level = "--mode classic --level 1 --frames 120";
    // 300 frames at 60 a second are 5 s, enough to pass the hand-over at 4 s and load the menu.
    const std::string menu = "--frames 300";  // the splash hands over to the menu at 4 s
    const struct {
        const char* label;
        const char* file;  // damaged, content-relative
        std::function<void(const fs::path&)> damage;
        std::string args;
        int status;
        const char* prefix;  // before the file's path
    } cases[] = {
        {"gameplay scene not JSON", "scenes/gameplay.json", [](const fs::path& f) { ts::test::write_bytes(f, "{"); }, level, 1,
         "tightspot: "},
        {"gameplay scene without its controller", "scenes/gameplay.json",
         [](const fs::path& f) { ts::test::write_bytes(f, R"({ "objects": [] })"); }, level, 1, "tightspot: "},
        {"material of the gameplay scene", "materials/asphalt.json", [](const fs::path& f) { ts::test::write_bytes(f, "[]"); },
         level, 1, "tightspot: "},
        {"first scene", "scenes/splash.json", [](const fs::path& f) { ts::test::write_bytes(f, "{"); }, menu, 1, ""},
        {"menu scene", "scenes/menu.json", [](const fs::path& f) { ts::test::write_bytes(f, "{"); }, menu, 1, ""},
        {"prefab the menu includes", "prefabs/garage/car3.json", [](const fs::path& f) { ts::test::write_bytes(f, "{"); },
         menu, 1, ""},
        {"sound of the menu", "sounds/button_click.wav", [](const fs::path& f) { ts::test::write_bytes(f, "RIFF"); }, menu,
         1, ""},
        {"picture of the menu cut short", "sprites/menu_card.png", truncate, menu, 1, ""},
        // The gameplay scene has its message panel: the player is told, and the game goes on.
        {"level", "levels/ClassicLevel1.json", [](const fs::path& f) { ts::test::write_bytes(f, "{}"); }, level, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ts::test::TempDir dir;
        const fs::path content = dir.path() / "content";
        // A copy for each case, so the damage stays out of the real content and out of the other
        // cases.
        fs::copy(TS_CONTENT_DIR, content, fs::copy_options::recursive);
        c.damage(content / c.file);
        Outcome r = run("--headless " + c.args + " --data-dir " + (dir.path() / "data").string() + " --content-dir " +
                        content.string());
        EXPECT_EQ(r.status, c.status) << r.output;
        // Every line about the content names a file of it; there is to be one.
        std::istringstream out(r.output);
        // Gathers the lines that mention the content folder, and also those that mention libpng,
        // which may name no file of the content; a stray one makes the count 2 and fails the case.
        std::vector<std::string> faults;
        for (std::string line; std::getline(out, line);)
            if (line.find(content.string()) != std::string::npos || line.find("libpng") != std::string::npos)
                faults.push_back(line);
        ASSERT_EQ(faults.size(), 1u) << r.output;
        // rfind with position 0 can match at the start of the line and nowhere else, so it reads
        // as "starts with".
        EXPECT_EQ(faults[0].rfind(c.prefix + (content / c.file).string() + ": ", 0), 0u) << faults[0];
    }
}

TEST_F(CliTest, ScenarioStartsWhereTheCommandLineSays) {
    const auto file = data.write("where.scn", "frames 1\nexpect-scene 1\n");
    Outcome menu = run(base() + " --scene 1 --scenario " + file.string());
    EXPECT_EQ(menu.status, 0) << menu.output;

    const auto level = data.write("level.scn",
                                  "frames 1\nexpect-scene 2\nexpect-string levelmode classicmode\n"
                                  "expect-int currentlevel 2\nexpect-int SelCarDB 4\n");
    // --car counts from 1 and SelCarDB from 0, so car 5 is stored as 4; --level 2 is stored as 2.
    Outcome play = run(base() + " --mode classic --level 2 --car 5 --scenario " + level.string());
    EXPECT_EQ(play.status, 0) << play.output;

    Outcome splash = run(base() + " --scenario " + file.string());
    EXPECT_EQ(splash.status, 1);
    EXPECT_NE(splash.output.find("where.scn:2: expect-scene 1: found 0"), std::string::npos) << splash.output;
}

TEST_F(CliTest, HeadlessRunSaysSoAndKeepsTheStore) {
    Outcome r = run(base() + " --frames 5");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("headless"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(data.path() / "prefs.sqlite"));
}

TEST_F(CliTest, ScenarioCommandsDriveTheGame) {
    // The seeds come before start and are still there in the scene. A text value of several words,
    // such as the date with its time, is taken whole. The click lands in the middle of the slider,
    // halfway between 0 and 10, which makes 5.
    Outcome r = scenario(R"(# seeds, then plays
set-int HighScoreDB 1000
set-string PlayDate 12/22/2026 10:00:00
start 1
expect-scene 1
expect-int HighScoreDB 1000   # a trailing comment
expect-string PlayDate 12/22/2026 10:00:00
expect-field Animator.speed 1.5
set Animator.speed 2
expect-field Animator.speed 2
expect-active Animator true
expect-active InputField.placeholder false
expect-text InputField.text_component Hello there
click /Canvas/Volume
expect-field Slider.value 5
wait 0.5
expect-timescale 1
set-float Volume 0.25
expect-float Volume 0.25 0.001
)");
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(CliTest, FreeTextKeepsItsTrailingSpaces) {
    EXPECT_EQ(scenario("set-string Warn Park Forward \nexpect-string Warn Park Forward \n").status, 0);
    // Here the last space is missing from the expected text alone; the quotes in the message make
    // the difference visible.
    Outcome r = scenario("set-string Warn Park Forward \nexpect-string Warn Park Forward\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("found \"Park Forward \""), std::string::npos) << r.output;
}

TEST_F(CliTest, ClickOnACoveredWidgetFailsNamingTheCover) {
    // Covered is named by its path, but the click still goes through the spot on the screen, as a
    // player's would.
    Outcome r = scenario("start 1\nclick /Canvas/Covered\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(":2: click /Canvas/Covered: the click lands on /Canvas/Cover"), std::string::npos) << r.output;
}

TEST_F(CliTest, FailingExpectationNamesItsLine) {
    Outcome r = scenario("set-int HighScoreDB 900\nstart 0\n\nexpect-int HighScoreDB 1000\nexpect-int HighScoreDB 900\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(":4: expect-int HighScoreDB 1000: found 900"), std::string::npos) << r.output;

    // A misspelt command must fail the run; skipped quietly, it would let a script pass without
    // testing anything.
    Outcome unknown = scenario("start 0\nfly away\n");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.output.find(":2: fly away: unknown command"), std::string::npos) << unknown.output;
}

TEST_F(CliTest, ScenarioSeedsPersistInTheStore) {
    // This run has to end well first, for the second one is a new process and can get the 3
    // through the saved store alone.
    ASSERT_EQ(scenario("set-int ControlSelect 3\nstart 0\nframes 2\n").status, 0);
    Outcome again = scenario("start 0\nexpect-int ControlSelect 3\n");
    EXPECT_EQ(again.status, 0) << again.output;
}

// In the window every scenario frame is drawn and shown, and the run ends
// with the frame-time summary on standard error.
TEST_F(CliTest, WindowedScenarioShowsEveryFrameAndReportsFrameTimes) {
    // 30 + 12 = 42 frames for the summary below; the screenshot adds none of its own.
    const auto file = data.write("show.scn", "frames 30\nscreenshot " + (data.path() / "shot.png").string() + "\nframes 12\n");
    // base() would add --headless, so the command line is spelled out here. The screen of 640x360
    // has room for the 320x180 window.
    Outcome r = ts::test::run_in_window(std::string(TS_BIN_DIR) + "/tightspot --data-dir " + data.path().string() +
                                            " --content-dir " + content.path().string() +
                                            " --window 320x180 --no-vsync --show-fps --scenario " + file.string(),
                                        "640x360x24");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("tightspot: frame time: median "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(", 42 frames"), std::string::npos) << r.output;
    EXPECT_TRUE(std::filesystem::exists(data.path() / "shot.png"));
}

}  // namespace
