#include "game/menu/level_lock_check.hpp"

#include "game/menu/menu_device.hpp"
#include "game/progress/save_game.hpp"
#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/optional.hpp"

namespace ts {

namespace {

// Shows every lock from 1 on, then opens levels 1 to `progress`; lock 0 is never touched.
void draw_locks(int& progress, std::vector<Ref<GameObject>>& locks) {
    if (progress == 0) progress = 1;
    const int count = static_cast<int>(locks.size());
    for (int k = 1; k < count; ++k) show(locks[static_cast<size_t>(k)], true);
    for (int k = 1; k <= progress && k < count; ++k) show(locks[static_cast<size_t>(k)], false);
}

}  // namespace

void LevelLockCheck::awake() { UnlockLevels(); }

void LevelLockCheck::UnlockLevels() {
    SaveGame save = SaveGame::of(engine());
    classicmode = save.progress(keys::classicmodelevel);
    impossiblelevel = save.progress(keys::impossiblelevel);
    SteeringLevel = save.progress(keys::steerringlevel);
    levelCount = classicmode + impossiblelevel + SteeringLevel;
    if (classicmode >= 5) {
        save.open_harder_modes();
    }
    const size_t lists = classicmodelevellock.size() + impossiblelevelock.size() + SteeringLevellock.size();
    if (static_cast<long long>(lists) == static_cast<long long>(levelCount) + 3)
        save.open_all_levels();
    if (save.all_levels_open()) {
        classicmode = static_cast<int>(classicmodelevellock.size()) - 1;
        impossiblelevel = static_cast<int>(impossiblelevelock.size()) - 1;
        SteeringLevel = static_cast<int>(SteeringLevellock.size()) - 1;
        show(ImpossibleMode, false);
        show(SteerinMode, false);
    }
    if (save.challenge_mode_open()) show(ImpossibleMode, false);
    if (save.steering_mode_open()) show(SteerinMode, false);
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

void PauseLevelPanel::Open() {
    const std::string mode = SaveGame::of(engine()).level_mode_text();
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
    save.set_current_level(level);
    save.request_advert(keys::PauseAdCallDB);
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
