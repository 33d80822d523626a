/*
 * Renders one stretch of a voice by stepping a fractional read position through the source and
 * blending neighbouring frames. The caller passes the returned position into the next call, which
 * keeps consecutive buffers seamless.
 */
#include "platform/audio/resample.hpp"

#include <cmath>

namespace ts {

double resample_s16(const std::int16_t* src, std::size_t src_frames, int channels, double pos, double step,
                    bool loop, std::int16_t* out, std::size_t out_frames) {
    const std::size_t ch = static_cast<std::size_t>(channels);
    const double length = static_cast<double>(src_frames);
    if (src_frames == 0) {
        for (std::size_t i = 0; i < out_frames * ch; ++i) out[i] = 0;
        return 0;
    }
    if (loop) pos = std::fmod(pos, length);
    for (std::size_t f = 0; f < out_frames; ++f) {
        std::int16_t* o = out + f * ch;
        if (pos >= length) {
            if (!loop) {
                for (std::size_t c = 0; c < ch; ++c) o[c] = 0;
                pos = length;
                continue;
            }
            // fmod rather than one subtraction, since a large step can pass a short clip several
            // times: length 4 and pos 9.5 give 1.5.
            pos = std::fmod(pos, length);
        }
        const std::size_t i0 = static_cast<std::size_t>(pos);
        const double frac = pos - static_cast<double>(i0);
        // The frame after the last is the first again when looping, silence otherwise.
        const std::int16_t* a = src + i0 * ch;
        const std::int16_t* b = i0 + 1 < src_frames ? a + ch : (loop ? src : nullptr);
        for (std::size_t c = 0; c < ch; ++c) {
            const double va = a[c];
            const double vb = b ? b[c] : 0.0;
            // At pos 1.25, samples 100 and 200 give 125. A blend lies between its two inputs, so
            // it fits 16 bits.
            o[c] = static_cast<std::int16_t>(std::lround(va + (vb - va) * frac));
        }
        pos += step;
    }
    if (!loop && pos > length) pos = length;
    return pos;
}

}  // namespace ts
