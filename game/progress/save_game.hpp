#pragma once
// The saved game, typed. Game code reads and writes the preference store only
// through here, under the keys of keys.hpp (spelled as they are saved).
//
// One rule for a missing store (a bare engine in a test or a tool): the game
// plays on as with an empty save that keeps nothing. Every read gives what an
// absent key gives (0, 0.0, "" and whatever the game makes of that), every
// write is skipped, and nothing throws.

#include <optional>
#include <string>
#include <string_view>

#include "game/progress/keys.hpp"
#include "platform/engine/color.hpp"

namespace ts {

class Engine;
class PrefStore;
struct LevelMode;

class SaveGame {
public:
    explicit SaveGame(PrefStore* store = nullptr) : store_(store) {}
    // The engine's store, or none: the one place the game looks it up.
    static SaveGame of(const Engine& engine);

    bool present() const { return store_ != nullptr; }

    // --- Coins, "HighScoreDB"
    int coins() const;
    void set_coins(int coins);
    // Adds `n`, stopping at the ends of the range instead of wrapping; the new balance.
    int add_coins(int n);
    // Exactly the price is enough.
    bool can_afford(int price) const;
    // Takes `price` when the coins are enough; false, and nothing written, when
    // not (or for a negative price).
    bool spend(int price);

    // --- Cars: index 0..9, car 0 always owned
    int selected_car() const;
    void select_car(int c);
    bool car_owned(int c) const;  // false outside 0..9
    void own_car(int c);          // cars 1..9; car 0 has no key
    int owned_car_count() const;  // car 0 and every owned car of 1..9

    // --- Level mode and level
    std::string level_mode_text() const;  // as saved, "" when none
    const LevelMode* level_mode() const;  // null for any text that is no mode
    bool in_mode(std::string_view saved) const { return level_mode_text() == saved; }
    void set_level_mode(std::string_view saved);
    int current_level() const;
    void set_current_level(int n);
    // The highest level of the mode the player may start; 0 before any completion.
    int progress(const LevelMode& mode) const;
    int progress(std::string_view progress_key) const;
    void set_progress(const LevelMode& mode, int n);
    bool level_unlocked(const LevelMode& mode, int n) const;
    void set_final_level(int v);
    bool challenge_mode_open() const;  // "impossiblemodeunlock"
    bool steering_mode_open() const;   // "steeringmodelock", 1 means open
    bool all_levels_open() const;      // "unlockalllevels"
    void open_harder_modes();
    void open_all_levels();
    bool level_button_unlocked(int m) const;  // "UnlockedLevel" m
    int level_panel() const;                  // "Mode"
    void set_level_panel(int panel);

    // --- Daily reward
    bool daily_reward_started() const;  // "FTime"
    void mark_daily_reward_started();
    std::string play_date() const;
    void set_play_date(std::string_view date);
    int claimed_day() const;
    void set_claimed_day(int day);

    // --- Settings
    bool sound_on() const;  // "SoundStatus" 0
    void set_sound_on(bool on);
    int control_style() const;  // "ControlSelect"
    void set_control_style(int style);
    std::optional<int> language() const;  // "LanguageSet", none before the first choice
    void set_language(int n);
    int memory_class() const;  // "LowerDvc"
    void set_memory_class(int c);
    bool first_start_done() const;  // "GraphicDB"
    void mark_first_start_done();
    bool rated() const;  // "RateUsDB"
    void mark_rated();
    bool policy_accepted() const;  // "PolicyCheckDB"
    void accept_policy();
    bool controls_hint_seen() const;  // "ControlsHintDB"
    void mark_controls_hint_seen();

    // --- Adverts and analytics bookkeeping
    // An advert request key ("PauseAdCallDB", ...) := 1, for the advert manager's next frame.
    void request_advert(std::string_view request_key);
    bool advert_requested(std::string_view request_key) const { return flag(request_key); }
    void clear_advert_request(std::string_view request_key);
    // "RewardWacthed": 0 nothing, 1 watched to the end, 2 none was ready.
    int reward_outcome() const;
    void set_reward_outcome(int outcome);

    // --- Per-car set-up
    int installed_stage(keys::UpgradeKind kind, int c) const;
    float installed_value(keys::UpgradeKind kind, int c) const;
    float stage_value(keys::UpgradeKind kind, int c, int stage) const;
    bool stage_owned(keys::UpgradeKind kind, int c, int stage) const;
    // The four writes of putting `stage` with bar value `value` on car `c`.
    void install_stage(keys::UpgradeKind kind, int c, int stage, float value);
    float front_suspension(int c) const;
    float rear_suspension(int c) const;
    float camber(int c) const;
    void set_suspension(int c, float front, float rear);
    void set_camber(int c, float camber);
    int plate_design(int c) const;
    void set_plate_design(int c, int design);
    bool plate_owned(int c, int design) const;
    void own_plate(int c, int design);
    std::string plate_text() const;
    void set_plate_text(std::string_view text);

    // --- Colours, as hex text under their key (colors.hpp)
    Color color(std::string_view key) const;
    void set_color(std::string_view key, const Color& c);

    // --- Keys with no rule of their own, by the catalogue's name
    bool has(std::string_view key) const;
    bool flag(std::string_view key) const { return get_int(key) == 1; }
    int get_int(std::string_view key) const;
    float get_float(std::string_view key) const;
    std::string get_string(std::string_view key) const;
    void set_int(std::string_view key, int v);
    void set_float(std::string_view key, float v);
    void set_string(std::string_view key, std::string_view v);

    // To disk at once, with a full sync (a setting the player expects to keep).
    void flush();

private:
    PrefStore* store_ = nullptr;
};

}  // namespace ts
