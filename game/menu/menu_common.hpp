#pragma once
// Small steps every menu behaviour takes: showing objects that may be
// missing, the device, the menu click. The saved game is SaveGame's.

#include <string>
#include <string_view>

#include "platform/audio/audio.hpp"
#include "platform/device/device.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/optional.hpp"
#include "platform/ui/ui.hpp"

namespace ts::menu {

using ts::show;  // kept under the menu's name for the code that calls menu::show

// A missing optional widget skips the step.
inline void set_text(const Ref<Text>& t, const std::string& s) {
    if (Text* text = t.get()) text->text = s;
}
inline void set_sprite(const Ref<Image>& img, const Asset<Sprite>& sprite) {
    if (Image* i = img.get()) i->sprite = sprite;
}

// The device; a default one when the host set none, so reads stay safe.
Device& device(Engine& e);
// The interface language number: "LanguageSet", or before anything is stored
// (the splash of the very first launch) the device language's number.
int language_number(Engine& e);

// Starts the busy indicator in its small style.
void start_small_busy(Engine& e);

// The menu's button click: once, on `source`, when "SoundStatus" is 0.
void click(Engine& e, AudioSource* source, const Asset<AudioClip>& clip, float volume_scale = 10);

}  // namespace ts::menu
