#pragma once
// The menu's button click sound.

#include "platform/audio/audio.hpp"
#include "platform/engine/assets.hpp"

namespace ts {
class Engine;
}

namespace ts::menu {

// Once, on `source`, when "SoundStatus" is 0.
void click(Engine& e, AudioSource* source, const Asset<AudioClip>& clip, float volume_scale = 10);

}  // namespace ts::menu
