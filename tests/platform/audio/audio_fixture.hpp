#pragma once
// An engine with the audio types, the clip loader and the null backend over a
// throwaway content folder that tests fill with generated WAV files.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/audio.hpp"
#include "platform/engine/assets.hpp"
#include "tests/support/engine_fixture.hpp"

namespace ts::test {

// A mono 16-bit PCM WAV of `seconds` of a quiet square wave.
inline std::string wav_bytes(double seconds, int rate = 22050) {
    const auto frames = static_cast<std::uint32_t>(seconds * rate + 0.5);
    const std::uint32_t data = frames * 2;
    std::string b;
    auto u32 = [&b](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&b](std::uint16_t v) {
        b.push_back(static_cast<char>(v & 0xff));
        b.push_back(static_cast<char>(v >> 8));
    };
    b += "RIFF";
    u32(36 + data);
    b += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    b += "data";
    u32(data);
    for (std::uint32_t i = 0; i < frames; ++i) u16((i / 50) % 2 ? 0x0800 : 0xF800);
    return b;
}

struct AudioFixture {
    EngineFixture f;
    NullAudio* out = nullptr;

    explicit AudioFixture(std::vector<std::string> scenes = {}) : f(std::move(scenes)) {
        register_audio_types(f.engine->registry());
        install_audio_assets(*f.engine);
        auto backend = std::make_unique<NullAudio>();
        out = backend.get();
        f.engine->add_system(&f.engine->emplace_service<Audio>(*f.engine, std::move(backend)));
    }
    Engine& engine() { return *f.engine; }
    Audio& audio() { return f.engine->required_service<Audio>(); }
    void add_clip(const std::string& name, double seconds) { f.content.write("sounds/" + name + ".wav", wav_bytes(seconds)); }
    Asset<AudioClip> clip(const std::string& name) {
        Asset<AudioClip> a;
        a.name = name;
        a.ptr = engine().assets().get<AudioClip>(name);
        return a;
    }
    // A source on a new object at `position`, its clip set, not yet playing.
    AudioSource* source(const std::string& clip_name, Vec3 position = {0, 0, 0}) {
        GameObject* o = engine().create_object("Source");
        o->transform().set_position(position);
        auto* s = o->add_component<AudioSource>();
        s->clip = clip(clip_name);
        return s;
    }
    AudioListener* listener(Vec3 position = {0, 0, 0}) {
        GameObject* o = engine().create_object("Ear");
        o->transform().set_position(position);
        return o->add_component<AudioListener>();
    }
    void frames(int n) { f.frames(n); }
};

}  // namespace ts::test
