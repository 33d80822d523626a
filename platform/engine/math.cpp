/*
 * Converts between Euler angles in degrees, quaternions and look directions. Both Euler functions
 * rely on the same Y times X times Z product, so its order must change in both or neither.
 */
#include "platform/engine/math.hpp"

#include <cmath>

namespace ts {

// For -90, fmod keeps the sign and the first correction gives 270.
float wrap_degrees(float a) {
    float r = std::fmod(a, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;
    // Rounding noise just below a full turn reads as 0.
    if (r > 359.9999f) r = 0.0f;
    return r;
}

Quat quat_identity() { return Quat(1, 0, 0, 0); }

Quat quat_from_euler(const Vec3& d) {
    const Quat qx = glm::angleAxis(d.x * deg_to_rad, Vec3(1, 0, 0));
    const Quat qy = glm::angleAxis(d.y * deg_to_rad, Vec3(0, 1, 0));
    const Quat qz = glm::angleAxis(d.z * deg_to_rad, Vec3(0, 0, 1));
    return qy * qx * qz;
}

Vec3 euler_from_quat(const Quat& q) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // m[col][row]; rotation = Ry * Rx * Rz.
    const float m12 = m[2][1];
    float x, y, z;
    // Close to a pitch of 90 degrees the Y and Z turns share one axis, so z is set to 0 and y
    // takes the whole turn.
    if (std::fabs(m12) < 0.99999f) {
        x = std::asin(-m12);
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        x = m12 < 0 ? 1.5707963267948966f : -1.5707963267948966f;
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {wrap_degrees(x * rad_to_deg), wrap_degrees(y * rad_to_deg), wrap_degrees(z * rad_to_deg)};
}

Quat look_rotation(const Vec3& forward, const Vec3& up) {
    const float len = glm::length(forward);
    if (len < 1e-6f) return quat_identity();
    const Vec3 f = forward / len;
    Vec3 r = glm::cross(up, f);
    // Looking straight up makes up and f parallel and their cross product zero; +X then gives r =
    // (0, 0, 1).
    if (glm::length(r) < 1e-6f) r = glm::cross(Vec3(0, 0, 1) == f ? Vec3(0, 1, 0) : Vec3(1, 0, 0), f);
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    glm::mat3 m;
    m[0] = r;
    m[1] = u;
    m[2] = f;
    return glm::quat_cast(m);
}

}  // namespace ts
