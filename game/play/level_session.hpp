#pragma once
// The rules of one attempt at a level, apart from the scene: which hits count
// and what they cost, what parking pays and what the rewarded advert adds,
// when the level ends and why, and what finishing it unlocks. The level
// controller hands it the car's events and shows what it answers; nothing
// here knows an object, a frame or the engine.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "game/progress/save_game.hpp"

namespace ts {

struct LevelMode;

// The level-complete panel's three figures and the coins they stand for.
struct Payout {
    std::string_view reward;
    std::string_view bonus;
    std::string_view total;
    int coins = 0;
    bool operator==(const Payout&) const = default;
};

enum class FailCause {
    hits,      // the fifth counted hit
    off_road,  // the car left the level's ground
    zone,      // a failure zone, with its own text or none
    request,   // the failure flag alone, with no cause named
};

struct Failure {
    FailCause cause = FailCause::request;
    std::string message;  // what the failed panel says
    bool operator==(const Failure&) const = default;
};

// What one contact with an obstacle came to.
struct Hit {
    bool ignored = false;           // the car has parked: no count, no effect
    bool counted = false;           // it cost reward (levels 11 and up)
    std::optional<int> icons_left;  // how many hit icons stay shown, when they change
    int hits = 0;                   // hits counted so far
};

// What the requests raised since the last look come to, completion first.
struct LevelEnd {
    bool completed = false;
    bool last_level = false;   // the mode's last level was completed: no next one to offer
    bool rate_prompt = false;  // the rate-us prompt is due
    std::optional<Failure> failure;
};

// Which level is played; the controller's fields say it.
struct LevelInfo {
    int level = 0;
    const LevelMode* mode = nullptr;  // null: a mode the game does not have
    int level_count = 0;              // levels of the mode
    std::string hits_text = "Too many hits. Try again!";
    std::string off_road_text = "Off the road. Try again!";
    std::string general_text = "Level failed. Try again!";
};

class LevelSession {
public:
    // Hits count from this level on.
    static constexpr int first_counted_level = 11;

    LevelSession() = default;
    // Without a store behind `save` nothing is kept, as everywhere in the game.
    explicit LevelSession(SaveGame save) : save_(save) {}

    void set_level(LevelInfo info) { info_ = std::move(info); }
    const LevelInfo& level() const { return info_; }

    // --- Events
    // A contact with an obstacle while hits are armed.
    Hit hit();
    // Pays the level reward by the hits so far (nothing at five or more).
    std::optional<Payout> pay_reward();
    // The car stands in the spot: the reward is paid and later knocks are ignored.
    std::optional<Payout> parked();
    // A finish zone: the reward is paid and the level completes.
    std::optional<Payout> finish_reached();
    // The rewarded advert was watched to the end: the bonus on top.
    std::optional<Payout> advert_watched();
    // The parked countdown has run out, or anything else asks for completion.
    void complete() { complete_ = true; }
    // A named cause takes over from one named earlier; a bare request keeps it.
    void fail(FailCause cause, std::string_view zone_text = {});

    // Consumes the requests: completion (with its unlock writes) first, then failure.
    LevelEnd take_end();

    // --- Rules the controller also runs on their own
    // Writes the progress of completing this level in `mode` of `level_count`
    // levels; true when that was the mode's last level.
    bool unlock(const LevelMode& mode, int level_count);
    bool rate_prompt_due() const;

    // --- State
    int hits() const { return hits_; }
    bool hits_count() const { return info_.level >= first_counted_level; }
    bool has_parked() const { return parked_; }
    bool completion_pending() const { return complete_; }
    const std::optional<Failure>& failure_pending() const { return failure_; }

    // The coins parking pays after `hits` counted hits (0 for five or more).
    static int reward_for(int hits);

private:
    std::optional<Payout> pay(bool advert);
    std::string text_for(FailCause cause, std::string_view zone_text) const;

    SaveGame save_;
    LevelInfo info_;
    int hits_ = 0;
    bool parked_ = false;
    bool complete_ = false;
    std::optional<Failure> failure_;
};

}  // namespace ts
