#pragma once
// Which level buttons and harder modes carry a lock, from the saved
// progress; and the level choice of the gameplay scene's pause panel.

#include <vector>

#include "platform/engine/game_object.hpp"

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
