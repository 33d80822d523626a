/*
 * Checks the analytics layer from both sides: dependency checks that answer through a callback,
 * and events that go to a file and a recent list. A check request starts work on a worker, or
 * between frames when there is none. Its answer is then queued on the engine and runs in a later
 * frame, so the tests wait for the checks first and step a frame second. Events are read back from
 * a temporary folder and compared with the list in memory.
 */
#include "platform/analytics/analytics.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <future>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/engine_fixture.hpp"

namespace ts {
namespace {

// A file that cannot be opened gives an empty list, because the first getline fails. The newline
// ending the last line adds no empty entry.
std::vector<std::string> lines_of(const std::filesystem::path& file) {
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

TEST(AnalyticsCheck, RunsOnAWorkerAndAnswersOnTheMainThreadNextFrame) {
    test::EngineFixture f;
    const auto main_id = std::this_thread::get_id();
    // Holds the check open on the worker, so the three frames below surely run while it is
    // unfinished.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread::id checked_on;
    AnalyticsSettings s;
    s.check = [&] {
        // Written on the worker; the test reads it after wait_for_checks, when the check is done.
        checked_on = std::this_thread::get_id();
        released.wait();
        return DependencyStatus::unavailable_missing;
    };
    Analytics analytics(*f.engine, s);

    std::vector<DependencyStatus> answers;
    std::thread::id answered_on;
    analytics.check_and_fix_dependencies_async([&](DependencyStatus st) {
        answers.push_back(st);
        answered_on = std::this_thread::get_id();
    });
    f.frames(3);
    EXPECT_TRUE(answers.empty());  // still checking
    // Must come before wait_for_checks: the check blocks on this promise, so waiting first would
    // hang the test.
    release.set_value();
    analytics.wait_for_checks();
    EXPECT_NE(checked_on, main_id);
    EXPECT_TRUE(answers.empty());  // handed over, not yet run
    f.frames(1);
    EXPECT_EQ(answers, std::vector<DependencyStatus>{DependencyStatus::unavailable_missing});
    EXPECT_EQ(answered_on, main_id);
    EXPECT_EQ(analytics.checks_started(), 1);
}

TEST(AnalyticsCheck, ReportsTheSimulatedStatusAfterItsTime) {
    const DependencyStatus cases[] = {DependencyStatus::available, DependencyStatus::unavailable_disabled,
                                      DependencyStatus::unavailable_update_required, DependencyStatus::unavailable_other};
    for (DependencyStatus st : cases) {
        SCOPED_TRACE(dependency_status_name(st));
        test::EngineFixture f;
        AnalyticsSettings s;
        s.dependency_status = st;
        s.check_seconds = 0.01;
        Analytics analytics(*f.engine, s);
        // Starts empty, so a callback that did not run fails the comparison instead of passing on
        // a default status.
        std::optional<DependencyStatus> got;
        analytics.check_and_fix_dependencies_async([&](DependencyStatus d) { got = d; });
        analytics.wait_for_checks();
        f.frames(1);
        EXPECT_EQ(got, st);
    }
}

TEST(AnalyticsCheck, ManyChecksInARowAllAnswer) {
    test::EngineFixture f;
    AnalyticsSettings s;
    s.check_seconds = 0;
    Analytics analytics(*f.engine, s);
    int answers = 0;
    for (int i = 0; i < 50; ++i) {
        analytics.check_and_fix_dependencies_async([&](DependencyStatus) { ++answers; });
        // A frame between requests lets answers run while further checks are still being asked
        // for. The last check may outlast the loop, hence the wait and the extra frame after it.
        f.frames(1);
    }
    analytics.wait_for_checks();
    f.frames(1);
    EXPECT_EQ(answers, 50);
}

TEST(AnalyticsCheck, DestroyingWaitsForARunningCheck) {
    test::EngineFixture f;
    // Declared outside the block because the callback writes to it after the layer has been
    // destroyed.
    int answers = 0;
    {
        AnalyticsSettings s;
        s.check_seconds = 0.05;
        Analytics analytics(*f.engine, s);
        analytics.check_and_fix_dependencies_async([&](DependencyStatus) { ++answers; });
    }
    f.frames(1);  // the answer was handed over before the layer went
    EXPECT_EQ(answers, 1);
}

// The browser build has no threads: the check waits its time between frames
// and runs and answers on the main thread, never inside the call that asked.
TEST(AnalyticsCheck, WithoutAWorkerTheCheckRunsBetweenFramesAfterItsTime) {
    test::EngineFixture f;
    const auto main_id = std::this_thread::get_id();
    std::thread::id checked_on;
    AnalyticsSettings s;
    s.worker_thread = false;
    s.check_seconds = 0.05;
    Analytics analytics(*f.engine, s);
    std::vector<DependencyStatus> answers;
    // One simulated, one with its own check.
    analytics.check_and_fix_dependencies_async([&](DependencyStatus st) { answers.push_back(st); });
    // Changed after the first request on purpose: that one must still answer with the simulated
    // status, and this function must apply to the second alone.
    analytics.settings().check = [&] {
        checked_on = std::this_thread::get_id();
        return DependencyStatus::unavailable_permission;
    };
    analytics.check_and_fix_dependencies_async([&](DependencyStatus st) { answers.push_back(st); });
    EXPECT_TRUE(answers.empty());
    f.frames(2);
    EXPECT_TRUE(answers.empty()) << "before its time";
    // 60 ms is longer than the 0.05 s both checks wait, so the next frame finds both due and the
    // answers arrive in the order asked.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    f.frames(1);
    EXPECT_EQ(answers, (std::vector<DependencyStatus>{DependencyStatus::available,
                                                      DependencyStatus::unavailable_permission}));
    EXPECT_EQ(checked_on, main_id);
    EXPECT_EQ(analytics.checks_started(), 2);
    f.frames(2);
    EXPECT_EQ(answers.size(), 2u) << "each answers once";
}

// Waiting, or the layer going, hands the answers over at once, as with a worker.
TEST(AnalyticsCheck, WithoutAWorkerWaitingAndDestroyingHandTheAnswersOver) {
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "waited for");
        test::EngineFixture f;
        int answers = 0;
        AnalyticsSettings s;
        s.worker_thread = false;
        // A minute cannot pass during the test, so an answer can come only from the wait or the
        // destruction cutting the delay short.
        s.check_seconds = 60;
        // Held by pointer so that one test body can destroy the layer halfway and still step the
        // engine afterwards.
        auto analytics = std::make_unique<Analytics>(*f.engine, s);
        analytics->check_and_fix_dependencies_async([&](DependencyStatus) { ++answers; });
        if (destroy) analytics.reset();
        else analytics->wait_for_checks();
        EXPECT_EQ(answers, 0) << "handed over, not yet run";
        f.frames(1);
        EXPECT_EQ(answers, 1);
        f.frames(3);
        EXPECT_EQ(answers, 1);
    }
}

TEST(AnalyticsEvents, WriteOneJsonLineWithTimeAndNameToTheDataFolder) {
    test::EngineFixture f;
    test::TempDir data;
    Analytics analytics(*f.engine);
    // The test does not create the "save" folder itself, so finding the lines there also shows
    // that logging makes it.
    analytics.set_data_dir(data.path() / "save");
    analytics.log_event("classicmode_start_1");
    analytics.log_event("name with \"quotes\"");
    const auto file = data.path() / "save" / Analytics::events_file_name;
    EXPECT_EQ(analytics.events_file(), file);
    const auto lines = lines_of(file);
    ASSERT_EQ(lines.size(), 2u);
    // The whole line must match: time before name, no spaces, and a UTC time with exactly three
    // decimals.
    const std::regex shape(R"(\{"time":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z","name":"classicmode_start_1"\})");
    EXPECT_TRUE(std::regex_match(lines[0], shape)) << lines[0];
    // Compared after parsing, so the quotes must have been escaped in the file to come back
    // unchanged.
    EXPECT_EQ(nlohmann::json::parse(lines[1])["name"], "name with \"quotes\"");

    const auto recent = analytics.recent_events();
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0].name, "classicmode_start_1");
    // File and list must carry the same time text, not two separate readings of the clock.
    EXPECT_EQ(nlohmann::json::parse(lines[0])["time"], recent[0].time);
}

TEST(AnalyticsEvents, AppendAcrossRuns) {
    test::EngineFixture f;
    test::TempDir data;
    {
        Analytics a(*f.engine);
        a.set_data_dir(data.path());
        a.log_event("first");
    }
    Analytics b(*f.engine);
    b.set_data_dir(data.path());
    b.log_event("second");
    EXPECT_EQ(lines_of(b.events_file()).size(), 2u);
    // The file holds both runs, but the recent list belongs to one layer and is not refilled from
    // the file.
    EXPECT_EQ(b.recent_events().size(), 1u);
}

TEST(AnalyticsEvents, WithoutADataFolderOnlyTheRecentListKeepsThem) {
    test::EngineFixture f;
    AnalyticsSettings s;
    s.recent_capacity = 3;
    Analytics analytics(*f.engine, s);
    EXPECT_TRUE(analytics.events_file().empty());
    // With room for three, five events push out "a" and "b", leaving "c", "d", "e" with the oldest
    // first.
    for (const char* n : {"a", "b", "c", "d", "e"}) analytics.log_event(n);
    const auto recent = analytics.recent_events();
    ASSERT_EQ(recent.size(), 3u);
    EXPECT_EQ(recent[0].name, "c");
    EXPECT_EQ(recent[2].name, "e");
    analytics.clear_recent_events();
    EXPECT_TRUE(analytics.recent_events().empty());
}

TEST(AnalyticsEvents, FailuresThrowAndLogNothing) {
    test::EngineFixture f;
    test::TempDir data;
    // A plain file standing where the folder should be makes opening the events file below it
    // fail.
    const auto not_a_folder = data.write("plain-file", "x");
    Analytics analytics(*f.engine);
    analytics.set_data_dir(not_a_folder);
    EXPECT_THROW(analytics.log_event("level_start_1"), AnalyticsError);
    // Without a folder no file is involved, so the empty name alone must cause the next throw.
    analytics.set_data_dir({});
    EXPECT_THROW(analytics.log_event(""), AnalyticsError);
    // Neither failed call may leave an entry, the one that failed on the file included.
    EXPECT_TRUE(analytics.recent_events().empty());
    // Stays empty if nothing is thrown, which then fails the comparison below.
    std::string message;
    try {
        analytics.set_data_dir(not_a_folder);
        analytics.log_event("x");
    } catch (const AnalyticsError& e) {
        message = e.what();
    }
    EXPECT_EQ(message, "cannot open the events file " + (not_a_folder / Analytics::events_file_name).string());
}

}  // namespace
}  // namespace ts

namespace ts {
namespace {

TEST(InstallAnalytics, TheLayerIsTheEnginesServiceWritingToTheDataFolder) {
    test::EngineFixture f;
    test::TempDir data;
    Analytics& analytics = install_analytics(*f.engine, data.path());
    // Compares addresses: the returned reference must be the very object the engine hands out, not
    // a second layer.
    EXPECT_EQ(f.engine->service<Analytics>(), &analytics);
    EXPECT_EQ(analytics.events_file(), data.path() / Analytics::events_file_name);
}

}  // namespace
}  // namespace ts
