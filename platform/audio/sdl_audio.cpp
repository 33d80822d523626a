#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/audio/audio_backend.hpp"
#include "platform/audio/resample.hpp"

namespace ts {
namespace {

constexpr int device_rate = 44100;
constexpr int device_channels = 2;
constexpr int mixer_channels = 32;
constexpr int silent_frames = 1024;
// SDL_mixer has one global device.
bool device_taken = false;

// One playing clip on one mixer channel. The mixer thread owns `pos`; the
// main thread writes the atomics.
struct Voice {
    int channel = -1;
    const std::int16_t* data = nullptr;
    std::size_t frames = 0;
    double pos = 0;
    std::atomic<double> step{1.0};
    std::atomic<bool> loop{false};
    bool paused = false;  // main thread only
};

void render_voice(int, void* stream, int len, void* udata) {
    auto* v = static_cast<Voice*>(udata);
    const std::size_t out_frames = static_cast<std::size_t>(len) / (sizeof(std::int16_t) * device_channels);
    v->pos = resample_s16(v->data, v->frames, device_channels, v->pos, v->step.load(std::memory_order_relaxed),
                          v->loop.load(std::memory_order_relaxed), static_cast<std::int16_t*>(stream), out_frames);
}

int mixer_volume(float gain) {
    const float g = std::isnan(gain) ? 0.0f : gain;
    return static_cast<int>(std::lround(std::fmin(std::fmax(g, 0.0f), 1.0f) * MIX_MAX_VOLUME));
}

class SdlAudio : public AudioBackend {
public:
    SdlAudio() : silence_(static_cast<std::size_t>(silent_frames) * device_channels, 0), busy_(mixer_channels, false) {}

    bool open(std::string* error) {
        if (device_taken) {
            if (error) *error = "the SDL_mixer device is open already";
            return false;
        }
        device_taken = owner_ = true;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(error, "SDL audio");
        sdl_up_ = true;
        Mix_Init(MIX_INIT_OGG);  // WAV needs nothing; a missing Ogg decoder shows when a file loads
        // Only frequency and channel count may differ from the request; SDL
        // converts, so the voices always render 16-bit stereo.
        if (Mix_OpenAudioDevice(device_rate, AUDIO_S16SYS, device_channels, 1024, nullptr, 0) != 0)
            return fail(error, "Mix_OpenAudioDevice");
        mixer_up_ = true;
        Mix_AllocateChannels(mixer_channels);
        silent_chunk_ = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(silence_.data()),
                                          static_cast<Uint32>(silence_.size() * sizeof(std::int16_t)));
        if (!silent_chunk_) return fail(error, "Mix_QuickLoad_RAW");
        return true;
    }

    ~SdlAudio() override {
        for (auto& [id, v] : voices_) halt(*v);
        voices_.clear();
        if (silent_chunk_) Mix_FreeChunk(silent_chunk_);
        for (auto& [file, chunk] : chunks_)
            if (chunk) Mix_FreeChunk(chunk);
        if (mixer_up_) Mix_CloseAudio();
        Mix_Quit();
        if (sdl_up_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        if (owner_) device_taken = false;
    }

    const char* name() const override { return "sdl_mixer"; }

    VoiceId start(const std::shared_ptr<const AudioClip>& clip, double offset, const VoiceParams& p) override {
        if (!clip) return 0;
        Mix_Chunk* chunk = chunk_for(*clip);
        if (!chunk) return 0;
        int ch = -1;
        for (int i = 0; i < mixer_channels; ++i)
            if (!busy_[static_cast<std::size_t>(i)]) {
                ch = i;
                break;
            }
        if (ch < 0) return 0;  // every channel busy: this sound is dropped

        auto v = std::make_unique<Voice>();
        v->channel = ch;
        v->data = reinterpret_cast<const std::int16_t*>(chunk->abuf);
        v->frames = chunk->alen / (sizeof(std::int16_t) * device_channels);
        v->pos = std::fmax(0.0, offset) * device_rate;
        v->step = p.pitch;
        v->loop = p.loop;
        // Volume and effect go on before the channel starts, so the first
        // buffer is already right.
        Mix_Volume(ch, mixer_volume(p.gain));
        if (!Mix_RegisterEffect(ch, render_voice, nullptr, v.get())) return 0;
        if (Mix_PlayChannel(ch, silent_chunk_, -1) < 0) {
            Mix_UnregisterAllEffects(ch);
            return 0;
        }
        if (p.paused) Mix_Pause(ch);
        v->paused = p.paused;
        busy_[static_cast<std::size_t>(ch)] = true;
        const VoiceId id = next_++;
        voices_[id] = std::move(v);
        return id;
    }

    void update(VoiceId voice, const VoiceParams& p) override {
        auto it = voices_.find(voice);
        if (it == voices_.end()) return;
        Voice& v = *it->second;
        Mix_Volume(v.channel, mixer_volume(p.gain));
        v.step.store(p.pitch, std::memory_order_relaxed);
        v.loop.store(p.loop, std::memory_order_relaxed);
        if (p.paused != v.paused) {
            if (p.paused)
                Mix_Pause(v.channel);
            else
                Mix_Resume(v.channel);
            v.paused = p.paused;
        }
    }

    void stop(VoiceId voice) override {
        auto it = voices_.find(voice);
        if (it == voices_.end()) return;
        halt(*it->second);
        voices_.erase(it);
    }

private:
    static bool fail(std::string* error, const char* what) {
        if (error) *error = std::string(what) + ": " + SDL_GetError();
        return false;
    }

    // Once this returns the mixer thread no longer sees the voice.
    void halt(Voice& v) {
        Mix_UnregisterAllEffects(v.channel);
        Mix_HaltChannel(v.channel);
        busy_[static_cast<std::size_t>(v.channel)] = false;
    }

    // Decoded once per file, converted to the device format by the mixer.
    Mix_Chunk* chunk_for(const AudioClip& clip) {
        const std::string key = clip.file.string();
        auto it = chunks_.find(key);
        if (it != chunks_.end()) return it->second;
        Mix_Chunk* c = Mix_LoadWAV(key.c_str());
        if (c) {
            // The one mixer volume that counts is the channel's.
            Mix_VolumeChunk(c, MIX_MAX_VOLUME);
        } else {
            SDL_Log("Sound file %s cannot be decoded: %s", key.c_str(), Mix_GetError());
        }
        chunks_[key] = c;  // a failure is remembered too, so it is reported once
        return c;
    }

    std::vector<std::int16_t> silence_;
    std::vector<bool> busy_;
    Mix_Chunk* silent_chunk_ = nullptr;
    std::unordered_map<std::string, Mix_Chunk*> chunks_;
    std::unordered_map<VoiceId, std::unique_ptr<Voice>> voices_;
    VoiceId next_ = 1;
    bool sdl_up_ = false;
    bool mixer_up_ = false;
    bool owner_ = false;
};

}  // namespace

std::unique_ptr<AudioBackend> make_sdl_audio(std::string* error) {
    auto a = std::make_unique<SdlAudio>();
    if (!a->open(error)) return nullptr;
    return a;
}

}  // namespace ts
