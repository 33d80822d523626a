/*
 * The late update reads the saved sound setting again and copies it to the music object's active
 * state, so a toggle is picked up without being announced.
 */
#include "game/play/background_music.hpp"

#include "game/progress/save_game.hpp"
#include "platform/engine/describe.hpp"

namespace ts {

void GamePlayBGMusicScriptt::describe(Describe<GamePlayBGMusicScriptt>& d) {
    d.field("BgMusicobjj", &GamePlayBGMusicScriptt::BgMusicobjj);
}

void GamePlayBGMusicScriptt::late_update() {
    if (GameObject* music = BgMusicobjj.get()) music->set_active(SaveGame::of(engine()).sound_on());
}

}  // namespace ts
