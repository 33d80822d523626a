/*
 * Works out a sound's channels, sample rate and length from its file headers, without decoding a
 * sample. read_clip_info() loads the whole file and picks a parser by its first four bytes; the
 * parsers fill the clip just before they return true. install_audio_assets() gives the engine a
 * loader that turns a sound's name into a file under the sounds folder and reads it this way.
 */
#include "platform/audio/audio_clip.hpp"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/engine/engine.hpp"

namespace ts {
namespace {

// Built byte by byte, so host byte order and alignment do not matter; the casts come before the
// shifts because a top byte of 0x80 or more would not fit in int. Bytes 44 AC 00 00 give 44100.
// Callers check the bounds.
std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
// Eight 0xFF bytes come out as -1, which Ogg uses for a page where no packet ends; read_ogg()
// relies on that sign.
std::int64_t le64(const unsigned char* p) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(le32(p)) | static_cast<std::uint64_t>(le32(p + 4)) << 32);
}

bool fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

bool read_wav(const std::vector<unsigned char>& d, AudioClip& clip, std::string* error) {
    if (d.size() < 12 || std::memcmp(d.data() + 8, "WAVE", 4) != 0) return fail(error, "not a WAVE file");
    int format = 0, channels = 0, bits = 0, block = 0;
    std::uint32_t rate = 0;
    bool have_fmt = false;
    size_t pos = 12;
    while (pos + 8 <= d.size()) {
        const unsigned char* h = d.data() + pos;
        const std::uint32_t size = le32(h + 4);
        const size_t body = pos + 8;
        if (std::memcmp(h, "fmt ", 4) == 0) {
            if (size < 16 || body + 16 > d.size()) return fail(error, "short fmt chunk");
            format = le16(d.data() + body);
            channels = le16(d.data() + body + 2);
            rate = le32(d.data() + body + 4);
            block = le16(d.data() + body + 12);
            bits = le16(d.data() + body + 14);
            have_fmt = true;
        } else if (std::memcmp(h, "data", 4) == 0) {
            if (!have_fmt) return fail(error, "data before fmt");
            // 1 PCM, 3 float, 0xFFFE extensible (PCM or float inside)
            if (format != 1 && format != 3 && format != 0xFFFE) return fail(error, "compressed WAV");
            if (channels <= 0 || rate == 0 || block <= 0 || bits <= 0) return fail(error, "bad fmt chunk");
            // A truncated file plays what it has.
            const size_t avail = d.size() - body;
            const size_t bytes = size < avail ? size : avail;
            clip.channels = channels;
            clip.sample_rate = static_cast<int>(rate);
            // block is the size of one sample across the channels, so 176400 bytes at block 4 are
            // 44100 frames; a partial last frame is dropped.
            clip.frames = static_cast<std::int64_t>(bytes / static_cast<size_t>(block));
            return true;
        }
        // Chunks of other kinds are skipped here too: a size of 5 moves on by 6.
        pos = body + size + (size & 1u);  // chunks are padded to even sizes
    }
    return fail(error, "no data chunk");
}

bool read_ogg(const std::vector<unsigned char>& d, AudioClip& clip, std::string* error) {
    // First page carries the Vorbis identification header.
    if (d.size() < 27) return fail(error, "short Ogg file");
    // Byte 26 counts the segments and the table that follows has one byte for each, so with one
    // segment the packet starts at byte 28.
    const size_t segments = d[26];
    const size_t packet = 27 + segments;
    if (d.size() < packet + 30 || std::memcmp(d.data() + packet, "\x01vorbis", 7) != 0)
        return fail(error, "not Ogg Vorbis");
    const std::uint32_t serial = le32(d.data() + 14);
    const int channels = d[packet + 11];
    const std::uint32_t rate = le32(d.data() + packet + 12);
    if (channels <= 0 || rate == 0) return fail(error, "bad Vorbis header");
    // The length is the granule position of the stream's last page.
    std::int64_t last = -1;
    // Walks back from the last offset with room for a 27-byte page header; for 100 bytes that is
    // 73. Testing before the decrement lets p reach 0 without wrapping into the body. The serial
    // check passes over pages of other streams, and a page at -1 keeps the search going.
    for (size_t p = d.size() - 27 + 1; p-- > 0;) {
        if (std::memcmp(d.data() + p, "OggS", 4) == 0 && le32(d.data() + p + 14) == serial) {
            last = le64(d.data() + p + 6);
            if (last >= 0) break;
        }
    }
    if (last < 0) return fail(error, "no Ogg page with a position");
    clip.channels = channels;
    clip.sample_rate = static_cast<int>(rate);
    clip.frames = last;
    return true;
}

}  // namespace

bool read_clip_info(const std::filesystem::path& file, AudioClip& clip, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail(error, "cannot open");
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (d.size() >= 4 && std::memcmp(d.data(), "RIFF", 4) == 0) return read_wav(d, clip, error);
    if (d.size() >= 4 && std::memcmp(d.data(), "OggS", 4) == 0) return read_ogg(d, clip, error);
    return fail(error, "neither WAV nor Ogg");
}

void install_audio_assets(Engine& engine) {
    const std::filesystem::path sounds = engine.content_dir() / "sounds";
    engine.assets().set_loader<AudioClip>([sounds](std::string_view name) -> std::shared_ptr<AudioClip> {
        // Names stay inside the sounds folder.
        if (name.empty() || name.front() == '/' || name.find("..") != std::string_view::npos ||
            name.find('\\') != std::string_view::npos)
            return nullptr;
        const std::string base(name);
        std::vector<std::filesystem::path> tries;
        const std::string ext = std::filesystem::path(base).extension().string();
        if (ext == ".wav" || ext == ".ogg") {
            tries.push_back(sounds / base);
        } else {
            // Other endings stay part of the name: step.01 tries step.01.wav, then step.01.ogg,
            // and the WAV wins if both exist.
            tries.push_back(sounds / (base + ".wav"));
            tries.push_back(sounds / (base + ".ogg"));
        }
        for (const auto& path : tries) {
            std::error_code ec;
            // With the error_code overload, a path that cannot be examined counts as absent
            // instead of throwing.
            if (!std::filesystem::is_regular_file(path, ec)) continue;
            auto clip = std::make_shared<AudioClip>();
            clip->name = base;
            clip->file = path;
            std::string why;
            // A damaged sound is a load error of its file, reported with the scene that names it.
            if (!read_clip_info(path, *clip, &why)) throw LoadError(base, "unusable: " + why, path.string());
            return clip;
        }
        return nullptr;
    });
}

}  // namespace ts
