/*
 * Plays real clips through the SDL mixer backend on SDL's dummy driver. Voices are started, paused
 * and stopped directly on the backend first, then through an AudioSource while frames run, and
 * SDL_mixer's own channel counts are compared with what was asked for.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/audio/audio.hpp"
#include "tests/support/engine_fixture.hpp"

namespace ts {
namespace {

TEST(SdlAudio, PlaysShippedClipsOnTheDummyDevice) {
    // SDL reads this variable when its audio starts, so it has to be set before the backend is
    // made.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    auto backend = make_sdl_audio(&error);
    ASSERT_TRUE(backend) << error;
    EXPECT_STREQ(backend->name(), "sdl_mixer");
    std::string second_error;
    EXPECT_FALSE(make_sdl_audio(&second_error)) << "one device at a time";

    EngineConfig c;
    c.content_dir = TS_CONTENT_DIR;
    Engine engine(c);
    register_audio_types(engine.registry());
    install_audio_assets(engine);
    // Taken before the move below empties backend; the direct calls need the pointer afterwards.
    AudioBackend* raw = backend.get();
    engine.add_system(&engine.emplace_service<Audio>(engine, std::move(backend)));

    // Straight to the backend: a WAV and an Ogg clip get channels.
    VoiceParams p;
    p.gain = 0.5f;
    p.pitch = 1.5f;
    p.loop = true;
    const VoiceId wav = raw->start(engine.assets().get<AudioClip>("engine_loop"), 0.25, p);
    const VoiceId ogg = raw->start(engine.assets().get<AudioClip>("menu_music"), 0, p);
    EXPECT_NE(wav, 0u);
    EXPECT_NE(ogg, 0u);
    EXPECT_EQ(Mix_Playing(-1), 2);
    p.paused = true;
    raw->update(wav, p);
    // A paused channel still counts for Mix_Playing, so pausing needs its own count.
    EXPECT_EQ(Mix_Paused(-1), 1);
    raw->stop(wav);
    raw->stop(ogg);
    EXPECT_EQ(Mix_Playing(-1), 0);

    // Through a source, with the frames running.
    GameObject* o = engine.create_object("Car");
    auto* src = o->add_component<AudioSource>();
    src->clip.ptr = engine.assets().get<AudioClip>("engine_start");
    src->play();
    for (int i = 0; i < 30; ++i) {
        // Runs from 0.5 up to 1.95 at i = 29, a new pitch each frame.
        src->pitch = 0.5f + i / 20.0f;
        engine.step(1.0 / 60.0);
        SDL_Delay(2);
    }
    EXPECT_TRUE(src->is_playing());
    EXPECT_EQ(Mix_Playing(-1), 1);
    src->stop();
    engine.step(1.0 / 60.0);
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_TRUE(engine.log().lines().empty()) << engine.log().lines().front();
}

}  // namespace
}  // namespace ts
