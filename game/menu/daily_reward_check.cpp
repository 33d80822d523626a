/*
 * Offers a daily coin reward on a ten-step ladder whose state lives in the store, not in the
 * object. start() plants the first time stamp, dayCheck() compares it with the device clock, and
 * BtnCheckkCall() opens the panel on the current step. Claiming pays the step into HighScoreDB and
 * advances ClaimRewardDB; cancelling only hides the panel. The stamp moves when an offer is made,
 * so after a cancelled offer dayCheck() waits another whole day and then offers the same step.
 */
#include "game/menu/daily_reward_check.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "game/menu/menu_common.hpp"
#include "game/progress/keys.hpp"
#include "platform/engine/optional.hpp"

namespace ts {

// The zero padding keeps a four-digit year's stamp at exactly 19 characters, which
// parse_play_date() insists on. tm_year counts from 1900 and tm_mon from 0, so 126 and 11 print as
// 2026 and 12.
std::string format_play_date(std::chrono::system_clock::time_point t) {
    const std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&secs, &local);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return buf;
}

std::optional<std::chrono::system_clock::time_point> parse_play_date(const std::string& text) {
    // Exactly YYYY-MM-DDTHH:MM:SS, digits where digits belong.
    static constexpr char shape[] = "dddd-dd-ddTdd:dd:dd";
    // sizeof counts the terminating zero, so 20 - 1 = 19 characters are required.
    if (text.size() != sizeof shape - 1) return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (shape[i] == 'd' ? !digit : text[i] != shape[i]) return std::nullopt;
    }
    // Needs no checks of its own because the loop above has proved these positions are digits:
    // num(5, 2) on "2026-12-24T..." gives 1 * 10 + 2 = 12.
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
    // -1 makes mktime work out whether daylight saving applied on that date; a fixed 0 would put
    // summer stamps an hour off.
    local.tm_isdst = -1;
    // Checked before mktime, which would quietly turn 25:00 into 01:00 of the next day. Second 60
    // is let through as a leap second.
    if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday < 1 || local.tm_mday > 31 || local.tm_hour > 23 ||
        local.tm_min > 59 || local.tm_sec > 60)
        return std::nullopt;
    // mktime overwrites the fields with normalised ones, so the wanted day and month are copied
    // first. For 31 February 2026 it leaves 3 March, and the comparison rejects it.
    const int want_mday = local.tm_mday, want_mon = local.tm_mon;
    const std::time_t secs = std::mktime(&local);
    // mktime rolls 31 February over into March: such a date is no date.
    if (secs == static_cast<std::time_t>(-1) || local.tm_mday != want_mday || local.tm_mon != want_mon)
        return std::nullopt;
    return std::chrono::system_clock::from_time_t(secs);
}

// 47 hours give 1.96 and so 1 day. A clock set back by 30 hours gives -1.25 and so -1, which
// dayCheck() treats as no day passed.
long long whole_days_between(std::chrono::system_clock::time_point from, std::chrono::system_clock::time_point to) {
    const double seconds = std::chrono::duration<double>(to - from).count();
    return static_cast<long long>(std::trunc(seconds / 86400.0));
}

// The first step pays 100 coins and the last, index 9, pays 1900.
int daily_reward_coins(int day_index) { return 100 + 200 * day_index; }

// Maps index 0 to Blink_img1 and so on up to 9. Any other index gives null, which BtnCheckkCall()
// does not test for, so it must keep its own index within 0..9.
Ref<GameObject>* DailyRewardCheck::marker(int i) {
    Ref<GameObject>* all[] = {&Blink_img1, &Blink_img2, &Blink_img3, &Blink_img4, &Blink_img5,
                              &Blink_img6, &Blink_img7, &Blink_img8, &Blink_img9, &Blink_img10};
    return (i >= 0 && i < 10) ? all[i] : nullptr;
}

void DailyRewardCheck::start() {
    Engine& e = engine();
    // The stamp is planted only while FTime is 0. Doing it on every start would restart the day
    // count each time.
    if (menu::get_int(e, keys::FTime) == 0) {
        menu::set_string(e, keys::PlayDate, format_play_date(menu::device(e).now()));
        menu::set_int(e, keys::FTime, 1);
    }
}

void DailyRewardCheck::dayCheck() {
    Engine& e = engine();
    const std::optional<std::chrono::system_clock::time_point> stamp =
        parse_play_date(menu::get_string(e, keys::PlayDate));
    // A stamp that does not parse ends the check with nothing shown or written.
    if (!stamp) return;
    const auto now = menu::device(e).now();
    if (whole_days_between(*stamp, now) >= 1) {
        // Stamping with the present time, not the old stamp plus a day, means three days away
        // bring one offer, not three.
        menu::set_string(e, keys::PlayDate, format_play_date(now));
        BtnCheckkCall();
    }
}

void DailyRewardCheck::BtnCheckkCall() {
    show(DailyRewradPanel, true);
    const int d = menu::get_int(engine(), keys::ClaimRewardDB);
    // A step outside 0..9 leaves the markers as they were, though the panel is already open.
    if (d < 0 || d > 9) return;
    for (int i = 0; i < 10; ++i) show(*marker(i), i == d);
}

void DailyRewardCheck::DailyReward_Claim_Btn_Click() {
    Engine& e = engine();
    const int d = menu::get_int(e, keys::ClaimRewardDB);
    // Pays for the step before it is advanced below. A step outside 0..9 pays nothing.
    if (d >= 0 && d <= 9) menu::set_int(e, keys::HighScoreDB, menu::get_int(e, keys::HighScoreDB) + daily_reward_coins(d));
    menu::set_text(ScoreText, std::to_string(menu::get_int(e, keys::HighScoreDB)));
    // Step 8 moves to 9, while 9, or anything above it, starts the ladder again at 0.
    menu::set_int(e, keys::ClaimRewardDB, d <= 8 ? d + 1 : 0);
    show(DailyRewradPanel, false);
}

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
