/*
 * Turns the saved progress into what the level grids show. LevelLockCheck copies three progress
 * numbers from the saved game, may open the harder modes or all levels because of them, and then
 * hides the locks of the open levels. LevelProgressMarks draws the done and next marks of one mode
 * from the tiles that level_tiles works out. PauseLevelPanel shows the grid of the mode being
 * played, has the locks inside it redrawn, and stores the chosen level before it reloads the
 * scene.
 */
#include "game/menu/level_lock_check.hpp"

#include <algorithm>

#include "game/menu/interface_language.hpp"
#include "game/menu/menu_device.hpp"
#include "game/menu/optional_widgets.hpp"
#include "game/progress/modes.hpp"
#include "game/progress/save_game.hpp"
#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/optional.hpp"

namespace ts {

namespace {

// Shows every lock from 1 on, then opens levels 1 to `progress`; lock 0 is never touched.
void draw_locks(int& progress, std::vector<Ref<GameObject>>& locks) {
    // `progress` is the caller's own field, so a saved 0 also reads as 1 there afterwards.
    if (progress == 0) progress = 1;
    const int count = static_cast<int>(locks.size());
    for (int k = 1; k < count; ++k) show(locks[static_cast<size_t>(k)], true);
    // With 6 entries and progress 3, locks 1 to 5 are shown and then 1 to 3 hidden, which leaves 4
    // and 5 locked. Progress beyond the list stops at its end.
    for (int k = 1; k <= progress && k < count; ++k) show(locks[static_cast<size_t>(k)], false);
}

}  // namespace

void LevelLockCheck::awake() { UnlockLevels(); }

void LevelLockCheck::UnlockLevels() {
    SaveGame save = SaveGame::of(engine());
    classicmode = save.progress(keys::classicmodelevel);
    impossiblelevel = save.progress(keys::impossiblelevel);
    SteeringLevel = save.progress(keys::steerringlevel);
    // Summed from the saved numbers, before the unlock-all branch below raises them to the list
    // sizes.
    levelCount = classicmode + impossiblelevel + SteeringLevel;
    if (classicmode >= 5) {
        save.open_harder_modes();
    }
    const size_t lists = classicmodelevellock.size() + impossiblelevelock.size() + SteeringLevellock.size();
    // Each list has one unused entry 0, hence the 3. Lists of 41, 21 and 21 entries make 83, which
    // matches a progress sum of 80, the last level in all three modes.
    if (static_cast<long long>(lists) == static_cast<long long>(levelCount) + 3)
        save.open_all_levels();
    // Asked after the check above, so that levels opened just now can count in this same pass.
    // Each progress then becomes its mode's last level number.
    if (save.all_levels_open()) {
        classicmode = static_cast<int>(classicmodelevellock.size()) - 1;
        impossiblelevel = static_cast<int>(impossiblelevelock.size()) - 1;
        SteeringLevel = static_cast<int>(SteeringLevellock.size()) - 1;
        show(ImpossibleMode, false);
        show(SteerinMode, false);
    }
    if (save.challenge_mode_open()) show(ImpossibleMode, false);
    if (save.steering_mode_open()) show(SteerinMode, false);
    // The locks are drawn last because the numbers they use may have been raised above.
    Unlockclassicmode();
    Unlockimpossible();
    UnlockSteeringparking();
}

void LevelLockCheck::Unlockclassicmode() { draw_locks(classicmode, classicmodelevellock); }
void LevelLockCheck::Unlockimpossible() { draw_locks(impossiblelevel, impossiblelevelock); }
void LevelLockCheck::UnlockSteeringparking() { draw_locks(SteeringLevel, SteeringLevellock); }

void LevelLockCheck::describe(Describe<LevelLockCheck>& d) {
    d.field("classicmode", &LevelLockCheck::classicmode)
        .field("impossiblelevel", &LevelLockCheck::impossiblelevel)
        .field("SteeringLevel", &LevelLockCheck::SteeringLevel)
        .field("classicmodelevellock", &LevelLockCheck::classicmodelevellock)
        .field("impossiblelevelock", &LevelLockCheck::impossiblelevelock)
        .field("SteeringLevellock", &LevelLockCheck::SteeringLevellock)
        .field("ImpossibleMode", &LevelLockCheck::ImpossibleMode)
        .field("SteerinMode", &LevelLockCheck::SteerinMode)
        .field("levelCount", &LevelLockCheck::levelCount)
        .method("UnlockLevels", &LevelLockCheck::UnlockLevels)
        .method("Unlockclassicmode", &LevelLockCheck::Unlockclassicmode)
        .method("Unlockimpossible", &LevelLockCheck::Unlockimpossible)
        .method("UnlockSteeringparking", &LevelLockCheck::UnlockSteeringparking);
}

std::vector<LevelTile> level_tiles(int progress, int count, bool all_open, bool last_done) {
    std::vector<LevelTile> out;
    // std::clamp needs its lower bound not to exceed the upper one, so an empty grid has to leave
    // before it.
    if (count <= 0) return out;
    const int p = std::clamp(progress, 1, count);
    for (int level = 1; level <= count; ++level) {
        LevelTile t = all_open ? LevelTile::open : LevelTile::locked;
        // Progress 3 of 5 gives done, done, next and then two tiles that are open or locked by
        // `all_open`. Progress 5 of 5 gives four done tiles, and the fifth is done with
        // `last_done`, otherwise next.
        if (level < p || (level == count && p == count && last_done)) t = LevelTile::done;
        else if (level == p) t = LevelTile::next;
        out.push_back(t);
    }
    return out;
}

void LevelProgressMarks::Refresh() {
    const LevelMode* mode = find_mode(Mode);
    // An unknown mode name leaves the marks and the summary as they were.
    if (!mode) return;
    const SaveGame save = SaveGame::of(engine());
    // The longer list sets the number of levels, less the unused entry 0: 41 entries mean 40
    // levels.
    const int count = static_cast<int>(std::max(DoneMarks.size(), NextMarks.size())) - 1;
    // "finallevel" is the game's one record of a last level done; it is the
    // last completion's, so it speaks for this mode only when that was played last.
    const bool last_done = save.get_int(keys::finallevel) == 1 && save.in_mode(mode->saved);
    const std::vector<LevelTile> tiles = level_tiles(save.progress(*mode), count, save.all_levels_open(), last_done);
    int done = 0;
    for (size_t i = 0; i < tiles.size(); ++i) {
        const size_t level = i + 1;
        if (tiles[i] == LevelTile::done) ++done;
        // The two lists may differ in length, so each is checked on its own. Both marks are set
        // for every level, which also clears marks left from an earlier refresh.
        if (level < DoneMarks.size()) show(DoneMarks[level], tiles[i] == LevelTile::done);
        if (level < NextMarks.size()) show(NextMarks[level], tiles[i] == LevelTile::next);
    }
    if (Text* t = Summary.get()) t->text = "Done " + std::to_string(done) + "/" + std::to_string(count);
}

void LevelProgressMarks::describe(Describe<LevelProgressMarks>& d) {
    d.field("Mode", &LevelProgressMarks::Mode)
        .field("DoneMarks", &LevelProgressMarks::DoneMarks)
        .field("NextMarks", &LevelProgressMarks::NextMarks)
        .field("Summary", &LevelProgressMarks::Summary)
        .method("Refresh", &LevelProgressMarks::Refresh);
}

void PauseLevelPanel::Open() {
    const std::string mode = SaveGame::of(engine()).level_mode_text();
    // At most one grid matches the saved mode; with any other mode text all three are hidden.
    show(ClassicGrid, mode == modes::classicmode);
    show(ChallengeGrid, mode == modes::impossible);
    show(SteeringGrid, mode == modes::SteeringParking);
    show(Panel, true);
    // Progress may have changed since the panel was last shown.
    if (GameObject* p = Panel.get())
        for (LevelLockCheck* locks : p->get_components_in_children<LevelLockCheck>()) locks->UnlockLevels();
}

void PauseLevelPanel::Close() { show(Panel, false); }

// Leaves the level like the restart button does, with another level number.
void PauseLevelPanel::LevelBtn_Click(int level) {
    Engine& e = engine();
    SaveGame save = SaveGame::of(e);
    // The choice is stored before the reload because the saved game outlives this scene's objects
    // and they do not.
    save.set_current_level(level);
    save.request_advert(keys::PauseAdCallDB);
    // The time scale is set on the engine, so a paused one is put back before the level starts
    // again.
    e.time().time_scale = 1;
    show(LoadingPanel, true);
    menu::start_small_busy(e);
    e.reload_active_scene();
}

void PauseLevelPanel::describe(Describe<PauseLevelPanel>& d) {
    d.field("Panel", &PauseLevelPanel::Panel)
        .field("ClassicGrid", &PauseLevelPanel::ClassicGrid)
        .field("ChallengeGrid", &PauseLevelPanel::ChallengeGrid)
        .field("SteeringGrid", &PauseLevelPanel::SteeringGrid)
        .field("LoadingPanel", &PauseLevelPanel::LoadingPanel)
        .method("Open", &PauseLevelPanel::Open)
        .method("Close", &PauseLevelPanel::Close)
        .method("LevelBtn_Click", &PauseLevelPanel::LevelBtn_Click);
}

}  // namespace ts
