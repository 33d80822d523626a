/*
 * Plays the clip once, provided sound is on and both source and clip are there.
 */
#include "game/menu/click_sound.hpp"

#include "game/progress/save_game.hpp"

namespace ts::menu {

void click(Engine& e, AudioSource* source, const Asset<AudioClip>& clip, float volume_scale) {
    if (!SaveGame::of(e).sound_on() || !source || !clip) return;
    source->play_one_shot(clip, volume_scale);
}

}  // namespace ts::menu
