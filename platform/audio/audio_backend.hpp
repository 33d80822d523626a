#pragma once
// Where voices go: the SDL_mixer device, or nowhere (headless). The audio
// system keeps every source's play state and clock itself, so both backends
// see the same starts, stops and gains, and a clip ends at its real length
// whether or not anything is heard.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/audio/audio_clip.hpp"

namespace ts {

using VoiceId = std::uint32_t;  // 0: no voice

struct VoiceParams {
    float gain = 1;    // 0..1, after attenuation and the listener volume
    float pitch = 1;   // playback speed factor
    bool loop = false;
    bool paused = false;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    // Starts `clip` at `offset` seconds. 0 when it cannot be played (no free
    // channel, an undecodable file); the source still keeps its clock.
    virtual VoiceId start(const std::shared_ptr<const AudioClip>& clip, double offset, const VoiceParams& p) = 0;
    virtual void update(VoiceId voice, const VoiceParams& p) = 0;
    virtual void stop(VoiceId voice) = 0;
};

// The headless backend. It keeps what it was told so tests can see what a
// device would play.
class NullAudio : public AudioBackend {
public:
    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        double offset = 0;
        VoiceParams params;
    };
    const char* name() const override { return "null"; }
    VoiceId start(const std::shared_ptr<const AudioClip>& clip, double offset, const VoiceParams& p) override;
    void update(VoiceId voice, const VoiceParams& p) override;
    void stop(VoiceId voice) override;

    const std::map<VoiceId, Voice>& voices() const { return voices_; }
    // The loudest gain among unpaused voices: what would be heard.
    float loudest() const;

private:
    std::map<VoiceId, Voice> voices_;
    VoiceId next_ = 1;
};

std::unique_ptr<AudioBackend> make_null_audio();

// Opens the default audio device through SDL_mixer (44.1 kHz, stereo, 32
// channels). Null, with the reason in `error`, when there is no device; the
// caller may fall back to the null backend.
//
// Pitch: SDL_mixer has no playback-rate control, so each voice runs a looping
// silent chunk whose channel effect fills the stream from the decoded clip,
// resampled by linear interpolation at `pitch`. Pitch therefore changes
// speed and tone together, like a tape, and takes effect within one mixer
// buffer (about 23 ms). Channel gain goes through Mix_Volume.
std::unique_ptr<AudioBackend> make_sdl_audio(std::string* error = nullptr);

}  // namespace ts
