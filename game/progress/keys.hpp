#pragma once
// Every preference key of the saved game. The set of keys is the save format:
// there is no other file, no version and no migration, so these texts must
// never change, odd spellings included.
//
// Indexed keys append the decimal index (no padding, no separator) to their
// literal parts. An absent key reads 0, 0.0 or "" by the store's rules; the
// `absent` texts below say what the game makes of that.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/prefs/pref_store.hpp"

namespace ts {

// Level mode texts stored under "levelmode".
namespace modes {
inline constexpr std::string_view classicmode = "classicmode";
inline constexpr std::string_view impossible = "impossible";
inline constexpr std::string_view SteeringParking = "SteeringParking";
}  // namespace modes

namespace keys {

// --- Play mode and level progress
inline constexpr std::string_view levelmode = "levelmode";
inline constexpr std::string_view currentlevel = "currentlevel";
inline constexpr std::string_view classicmodelevel = "classicmodelevel";
inline constexpr std::string_view impossiblelevel = "impossiblelevel";
inline constexpr std::string_view steerringlevel = "steerringlevel";
inline constexpr std::string_view finallevel = "finallevel";
inline constexpr std::string_view impossiblemodeunlock = "impossiblemodeunlock";
inline constexpr std::string_view steeringmodelock = "steeringmodelock";
inline constexpr std::string_view unlockalllevels = "unlockalllevels";
inline constexpr std::string_view Mode = "Mode";
inline constexpr std::string_view LevelLoadDB = "LevelLoadDB";

// --- Coins and rewards
inline constexpr std::string_view HighScoreDB = "HighScoreDB";
inline constexpr std::string_view ClaimRewardDB = "ClaimRewardDB";
inline constexpr std::string_view PlayDate = "PlayDate";
inline constexpr std::string_view FTime = "FTime";
inline constexpr std::string_view RewardWacthed = "RewardWacthed";

// --- Cars owned and selected
inline constexpr std::string_view SelCarDB = "SelCarDB";
inline constexpr std::string_view CarTwoPurcahsed = "CarTwoPurcahsed";
inline constexpr std::string_view CarThreePurcahsed = "CarThreePurcahsed";
inline constexpr std::string_view CarFourPurcahsed = "CarFourPurcahsed";
inline constexpr std::string_view CarFivePurcahsed = "CarFivePurcahsed";
inline constexpr std::string_view CarSixPurcahsed = "CarSixPurcahsed";
inline constexpr std::string_view CarSevenPurcahsed = "CarSevenPurcahsed";
inline constexpr std::string_view CarEightPurcahsed = "CarEightPurcahsed";
inline constexpr std::string_view CarNinePurcahsed = "CarNinePurcahsed";
inline constexpr std::string_view CarTenPurcahsed = "CarTenPurcahsed";

// --- Appearance markers and selections
inline constexpr std::string_view FirstColorDB = "FirstColorDB";
inline constexpr std::string_view SColorDB = "SColorDB";
inline constexpr std::string_view FirstrimColorDB = "FirstrimColorDB";
inline constexpr std::string_view rimColor = "rimColor";
inline constexpr std::string_view FirstNmPDB = "FirstNmPDB";
inline constexpr std::string_view NPTextDB = "NPTextDB";
inline constexpr std::string_view FirstSusDB = "FirstSusDB";

// --- Settings and device
inline constexpr std::string_view SoundStatus = "SoundStatus";
inline constexpr std::string_view Sound_Status = "Sound Status";  // a string key, with the space
inline constexpr std::string_view ControlSelect = "ControlSelect";
inline constexpr std::string_view LanguageSet = "LanguageSet";
inline constexpr std::string_view GraphicDB = "GraphicDB";
inline constexpr std::string_view LowerDvc = "LowerDvc";
inline constexpr std::string_view PolicyCheckDB = "PolicyCheckDB";
inline constexpr std::string_view RateUsDB = "RateUsDB";
inline constexpr std::string_view ControlsHintDB = "ControlsHintDB";  // int, 1 = the first level's controls hint was seen

// --- Adverts and analytics bookkeeping
inline constexpr std::string_view ADSafeDB = "ADSafeDB";
inline constexpr std::string_view PServicesDB = "PServicesDB";
inline constexpr std::string_view PauseAdCallDB = "PauseAdCallDB";
inline constexpr std::string_view RewardAdCallDB = "RewardAdCallDB";
inline constexpr std::string_view LoadAdCallDB = "LoadAdCallDB";
inline constexpr std::string_view LvlCompleteAdCallDB = "LvlCompleteAdCallDB";
inline constexpr std::string_view LvlFailedAdCallDB = "LvlFailedAdCallDB";
inline constexpr std::string_view VexnorDB = "VexnorDB";
inline constexpr std::string_view ConsentValue = "ConsentValue";

// --- Index ranges of the key families (inclusive)
struct IndexRange {
    int first;
    int last;
    constexpr bool contains(int i) const { return i >= first && i <= last; }
};
inline constexpr IndexRange car_index{0, 9};        // c: garage car 1 is 0
inline constexpr IndexRange color_slot{0, 11};      // k: colour button 1..12
inline constexpr IndexRange palette_position{1, 12};  // n: palette keys only
inline constexpr IndexRange plate_design{0, 11};    // d
inline constexpr IndexRange stage_index{0, 11};     // s: 0 is the stock part
// m of "UnlockedLevel": 2..20 and 22..60 (21 has no key).
inline constexpr IndexRange unlocked_level_low{2, 20};
inline constexpr IndexRange unlocked_level_high{22, 60};

// --- Key families. They build any index they are given; the ranges above
// say which indices the game uses.

// Car index 1..9 -> "CarTwoPurcahsed" .. "CarTenPurcahsed"; car 0 is always
// owned and has no key, so it (and anything out of range) gives "".
std::string_view CarPurcahsed(int c);

std::string UnlockedLevel(int m);  // int, 1 = button unlocked; no Part writes it

// The four upgrade kinds; the enumerator names are the words used in the keys.
enum class UpgradeKind { Engine, Brake, Exhaust, AirIntake };
inline constexpr UpgradeKind upgrade_kinds[] = {UpgradeKind::Engine, UpgradeKind::Brake, UpgradeKind::Exhaust,
                                                UpgradeKind::AirIntake};
std::string_view upgrade_word(UpgradeKind p);  // "Engine", "Brake", "Exhaust", "AirIntake"

std::string CrntCar(UpgradeKind p, int c);          // int: installed stage index, "CrntBrakeCar2"
std::string DbCar(UpgradeKind p, int c);            // float: installed bar value, "BrakeDbCar2"
std::string DbCarNom(UpgradeKind p, int c, int s);  // float: stage bar value, "BrakeDbCar2BrakeNom4"
std::string DbCarNo(UpgradeKind p, int c, int s);   // int: stage owned, "BrakeDbCar2BrakeNo4"

std::string DClrCar(int c);                 // string RRGGBBAA: paint of car c
std::string CarColorDB(int c, int k);       // int: paint slot k bought for car c, "Car3ColorDB7"
std::string WColorDB(int n);                // string RRGGBBAA: paint palette
std::string DrimClr(int c);                 // string RRGGBBAA: rim colour of car c
std::string CarrimColorDB(int c, int k);    // int: rim slot k bought for car c, "Car9rimColorDB0"
std::string WrimColorDB(int n);             // string RRGGBBAA: rim palette
std::string NmPCar(int c);                  // int: plate design shown on car c
std::string NpFontC(int d);                 // string RRGGBB: text colour of plate design d
std::string CarNumberP(int c, int d);       // int: plate design d bought for car c
std::string FSCar(int c);                   // float: front suspension distance
std::string RSCar(int c);                   // float: rear suspension distance
std::string SCCar(int c);                   // float: camber

// Text colours the plate screen writes on its first run, by design d.
inline constexpr std::string_view NpFontCFirstRun[12] = {"0D255B", "000000", "000000", "000000",
                                                         "00269F", "FFFFFF", "000000", "FFFFFF",
                                                         "520000", "FFFFFF", "FFFFFF", "FFFFFF"};

// --- Descriptors, for tools that inspect a save

struct KeyInfo {
    std::string_view key;
    PrefKind type;
    std::string_view absent;  // what an absent key means to the game
};

// Every fixed (not indexed) key.
const std::vector<KeyInfo>& fixed_keys();
const KeyInfo* find_fixed_key(std::string_view key);

struct KeyFamily {
    // Literal parts with an index letter in braces, e.g. "Car{c}ColorDB{k}".
    std::string_view pattern;
    PrefKind type;
    std::string_view absent;
};

// Every indexed family, the four upgrade kinds spelled out.
const std::vector<KeyFamily>& key_families();
// The family a key belongs to, with every index in its range.
const KeyFamily* find_family(std::string_view key);

// The type the game reads and writes a key with; nothing for a key that is
// not part of the save.
std::optional<PrefKind> key_type(std::string_view key);

}  // namespace keys

// --- Level progress rules

// The progress key of a level mode ("classicmode" -> "classicmodelevel");
// "" for any other text.
std::string_view progress_key_for_mode(std::string_view mode);

// A level is open when it is at most the stored progress; level 1 always is.
bool level_open(int level, int stored_progress);

// The writes of completing `level` in a mode of `level_count` levels whose
// stored progress is `stored_progress`. Nothing in a field means no write.
struct LevelCompletion {
    std::optional<int> progress;
    std::optional<int> finallevel;
    bool operator==(const LevelCompletion&) const = default;
};
LevelCompletion complete_level(int level, int stored_progress, int level_count);

// The two harder modes open once classic level 4 is completed.
bool harder_modes_open(int classic_progress);
// Every level opens once the three stored progress values add up to the
// total level count of the three modes.
bool all_levels_open(int classic_progress, int impossible_progress, int steering_progress, int total_levels);

}  // namespace ts
