/*
 * Drives the audio layer frame by frame and reads the results from a null backend, which records
 * voices, offsets and gains instead of making sound. Sources are given clips and told to play;
 * after a frame their voices can be seen in the backend, and each later frame moves their clocks
 * and gains on. Most expected times therefore count frames, with the first frame after play()
 * standing at time 0. Clip loading, distance gain, backend swaps, scene loading and the resampler
 * are covered as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/resample.hpp"
#include "tests/platform/audio/audio_fixture.hpp"

namespace ts {
namespace {

using test::AudioFixture;
// The timing checks rely on one fixture frame moving the sound clock on by exactly this much.
constexpr double frame = 1.0 / 60.0;

// Rounds rather than truncates, since a quotient such as 0.2 / frame may land just below 12 and
// would lose a frame.
int frames_for(double seconds) { return static_cast<int>(std::lround(seconds / frame)); }

TEST(AudioClips, ShippedSoundsLoadAsShortMonoClips) {
    EngineConfig c;
    // Uses the real content folder, not the fixture's generated one, so the files themselves are
    // under test.
    c.content_dir = TS_CONTENT_DIR;
    Engine e(c);
    install_audio_assets(e);
    struct Case {
        const char* name;
        double min_s, max_s;
    };
    const Case cases[] = {{"button_click", 0.01, 0.2}, {"countdown_tick", 0.05, 0.5}, {"coins", 0.1, 1.5},
                          {"crash", 0.2, 2.0},         {"engine_start", 0.5, 3.0},    {"engine_loop", 0.5, 3.0},
                          {"menu_music", 2.0, 30.0},   {"gameplay_music", 2.0, 30.0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto clip = e.assets().get<AudioClip>(k.name);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->channels, 1);
        EXPECT_EQ(clip->sample_rate, 22050);
        EXPECT_GE(clip->length(), k.min_s);
        EXPECT_LE(clip->length(), k.max_s);
        EXPECT_LT(std::filesystem::file_size(clip->file), 200u * 1024u) << "sounds stay small";
    }
    // The loops are whole seconds, so they repeat on the beat.
    EXPECT_NEAR(e.assets().get<AudioClip>("engine_loop")->length(), 1.0, 1e-3);
    // Asked for with its extension here and without it in the table above; both forms must find
    // the clip.
    EXPECT_NEAR(e.assets().get<AudioClip>("menu_music.ogg")->length(), 4.0, 1e-3);
}

TEST(AudioClips, UnknownUnsafeAndBrokenNamesGiveNothing) {
    AudioFixture a;
    a.add_clip("ok", 0.25);
    a.f.content.write("sounds/broken.wav", "RIFF\x10\0\0\0WAVEjunkjunk");
    // A valid sound one level above the sounds folder, so "../secret" giving nothing is due to the
    // name and not to a missing or broken file.
    a.f.content.write("secret.wav", test::wav_bytes(0.1));
    EXPECT_NEAR(a.engine().assets().get<AudioClip>("ok")->length(), 0.25, 1e-4);
    EXPECT_TRUE(a.engine().assets().get<AudioClip>("ok.wav"));
    EXPECT_FALSE(a.engine().assets().get<AudioClip>("missing"));
    EXPECT_FALSE(a.engine().assets().get<AudioClip>("../secret"));
    // A damaged file is a load error that names it, for the scene that asked.
    try {
        // Unlike a missing name, which gives an empty result, a damaged file must throw; returning
        // at all is the failure.
        a.engine().assets().get<AudioClip>("broken");
        ADD_FAILURE() << "a damaged sound loaded";
    } catch (const LoadError& e) {
        EXPECT_NE(e.file.find("broken.wav"), std::string::npos) << e.file;
    }
}

TEST(AudioClock, ClipsEndAtTheirLengthLoopsGoOnAndStopStops) {
    AudioFixture a;
    a.add_clip("half", 0.5);
    a.add_clip("long", 2.0);
    AudioSource* once = a.source("half");
    AudioSource* looped = a.source("half");
    looped->loop = true;
    AudioSource* shots = a.source("long");
    AudioSource* fast = a.source("half");
    // At pitch 2 the 0.5 s clip lasts 0.25 s, or 15 frames: still playing after 13 frames and over
    // after 19.
    fast->pitch = 2;

    once->play();
    looped->play();
    fast->play();
    // This source's own clip is "long" and is not started, so any sound from it is the one-shot.
    shots->play_one_shot(a.clip("half"), 0.5f);
    a.frames(1);
    EXPECT_TRUE(once->is_playing());
    EXPECT_EQ(shots->one_shots_playing(), 1);
    EXPECT_FALSE(shots->is_playing()) << "a one-shot is not the source's clip";
    EXPECT_EQ(a.out->voices().size(), 4u);

    a.frames(frames_for(0.2));
    EXPECT_TRUE(fast->is_playing());
    a.frames(frames_for(0.1));
    EXPECT_FALSE(fast->is_playing()) << "pitch 2 plays the clip in half the time";
    // The clock starts on the frame after play(): 1 + 18 + 10 frames make 28 frames of playing.
    a.frames(frames_for(0.5) - frames_for(0.3) - 2);
    EXPECT_TRUE(once->is_playing());
    EXPECT_NEAR(once->time(), 0.5 - 2 * frame, 1e-3);
    EXPECT_EQ(shots->one_shots_playing(), 1);
    // These two frames bring the count to 30 frames of playing, exactly 0.5 s, so reaching the
    // length already counts as the end.
    a.frames(2);
    EXPECT_FALSE(once->is_playing());
    EXPECT_EQ(shots->one_shots_playing(), 0);
    EXPECT_TRUE(looped->is_playing());
    EXPECT_EQ(a.out->voices().size(), 1u) << "ended voices are stopped";

    a.frames(frames_for(1.3));
    EXPECT_TRUE(looped->is_playing());
    // 109 frames have run, 108 of them counted: 1.8 s, which wraps in a 0.5 s clip to about 0.3 s.
    EXPECT_LT(looped->time(), 0.5f);
    looped->stop();
    a.frames(1);
    EXPECT_FALSE(looped->is_playing());
    EXPECT_TRUE(a.out->voices().empty());

    // Time scale 0 stops the game, not the sound.
    a.engine().time().time_scale = 0;
    once->play();
    // 36 frames is more than the 30 the clip needs, so it ends although game time stands still.
    a.frames(frames_for(0.6));
    EXPECT_FALSE(once->is_playing());
}

TEST(AudioClock, PlayRestartsAndPauseHoldsTheSource) {
    AudioFixture a;
    a.add_clip("one", 1.0);
    AudioSource* s = a.source("one");
    s->play();
    a.frames(frames_for(0.5));
    // Kept to tell a voice that is held from one that is started anew.
    const VoiceId first = a.out->voices().begin()->first;
    s->pause();
    a.frames(frames_for(2.0));
    EXPECT_FALSE(s->is_playing());
    // 30 frames ran before the pause and the first stood at 0, leaving 29 frames of time. The two
    // seconds of pause add nothing.
    EXPECT_NEAR(s->time(), 0.5 - frame, 1e-3);
    // The voice stays in the backend under its old id, marked paused, so it can go on from the
    // same place.
    EXPECT_TRUE(a.out->voices().at(first).params.paused);
    s->unpause();
    a.frames(frames_for(0.25));
    EXPECT_TRUE(s->is_playing());
    // Resuming loses no frame, unlike play(): all 15 count, from 29 to 44 frames.
    EXPECT_NEAR(s->time(), 0.75 - frame, 1e-3);

    s->play();
    a.frames(1);
    ASSERT_EQ(a.out->voices().size(), 1u);
    EXPECT_NE(a.out->voices().begin()->first, first) << "play() starts the clip over";
    EXPECT_NEAR(s->time(), 0.0, 1e-6);

    s->set_time(0.9f);
    a.frames(1);
    EXPECT_NEAR(a.out->voices().begin()->second.offset, 0.9, 1e-6) << "a seek restarts the voice there";
}

TEST(AudioAttenuation, FullUpToMinFallingToMaxThenSilentOrFloor) {
    struct Case {
        Rolloff rolloff;
        float distance, expected;
    };
    // Minimum 5 and maximum 10. Linear at 7.5 gives 1 - 2.5 / 5 = 0.5 and reaches 0 at 10.
    // Logarithmic is minimum over distance, 5 / 8 = 0.625 at 8, and from 10 outwards keeps its
    // value there, 5 / 10 = 0.5, rather than going silent.
    const Case cases[] = {
        {Rolloff::linear, 0, 1},         {Rolloff::linear, 5, 1},         {Rolloff::linear, 7.5f, 0.5f},
        {Rolloff::linear, 10, 0},        {Rolloff::linear, 50, 0},        {Rolloff::logarithmic, 0, 1},
        {Rolloff::logarithmic, 5, 1},    {Rolloff::logarithmic, 8, 0.625f}, {Rolloff::logarithmic, 10, 0.5f},
        {Rolloff::logarithmic, 1000, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(distance_gain(c.distance, 5, 10, c.rolloff), c.expected, 1e-5)
            << static_cast<int>(c.rolloff) << " at " << c.distance;

    for (Rolloff r : {Rolloff::linear, Rolloff::logarithmic}) {
        // Above any gain that can occur, so the first comparison passes and the later ones check
        // the fall.
        float last = 2;
        for (float d = 0; d <= 12; d += 0.25f) {
            const float g = distance_gain(d, 5, 10, r);
            EXPECT_LE(g, last) << "never louder further away, at " << d;
            EXPECT_GE(g, 0.0f);
            last = g;
        }
        // Settings a designer may leave odd stay finite.
        EXPECT_FALSE(std::isnan(distance_gain(3, 0, 0, r)));
        // Here the maximum lies below the minimum, and above both are 0, so the range is negative
        // or has no width. The test rules out NaN and leaves the actual gain open.
        EXPECT_FALSE(std::isnan(distance_gain(3, 8, 2, r)));
    }
}

TEST(AudioGain, DistanceVolumeScaleListenerVolumeAndPause) {
    AudioFixture a;
    a.add_clip("hum", 1.0);
    a.listener({0, 0, 0});
    AudioSource* near_src = a.source("hum", {1, 0, 0});
    AudioSource* far_src = a.source("hum", {0, 0, 8});
    AudioSource* flat = a.source("hum", {0, 0, 400});
    for (AudioSource* s : {near_src, far_src}) {
        s->spatial_blend = 1;
        s->min_distance = 5;
        s->max_distance = 10;
        s->rolloff = Rolloff::linear;
        // Looping keeps the 1 s clips playing through all the steps below, so a gain of 0 cannot
        // be mistaken for an ended clip.
        s->loop = true;
        s->volume = 0.8f;
        s->play();
    }
    flat->loop = true;
    flat->volume = 0.3f;
    flat->play();
    // 0.3 times 10 would be 3, so a loudest gain of 1 shows the cap at work.
    flat->play_one_shot(a.clip("hum"), 10);
    a.frames(1);
    EXPECT_NEAR(a.audio().gain_of(*near_src), 0.8f, 1e-5);
    // At distance 8 the linear gain is 1 - (8 - 5) / 5 = 0.4, then times the volume of 0.8.
    EXPECT_NEAR(a.audio().gain_of(*far_src), 0.8f * 0.4f, 1e-5);
    EXPECT_NEAR(a.audio().gain_of(*flat), 0.3f, 1e-5) << "2D sources ignore distance";
    EXPECT_NEAR(a.out->loudest(), 1.0f, 1e-6) << "a volume scale of 10 is capped at full scale";

    // The listener moves: gains follow on the next frame.
    a.audio().listener()->transform().set_position({0, 0, 7});
    a.frames(1);
    EXPECT_NEAR(a.audio().gain_of(*far_src), 0.8f, 1e-5);
    // The listener is now the square root of 50, about 7.07, away from this source, so its
    // distance gain is about 0.59. The far source is 1 away and back at its full volume.
    EXPECT_NEAR(a.audio().gain_of(*near_src), 0.8f * (1 - (std::sqrt(50.0f) - 5) / 5), 1e-4);

    near_src->mute = true;
    a.frames(1);
    EXPECT_EQ(a.audio().gain_of(*near_src), 0.0f);
    near_src->mute = false;

    a.audio().set_listener_volume(0);
    a.frames(1);
    EXPECT_EQ(a.out->loudest(), 0.0f);
    for (const auto& [id, v] : a.out->voices()) EXPECT_EQ(v.params.gain, 0.0f);
    EXPECT_TRUE(flat->is_playing()) << "volume 0 silences, it does not stop";

    a.audio().set_listener_volume(1);
    a.audio().set_paused(true);
    // Taken after the pause is set and before any frame, so the later comparison shows that 30
    // paused frames do not move the clock.
    const float t = flat->time();
    AudioSource* late = a.source("hum");
    late->play();
    a.frames(frames_for(0.5));
    EXPECT_EQ(a.out->loudest(), 0.0f) << "every voice is paused, new ones too";
    // Three looping clips, the one-shot and the late source. The one-shot had played only a few
    // frames before the pause and is held with the rest.
    EXPECT_EQ(a.out->voices().size(), 5u);
    EXPECT_FLOAT_EQ(flat->time(), t);
    // The pause of the whole layer leaves is_playing() true, whereas pausing a single source makes
    // it false.
    EXPECT_TRUE(flat->is_playing());
    a.audio().set_paused(false);
    a.frames(2);
    EXPECT_GT(a.out->loudest(), 0.0f);
    EXPECT_GT(flat->time(), t);
}

// A null backend that says when its voices stop and when it goes.
class WatchedAudio : public NullAudio {
public:
    // The vector is held by reference and must outlive the backend, whose destructor still writes
    // to it.
    explicit WatchedAudio(std::vector<std::string>& record) : record_(record) {}
    ~WatchedAudio() override { record_.push_back("gone"); }
    // Notes the call before passing it on, so the record keeps the order of stops and destruction.
    void stop(VoiceId voice) override {
        record_.push_back("stop");
        NullAudio::stop(voice);
    }

private:
    std::vector<std::string>& record_;
};

TEST(AudioBackends, ASwapCarriesWhatPlaysOverWhereItHadGotTo) {
    AudioFixture a;
    a.add_clip("hum", 2.0);
    a.add_clip("tick", 1.0);
    std::vector<std::string> record;
    a.audio().use_backend(std::make_unique<WatchedAudio>(record));
    // The fixture's pointer refers to the backend that the swap has just destroyed and must not be
    // followed again.
    a.out = nullptr;  // gone with the swap
    a.listener({0, 0, 0});
    AudioSource* s = a.source("hum", {0, 0, 6});
    s->spatial_blend = 1;
    s->min_distance = 3;
    s->max_distance = 12;
    s->rolloff = Rolloff::linear;
    s->loop = true;
    s->play();
    s->play_one_shot(a.clip("tick"));
    a.frames(30);
    const float gain = a.audio().gain_of(*s);
    // The source is 6 away with a range of 3 to 12, so the gain is 1 - 3 / 9, about 0.67. A value
    // between 0 and 1 shows whether the new backend still works from the listener's position.
    ASSERT_NEAR(gain, 1 - 3.0f / 9, 1e-5);

    auto next = std::make_unique<NullAudio>();
    // Taken before ownership moves to the audio layer; it stays valid while this backend is in
    // use.
    NullAudio* heard = next.get();
    a.audio().use_backend(std::move(next));
    EXPECT_EQ(record, (std::vector<std::string>{"stop", "stop", "gone"})) << "both voices stop before the old backend goes";
    // The new backend gets its voices on the next frame, not inside use_backend.
    a.frames(1);
    ASSERT_EQ(heard->voices().size(), 2u) << "the clip and the one-shot go on";
    for (const auto& [id, v] : heard->voices()) {
        // Tells the voices apart by length: "hum" lasts 2 s and "tick" 1 s.
        if (v.clip->length() > 1.5) {
            EXPECT_NEAR(v.offset, s->time(), 1e-6) << "the clip from where it had got to";
            EXPECT_TRUE(v.params.loop);
            EXPECT_NEAR(v.params.gain, gain, 1e-5) << "heard from the same listener";
        } else {
            // The 30 frames before the swap count as 29, and the frame after it makes 30, so 0.5
            // s: no time is lost or repeated.
            EXPECT_NEAR(v.offset, 30 * frame, 1e-6) << "the one-shot too, from where it had got to";
        }
    }
    EXPECT_TRUE(s->is_playing());
}

TEST(AudioScenes, SourcesLoadPlayOnEnableAndFollowTheirObject) {
    // The order gives the scene numbers used below: 0 is the menu and 1 the scene with the unknown
    // clip.
    AudioFixture a({"scenes/menu.json", "scenes/bad.json"});
    a.add_clip("music", 3.0);
    a.f.content.write("scenes/menu.json", R"({ "objects": [
      { "name": "Camera", "components": [ { "type": "AudioListener" } ] },
      { "name": "Music", "components": [ { "type": "AudioSource", "clip": "music", "loop": true, "volume": 0.5,
                                           "spatial_blend": 0, "rolloff": 1, "min_distance": 2 } ] } ] })");
    a.f.content.write("scenes/bad.json", R"({ "objects": [
      { "name": "Car", "components": [ { "type": "AudioSource", "clip": "no_such_sound" } ] } ] })");

    ASSERT_TRUE(a.engine().load_scene_now(0)) << a.engine().log().lines().back();
    GameObject* music = a.engine().find("Music");
    auto* src = music->get_component<AudioSource>();
    // The scene file gives the rolloff as the number 1, which must arrive as linear.
    EXPECT_EQ(src->rolloff, Rolloff::linear);
    EXPECT_FLOAT_EQ(src->min_distance, 2);
    // Longer than the 3 s clip, so only looping can keep it playing this long.
    a.frames(frames_for(4.0));
    EXPECT_TRUE(src->is_playing()) << "played on awake, looping";
    EXPECT_EQ(a.audio().listener()->game_object().name, "Camera");

    // Turning the object off must remove the voice altogether, not just pause it; that is why the
    // time is 0 again after it is turned on.
    music->set_active(false);  // the sound setting turned off
    a.frames(1);
    EXPECT_FALSE(src->is_playing());
    EXPECT_TRUE(a.out->voices().empty());
    music->set_active(true);
    a.frames(1);
    EXPECT_TRUE(src->is_playing());
    EXPECT_NEAR(src->time(), 0.0, 1e-6) << "enabling again starts the music over";

    EXPECT_FALSE(a.engine().load_scene_now(1));
    const std::string& msg = a.engine().log().lines().back();
    EXPECT_NE(msg.find("unknown asset"), std::string::npos) << msg;
    EXPECT_NE(msg.find("no_such_sound"), std::string::npos) << msg;
    // A failed load leaves no half-built object behind.
    EXPECT_EQ(a.engine().find_path("/Car"), nullptr);

    // Unloading the scene takes its voices with it.
    a.engine().load_scene(0);
    a.frames(1);
    a.engine().load_scene(1);
    a.frames(1);
    // Two voices here would mean that music from an unloaded scene had been left playing.
    EXPECT_TRUE(a.out->voices().size() <= 1u);
}

TEST(AudioScenes, OneSoundSourceRemovesItselfWhenItEnds) {
    AudioFixture a;
    a.add_clip("start", 0.5);
    GameObject* car = a.engine().create_object("Car");
    auto* s = car->add_component<AudioSource>();
    s->clip = a.clip("start");
    s->min_distance = 5;
    s->max_distance = 10;
    s->spatial_blend = 1;
    s->remove_when_finished = true;
    // The component was enabled as soon as it was added, before it had a clip, so it needs the
    // explicit play() below.
    EXPECT_FALSE(s->is_playing()) << "no clip when it was enabled";
    s->play();
    // Turns false once the component is destroyed, where the plain pointer would dangle.
    Ref<AudioSource> ref(s);
    a.frames(frames_for(0.4));
    EXPECT_TRUE(ref);
    // 24 frames have passed and 13 more make 37, beyond the 30 the clip lasts, with room for the
    // removal to take effect.
    a.frames(frames_for(0.2) + 1);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(a.out->voices().empty());
    EXPECT_TRUE(car->transform().parent() == nullptr && a.engine().find("Car")) << "only the source goes";
}

TEST(AudioResample, PitchStepsLoopsWrapAndEndsGoSilent) {
    // Left and right samples alternate, with opposite signs so that mixed-up channels would show.
    const std::int16_t src[] = {0, 0, 100, -100, 200, -200, 300, -300};  // 4 stereo frames
    std::vector<std::int16_t> out(12);

    // Asks for 6 frames from a source of 4. The missing two are written as zeros, and the returned
    // position stops at the end, 4, instead of running on to 6.
    double pos = resample_s16(src, 4, 2, 0, 1, false, out.data(), 6);
    EXPECT_EQ(std::vector<std::int16_t>(out.begin(), out.begin() + 8), std::vector<std::int16_t>(src, src + 8));
    EXPECT_EQ(out[8], 0);
    EXPECT_EQ(out[11], 0);
    EXPECT_DOUBLE_EQ(pos, 4);

    // Reads at 0, 0.5 and 1, so the second output frame is the mean of 0 and 100. The returned 1.5
    // is where the next call would go on.
    pos = resample_s16(src, 4, 2, 0, 0.5, false, out.data(), 3);
    EXPECT_EQ(out[2], 50) << "halfway between frames";
    EXPECT_EQ(out[3], -50);
    EXPECT_DOUBLE_EQ(pos, 1.5);

    // Starting at 1 in steps of 2, the reads are 1, 3 and 5, which wraps to 1. The next position,
    // 7, comes back wrapped as 3.
    pos = resample_s16(src, 4, 2, 1, 2, true, out.data(), 3);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[2], 300);
    EXPECT_EQ(out[4], 100) << "wrapped";
    EXPECT_DOUBLE_EQ(pos, 3);
}

}  // namespace
}  // namespace ts
