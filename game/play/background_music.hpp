#pragma once
// The gameplay scene's background music, on while the sound is.

#include "platform/engine/game_object.hpp"

namespace ts {

// Keeps the background music object active exactly while the sound is on.
class GamePlayBGMusicScriptt : public Behaviour {
public:
    Ref<GameObject> BgMusicobjj;

    static void describe(Describe<GamePlayBGMusicScriptt>& d);
    void late_update() override;
};

}  // namespace ts
