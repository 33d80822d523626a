/*
 * Records voices in a map instead of playing them. A voice stays listed from start until stop,
 * even past its clip's end, because nothing here advances time.
 */
#include <algorithm>

#include "platform/audio/audio_backend.hpp"

namespace ts {

VoiceId NullAudio::start(const std::shared_ptr<const AudioClip>& clip, double offset, const VoiceParams& p) {
    const VoiceId id = next_++;
    voices_[id] = Voice{clip, offset, p};
    return id;
}

void NullAudio::update(VoiceId voice, const VoiceParams& p) {
    auto it = voices_.find(voice);
    if (it != voices_.end()) it->second.params = p;
}

void NullAudio::stop(VoiceId voice) { voices_.erase(voice); }

// Gains of 0.9 paused and 0.4 playing give 0.4; no voices give 0.
float NullAudio::loudest() const {
    float g = 0;
    for (const auto& [id, v] : voices_)
        if (!v.params.paused) g = std::max(g, v.params.gain);
    return g;
}

std::unique_ptr<AudioBackend> make_null_audio() { return std::make_unique<NullAudio>(); }

}  // namespace ts
