// The menu's rules that are plain functions: memory class, quality level,
// first-start language, the daily reward's stamp and day count, what each
// level tile shows.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "game/menu/daily_reward_check.hpp"
#include "game/menu/interface_language.hpp"
#include "game/menu/level_lock_check.hpp"
#include "game/menu/menu_sc.hpp"
#include "game/menu/splash_script.hpp"

namespace ts {
namespace {

// Checks the menu's rules as tables of inputs and expected results, with values on both sides of
// the limits and with damaged input; no scene is started. The play date tests follow one chain:
// format_play_date writes an instant as local time with its offset, parse_play_date reads it back,
// and whole_days_between counts the days between two instants. TimeZone changes the zone of the
// whole process for one of these tests and puts it back when the test ends.
TEST(MenuRules, MemoryClassAndQualityLevelAtTheirEdges) {
    const struct {
        int mb, memory_class, quality;
    } cases[] = {
        {-5, 1, 1}, {0, 1, 1}, {1, 1, 0}, {2048, 1, 0}, {2049, 3, 0},
        {3072, 3, 0}, {3073, 4, 1}, {8192, 4, 1},
    };
    // The two results do not follow from each other: 0 MB and 1 MB are both class 1 but get
    // quality 1 and 0, so a size of zero or less is not treated as a small memory. The class
    // changes above 2048 and again above 3072, the quality only above 3072.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mb);
        EXPECT_EQ(memory_class(c.mb), c.memory_class);
        EXPECT_EQ(quality_for_memory(c.mb), c.quality);
    }
}

// Tiles by the saved progress: the levels below it done, it next, the rest
// shut (or open with the unlock-all reward); the last level done only when
// the game recorded so.
TEST(MenuRules, LevelTilesFromTheSavedProgress) {
    using T = LevelTile;
    const T L = T::locked, O = T::open, N = T::next, D = T::done;
    const struct {
        const char* what;
        // progress is the number of the next level, counted from 1; less than 1 acts as 1 and more
        // than count acts as count. With 3 of 4, levels 1 and 2 are done, 3 is next and 4 is
        // locked, while 99 of 4 gives the same tiles as 4 of 4.
        int progress, count;
        bool all_open, last_done;
        std::vector<T> want;
    } cases[] = {
        {"fresh save", 0, 4, false, false, {N, L, L, L}},
        {"level 1 open", 1, 4, false, false, {N, L, L, L}},
        {"two done", 3, 4, false, false, {D, D, N, L}},
        {"last level open", 4, 4, false, false, {D, D, D, N}},
        {"last level done", 4, 4, false, true, {D, D, D, D}},
        {"last-level flag before the last level", 3, 4, false, true, {D, D, N, L}},
        {"all open", 2, 4, true, false, {D, N, O, O}},
        {"a tampered progress past the end", 99, 4, false, false, {D, D, D, N}},
        {"a negative progress", -3, 3, false, false, {N, L, L}},
        {"no levels", 3, 0, false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(level_tiles(c.progress, c.count, c.all_open, c.last_done), c.want);
    }
}

TEST(MenuRules, FirstStartLanguageFromTheDevice) {
    const struct {
        const char* device;
        // Unknown and empty names fall back to 0, English. A language code may carry a region
        // after either a hyphen or an underscore.
        int language_set;
    } cases[] = {
        {"English", 0}, {"Chinese", 1}, {"zh-Hans-CN", 1}, {"zh_TW", 1}, {"German", 2}, {"de_AT", 2},
        {"Spanish", 3}, {"French", 4}, {"fr-CA", 4}, {"Japanese", 6},
        {"Hindi", 0},  // never picked on its own
        {"Klingon", 0}, {"", 0},
        // The names some platforms report for the two kinds of Chinese.
        {"Chinese (Traditional)", 1}, {"Chinese (Simplified)", 1}, {"ChineseSimplified", 1}, {"ChineseTraditional", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(language_for_device(c.device), c.language_set) << c.device;
}

TEST(MenuRules, PlayDateReadsBackTheSameInstantInOneForm) {
    using namespace std::chrono;
    // The text holds whole seconds, so the instant is cut to seconds first; with a fraction left
    // in, it would not equal what is read back.
    const auto now = time_point_cast<seconds>(system_clock::now());
    const std::string text = format_play_date(now);
    // 10 characters of date, the T, 8 of time and 6 of offset, as in 2026-01-10T09:00:00+09:00.
    ASSERT_EQ(text.size(), 25u) << text;
    EXPECT_EQ(text[4], '-');
    EXPECT_EQ(text[10], 'T');
    EXPECT_TRUE(text[19] == '+' || text[19] == '-') << text;
    EXPECT_EQ(text[22], ':') << text;
    auto back = parse_play_date(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, now);
    // Sub-second parts are dropped, never rounded up past the real time.
    const auto later = now + milliseconds(999);
    EXPECT_EQ(*parse_play_date(format_play_date(later)), now);
}

TEST(MenuRules, PlayDateInAnyOtherFormDoesNotParse) {
    // The whole string has to match, down to a space at either end, and the date has to exist. 31
    // February is refused and not carried over into March, as mktime would do.
    for (const char* bad : {"", "12/24/2026 03:05:09", "2026-12-24 03:05:09", "2026-12-24T03:05", "2026-12-24T03:05:09Z",
                            "2026-13-01T00:00:00", "2026-02-31T00:00:00", "2026-12-24T24:00:00", "2026-12-24T03:61:00",
                            "20a6-12-24T03:05:09", " 2026-12-24T03:05:09", "Thu Dec 24 03:05:09 2026",
                            "2026-12-24T03:05:09+0900", "2026-12-24T03:05:09 +09:00", "2026-12-24T03:05:09+19:00",
                            "2026-12-24T03:05:09+09:60", "2026-02-31T00:00:00+00:00", "2026-12-24T03:05:09*09:00",
                            "2026-12-24T03:05:09+09:00 "})
        EXPECT_FALSE(parse_play_date(bad)) << bad;
    EXPECT_TRUE(parse_play_date("2024-02-29T23:59:59")) << "a leap day";
    EXPECT_TRUE(parse_play_date("2024-02-29T23:59:59-03:30")) << "a leap day";
    // 2023 has no 29 February, so the day is checked against the year as well as the month.
    EXPECT_FALSE(parse_play_date("2023-02-29T23:59:59+00:00"));
}

// The process's time zone for one test, as a player flying east would change it.
class TimeZone {
public:
    explicit TimeZone(const char* tz) {
        // Keeps a copy, because the setenv that follows may invalidate the pointer getenv
        // returned.
        if (const char* old = std::getenv("TZ")) old_ = old;
        set(tz);
    }
    ~TimeZone() {
        // Unset and empty are different states for TZ, so a variable that was not there is removed
        // again. As a destructor this also runs when a failed ASSERT leaves the test early.
        if (old_) set(old_->c_str());
        else {
            unsetenv("TZ");
            tzset();
        }
    }
    void set(const char* tz) {
        setenv("TZ", tz, 1);
        // The C library may keep the zone data it has already loaded, so changing the variable
        // alone might not reach later conversions.
        tzset();
    }

private:
    std::optional<std::string> old_;
};

TEST(MenuRules, PlayDateKeepsItsInstantWhenTheTimeZoneChanges) {
    using namespace std::chrono;
    const auto written = system_clock::from_time_t(1768003200);  // 2026-01-10 00:00:00 UTC
    TimeZone zone("UTC0");
    const std::string stamp = format_play_date(written);
    EXPECT_EQ(stamp, "2026-01-10T00:00:00+00:00");
    // POSIX zones: the sign is west of Greenwich, so "JST-9" is UTC+9.
    const struct {
        const char* tz;
        const char* local_form;
    } zones[] = {
        {"JST-9", "2026-01-10T09:00:00+09:00"},
        {"EST5", "2026-01-09T19:00:00-05:00"},
        {"IST-5:30", "2026-01-10T05:30:00+05:30"},
        {"UTC0", "2026-01-10T00:00:00+00:00"},
    };
    for (const auto& z : zones) {
        SCOPED_TRACE(z.tz);
        zone.set(z.tz);
        EXPECT_EQ(format_play_date(written), z.local_form);
        ASSERT_TRUE(parse_play_date(stamp));
        EXPECT_EQ(*parse_play_date(stamp), written) << "the stamp names one instant wherever it is read";
        EXPECT_EQ(*parse_play_date(z.local_form), written);
        // In JST these 16 hours run from 09:00 to 01:00 on the next date, and the count is still
        // 0: it measures elapsed time, not calendar dates.
        EXPECT_EQ(whole_days_between(*parse_play_date(stamp), written + hours(16)), 0) << "16 hours are no day";
        EXPECT_EQ(whole_days_between(*parse_play_date(stamp), written + hours(24)), 1);
    }
    // A stamp without an offset, as older versions wrote it, is local time.
    zone.set("JST-9");
    ASSERT_TRUE(parse_play_date("2026-01-10T09:00:00"));
    EXPECT_EQ(*parse_play_date("2026-01-10T09:00:00"), written);
    zone.set("UTC0");
    // 09:00 in UTC+9 is midnight UTC, so the same text read in UTC names an instant 9 hours later.
    EXPECT_EQ(*parse_play_date("2026-01-10T09:00:00"), written + hours(9));
}

TEST(MenuRules, WholeDaysAreTruncatedTowardZero) {
    using namespace std::chrono;
    const auto t = system_clock::now();
    const struct {
        minutes passed;
        long long days;
    } cases[] = {
        {minutes(0), 0}, {hours(23) + minutes(59), 0}, {hours(24), 1}, {hours(47) + minutes(59), 1}, {hours(24 * 5), 5},
        {-hours(1), 0}, {-hours(23), 0}, {-hours(25), -1},
    };
    // Truncating differs from rounding down for negative spans: 25 hours back is -1 and not -2,
    // and 23 hours back is 0, so a clock set back by less than a day gives no negative count.
    for (const auto& c : cases) EXPECT_EQ(whole_days_between(t, t + c.passed), c.days) << c.passed.count() << " min";
}

TEST(MenuRules, RewardLadderPaysTenThousandOverTenDays) {
    int total = 0;
    // A ladder of 100 + 200 * d meets all three checks: it ends at 1900 and adds up to 1000 + 200
    // * 45 = 10000. The days in between are covered only by the sum.
    for (int d = 0; d < 10; ++d) total += daily_reward_coins(d);
    EXPECT_EQ(daily_reward_coins(0), 100);
    EXPECT_EQ(daily_reward_coins(9), 1900);
    EXPECT_EQ(total, 10000);
}

}  // namespace
}  // namespace ts
