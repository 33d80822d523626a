#pragma once
// What the car's heading comes to once it stands in both zones of a spot,
// apart from the scene: parked, the wrong way round, or near enough the
// right way that it only needs straightening, and which way to steer for it.

namespace ts {

enum class Turn { left, right };

// The two heading windows of a level, in degrees.
struct HeadingWindows {
    float min = 0, max = 0;          // facing the way a forward-parking level asks
    float min_rev = 0, max_rev = 0;  // the way a reverse-parking level asks
};

struct SpotHeading {
    enum State { parked, wrong_way, straighten } state = straighten;
    Turn turn = Turn::left;  // straighten: steer this way with the gear in use
};

// A window contains the heading when it, or the heading a whole turn more or
// less, lies within [min, max], both ends included: a window of -195..-165
// holds a heading read as 170 as well as -170.
bool heading_in_window(float yaw, float min, float max);

// The heading `yaw` (degrees, positive turns right) of a car inside both zones
// of a spot of a level that asks for forward parking or not. Between the
// windows, the turn brings the car towards the middle of the right window the
// short way: the nose turns the way the wheels are steered when driving
// forwards and the other way in reverse.
SpotHeading spot_heading(float yaw, const HeadingWindows& windows, bool forwardparking, bool reversing);

}  // namespace ts
