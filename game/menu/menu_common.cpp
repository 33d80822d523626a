/*
 * Gives menu code a device that is always there, the interface language number, the busy indicator
 * and the button click.
 */
#include "game/menu/menu_common.hpp"

#include "game/menu/menu_sc.hpp"
#include "game/progress/save_game.hpp"

namespace ts::menu {

Device& device(Engine& e) {
    if (Device* d = e.service<Device>()) return *d;
    static Device fallback;
    return fallback;
}

int language_number(Engine& e) {
    if (const std::optional<int> chosen = SaveGame::of(e).language()) return *chosen;
    return language_for_device(device(e).language());
}

void start_small_busy(Engine& e) {
    Device& d = device(e);
    d.set_busy_style(BusyStyle::small);
    d.start_busy();
}

void click(Engine& e, AudioSource* source, const Asset<AudioClip>& clip, float volume_scale) {
    // Sound off, no audio source or an unset clip each skip the click silently, so callers need no
    // checks.
    if (!SaveGame::of(e).sound_on() || !source || !clip) return;
    source->play_one_shot(clip, volume_scale);
}

}  // namespace ts::menu
