#include "game/play/sensor_bands.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ts {

SensorBand SensorBands::band(float distance) const {
    if (distance < 0 || distance >= reach) return SensorBand::clear;
    if (distance < red) return SensorBand::red;
    if (distance < amber) return SensorBand::amber;
    return SensorBand::green;
}

float SensorBands::beep_interval(float distance) const {
    if (band(distance) == SensorBand::clear) return 0;
    const float span = std::max(reach - solid_tone, 0.01f);
    const float t = std::clamp((distance - solid_tone) / span, 0.0f, 1.0f);
    return fastest_beep + t * (slowest_beep - fastest_beep);
}

Vec2 rolled_point(const CarShape& car, Vec2 point, float steer, bool reversing, float s) {
    // Heading turns by the path's curvature times the distance rolled; the
    // rear axle's middle runs along the arc, and the point rides along.
    const float dir = reversing ? -1.0f : 1.0f;
    const float curvature = car.wheelbase > 0 ? std::tan(steer * deg_to_rad) / car.wheelbase : 0.0f;
    const float heading = dir * curvature * s;
    Vec2 axle;
    if (std::fabs(curvature) < 1e-6f) axle = Vec2(0, dir * s);
    else axle = Vec2((1 - std::cos(heading)) / curvature, std::sin(heading) / curvature);
    const Vec2 right(std::cos(heading), -std::sin(heading));
    const Vec2 forward(std::sin(heading), std::cos(heading));
    const Vec2 from_axle(point.x, point.y - car.rear_axle);
    return Vec2(0, car.rear_axle) + axle + right * from_axle.x + forward * from_axle.y;
}

float axle_steer(const CarShape& car, float front_left, float front_right) {
    if (car.wheelbase <= 0) return 0;
    // Each wheel's line meets the rear axle's at the centre, x = wheelbase / tan + the wheel's own x.
    float sum = 0;
    int n = 0;
    for (const auto& [angle, x] : {std::pair{front_left, -car.front_track / 2}, std::pair{front_right, car.front_track / 2}}) {
        const float t = std::tan(angle * deg_to_rad);
        if (std::fabs(t) < 1e-5f) continue;
        sum += car.wheelbase / t + x;
        ++n;
    }
    if (n == 0) return 0;
    const float centre = sum / n;
    return std::atan(car.wheelbase / centre) * rad_to_deg;
}

}  // namespace ts
