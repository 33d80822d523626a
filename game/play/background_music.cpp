#include "game/play/background_music.hpp"

#include "game/progress/save_game.hpp"

namespace ts {

void GamePlayBGMusicScriptt::late_update() {
    if (GameObject* music = BgMusicobjj.get()) music->set_active(SaveGame::of(engine()).sound_on());
}

}  // namespace ts
