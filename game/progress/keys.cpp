/*
 * Builds the names under which progress is saved, recognises them again, and holds the rules for
 * opening levels. Some keys are fixed names listed in one table; others belong to families whose
 * names carry indices, written as patterns such as "Car{c}ColorDB{k}". The functions that join an
 * index into a name do not check it; key_type goes the other way, trying the fixed table and then
 * the patterns, where index ranges are enforced. A builder and its pattern must therefore spell a
 * name alike, or the key is not recognised. The level rules at the end work on plain values and
 * touch no storage.
 */
#include "game/progress/keys.hpp"

#include "game/progress/modes.hpp"
#include "game/progress/saturating.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace ts {
namespace keys {

namespace {

// Literal parts and indices joined with nothing between them.
std::string join(std::string_view a, int i) {
    std::string out(a);
    out += std::to_string(i);
    return out;
}

std::string join(std::string_view a, int i, std::string_view b, int j) {
    std::string out = join(a, i);
    out += b;
    out += std::to_string(j);
    return out;
}

std::string join(std::string_view a, std::string_view b, int i) {
    std::string out(a);
    out += b;
    out += std::to_string(i);
    return out;
}

constexpr PrefKind I = PrefKind::integer;
constexpr PrefKind F = PrefKind::real;
constexpr PrefKind S = PrefKind::text;

}  // namespace

std::string_view CarPurcahsed(int c) {
    // Indexed from 0 while the names count from one, so index 1 is CarTwoPurcahsed. Car 0 has no
    // key and gives an empty view, as does an index out of range.
    static constexpr std::string_view by_car[] = {
        {},           CarTwoPurcahsed,   CarThreePurcahsed, CarFourPurcahsed, CarFivePurcahsed,
        CarSixPurcahsed, CarSevenPurcahsed, CarEightPurcahsed, CarNinePurcahsed, CarTenPurcahsed};
    // Checked before the array is read; car_index must stay within its ten entries.
    if (!car_index.contains(c)) return {};
    return by_car[c];
}

std::string UnlockedLevel(int m) { return join("UnlockedLevel", m); }

// These words become part of stored keys, so changing one cuts existing saves off from their
// upgrade entries.
std::string_view upgrade_word(UpgradeKind p) {
    switch (p) {
        case UpgradeKind::Engine: return "Engine";
        case UpgradeKind::Brake: return "Brake";
        case UpgradeKind::Exhaust: return "Exhaust";
        case UpgradeKind::AirIntake: return "AirIntake";
    }
    return "Engine";
}

// Brake on car 3 gives "CrntBrakeCar3".
std::string CrntCar(UpgradeKind p, int c) {
    std::string head = "Crnt";
    head += upgrade_word(p);
    return join(head, "Car", c);
}

std::string DbCar(UpgradeKind p, int c) { return join(upgrade_word(p), "DbCar", c); }

// The word appears twice: Brake, car 3, stage 2 gives "BrakeDbCar3BrakeNom2".
std::string DbCarNom(UpgradeKind p, int c, int s) {
    std::string tail(upgrade_word(p));
    tail += "Nom";
    return join(DbCar(p, c), tail, s);
}

// One letter short of DbCarNom but a separate entry: this one is an integer, that one a real.
std::string DbCarNo(UpgradeKind p, int c, int s) {
    std::string tail(upgrade_word(p));
    tail += "No";
    return join(DbCar(p, c), tail, s);
}

std::string DClrCar(int c) { return join("DClrCar", c); }
std::string CarColorDB(int c, int k) { return join("Car", c, "ColorDB", k); }
std::string WColorDB(int n) { return join("WColorDB", n); }
std::string DrimClr(int c) { return join("DrimClr", c); }
// The lower-case "rim" is part of the stored name and keeps "Car3rimColorDB2" apart from
// "Car3ColorDB2".
std::string CarrimColorDB(int c, int k) { return join("Car", c, "rimColorDB", k); }
std::string WrimColorDB(int n) { return join("WrimColorDB", n); }
std::string NmPCar(int c) { return join("NmPCar", c); }
std::string NpFontC(int d) { return join("NpFontC", d); }
std::string CarNumberP(int c, int d) { return join("Car", c, "NumberP", d); }
std::string FSCar(int c) { return join("FSCar", c); }
std::string RSCar(int c) { return join("RSCar", c); }
std::string SCCar(int c) { return join("SCCar", c); }

// --- Descriptors --------------------------------------------------------------

const std::vector<KeyInfo>& fixed_keys() {
    // Built on the first call and not changed afterwards, so pointers that find_fixed_key hands
    // out stay valid. The text tells what a missing key amounts to.
    static const std::vector<KeyInfo> table = {
        {levelmode, S, "no mode: nothing mode-specific runs"},
        {currentlevel, I, "0: no level chosen yet"},
        {classicmodelevel, I, "treated as 1: level 1 is always open"},
        {impossiblelevel, I, "treated as 1"},
        {steerringlevel, I, "treated as 1"},
        {finallevel, I, "0"},
        {impossiblemodeunlock, I, "mode locked"},
        {steeringmodelock, I, "mode locked (1 means unlocked)"},
        {unlockalllevels, I, "not set"},
        {Mode, I, "0: free"},
        {LevelLoadDB, I, "0"},

        {HighScoreDB, I, "0 coins until the first menu start writes 1000"},
        {ClaimRewardDB, I, "day 0"},
        {PlayDate, S, "set on the first start of the daily reward"},
        {FTime, I, "daily reward not yet initialised"},
        {RewardWacthed, I, "0: no advert outcome"},

        {SelCarDB, I, "car 0"},
        {CarTwoPurcahsed, I, "not owned"},
        {CarThreePurcahsed, I, "not owned"},
        {CarFourPurcahsed, I, "not owned"},
        {CarFivePurcahsed, I, "not owned"},
        {CarSixPurcahsed, I, "not owned"},
        {CarSevenPurcahsed, I, "not owned"},
        {CarEightPurcahsed, I, "not owned"},
        {CarNinePurcahsed, I, "not owned"},
        {CarTenPurcahsed, I, "not owned"},

        {FirstColorDB, I, "paint keys not yet initialised"},
        {SColorDB, I, "slot 0"},
        {FirstrimColorDB, I, "rim keys not yet initialised"},
        {rimColor, I, "slot 0"},
        {FirstNmPDB, I, "plate keys not yet initialised"},
        {NPTextDB, S, "empty: the plate screen writes \"BRONVEL\""},
        {FirstSusDB, I, "suspension keys not yet initialised"},

        {SoundStatus, I, "sound on"},
        {Sound_Status, S, "empty: back key and quit dialog stay silent"},
        {ControlSelect, I, "arrow buttons"},
        {LanguageSet, I, "English"},
        {GraphicDB, I, "first menu start still to come"},
        {LowerDvc, I, "no memory class: readers change nothing"},
        {PolicyCheckDB, I, "privacy dialog shows"},
        {RateUsDB, I, "rate prompt may show"},
        {ControlsHintDB, I, "classic level 1 shows the controls hint"},

        {ADSafeDB, I, "adverts allowed"},
        {PServicesDB, I, "adverts allowed"},
        {PauseAdCallDB, I, "no request"},
        {RewardAdCallDB, I, "no request"},
        {LoadAdCallDB, I, "no request"},
        {LvlCompleteAdCallDB, I, "no request"},
        {LvlFailedAdCallDB, I, "0"},
        {VexnorDB, I, "events are sent"},
        {ConsentValue, I, "0"},
    };
    return table;
}

// Compares whole names, case included; null for a name the table lacks.
const KeyInfo* find_fixed_key(std::string_view key) {
    const auto& table = fixed_keys();
    auto it = std::find_if(table.begin(), table.end(), [&](const KeyInfo& k) { return k.key == key; });
    return it == table.end() ? nullptr : &*it;
}

const std::vector<KeyFamily>& key_families() {
    static const std::vector<KeyFamily> table = [] {
        // A letter in braces stands for an index, and index_in_range decides which values it may
        // take.
        std::vector<KeyFamily> t = {
            {"UnlockedLevel{m}", I, "locked"},
            {"DClrCar{c}", S, "black with alpha 0 until the paint screen initialises it"},
            {"Car{c}ColorDB{k}", I, "not bought"},
            {"WColorDB{n}", S, "empty"},
            {"DrimClr{c}", S, "black with alpha 0 until the rim screen initialises it"},
            {"Car{c}rimColorDB{k}", I, "not bought"},
            {"WrimColorDB{n}", S, "empty"},
            {"NmPCar{c}", I, "design 0"},
            {"NpFontC{d}", S, "black with alpha 0 until the plate screen initialises it"},
            {"Car{c}NumberP{d}", I, "not bought"},
            {"FSCar{c}", F, "0.0 until the suspension screen writes 0.1"},
            {"RSCar{c}", F, "0.0 until the suspension screen writes 0.1"},
            {"SCCar{c}", F, "0.0 until the suspension screen writes 3.0"},
        };
        // Patterns must outlive the table; the upgrade ones are built once here.
        static const std::array<std::string, 16> upgrade_patterns = [] {
            // Four patterns for each of four kinds. A further kind needs a larger array, as i is
            // not checked against its size.
            std::array<std::string, 16> p;
            size_t i = 0;
            for (UpgradeKind kind : upgrade_kinds) {
                const std::string w(upgrade_word(kind));
                p[i++] = "Crnt" + w + "Car{c}";
                p[i++] = w + "DbCar{c}";
                p[i++] = w + "DbCar{c}" + w + "Nom{s}";
                p[i++] = w + "DbCar{c}" + w + "No{s}";
            }
            return p;
        }();
        // Steps by four in the order the patterns were filled in above; the types here go by
        // position, so both places must change together.
        for (size_t i = 0; i < upgrade_patterns.size(); i += 4) {
            t.push_back({upgrade_patterns[i], I, "stage 0 (stock) installed"});
            t.push_back({upgrade_patterns[i + 1], F, "0.0"});
            t.push_back({upgrade_patterns[i + 2], F, "0.0"});
            t.push_back({upgrade_patterns[i + 3], I, "stage not owned"});
        }
        return t;
    }();
    return table;
}

namespace {

bool index_in_range(char letter, int value) {
    switch (letter) {
        case 'c': return car_index.contains(value);
        case 'k': return color_slot.contains(value);
        case 'n': return palette_position.contains(value);
        case 'd': return plate_design.contains(value);
        case 's': return stage_index.contains(value);
        case 'm': return unlocked_level_low.contains(value) || unlocked_level_high.contains(value);
        // An unknown letter keeps the whole pattern from matching.
        default: return false;
    }
}

// Reads a decimal index the way the game writes one: digits, no padding.
bool take_index(std::string_view& key, int& value) {
    size_t n = 0;
    while (n < key.size() && n < 3 && key[n] >= '0' && key[n] <= '9') ++n;
    // Takes "0" but not "07", so an index has just one spelling.
    if (n == 0 || (n > 1 && key[0] == '0')) return false;
    if (n < key.size() && key[n] >= '0' && key[n] <= '9') return false;  // too long for any range
    // At most three digits are left here, so the value stays below 1000 and cannot overflow.
    value = 0;
    for (size_t i = 0; i < n; ++i) value = value * 10 + (key[i] - '0');
    key.remove_prefix(n);
    return true;
}

// Walks pattern and key side by side. For "Car{c}ColorDB{k}" and "Car3ColorDB2" it uses up "Car",
// 3, "ColorDB" and 2, and both end together.
bool matches(std::string_view pattern, std::string_view key) {
    while (!pattern.empty()) {
        if (pattern.front() == '{') {
            const char letter = pattern[1];
            // A placeholder must be exactly three characters: brace, letter, brace.
            pattern.remove_prefix(3);
            int value = 0;
            if (!take_index(key, value) || !index_in_range(letter, value)) return false;
        } else {
            const size_t lit = std::min(pattern.find('{'), pattern.size());
            // substr stops at the end of the key, so a key that is too short fails the comparison;
            // once it passes, the key has at least lit characters to remove.
            if (key.substr(0, lit) != pattern.substr(0, lit)) return false;
            pattern.remove_prefix(lit);
            key.remove_prefix(lit);
        }
    }
    // Text left over fails the match: "FSCar3x" does not belong to "FSCar{c}".
    return key.empty();
}

}  // namespace

// Gives the first family that matches. "BrakeDbCar3BrakeNom2" is not taken by the pattern ending
// in "No{s}", because an "m" stands where the digit is due.
const KeyFamily* find_family(std::string_view key) {
    for (const KeyFamily& f : key_families())
        if (matches(f.pattern, key)) return &f;
    return nullptr;
}

// No value means the key is neither a fixed name nor a family member with its indices in range.
std::optional<PrefKind> key_type(std::string_view key) {
    if (const KeyInfo* k = find_fixed_key(key)) return k->type;
    if (const KeyFamily* f = find_family(key)) return f->type;
    return std::nullopt;
}

}  // namespace keys

// --- Level progress rules -------------------------------------------------------

std::string_view progress_key_for_mode(std::string_view mode) {
    // An unknown mode gives an empty key.
    const LevelMode* m = find_mode(mode);
    return m ? m->progress_key : std::string_view{};
}

// With 4 stored, levels 1 to 4 are open. Level 1 is open even with 0 stored, and a level of 0 or
// below never is.
bool level_open(int level, int stored_progress) { return level == 1 || (level >= 1 && level <= stored_progress); }

LevelCompletion complete_level(int level, int stored_progress, int level_count) {
    LevelCompletion out;
    // Finishing level 4 with 4 stored moves progress to 5; replaying level 2 then skips this step,
    // so progress is not set back.
    if (level >= stored_progress) {
        out.progress = saturating_add(level, 1);
        out.finallevel = 0;
    }
    // The last level caps the progress at the level count rather than one past it.
    if (level >= level_count) {
        // Must come second to override the step above: level 30 of 30, with 30 stored, first sets
        // 31 and then 30 with finallevel 1.
        out.progress = level_count;
        out.finallevel = 1;
    }
    return out;
}

// complete_level gives 5 once level 4 is finished, so level 5 itself need not be.
bool harder_modes_open(int classic_progress) { return classic_progress >= 5; }

// Asks for the exact total, so a larger sum does not count either. Progress names the highest open
// level, which makes this a test of levels opened, not finished.
bool all_levels_open(int classic_progress, int impossible_progress, int steering_progress, int total_levels) {
    // A tampered save may hold huge values; the sum must not wrap round to the total.
    return saturating_add(saturating_add(classic_progress, impossible_progress), steering_progress) == total_levels;
}

}  // namespace ts
