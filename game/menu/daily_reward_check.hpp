#pragma once
// The daily coin reward: an offer at least one whole day after the last one,
// on a ten-day ladder that moves on only when the player claims.

#include <chrono>
#include <optional>
#include <string>

#include "platform/engine/game_object.hpp"
#include "platform/ui/ui.hpp"

namespace ts {

// "PlayDate" is written and read in one form whatever the device's culture:
// ISO 8601 local date and time with seconds and the local time's UTC offset,
// "2026-12-24T03:05:09+09:00", so a move to another time zone keeps the day.
std::string format_play_date(std::chrono::system_clock::time_point t);
// The instant a stamp names. A stamp without an offset (written before
// offsets were) reads as the device's local time. Nothing for any other text
// (an empty key, a stamp in another form).
std::optional<std::chrono::system_clock::time_point> parse_play_date(const std::string& text);
// Whole days from `from` to `to`, truncated toward zero.
long long whole_days_between(std::chrono::system_clock::time_point from, std::chrono::system_clock::time_point to);
// The coins of day index d (0..9): 100 + 200 d.
int daily_reward_coins(int day_index);

class DailyRewardCheck : public Behaviour {
public:
    Ref<GameObject> DailyRewradPanel;
    Ref<Text> ScoreText;
    Ref<GameObject> Blink_img1, Blink_img2, Blink_img3, Blink_img4, Blink_img5;
    Ref<GameObject> Blink_img6, Blink_img7, Blink_img8, Blink_img9, Blink_img10;

    void start() override;
    void dayCheck();
    void DailyReward_Claim_Btn_Click();
    void DailyReward_Cancel_Btn_Click();
    void BtnCheckkCall();

    static void describe(Describe<DailyRewardCheck>& d);

private:
    Ref<GameObject>* marker(int i);
};

}  // namespace ts
