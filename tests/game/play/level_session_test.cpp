/*
 * Checks LevelSession by feeding it hits, parkings, completions and failures, then reading what
 * reached the PrefStore and what take_end() hands over. The table-driven test sends each Case
 * through an Attempt, which sets the level, seeds the mode's progress key, plays the events in
 * order and takes the end once. The later tests call the session directly for hit icons, payout
 * figures, the coin ceiling, the rating prompt and a SaveGame with no store. Coins, progress and
 * rating all live in the store, so a test that builds its own store starts from nothing saved.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include "game/play/level_session.hpp"
#include "game/progress/keys.hpp"
#include "game/progress/modes.hpp"
#include "platform/prefs/pref_store.hpp"

namespace ts {
namespace {

// One attempt at a level, driven by a line of events:
//   hit, park, finish, advert, complete, request (the failure flag alone),
//   off-road, too-many (the hits cause named by hand), zone[:TEXT]
// and at the end the requests are taken as the controller takes them.
struct Attempt {
    // Declared before session, which is built on a pointer to it; members are made in this order
    // and destroyed in reverse, so the store outlives its user.
    PrefStore store;
    LevelSession session{SaveGame(&store)};
    LevelEnd end;
    int coins_before = 0;

    // The progress key is written after set_level, so a session that read progress already in
    // set_level would miss it. A mode name that find_mode does not know gives null, hence the test
    // of m before its key is used; a stored progress of 0 leaves the key absent.
    Attempt(std::string_view mode, int level, int level_count, int stored_progress) {
        session.set_level({level, find_mode(mode), level_count});
        if (const LevelMode* m = find_mode(mode); m && stored_progress > 0) store.set_int(m->progress_key, stored_progress);
    }

    // Events are split at white space, so a zone text cannot hold a space; the table writes
    // Stuck-in-the-mud with hyphens. An event that matches no branch fails the test but does not
    // stop the rest of the line.
    void play(const std::string& events) {
        std::istringstream in(events);
        for (std::string ev; in >> ev;) {
            if (ev == "hit") session.hit();
            else if (ev == "park") session.parked();
            else if (ev == "finish") session.finish_reached();
            else if (ev == "advert") session.advert_watched();
            else if (ev == "complete") session.complete();
            else if (ev == "request") session.fail(FailCause::request);
            else if (ev == "off-road") session.fail(FailCause::off_road);
            else if (ev == "too-many") session.fail(FailCause::hits);
            else if (ev.rfind("zone", 0) == 0) session.fail(FailCause::zone, ev.size() > 5 ? ev.substr(5) : "");
            else ADD_FAILURE() << "unknown event " << ev;
        }
        // Taken once, after the last event, so a completion and a failure raised in the same line
        // arrive together in one LevelEnd.
        end = session.take_end();
    }
    int paid() const { return store.get_int(keys::HighScoreDB) - coins_before; }
    // Keeps a key that was never written apart from one holding 0; the finallevel column depends
    // on that difference.
    std::optional<int> key(std::string_view k) const {
        return store.has_key(k) ? std::optional<int>(store.get_int(k)) : std::nullopt;
    }
};

constexpr int none = -1;  // the key is not written

struct Case {
    const char* what;
    const char* mode;
    int level;
    int stored_progress;  // 0: no key
    const char* events;
    int coins;            // paid in the attempt
    int hits;
    bool completed;
    const char* failure;  // the failed panel's text, "" for no failure
    int progress;         // the mode's progress key afterwards
    // 1 after completing the last level, 0 after another completion that moves progress on, none
    // when nothing was written, as when level 3 is completed again with 7 already open.
    int finallevel;
};

// A mode of 12 levels throughout.
const Case cases[] = {
    // What parking pays, by the hits counted from level 11 on.
    {"level 10: hits cost nothing", "classicmode", 10, 10, "hit hit hit hit hit hit park complete", 900, 0, true, "", 11, 0},
    {"level 11: no hit", "classicmode", 11, 11, "park complete", 900, 0, true, "", 12, 0},
    {"level 11: one hit", "classicmode", 11, 11, "hit park complete", 700, 1, true, "", 12, 0},
    {"level 11: two hits", "classicmode", 11, 11, "hit hit park", 500, 2, false, "", 11, none},
    {"level 11: three hits", "classicmode", 11, 11, "hit hit hit park", 300, 3, false, "", 11, none},
    {"level 11: four hits", "classicmode", 11, 11, "hit hit hit hit park", 100, 4, false, "", 11, none},
    {"the fifth hit fails, parking then pays nothing", "classicmode", 11, 11, "hit hit hit hit hit park", 0, 5, false,
     "Too many hits. Try again!", 11, none},
    {"knocks after parking are no hits", "impossible", 12, 12, "park hit hit hit hit hit", 900, 0, false, "", 12, none},

    // The rewarded advert pays on top, by the same hits.
    {"advert after a clean parking", "classicmode", 11, 11, "park advert", 2700, 0, false, "", 11, none},
    {"advert after four hits", "classicmode", 11, 11, "hit hit hit hit park advert", 300, 4, false, "", 11, none},
    {"advert after five hits pays nothing", "classicmode", 11, 11, "hit hit hit hit hit advert", 0, 5, false,
     "Too many hits. Try again!", 11, none},

    // Completion and what it unlocks.
    {"a finish zone pays and completes", "SteeringParking", 2, 2, "finish", 900, 0, true, "", 3, 0},
    {"completing the highest open level opens the next", "classicmode", 4, 4, "complete", 0, 0, true, "", 5, 0},
    {"an earlier level writes nothing", "classicmode", 3, 7, "complete", 0, 0, true, "", 7, none},
    {"no progress yet: the first completion writes it", "impossible", 1, 0, "complete", 0, 0, true, "", 2, 0},
    {"the last level stays at the count", "classicmode", 12, 12, "complete", 0, 0, true, "", 12, 1},
    {"the last level again", "classicmode", 12, 12, "park complete", 900, 0, true, "", 12, 1},
    {"an unknown mode unlocks nothing", "", 4, 0, "park complete", 900, 0, true, "", none, none},

    // Both in one frame: completion first, then the failure.
    {"completion and failure together", "impossible", 3, 3, "complete zone:Stuck-in-the-mud", 0, 0, true,
     "Stuck-in-the-mud", 4, 0},

    // The failed panel's text by cause.
    {"off the road", "classicmode", 2, 2, "off-road", 0, 0, false, "Off the road. Try again!", 2, none},
    {"a plain failure zone", "classicmode", 2, 2, "zone", 0, 0, false, "Level failed. Try again!", 2, none},
    {"the flag alone", "classicmode", 2, 2, "request", 0, 0, false, "Level failed. Try again!", 2, none},
    {"the flag keeps a cause named before it", "classicmode", 2, 2, "off-road request", 0, 0, false,
     "Off the road. Try again!", 2, none},
    {"the last cause named wins", "classicmode", 2, 2, "too-many zone:Spikes", 0, 0, false, "Spikes", 2, none},
};

// Traces one row as an example: "hit park complete" on level 11 counts one hit, pays 700 on
// parking, then completion moves progress from 11 to 12 and writes finallevel 0. Each row gets its
// own Attempt, so no coins or progress carry over to the next.
TEST(LevelSession, EventSequencesAndTheirOutcomes) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Attempt r(c.mode, c.level, 12, c.stored_progress);
        r.play(c.events);
        EXPECT_EQ(r.paid(), c.coins);
        EXPECT_EQ(r.session.hits(), c.hits);
        EXPECT_EQ(r.end.completed, c.completed);
        EXPECT_EQ(r.end.failure ? r.end.failure->message : std::string(), c.failure);
        const LevelMode* m = find_mode(c.mode);
        // Without a mode there is no key to look up, so the row for an unknown mode expects none
        // here.
        const std::optional<int> progress = m ? r.key(m->progress_key) : std::nullopt;
        EXPECT_EQ(progress.value_or(none), c.progress);
        EXPECT_EQ(r.key(keys::finallevel).value_or(none), c.finallevel);
        // finallevel 1 stands for the last level in this table, so the flag in LevelEnd must agree
        // with the key that was saved.
        EXPECT_EQ(r.end.last_level, c.finallevel == 1 && c.completed);

        // Taken once: nothing is left for the next frame.
        const LevelEnd again = r.session.take_end();
        EXPECT_FALSE(again.completed);
        EXPECT_FALSE(again.failure);
    }
}

TEST(LevelSession, HitIconsGoOnePerHitAndTheFifthLeavesNone) {
    PrefStore store;
    LevelSession s{SaveGame(&store)};
    s.set_level({11, find_mode("classicmode"), 12});
    // Icons left after each of five hits, counted down from five.
    const int left[] = {4, 3, 2, 1, 0};
    for (int expected : left) {
        const Hit h = s.hit();
        EXPECT_TRUE(h.counted);
        ASSERT_TRUE(h.icons_left);
        EXPECT_EQ(*h.icons_left, expected);
    }
    // The count goes on past the point where the icons run out: hits reads 6 while icons_left is
    // empty, so a caller must test icons_left before using it.
    const Hit sixth = s.hit();
    EXPECT_TRUE(sixth.counted);
    EXPECT_FALSE(sixth.icons_left) << "from the sixth hit on the icons are left as they are";
    EXPECT_EQ(sixth.hits, 6);

    // Level 10 is the last one where hits are free, so the same call now reports neither a counted
    // hit nor an icon change.
    LevelSession early{SaveGame(&store)};
    early.set_level({10, find_mode("classicmode"), 12});
    const Hit h = early.hit();
    EXPECT_FALSE(h.counted);
    EXPECT_FALSE(h.ignored) << "the crash still happens, it only costs nothing";
    EXPECT_FALSE(h.icons_left);
}

// The first two figures of each Payout add up to the parking reward, such as 400 + 300 = 700 after
// one hit. The advert keeps those two texts and doubles only the total, to 1400. Parking and
// advert together therefore give three times the reward, which is the 2700 of a clean attempt in
// the table above.
TEST(LevelSession, PaidFiguresFollowTheTables) {
    const struct {
        int hits;
        Payout reward, advert;
    } rows[] = {
        {0, {"500", "400", "900", 900}, {"500", "400", "1800", 1800}},
        {1, {"400", "300", "700", 700}, {"400", "300", "1400", 1400}},
        {2, {"300", "200", "500", 500}, {"300", "200", "1000", 1000}},
        {3, {"200", "100", "300", 300}, {"200", "100", "600", 600}},
        {4, {"100", "0", "100", 100}, {"100", "0", "200", 200}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.hits);
        PrefStore store;
        LevelSession s{SaveGame(&store)};
        s.set_level({11, find_mode("classicmode"), 12});
        for (int i = 0; i < row.hits; ++i) s.hit();
        EXPECT_EQ(s.pay_reward(), row.reward);
        EXPECT_EQ(s.advert_watched(), row.advert);
        EXPECT_EQ(LevelSession::reward_for(row.hits), row.reward.coins);
    }
    // Counts outside 0 to 4 pay nothing, so reward_for needs no range check by its caller for
    // these values.
    EXPECT_EQ(LevelSession::reward_for(5), 0);
    EXPECT_EQ(LevelSession::reward_for(-1), 0);
}

// Parking adds 900 and the advert 1800. From top - 900 the first payment lands exactly on the
// limit and the second must stay there; from top - 100 the first already has to be cut. A plain
// int addition would overflow, which is undefined behaviour.
TEST(LevelSession, CoinsStopAtTheTopOfTheirRange) {
    constexpr int top = std::numeric_limits<int>::max();
    for (int before : {top, top - 100, top - 900}) {
        PrefStore store;
        store.set_int(keys::HighScoreDB, before);
        LevelSession s{SaveGame(&store)};
        s.set_level({1, find_mode("classicmode"), 12});
        s.parked();
        s.advert_watched();
        EXPECT_EQ(store.get_int(keys::HighScoreDB), top) << before;
    }
}

// The prompt is due when the level divides by three, and level 0 counts as such. It is asked for
// directly and again through take_end() after completion, and both answers must agree.
TEST(LevelSession, RatePromptAtEveryThirdLevelUntilRated) {
    const struct {
        int level;
        int rated;
        bool prompt;
    } rows[] = {{3, 0, true}, {4, 0, false}, {6, 0, true}, {12, 0, true}, {3, 1, false}, {0, 0, true}};
    for (const auto& row : rows) {
        PrefStore store;
        // The key is left absent for the unrated rows, so they also show that a missing key reads
        // as not rated.
        if (row.rated) store.set_int(keys::RateUsDB, row.rated);
        LevelSession s{SaveGame(&store)};
        s.set_level({row.level, find_mode("classicmode"), 12});
        EXPECT_EQ(s.rate_prompt_due(), row.prompt) << row.level << " rated " << row.rated;
        s.complete();
        EXPECT_EQ(s.take_end().rate_prompt, row.prompt) << row.level;
    }
}

TEST(LevelSession, WithoutAStoreNothingIsPaidOrUnlockedButTheLevelStillEnds) {
    LevelSession s{SaveGame()};
    // Level 12 of 12 is both the last level and a multiple of three, so one completion can show
    // all the end flags.
    s.set_level({12, find_mode("classicmode"), 12});
    s.hit();
    const std::optional<Payout> paid = s.parked();
    // Stops the test here if there is no payout, since the next line dereferences the optional.
    ASSERT_TRUE(paid);
    EXPECT_EQ(paid->coins, 700) << "the panel still shows what the level was worth";
    s.complete();
    const LevelEnd end = s.take_end();
    EXPECT_TRUE(end.completed);
    EXPECT_TRUE(end.last_level) << "the last level is the last, saved or not";
    EXPECT_TRUE(end.rate_prompt) << "no store reads as never rated";
}

}  // namespace
}  // namespace ts
