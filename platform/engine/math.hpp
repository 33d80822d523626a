#pragma once
// Vector maths. +X is right, +Y up, +Z forward; Euler angles are in degrees,
// applied Z first, then X, then Y, and read back in the 0..360 range.

#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace ts {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr float deg_to_rad = 0.017453292519943295f;
inline constexpr float rad_to_deg = 57.29577951308232f;

Quat quat_from_euler(const Vec3& degrees);
Vec3 euler_from_quat(const Quat& q);  // each angle in [0, 360)
float wrap_degrees(float a);          // into [0, 360)
Quat quat_identity();
Quat look_rotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));

inline Vec3 vec_forward() { return {0, 0, 1}; }
inline Vec3 vec_up() { return {0, 1, 0}; }
inline Vec3 vec_right() { return {1, 0, 0}; }

}  // namespace ts
