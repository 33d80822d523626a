/*
 * Counts frame durations in a fixed histogram and reads quantiles back from it, so memory does not
 * grow with the length of the run. Frame rates are the inverses of those quantiles.
 */
#include "app/frame_times.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ts {

void FrameTimes::add(double seconds) {
    if (!(seconds >= 0)) return;
    // A frame of 0.2505 s lies 150.5 hitch bins past the fine range and lands in bin 10150.
    const double bin = seconds < fine_seconds ? std::floor(seconds / bin_seconds)
                                              : fine_bins + std::floor((seconds - fine_seconds) / hitch_bin_seconds);
    // Compared as a double before the cast, since a huge or infinite value would not fit an int.
    const int i = bin >= bins - 1 ? bins - 1 : static_cast<int>(bin);
    ++histogram_[static_cast<size_t>(i)];
    ++count_;
}

double FrameTimes::quantile(double q) const {
    if (count_ == 0) return 0;
    q = q < 0 ? 0 : (q > 1 ? 1 : q);
    // The smallest bin that holds at least ceil(q * n) frames; its middle.
    const long long want = std::max<long long>(1, static_cast<long long>(std::ceil(q * static_cast<double>(count_))));
    long long seen = 0;
    for (int i = 0; i < bins; ++i) {
        seen += histogram_[static_cast<size_t>(i)];
        if (seen >= want)
            return i < fine_bins ? (i + 0.5) * bin_seconds : fine_seconds + (i - fine_bins + 0.5) * hitch_bin_seconds;
    }
    return fine_seconds + hitch_bins * hitch_bin_seconds;
}

// Slow frames have long times, so the 95th percentile time gives the 5th percentile rate: 20.8 ms
// is 48.1 fps.
double FrameTimes::low_fps() const {
    const double slow = quantile(0.95);
    return slow > 0 ? 1 / slow : 0;
}

std::string FrameTimes::summary() const {
    if (count_ == 0) return "no frames drawn";
    const double m = median();
    const double slow = quantile(0.95);
    char buf[160];
    std::snprintf(buf, sizeof buf, "median %.1f ms (%.1f fps), 5th percentile %.1f fps (%.1f ms), %lld frames", m * 1000,
                  1 / m, 1 / slow, slow * 1000, count_);
    return buf;
}

}  // namespace ts
