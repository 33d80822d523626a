#pragma once
// Sound sources, the listener, the global volume and pause, and the system
// that turns them into voices once per frame.
//
// Gain of a voice = volume (0..1) x one-shot volume scale
//                   x mix(1, distance gain, spatial_blend) x listener volume,
// clamped to 0..1, since the mixer cannot play louder than full scale.
//
// Distance gain (from the source to the listener's object):
//   at or below min_distance   1
//   logarithmic (default)      min_distance / distance, held at
//                              min_distance / max_distance beyond max_distance
//   linear                     falls in a straight line to 0 at max_distance
// Without a listener, sources are heard as if at the ear.
//
// Clocks run on unscaled frame time, so time scale 0 does not stop a sound;
// the global pause does. Pitch scales the clock: a clip at pitch 2 ends in
// half its length.

#include <memory>
#include <vector>

#include "platform/audio/audio_backend.hpp"
#include "platform/audio/audio_clip.hpp"
#include "platform/engine/assets.hpp"
#include "platform/engine/system.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/registry.hpp"

namespace ts {

class Audio;

enum class Rolloff { logarithmic, linear };

float distance_gain(float distance, float min_distance, float max_distance, Rolloff rolloff);

class AudioSource : public Behaviour {
public:
    Asset<AudioClip> clip;
    float volume = 1;            // 0..1
    float pitch = 1;             // clamped to 0.05..4
    bool loop = false;
    bool play_on_awake = true;   // plays `clip` each time the source is enabled
    bool mute = false;
    float spatial_blend = 0;     // 0: heard the same everywhere, 1: fully 3D
    float min_distance = 1;
    float max_distance = 500;
    Rolloff rolloff = Rolloff::logarithmic;
    // Destroys this component once its clip and one-shots have ended
    // (for sources made for one sound at run time).
    bool remove_when_finished = false;

    // From the start of `clip`. Ignored on a disabled source or without a clip.
    void play();
    // Stops the clip and every one-shot.
    void stop();
    // Holds the clip and its one-shots where they are.
    void pause();
    void unpause();
    // The clip (not its one-shots) is playing and not paused by pause().
    bool is_playing() const { return playing_ && !paused_; }
    // Seconds into the clip.
    float time() const { return static_cast<float>(time_); }
    void set_time(float seconds);
    // Plays `c` once over whatever the source is playing, with this source's
    // settings; it never loops.
    void play_one_shot(const Asset<AudioClip>& c, float volume_scale = 1);
    void play_one_shot(const std::shared_ptr<AudioClip>& c, float volume_scale = 1);
    int one_shots_playing() const { return static_cast<int>(shots_.size()); }

    static void describe(Describe<AudioSource>& d);
    void on_enable() override;
    void on_disable() override;

private:
    friend class Audio;
    struct OneShot {
        std::shared_ptr<const AudioClip> clip;
        float scale = 1;
        double time = 0;
        unsigned id = 0;
        bool fresh = true;  // started since the last audio update
    };
    void track();
    void advance(double dt);
    float effective_pitch() const;

    std::shared_ptr<const AudioClip> playing_clip_;
    bool playing_ = false;
    bool paused_ = false;
    bool fresh_ = false;
    bool ever_played_ = false;
    double time_ = 0;
    unsigned play_gen_ = 0;  // a new voice for each play() and set_time()
    std::vector<OneShot> shots_;
    unsigned next_shot_ = 1;
    unsigned tracked_by_ = 0;
};

// The ear: sources are heard from this object's position. The first enabled
// listener wins when there are several.
class AudioListener : public Behaviour {
public:
    static void describe(Describe<AudioListener>& d);
    void on_enable() override;
};

// The global audio state and the backend its voices go to: a service,
// engine.service<Audio>(). As a system (engine.add_system()) it turns the
// sources into voices at the end of every frame.
class Audio : public System {
public:
    // A null backend means the null one: voices go nowhere.
    Audio(Engine& engine, std::unique_ptr<AudioBackend> backend);
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Voices move to `backend` (null: nowhere): the old backend's stop, and
    // what still plays starts again on the new one at the next update, where
    // it had got to. The old backend goes before this returns.
    void use_backend(std::unique_ptr<AudioBackend> backend);

    // 0..1 over every source.
    void set_listener_volume(float volume);
    float listener_volume() const { return volume_; }
    // Pausing holds every sound where it is; new sounds wait too.
    void set_paused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }

    AudioListener* listener() const;
    AudioBackend& backend() { return *backend_; }
    // The gain the source's clip was given at the last update.
    float gain_of(const AudioSource& source) const;

    // One frame: clocks forward by `dt` real seconds, then voices in step.
    void update(double dt);
    void on_frame_end() override;

private:
    friend class AudioSource;
    friend class AudioListener;
    struct Tracked {
        Ref<AudioSource> source;
        VoiceId voice = 0;
        unsigned gen = 0;
        bool started = false;
        float gain = 0;
        struct Shot {
            unsigned id;
            VoiceId voice;
        };
        std::vector<Shot> shots;
    };
    void stop_voices(Tracked& t);
    void sync(Tracked& t, AudioSource& s, const Vec3* ear);
    float gain_for(const AudioSource& s, const Vec3* ear, float scale) const;

    Engine& engine_;
    std::unique_ptr<AudioBackend> backend_;
    unsigned id_;
    float volume_ = 1;
    bool paused_ = false;
    std::vector<Tracked> sources_;
    std::vector<Ref<AudioListener>> listeners_;
};

void register_audio_types(Registry& registry);

}  // namespace ts
