#pragma once
// Frame times of a run in fixed memory: a histogram of 10 microsecond bins up
// to 100 ms, fine enough for the median and the slow tail that a player feels
// as stutter, printed to 0.1 ms; then 1 ms bins up to one second for hitches
// (longer frames share the last bin).

#include <cstdint>
#include <string>
#include <vector>

namespace ts {

class FrameTimes {
public:
    static constexpr double bin_seconds = 0.00001;
    static constexpr int fine_bins = 10000;
    static constexpr double fine_seconds = bin_seconds * fine_bins;
    static constexpr double hitch_bin_seconds = 0.001;
    static constexpr int hitch_bins = 900;
    static constexpr int bins = fine_bins + hitch_bins;

    FrameTimes() : histogram_(bins) {}

    void add(double seconds);
    long long count() const { return count_; }
    // The frame time that a fraction `q` (0..1) of the frames take at most,
    // to a bin's width; 0 with no frames.
    double quantile(double q) const;
    double median() const { return quantile(0.5); }
    // The 5th-percentile frame rate: one frame in twenty is this slow or slower.
    double low_fps() const;
    // "median 16.7 ms (60.0 fps), 5th percentile 48.1 fps (20.8 ms), 600 frames"
    std::string summary() const;

private:
    std::vector<std::uint32_t> histogram_;
    long long count_ = 0;
};

}  // namespace ts
