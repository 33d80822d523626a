/*
 * Gives the game's rules over the saved values: each method picks a key, reads or writes it
 * through the small get and set functions at the top, and turns the raw value into an answer. Only
 * those functions and flush() touch the store, so the null check lives there alone. Nothing is
 * cached, so objects sharing one store see each other's writes. Changes spanning several keys are
 * separate writes, and no setter flushes; a caller that needs the data on disk calls flush() after
 * its last write.
 */
#include "game/progress/save_game.hpp"

#include "game/progress/colors.hpp"
#include "game/progress/modes.hpp"
#include "game/progress/saturating.hpp"
#include "platform/engine/engine.hpp"
#include "platform/prefs/pref_store.hpp"

namespace ts {

SaveGame SaveGame::of(const Engine& engine) { return SaveGame(engine.service<PrefStore>()); }

// --- Keys with no rule of their own ----------------------------------------------

bool SaveGame::has(std::string_view key) const { return store_ && store_->has_key(key); }
int SaveGame::get_int(std::string_view key) const { return store_ ? store_->get_int(key) : 0; }
float SaveGame::get_float(std::string_view key) const { return store_ ? store_->get_float(key) : 0.0f; }
std::string SaveGame::get_string(std::string_view key) const { return store_ ? store_->get_string(key) : std::string(); }

void SaveGame::set_int(std::string_view key, int v) {
    if (store_) store_->set_int(key, v);
}
void SaveGame::set_float(std::string_view key, float v) {
    if (store_) store_->set_float(key, v);
}
void SaveGame::set_string(std::string_view key, std::string_view v) {
    if (store_) store_->set_string(key, v);
}

void SaveGame::flush() {
    if (store_) store_->flush();
}

// An absent key hands read_color_hex() an empty text, so the colour for "never set" is decided
// there and not here.
Color SaveGame::color(std::string_view key) const { return read_color_hex(get_string(key)); }
void SaveGame::set_color(std::string_view key, const Color& c) { set_string(key, write_color_hex(c)); }

// --- Coins -------------------------------------------------------------------------

int SaveGame::coins() const { return get_int(keys::HighScoreDB); }
void SaveGame::set_coins(int coins) { set_int(keys::HighScoreDB, coins); }

// The sum stops at the int limits: 2147483600 plus 100 stores 2147483647. A negative `n` lowers
// the balance with no stop at zero, so purchases go through spend(). Without a store the result is
// just `n`, and nothing is kept.
int SaveGame::add_coins(int n) {
    const int now = saturating_add(coins(), n);
    set_coins(now);
    return now;
}

bool SaveGame::can_afford(int price) const { return coins() >= price; }

bool SaveGame::spend(int price) {
    // A negative price would pay the player; nothing sells for that.
    if (price < 0 || !can_afford(price)) return false;
    // Here 0 <= price <= coins(), so the subtraction can neither overflow nor go below zero; a
    // balance of 500 and a price of 500 leaves 0.
    set_coins(coins() - price);
    return true;
}

// --- Cars ----------------------------------------------------------------------------

int SaveGame::selected_car() const { return get_int(keys::SelCarDB); }
void SaveGame::select_car(int c) { set_int(keys::SelCarDB, c); }

// Car 0 is answered before the key lookup because it has none. An index such as 10 gets an empty
// key and counts as not owned, without asking the store.
bool SaveGame::car_owned(int c) const {
    if (c == 0) return true;
    const std::string_view key = keys::CarPurcahsed(c);
    return !key.empty() && flag(key);
}

// Takes no coins; payment is a separate spend(). Car 0 and indices out of range give an empty key,
// which must not be written.
void SaveGame::own_car(int c) {
    const std::string_view key = keys::CarPurcahsed(c);
    if (!key.empty()) set_int(key, 1);
}

int SaveGame::owned_car_count() const {
    // Starts at 1 for car 0, which the loop skips; with cars 3 and 7 bought the result is 3.
    int n = 1;
    for (int c = 1; c <= keys::car_index.last; ++c) n += car_owned(c) ? 1 : 0;
    return n;
}

// --- Level mode and level ------------------------------------------------------------

std::string SaveGame::level_mode_text() const { return get_string(keys::levelmode); }
// Null for a fresh save too, since its mode text is empty; check before passing the result on as a
// reference.
const LevelMode* SaveGame::level_mode() const { return find_mode(level_mode_text()); }
void SaveGame::set_level_mode(std::string_view saved) { set_string(keys::levelmode, saved); }
int SaveGame::current_level() const { return get_int(keys::currentlevel); }
void SaveGame::set_current_level(int n) { set_int(keys::currentlevel, n); }
int SaveGame::progress(const LevelMode& mode) const { return progress(mode.progress_key); }
int SaveGame::progress(std::string_view progress_key) const { return get_int(progress_key); }
// Stores `n` as given, even when it is lower than the present progress; complete_level() works out
// whether a completion has anything to write.
void SaveGame::set_progress(const LevelMode& mode, int n) { set_int(mode.progress_key, n); }
// With progress 4, levels up to 4 are open and 5 is not. With progress 0, level 1 is still open by
// the rule in level_open().
bool SaveGame::level_unlocked(const LevelMode& mode, int n) const { return level_open(n, progress(mode)); }
void SaveGame::set_final_level(int v) { set_int(keys::finallevel, v); }

bool SaveGame::challenge_mode_open() const { return flag(keys::impossiblemodeunlock); }
bool SaveGame::steering_mode_open() const { return flag(keys::steeringmodelock); }
// Reads the stored flag only. The sum over the three modes is the free function of the same name,
// and open_all_levels() makes its result last.
bool SaveGame::all_levels_open() const { return flag(keys::unlockalllevels); }

// Sets both flags without looking at classic progress; that test is harder_modes_open(), made by
// the caller.
void SaveGame::open_harder_modes() {
    set_int(keys::impossiblemodeunlock, 1);
    set_int(keys::steeringmodelock, 1);
}
void SaveGame::open_all_levels() { set_int(keys::unlockalllevels, 1); }

// Looks at the button's own key alone; neither stored progress nor all_levels_open() is consulted.
bool SaveGame::level_button_unlocked(int m) const { return flag(keys::UnlockedLevel(m)); }
int SaveGame::level_panel() const { return get_int(keys::Mode); }
void SaveGame::set_level_panel(int panel) { set_int(keys::Mode, panel); }

// --- Daily reward ----------------------------------------------------------------------

bool SaveGame::daily_reward_started() const { return get_int(keys::FTime) != 0; }
void SaveGame::mark_daily_reward_started() { set_int(keys::FTime, 1); }
std::string SaveGame::play_date() const { return get_string(keys::PlayDate); }
void SaveGame::set_play_date(std::string_view date) { set_string(keys::PlayDate, date); }
int SaveGame::claimed_day() const { return get_int(keys::ClaimRewardDB); }
void SaveGame::set_claimed_day(int day) { set_int(keys::ClaimRewardDB, day); }

// --- Settings ------------------------------------------------------------------------------

bool SaveGame::sound_on() const { return get_int(keys::SoundStatus) == 0; }
// Stored inverted, 0 for on, so that an absent key, which reads 0, means sound on.
void SaveGame::set_sound_on(bool on) { set_int(keys::SoundStatus, on ? 0 : 1); }
int SaveGame::control_style() const { return get_int(keys::ControlSelect); }
void SaveGame::set_control_style(int style) { set_int(keys::ControlSelect, style); }

std::optional<int> SaveGame::language() const {
    // A plain read gives 0 both for an absent key and for a stored language 0; only has() tells
    // them apart.
    if (!has(keys::LanguageSet)) return std::nullopt;
    return get_int(keys::LanguageSet);
}
void SaveGame::set_language(int n) { set_int(keys::LanguageSet, n); }

int SaveGame::memory_class() const { return get_int(keys::LowerDvc); }
void SaveGame::set_memory_class(int c) { set_int(keys::LowerDvc, c); }
bool SaveGame::first_start_done() const { return get_int(keys::GraphicDB) != 0; }
void SaveGame::mark_first_start_done() { set_int(keys::GraphicDB, 1); }
bool SaveGame::rated() const { return get_int(keys::RateUsDB) != 0; }
void SaveGame::mark_rated() { set_int(keys::RateUsDB, 1); }
bool SaveGame::policy_accepted() const { return flag(keys::PolicyCheckDB); }
void SaveGame::accept_policy() { set_int(keys::PolicyCheckDB, 1); }
bool SaveGame::controls_hint_seen() const { return flag(keys::ControlsHintDB); }
void SaveGame::mark_controls_hint_seen() { set_int(keys::ControlsHintDB, 1); }

// --- Adverts -------------------------------------------------------------------------------

void SaveGame::request_advert(std::string_view request_key) { set_int(request_key, 1); }

// Writes 0 and keeps the key, which advert_requested() reads the same as an absent one.
void SaveGame::clear_advert_request(std::string_view request_key) { set_int(request_key, 0); }

int SaveGame::reward_outcome() const { return get_int(keys::RewardWacthed); }
void SaveGame::set_reward_outcome(int outcome) { set_int(keys::RewardWacthed, outcome); }

// --- Per-car set-up ----------------------------------------------------------------------------

int SaveGame::installed_stage(keys::UpgradeKind kind, int c) const { return get_int(keys::CrntCar(kind, c)); }
float SaveGame::installed_value(keys::UpgradeKind kind, int c) const { return get_float(keys::DbCar(kind, c)); }

float SaveGame::stage_value(keys::UpgradeKind kind, int c, int stage) const {
    return get_float(keys::DbCarNom(kind, c, stage));
}

bool SaveGame::stage_owned(keys::UpgradeKind kind, int c, int stage) const {
    return flag(keys::DbCarNo(kind, c, stage));
}

// Putting 0.7 as brake stage 4 on car 2 writes "BrakeDbCar2BrakeNom4" and "BrakeDbCar2" as 0.7,
// "BrakeDbCar2BrakeNo4" as 1 and "CrntBrakeCar2" as 4. The value goes in twice so that
// installed_value() needs no stage. Stages installed earlier keep their owned mark and value.
void SaveGame::install_stage(keys::UpgradeKind kind, int c, int stage, float value) {
    set_float(keys::DbCarNom(kind, c, stage), value);
    set_float(keys::DbCar(kind, c), value);
    set_int(keys::DbCarNo(kind, c, stage), 1);
    set_int(keys::CrntCar(kind, c), stage);
}

float SaveGame::front_suspension(int c) const { return get_float(keys::FSCar(c)); }
float SaveGame::rear_suspension(int c) const { return get_float(keys::RSCar(c)); }
float SaveGame::camber(int c) const { return get_float(keys::SCCar(c)); }

void SaveGame::set_suspension(int c, float front, float rear) {
    set_float(keys::FSCar(c), front);
    set_float(keys::RSCar(c), rear);
}
void SaveGame::set_camber(int c, float camber) { set_float(keys::SCCar(c), camber); }

int SaveGame::plate_design(int c) const { return get_int(keys::NmPCar(c)); }
// Does not check plate_owned(); choosing and buying a design are separate writes.
void SaveGame::set_plate_design(int c, int design) { set_int(keys::NmPCar(c), design); }
// Ownership is per car: design 3 bought for car 2 is not owned on car 5. The plate text, by
// contrast, is one value shared by all cars.
bool SaveGame::plate_owned(int c, int design) const { return flag(keys::CarNumberP(c, design)); }
void SaveGame::own_plate(int c, int design) { set_int(keys::CarNumberP(c, design), 1); }
std::string SaveGame::plate_text() const { return get_string(keys::NPTextDB); }
void SaveGame::set_plate_text(std::string_view text) { set_string(keys::NPTextDB, text); }

}  // namespace ts
