/*
 * Drives event sending through CustomAnalytics::eventMessage and compares what the analytics
 * service recorded with what the engine log holds. Sending and the start-up check meet in one
 * stored integer, keys::VexnorDB: AnalyticsInitial writes 0 or 1 there once its check is done, and
 * eventMessage stays silent while it is 1. The check runs on a worker and its answer is stored in
 * a later frame, so the tests for it run frames, wait for the worker and run a frame again. Errors
 * in sending end up as log lines and do not reach the caller.
 */
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "tests/game/services/services_fixture.hpp"

namespace ts {
namespace {

using test::ServicesFixture;

// Keeps only the names, in the order recent_events() gives them, so comparing with a vector checks
// the number of events as well.
std::vector<std::string> sent(const ServicesFixture& t) {
    std::vector<std::string> out;
    for (const auto& e : t.analytics.recent_events()) out.push_back(e.name);
    return out;
}

// Each space becomes one underscore with no trimming or merging: " two  spaces " has four spaces
// and "_two__spaces_" four underscores. A tab is not a space here and passes through.
TEST(CustomAnalytics, SendsTheNameWithSpacesTurnedIntoUnderscores) {
    const std::pair<const char*, const char*> cases[] = {
        {"classicmode_fail_12", "classicmode_fail_12"},
        {"steering-tutorial-restart_1", "steering-tutorial-restart_1"},
        {"classic mode start 3", "classic_mode_start_3"},
        {" two  spaces ", "_two__spaces_"},
        {"tab\tstays", "tab\tstays"},
    };
    for (const auto& [given, name] : cases) {
        SCOPED_TRACE(given);
        ServicesFixture t;
        CustomAnalytics::eventMessage(t.engine(), given);
        EXPECT_EQ(sent(t), std::vector<std::string>{name});
        EXPECT_TRUE(t.engine().log().lines().empty());
    }
}

TEST(CustomAnalytics, WithoutAStoreEventsAreSentAsOnAnEmptySave) {
    ServicesFixture t(test::android_phone(), test::quick_ads(), ServicesFixture::Store::none);
    CustomAnalytics::eventMessage(t.engine(), "classicmode_start_1");
    EXPECT_EQ(sent(t), std::vector<std::string>{"classicmode_start_1"});
    EXPECT_TRUE(t.engine().log().lines().empty());
    EXPECT_EQ(CustomAnalytics::getConsentValue(t.engine()), 0);
}

TEST(CustomAnalytics, WhenTheCheckSaidNoNothingIsSentAndNothingLogged) {
    ServicesFixture t;
    t.set(keys::VexnorDB, 1);
    CustomAnalytics::eventMessage(t.engine(), "classicmode_start_1");
    // An empty name takes the same silent path while sending is off.
    CustomAnalytics::eventMessage(t.engine(), "");
    EXPECT_TRUE(t.analytics.recent_events().empty());
    EXPECT_TRUE(t.engine().log().lines().empty());
    // The flag is read again at each call, so putting it back to 0 lets the next event through on
    // the same engine.
    t.set(keys::VexnorDB, 0);
    CustomAnalytics::eventMessage(t.engine(), "classicmode_start_1");
    EXPECT_EQ(sent(t), std::vector<std::string>{"classicmode_start_1"});
}

TEST(CustomAnalytics, AnErrorBecomesExactlyOneLogLineAndTheCallerGoesOn) {
    ServicesFixture t;
    test::TempDir data;
    // A plain file stands where the data folder should be, so the events file beneath it cannot be
    // opened.
    const auto not_a_folder = data.write("file", "");
    t.analytics.set_data_dir(not_a_folder);
    CustomAnalytics::eventMessage(t.engine(), "classicmode_pause_2");
    ASSERT_EQ(t.engine().log().lines().size(), 1u);
    EXPECT_EQ(t.engine().log().lines()[0], "Analytics: Error in Analytics: cannot open the events file " +
                                               (not_a_folder / Analytics::events_file_name).string());
    EXPECT_TRUE(t.analytics.recent_events().empty());

    // After a failure the service works again as soon as its folder is usable. The log must still
    // hold one line at the end, as a successful send writes none.
    t.analytics.set_data_dir(data.path() / "ok");
    CustomAnalytics::eventMessage(t.engine(), "classicmode_resume_2");
    EXPECT_EQ(sent(t), std::vector<std::string>{"classicmode_resume_2"});
    EXPECT_EQ(t.engine().log().lines().size(), 1u);
}

TEST(CustomAnalytics, MissingAnalyticsIsAnErrorLikeAnyOther) {
    // Uses the bare engine fixture because ServicesFixture installs an analytics service in its
    // constructor.
    test::EngineFixture t;
    t.engine->emplace_service<PrefStore>();  // and no analytics service
    CustomAnalytics::eventMessage(*t.engine, "impossiblemode_next_4");
    EXPECT_EQ(t.engine->log().lines(),
              std::vector<std::string>{"Analytics: Error in Analytics: no analytics service is installed"});
}

// A value of 2 or more is kept for the rest of the run, while lower ones are read again: stored 1
// then 0 gives 1 and 0, but stored 2 then 0 gives 2 and 2.
TEST(CustomAnalytics, ConsentValueIsCachedFrom2Up) {
    struct Case {
        int stored, then_stored;
        int first, second;
    };
    const Case cases[] = {{0, 5, 0, 5}, {1, 0, 1, 0}, {2, 0, 2, 2}, {7, 1, 7, 7}, {-4, 3, -4, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ServicesFixture t;
        // ConsentValue is static and outlives each engine. Without the fixture's reset to -1, the
        // 2 cached by the third case would answer for the 7 of the fourth.
        EXPECT_EQ(CustomAnalytics::ConsentValue, -1);
        t.set(keys::ConsentValue, c.stored);
        EXPECT_EQ(CustomAnalytics::getConsentValue(t.engine()), c.first);
        t.set(keys::ConsentValue, c.then_stored);
        EXPECT_EQ(CustomAnalytics::getConsentValue(t.engine()), c.second);
    }
}

TEST(AnalyticsInitial, TheCheckDecidesVexnorDB) {
    const std::pair<DependencyStatus, int> cases[] = {
        {DependencyStatus::available, 0},
        {DependencyStatus::unavailable_missing, 1},
        {DependencyStatus::unavailable_update_required, 1},
        {DependencyStatus::unavailable_other, 1},
    };
    for (const auto& [status, stored] : cases) {
        SCOPED_TRACE(dependency_status_name(status));
        ServicesFixture t;
        // Starts from the opposite of the expected value, so the test passes only if the check
        // really writes its result.
        t.set(keys::VexnorDB, 1 - stored);
        t.analytics.settings().dependency_status = status;
        t.analytics.settings().check_seconds = 0;
        t.engine().create_object("Analytics")->add_component<AnalyticsInitial>();
        t.frames(1);
        t.analytics.wait_for_checks();
        t.frames(1);
        EXPECT_EQ(t.get(keys::VexnorDB), stored);
    }
}

TEST(AnalyticsInitial, TheResultIsWrittenOnTheMainThreadAtTheNextFrame) {
    ServicesFixture t;
    std::promise<void> release;
    // The lambda below copies its capture, which a shared_future allows and a plain future does
    // not.
    std::shared_future<void> released = release.get_future().share();
    t.analytics.settings().check = [released] {
        released.wait();
        return DependencyStatus::unavailable_disabled;
    };
    t.engine().create_object("Analytics")->add_component<AnalyticsInitial>();
    t.frames(3);
    CustomAnalytics::eventMessage(t.engine(), "classicmode_start_1");  // the old answer still holds
    EXPECT_EQ(sent(t), std::vector<std::string>{"classicmode_start_1"});
    // Must come before wait_for_checks(), which would otherwise wait for a worker that is itself
    // waiting for this promise.
    release.set_value();
    t.analytics.wait_for_checks();
    EXPECT_EQ(t.get(keys::VexnorDB), 0);  // handed over, not written from the worker
    // get_int gives 0 for a missing key too, so only has_key can tell that nothing has been
    // written yet.
    EXPECT_FALSE(t.prefs.has_key(keys::VexnorDB));
    t.frames(1);
    EXPECT_EQ(t.get(keys::VexnorDB), 1);
    CustomAnalytics::eventMessage(t.engine(), "classicmode_pause_1");
    EXPECT_EQ(sent(t).size(), 1u);
}

}  // namespace
}  // namespace ts
