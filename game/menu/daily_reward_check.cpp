/*
 * Offers a coin reward once at least 24 hours have passed since a saved stamp, and pays it on a
 * ladder of ten steps. start writes the first stamp, dayCheck compares the stamp with the device
 * clock and opens the panel, and the claim handler pays and moves the ladder on. The helpers turn
 * an instant into the stamp's text and back; a stamp that carries an offset is read without the C
 * library's time zone.
 */
#include "game/menu/daily_reward_check.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "game/menu/menu_device.hpp"
#include "game/menu/optional_widgets.hpp"
#include "game/progress/save_game.hpp"
#include "platform/engine/describe.hpp"
#include "platform/engine/optional.hpp"

namespace ts {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, without the C
// library's time zone.
long long days_from_civil(long long y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last and gives January and February to
    // the year before.
    y -= m <= 2;
    // Integer division rounds toward zero; the 399 makes negative years round down, which keeps
    // yoe within 0..399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080, so 584388 + 135080 -
    // 719468 gives 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Treats the fields as UTC, so for a local time the result is off from the true instant by exactly
// the UTC offset; both callers build on that.
long long civil_seconds(const std::tm& t) {
    return days_from_civil(t.tm_year + 1900LL, static_cast<unsigned>(t.tm_mon + 1), static_cast<unsigned>(t.tm_mday)) *
               86400 +
           t.tm_hour * 3600LL + t.tm_min * 60LL + t.tm_sec;
}

}  // namespace

std::string format_play_date(std::chrono::system_clock::time_point t) {
    const std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&secs, &local);
    // The offset the local time had at that instant: what makes the stamp
    // read back as the same instant after a move to another time zone.
    const long long offset = civil_seconds(local) - static_cast<long long>(secs);
    // The size is split without its sign, which is printed on its own: -12600 seconds gives 210
    // minutes and "-03:30". Splitting the signed value would put a second minus on the minutes.
    const long long minutes = (offset < 0 ? -offset : offset) / 60;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d%c%02lld:%02lld", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return buf;
}

std::optional<std::chrono::system_clock::time_point> parse_play_date(const std::string& text) {
    // YYYY-MM-DDTHH:MM:SS, then +HH:MM or -HH:MM; digits where digits belong.
    static constexpr char shape[] = "dddd-dd-ddTdd:dd:dd";
    static constexpr size_t local_size = sizeof shape - 1;
    static constexpr char offset_shape[] = "sdd:dd";
    // Two lengths pass: 19 characters for a local stamp and 25 for one with an offset.
    const bool with_offset = text.size() == local_size + sizeof offset_shape - 1;
    if (text.size() != local_size && !with_offset) return std::nullopt;
    // Each position is checked before num runs, so num meets digits only, at most four at a time,
    // and cannot overflow.
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        const char want = i < local_size ? shape[i] : offset_shape[i - local_size];
        const bool ok = want == 'd' ? digit : want == 's' ? (text[i] == '+' || text[i] == '-') : text[i] == want;
        if (!ok) return std::nullopt;
    }
    auto num = [&](size_t at, size_t n) {
        int v = 0;
        for (size_t i = at; i < at + n; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    std::tm local{};
    local.tm_year = num(0, 4) - 1900;
    local.tm_mon = num(5, 2) - 1;
    local.tm_mday = num(8, 2);
    local.tm_hour = num(11, 2);
    local.tm_min = num(14, 2);
    local.tm_sec = num(17, 2);
    // -1 leaves it to mktime to work out whether daylight saving time applied.
    local.tm_isdst = -1;
    // The time fields need no lower bound, since two digits cannot be negative. Second 60 is let
    // through for leap seconds.
    if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday < 1 || local.tm_mday > 31 || local.tm_hour > 23 ||
        local.tm_min > 59 || local.tm_sec > 60)
        return std::nullopt;
    if (with_offset) {
        const int oh = num(local_size + 1, 2), om = num(local_size + 4, 2);
        if (oh > 18 || om > 59) return std::nullopt;
        // 31 February is no date.
        const long long y = local.tm_year + 1900LL;
        const auto m = static_cast<unsigned>(local.tm_mon + 1);
        // The length of a month is the distance between two firsts, with December reaching into
        // the next January; February 2028 gives 29.
        const long long month_days = (m == 12 ? days_from_civil(y + 1, 1, 1) : days_from_civil(y, m + 1, 1)) -
                                     days_from_civil(y, m, 1);
        if (local.tm_mday > month_days) return std::nullopt;
        // Local time minus the offset is UTC: 03:05:09 at +09:00 is 18:05:09 on the day before.
        const long long offset = (oh * 3600LL + om * 60LL) * (text[local_size] == '-' ? -1 : 1);
        return std::chrono::system_clock::time_point(std::chrono::seconds(civil_seconds(local) - offset));
    }
    // A stamp from before offsets were written: the device's local time.
    const int want_mday = local.tm_mday, want_mon = local.tm_mon;
    const std::time_t secs = std::mktime(&local);
    // mktime rolls 31 February over into March: such a date is no date.
    if (secs == static_cast<std::time_t>(-1) || local.tm_mday != want_mday || local.tm_mon != want_mon)
        return std::nullopt;
    return std::chrono::system_clock::from_time_t(secs);
}

// Counts spans of 24 hours, not calendar dates: 23 hours across midnight give 0 and 47 hours give
// 1. A clock set back before the stamp gives 0 or less, so dayCheck makes no offer.
long long whole_days_between(std::chrono::system_clock::time_point from, std::chrono::system_clock::time_point to) {
    const double seconds = std::chrono::duration<double>(to - from).count();
    return static_cast<long long>(std::trunc(seconds / 86400.0));
}

int daily_reward_coins(int day_index) { return 100 + 200 * day_index; }

Ref<GameObject>* DailyRewardCheck::marker(int i) {
    // The order is the ladder's order: index 0 is Blink_img1 and index 9 is Blink_img10.
    Ref<GameObject>* all[] = {&Blink_img1, &Blink_img2, &Blink_img3, &Blink_img4, &Blink_img5,
                              &Blink_img6, &Blink_img7, &Blink_img8, &Blink_img9, &Blink_img10};
    return (i >= 0 && i < 10) ? all[i] : nullptr;
}

void DailyRewardCheck::start() {
    Engine& e = engine();
    SaveGame save = SaveGame::of(e);
    // On the first run the stamp starts at the current time, so the first offer comes a full day
    // later.
    if (!save.daily_reward_started()) {
        save.set_play_date(format_play_date(menu::device(e).now()));
        save.mark_daily_reward_started();
    }
}

void DailyRewardCheck::dayCheck() {
    Engine& e = engine();
    SaveGame save = SaveGame::of(e);
    const std::optional<std::chrono::system_clock::time_point> stamp = parse_play_date(save.play_date());
    if (!stamp) return;
    const auto now = menu::device(e).now();
    if (whole_days_between(*stamp, now) >= 1) {
        // The stamp moves before the player answers, so a cancelled offer is used up as well. It
        // is set to the current time, so five days away bring one offer, not five.
        save.set_play_date(format_play_date(now));
        BtnCheckkCall();
    }
}

void DailyRewardCheck::BtnCheckkCall() {
    show(DailyRewradPanel, true);
    const int d = SaveGame::of(engine()).claimed_day();
    // With a saved day off the ladder the markers stay as they are. The loop keeps to 0..9, where
    // marker does not return null.
    if (d < 0 || d > 9) return;
    for (int i = 0; i < 10; ++i) show(*marker(i), i == d);
}

void DailyRewardCheck::DailyReward_Claim_Btn_Click() {
    SaveGame save = SaveGame::of(engine());
    const int d = save.claimed_day();
    if (d >= 0 && d <= 9) save.add_coins(daily_reward_coins(d));
    menu::set_text(ScoreText, std::to_string(save.coins()));
    // Day 9 pays 1900 coins and then wraps to 0; a full round of the ladder pays 10000.
    save.set_claimed_day(d <= 8 ? d + 1 : 0);
    show(DailyRewradPanel, false);
}

// The claimed day is left alone, so the next offer shows the same step again.
void DailyRewardCheck::DailyReward_Cancel_Btn_Click() { show(DailyRewradPanel, false); }

void DailyRewardCheck::describe(Describe<DailyRewardCheck>& d) {
    d.field("DailyRewradPanel", &DailyRewardCheck::DailyRewradPanel)
        .field("ScoreText", &DailyRewardCheck::ScoreText)
        .field("Blink_img1", &DailyRewardCheck::Blink_img1)
        .field("Blink_img2", &DailyRewardCheck::Blink_img2)
        .field("Blink_img3", &DailyRewardCheck::Blink_img3)
        .field("Blink_img4", &DailyRewardCheck::Blink_img4)
        .field("Blink_img5", &DailyRewardCheck::Blink_img5)
        .field("Blink_img6", &DailyRewardCheck::Blink_img6)
        .field("Blink_img7", &DailyRewardCheck::Blink_img7)
        .field("Blink_img8", &DailyRewardCheck::Blink_img8)
        .field("Blink_img9", &DailyRewardCheck::Blink_img9)
        .field("Blink_img10", &DailyRewardCheck::Blink_img10)
        .method("dayCheck", &DailyRewardCheck::dayCheck)
        .method("DailyReward_Claim_Btn_Click", &DailyRewardCheck::DailyReward_Claim_Btn_Click)
        .method("DailyReward_Cancel_Btn_Click", &DailyRewardCheck::DailyReward_Cancel_Btn_Click)
        .method("BtnCheckkCall", &DailyRewardCheck::BtnCheckkCall);
}

}  // namespace ts
