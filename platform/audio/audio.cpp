/*
 * Keeps each source's play state and clock apart from the backend's voices, and brings the two in
 * line once per update. play(), stop(), pause() and set_time() change fields on the source and do
 * not touch the backend. Audio::update() then advances the clocks and calls sync(), which starts,
 * updates or stops voices to match. play_gen_ and the one-shot ids tell sync() what is new, and
 * track() puts a source on the list that update() walks.
 */
#include "platform/audio/audio.hpp"

#include <algorithm>
#include <cmath>
#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"

namespace ts {
namespace {
// Sources remember which Audio tracks them; a fresh Audio (a new engine, a
// test) must not be mistaken for an old one at the same address.
unsigned next_audio_id = 1;

float clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
}  // namespace

// The 0.001 floor on min_distance keeps the divisor and the result above zero. With min 1 and max
// 500, distance 4 gives 0.25 logarithmic, 1000 gives 1/500 = 0.002, and linear at 250.5 gives 1 -
// 249.5/499 = 0.5.
float distance_gain(float distance, float min_distance, float max_distance, Rolloff rolloff) {
    const float lo = std::max(min_distance, 1e-3f);
    const float hi = std::max(max_distance, lo);
    if (!(distance > lo)) return 1;  // NaN distance counts as near
    if (rolloff == Rolloff::linear) {
        if (distance >= hi || hi <= lo) return 0;
        return 1 - (distance - lo) / (hi - lo);
    }
    return lo / std::min(distance, hi);
}

// ---- AudioSource

void AudioSource::describe(Describe<AudioSource>& d) {
    d.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("play_on_awake", &AudioSource::play_on_awake)
        .field("mute", &AudioSource::mute)
        .field("spatial_blend", &AudioSource::spatial_blend)
        .field("min_distance", &AudioSource::min_distance)
        .field("max_distance", &AudioSource::max_distance)
        .field("rolloff", &AudioSource::rolloff)
        .field("remove_when_finished", &AudioSource::remove_when_finished)
        .method("Play", &AudioSource::play)
        .method("Stop", &AudioSource::stop)
        .method("Pause", &AudioSource::pause)
        .method("UnPause", &AudioSource::unpause);
}

// Adds the source to the list once per Audio: ids start at 1, so tracked_by_ 0 means not tracked
// yet. play() calls this again, which covers a source enabled before the Audio service existed.
void AudioSource::track() {
    Audio* a = engine().service<Audio>();
    if (!a || tracked_by_ == a->id_) return;
    tracked_by_ = a->id_;
    Audio::Tracked t;
    t.source = this;
    a->sources_.push_back(std::move(t));
}

void AudioSource::on_enable() {
    track();
    if (play_on_awake && clip) play();
}

void AudioSource::on_disable() { stop(); }

void AudioSource::play() {
    if (!clip || !is_active_and_enabled()) return;
    track();
    // A separate reference, so assigning another clip while this one plays changes neither its
    // length nor its voice.
    playing_clip_ = clip.ptr;
    playing_ = true;
    paused_ = false;
    // Makes the next advance() skip its step, so the voice starts at offset 0 and not one frame
    // in. The play_gen_ bump below makes sync() replace a voice already running.
    fresh_ = true;
    ever_played_ = true;
    time_ = 0;
    ++play_gen_;
}

void AudioSource::stop() {
    playing_ = false;
    paused_ = false;
    time_ = 0;
    shots_.clear();
}

void AudioSource::pause() {
    // An idle source ignores pause: play_one_shot() does not clear paused_, so a leftover flag
    // would hold the next shot.
    if (playing_ || !shots_.empty()) paused_ = true;
}

void AudioSource::unpause() { paused_ = false; }

void AudioSource::set_time(float seconds) {
    const double length = playing_clip_ ? playing_clip_->length() : (clip ? clip->length() : 0.0);
    time_ = std::clamp(static_cast<double>(std::isnan(seconds) ? 0.0f : seconds), 0.0, length);
    fresh_ = true;
    ++play_gen_;
}

void AudioSource::play_one_shot(const Asset<AudioClip>& c, float volume_scale) { play_one_shot(c.ptr, volume_scale); }

void AudioSource::play_one_shot(const std::shared_ptr<AudioClip>& c, float volume_scale) {
    if (!c || !is_active_and_enabled()) return;
    track();
    ever_played_ = true;
    // With 0.0f as the first argument, std::max gives 0 for NaN as well as for negative scales.
    // Scales above 1 are kept, since gain_for() clamps the product: volume 0.5 times scale 2 is 1.
    shots_.push_back(OneShot{c, std::max(0.0f, volume_scale), 0.0, next_shot_++, true});
}

float AudioSource::effective_pitch() const { return std::isnan(pitch) ? 1.0f : std::clamp(pitch, 0.05f, 4.0f); }

void AudioSource::advance(double dt) {
    const double step = dt * effective_pitch();
    if (playing_ && !paused_ && !fresh_) {
        const double length = playing_clip_->length();
        time_ += step;
        if (time_ >= length) {
            if (loop && length > 0) {
                // fmod copes with steps longer than the clip: length 2, time 1.9 and step 0.3 give
                // 0.2. play_gen_ stays as it is, since the voice carries its own loop flag. A clip
                // of length 0 ends instead, as fmod by 0 is NaN.
                time_ = std::fmod(time_, length);
            } else {
                playing_ = false;
                time_ = 0;
            }
        }
    }
    fresh_ = false;
    for (auto& s : shots_) {
        if (!s.fresh && !paused_) s.time += step;
        s.fresh = false;
    }
    shots_.erase(std::remove_if(shots_.begin(), shots_.end(),
                                [](const OneShot& s) { return s.time >= s.clip->length(); }),
                 shots_.end());
}

// ---- AudioListener

void AudioListener::describe(Describe<AudioListener>&) {}

void AudioListener::on_enable() {
    Audio* a = engine().service<Audio>();
    if (!a) return;
    for (const auto& l : a->listeners_)
        if (l.get() == this) return;
    a->listeners_.push_back(this);
}

// ---- Audio

Audio::Audio(Engine& engine, std::unique_ptr<AudioBackend> backend)
    : engine_(engine), backend_(backend ? std::move(backend) : make_null_audio()), id_(next_audio_id++) {}

void Audio::use_backend(std::unique_ptr<AudioBackend> backend) {
    // Voice ids belong to the backend that issued them, so the voices are stopped while it is
    // still here. sync() then finds started false and starts again from time_.
    for (auto& t : sources_) stop_voices(t);
    backend_ = backend ? std::move(backend) : make_null_audio();
}

void Audio::set_listener_volume(float volume) { volume_ = clamp01(volume); }

AudioListener* Audio::listener() const {
    for (const auto& l : listeners_)
        if (AudioListener* p = l.get(); p && p->is_active_and_enabled()) return p;
    return nullptr;
}

float Audio::gain_of(const AudioSource& source) const {
    for (const auto& t : sources_)
        if (t.source.get() == &source) return t.gain;
    return 0;
}

// Without an ear the distance factor is left out. Volume 0.5, blend 0.5 and distance gain 0.2 give
// 0.5 * (0.5 + 0.5 * 0.2) = 0.3.
float Audio::gain_for(const AudioSource& s, const Vec3* ear, float scale) const {
    if (s.mute) return 0;
    float g = clamp01(s.volume) * scale * volume_;
    const float blend = clamp01(s.spatial_blend);
    if (ear && blend > 0) {
        const float d = glm::length(s.transform().position() - *ear);
        g *= (1 - blend) + blend * distance_gain(d, s.min_distance, s.max_distance, s.rolloff);
    }
    return clamp01(g);
}

void Audio::stop_voices(Tracked& t) {
    if (t.voice) backend_->stop(t.voice);
    t.voice = 0;
    t.started = false;
    for (const auto& sh : t.shots)
        if (sh.voice) backend_->stop(sh.voice);
    t.shots.clear();
}

void Audio::sync(Tracked& t, AudioSource& s, const Vec3* ear) {
    VoiceParams p;
    p.pitch = s.effective_pitch();
    p.paused = paused_;

    // The clip.
    if (s.playing_) {
        p.gain = gain_for(s, ear, 1);
        p.loop = s.loop;
        p.paused = paused_ || s.paused_;
        // The generation catches a stop() and play() between two updates, where playing_ looks
        // unchanged.
        if (!t.started || t.gen != s.play_gen_) {
            if (t.voice) backend_->stop(t.voice);
            t.voice = backend_->start(s.playing_clip_, s.time_, p);
            t.gen = s.play_gen_;
            // Set even when start() returned 0, so a clip that cannot play is not retried each
            // frame.
            t.started = true;
        } else if (t.voice) {
            backend_->update(t.voice, p);
        }
        t.gain = p.gain;
    } else {
        if (t.voice) backend_->stop(t.voice);
        t.voice = 0;
        t.started = false;
        t.gain = 0;
    }

    // One-shots: stop the ones that ended, start the new ones.
    p.loop = false;
    p.paused = paused_ || s.paused_;
    t.shots.erase(std::remove_if(t.shots.begin(), t.shots.end(),
                                 [&](const Tracked::Shot& sh) {
                                     for (const auto& o : s.shots_)
                                         if (o.id == sh.id) return false;
                                     if (sh.voice) backend_->stop(sh.voice);
                                     return true;
                                 }),
                  t.shots.end());
    for (const auto& o : s.shots_) {
        p.gain = gain_for(s, ear, o.scale);
        auto it = std::find_if(t.shots.begin(), t.shots.end(), [&](const Tracked::Shot& sh) { return sh.id == o.id; });
        if (it == t.shots.end()) {
            t.shots.push_back({o.id, backend_->start(o.clip, o.time, p)});
        } else if (it->voice) {
            backend_->update(it->voice, p);
        }
    }
}

void Audio::update(double dt) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [](const Ref<AudioListener>& l) { return !l; }),
                     listeners_.end());
    Vec3 ear_pos{0, 0, 0};
    const Vec3* ear = nullptr;
    if (AudioListener* l = listener()) {
        ear_pos = l->transform().position();
        ear = &ear_pos;
    }
    for (size_t i = 0; i < sources_.size();) {
        Tracked& t = sources_[i];
        AudioSource* s = t.source.get();
        if (!s) {  // destroyed: its voices go with it
            stop_voices(t);
            // The next entry slides into slot i, so i is not advanced, and t must not be used
            // after the erase.
            sources_.erase(sources_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // While paused the clocks and fresh marks stand still, but sync() still runs, so voices
        // learn of the pause and new ones start held.
        if (!paused_) s->advance(dt);
        sync(t, *s, ear);
        // ever_played_ spares a source that has not played yet. Clearing the flag first keeps this
        // branch from asking for the same destruction twice.
        if (s->remove_when_finished && s->ever_played_ && !s->playing_ && s->shots_.empty()) {
            s->remove_when_finished = false;
            engine_.destroy(s);
        }
        ++i;
    }
}

void Audio::on_frame_end() { update(engine_.time().unscaled_delta_time); }

// ---- registration

void register_audio_types(Registry& registry) {
    registry.add<AudioSource>("AudioSource");
    registry.add<AudioListener>("AudioListener");
}

}  // namespace ts
