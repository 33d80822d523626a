/*
 * Sorts a heading into the level's own window, the opposite one, or neither, and for neither works
 * out which way to steer.
 */
#include "game/play/spot_heading.hpp"

#include <cmath>

namespace ts {

namespace {

// Into [0, 360).
float wrapped(float a) {
    const float w = std::fmod(a, 360.0f);
    return w < 0 ? w + 360.0f : w;
}

// Into [-180, 180).
float signed_wrapped(float a) { return wrapped(a + 180.0f) - 180.0f; }

}  // namespace

bool heading_in_window(float yaw, float min, float max) {
    if (max < min) return false;
    if (max - min >= 360) return true;
    // Measured upwards from min: for -195..-165 and a yaw of 170, 365 wraps to 5, within the 30
    // degrees allowed.
    return wrapped(yaw - min) <= max - min;
}

SpotHeading spot_heading(float yaw, const HeadingWindows& w, bool forwardparking, bool reversing) {
    const float lo = forwardparking ? w.min : w.min_rev;
    const float hi = forwardparking ? w.max : w.max_rev;
    SpotHeading out;
    if (heading_in_window(yaw, lo, hi)) {
        out.state = SpotHeading::parked;
        return out;
    }
    if (forwardparking ? heading_in_window(yaw, w.min_rev, w.max_rev) : heading_in_window(yaw, w.min, w.max)) {
        out.state = SpotHeading::wrong_way;
        return out;
    }
    // Positive: the nose must turn right, which raises the heading.
    const bool nose_right = signed_wrapped((lo + hi) / 2 - yaw) > 0;
    out.state = SpotHeading::straighten;
    // Reverse flips the answer: a nose that must swing right then needs the wheels turned left.
    out.turn = nose_right != reversing ? Turn::right : Turn::left;
    return out;
}

}  // namespace ts
