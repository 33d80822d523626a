#pragma once
// Sound clips: WAV or OGG files under content/sounds/, known by name.

#include <cstdint>
#include <filesystem>
#include <string>

namespace ts {

class Engine;

struct AudioClip {
    std::string name;
    std::filesystem::path file;
    int channels = 0;
    int sample_rate = 0;
    std::int64_t frames = 0;  // samples per channel

    // Seconds at pitch 1.
    double length() const { return sample_rate > 0 ? static_cast<double>(frames) / sample_rate : 0.0; }
};

// Reads the format and length from a WAV (PCM or float) or Ogg Vorbis file
// without decoding it. False, with a reason, for anything else.
bool read_clip_info(const std::filesystem::path& file, AudioClip& clip, std::string* error = nullptr);

// The AudioClip loader: "engine_loop" finds content/sounds/engine_loop.wav,
// then .ogg; a name may also carry its extension. Unknown or unreadable
// names give null (logged when the file exists), so scene loads report them.
void install_audio_assets(Engine& engine);

}  // namespace ts
