// Runs the real executable: its options, and scenario scripts end to end.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "tests/support/temp_dir.hpp"

namespace {

struct Outcome {
    int status = -1;
    std::string output;  // stdout and stderr together
};

Outcome run(const std::string& args) {
    const std::string cmd = std::string(TS_BIN_DIR) + "/tightspot " + args + " 2>&1";
    Outcome r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n = 0;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

struct CliTest : ::testing::Test {
    ts::test::TempDir data;
    ts::test::TempDir content;
    void SetUp() override {
        content.write("scenes/splash.json", R"({ "objects": [ { "name": "Splash" } ] })");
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
        content.write("scenes/gameplay.json", R"({ "objects": [] })");
    }
    std::string base() const {
        return "--headless --data-dir " + data.path().string() + " --content-dir " + content.path().string();
    }
    Outcome scenario(const std::string& text) {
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

    const struct {
        const char* args;
        const char* names;
    } bad[] = {
        {"--bogus", "'--bogus'"},
        {"--frames", "--frames"},
        {"--frames ten", "--frames"},
        {"--scene -1", "--scene"},
        {"--memory-mb 0", "--memory-mb"},
        {"--platform beos", "--platform"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.args);
        Outcome r = run(b.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.output.find(b.names), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("usage: tightspot"), std::string::npos);
    }
}

TEST_F(CliTest, HeadlessRunSaysSoAndKeepsTheStore) {
    Outcome r = run(base() + " --frames 5");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("headless"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(data.path() / "prefs.sqlite"));
}

TEST_F(CliTest, ScenarioCommandsDriveTheGame) {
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
    Outcome r = scenario("set-string Warn Park Forward \nexpect-string Warn Park Forward\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("found \"Park Forward \""), std::string::npos) << r.output;
}

TEST_F(CliTest, ClickOnACoveredWidgetFailsNamingTheCover) {
    Outcome r = scenario("start 1\nclick /Canvas/Covered\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(":2: click /Canvas/Covered: the click lands on /Canvas/Cover"), std::string::npos) << r.output;
}

TEST_F(CliTest, FailingExpectationNamesItsLine) {
    Outcome r = scenario("set-int HighScoreDB 900\nstart 0\n\nexpect-int HighScoreDB 1000\nexpect-int HighScoreDB 900\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(":4: expect-int HighScoreDB 1000: found 900"), std::string::npos) << r.output;

    Outcome unknown = scenario("start 0\nfly away\n");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.output.find(":2: fly away: unknown command"), std::string::npos) << unknown.output;
}

TEST_F(CliTest, ScenarioSeedsPersistInTheStore) {
    ASSERT_EQ(scenario("set-int ControlSelect 3\nstart 0\nframes 2\n").status, 0);
    Outcome again = scenario("start 0\nexpect-int ControlSelect 3\n");
    EXPECT_EQ(again.status, 0) << again.output;
}

}  // namespace
