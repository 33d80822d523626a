#pragma once
// What the bumper sensor tells the player, apart from the scene: which
// distance band the nearest obstacle is in, how fast the beep repeats, and
// where the rear wheels will roll with the steering as it is. Distances are
// metres from the bumper the sensor follows; car space is x right, z forward.

#include "platform/engine/math.hpp"

namespace ts {

enum class SensorBand { clear, green, amber, red };

struct SensorBands {
    float red = 0.5f;    // nearer than this: stop
    float amber = 1.0f;  // nearer than this: slowly
    float reach = 1.6f;  // the sensor's own reach; nearer than this: green

    // A negative distance is nothing seen.
    SensorBand band(float distance) const;
    // Seconds from one beep to the start of the next, shorter the nearer the
    // obstacle; 0 when nothing is in reach.
    float beep_interval(float distance) const;

    static constexpr float slowest_beep = 0.7f;   // at the edge of the reach
    static constexpr float fastest_beep = 0.1f;   // at `solid_tone` and nearer: all but one tone
    static constexpr float solid_tone = 0.25f;
};

// The car as the parking aids see it, in its own space.
struct CarShape {
    float half_width = 0.9f;  // of the body
    float front = 2.0f;       // z of the front bumper
    float rear = -2.0f;       // z of the rear bumper
    float rear_axle = -1.3f;  // z of the rear wheels' centres
    float wheelbase = 2.6f;
    float rear_track = 1.5f;  // between the rear wheels' centres
    float front_track = 1.5f;
    float ground = 0;         // y of the road under the wheels

    float bumper(bool reversing) const { return reversing ? rear : front; }
};

// Where a point carried by the car (x, z in car space) will be once the car
// has rolled `s` metres, measured at the middle of its rear axle, with the
// front wheels at `steer` degrees (positive right), forwards or in reverse.
// The rear axle turns about a point on its own line, as a car without
// rear-wheel steering does.
Vec2 rolled_point(const CarShape& car, Vec2 point, float steer, bool reversing, float s);

// The steering of the front axle's middle, in degrees, from the angles of its
// two wheels: each wheel points at right angles to the line to the turning
// centre, so the inner one turns more than the middle and the outer one less.
float axle_steer(const CarShape& car, float front_left, float front_right);

// How far the rear axle rolls before the rear wheels cross the line of the
// bumper the car is heading for, when it goes straight.
inline float rear_wheels_to_bumper(const CarShape& car, bool reversing) {
    return reversing ? car.rear_axle - car.rear : car.front - car.rear_axle;
}

}  // namespace ts
