#pragma once
// Which level buttons and harder modes carry a lock, from the saved
// progress; and the level choice of the gameplay scene's pause panel.

#include <string>
#include <vector>

#include "platform/engine/game_object.hpp"
#include "platform/ui/ui.hpp"

namespace ts {

class LevelLockCheck : public Behaviour {
public:
    int classicmode = 0;      // runtime
    int impossiblelevel = 0;  // runtime
    int SteeringLevel = 0;    // runtime
    // Per mode, the lock of each level button by level number; entry 0 is unused.
    std::vector<Ref<GameObject>> classicmodelevellock;
    std::vector<Ref<GameObject>> impossiblelevelock;
    std::vector<Ref<GameObject>> SteeringLevellock;
    Ref<GameObject> ImpossibleMode;
    Ref<GameObject> SteerinMode;
    int levelCount = 0;  // runtime

    void awake() override;
    void UnlockLevels();
    void Unlockclassicmode();
    void Unlockimpossible();
    void UnlockSteeringparking();

    static void describe(Describe<LevelLockCheck>& d);
};

// What a level tile shows: shut, open, the one to play next, or done.
enum class LevelTile { locked, open, next, done };

// The tiles of a mode's levels 1..count (index 0 is level 1), from its saved
// progress (the highest open level; 0 reads as 1). The levels below it are
// done and it is next. The progress stops at the last level, so that one
// counts as done only when `last_done` says so. `all_open`: every level is
// open (the unlock-all reward), done or not.
std::vector<LevelTile> level_tiles(int progress, int count, bool all_open, bool last_done);

// The marks on a level grid: a tick on each done level, a ring on the next
// one, and a "Done n/N" summary, from the saved progress of `Mode`; redrawn
// each time the grid shows. The locks stay LevelLockCheck's.
class LevelProgressMarks : public Behaviour {
public:
    std::string Mode;                        // as saved under "levelmode"
    std::vector<Ref<GameObject>> DoneMarks;  // by level number; entry 0 unused
    std::vector<Ref<GameObject>> NextMarks;  // by level number; entry 0 unused
    Ref<Text> Summary;                       // "Done {n}/{count}"; may be absent

    void on_enable() override { Refresh(); }
    void Refresh();

    static void describe(Describe<LevelProgressMarks>& d);
};

// The level choice inside the gameplay scene's pause panel: shows the level
// grid of the mode being played (its locks come from a LevelLockCheck) and
// restarts the gameplay scene with the chosen level.
class PauseLevelPanel : public Behaviour {
public:
    Ref<GameObject> Panel;          // the sub-panel itself
    Ref<GameObject> ClassicGrid;
    Ref<GameObject> ChallengeGrid;
    Ref<GameObject> SteeringGrid;
    Ref<GameObject> LoadingPanel;   // the gameplay scene's loading cover

    void Open();
    void Close();
    void LevelBtn_Click(int level);

    static void describe(Describe<PauseLevelPanel>& d);
};

}  // namespace ts
