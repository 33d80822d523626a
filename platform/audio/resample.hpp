#pragma once
// The SDL backend's voice renderer, kept apart so it can be checked on its own.

#include <cstddef>
#include <cstdint>

namespace ts {

// Fills `out_frames` interleaved 16-bit frames of `out` from `src` (same
// channel count) starting at fractional frame `pos`, stepping `step` source
// frames per output frame, with linear interpolation. A looping voice wraps;
// a voice past its end writes silence. Returns the new position (never past
// `src_frames` for a voice that does not loop).
double resample_s16(const std::int16_t* src, std::size_t src_frames, int channels, double pos, double step,
                    bool loop, std::int16_t* out, std::size_t out_frames);

}  // namespace ts
