#include "platform/vehicle/vehicle_camera.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"
#include "platform/render/render.hpp"
#include "platform/vehicle/vehicle_controller.hpp"

namespace ts {

namespace {

float wrap180(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0) a += 360.0f;
    return a - 180.0f;
}

}  // namespace

void VehicleCamera::describe(Describe<VehicleCamera>& d) {
    d.field("camera", &VehicleCamera::camera)
        .field("target", &VehicleCamera::target)
        .field("view", &VehicleCamera::view)
        .field("view_count", &VehicleCamera::view_count)
        .field("distance", &VehicleCamera::distance)
        .field("height", &VehicleCamera::height)
        .field("pitch", &VehicleCamera::pitch)
        .field("follow_speed", &VehicleCamera::follow_speed)
        .field("driver_field_of_view", &VehicleCamera::driver_field_of_view)
        .field("driver_pitch", &VehicleCamera::driver_pitch)
        .method("ChangeView", &VehicleCamera::ChangeView);
}

VehicleCamera* VehicleCamera::active(Engine& engine) {
    const VehicleCameras* all = engine.service<VehicleCameras>();
    if (!all) return nullptr;
    auto& list = all->cameras;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (VehicleCamera* c = it->get(); c && c->is_active_and_enabled()) return c;
    return nullptr;
}

void VehicleCamera::on_enable() {
    auto& list = engine().required_service<VehicleCameras>().cameras;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const Ref<VehicleCamera>& r) { return !r || r.get() == this; }),
               list.end());
    list.push_back(this);
}

void VehicleCamera::on_disable() {
    use_field_of_view(false);
    auto& list = engine().required_service<VehicleCameras>().cameras;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const Ref<VehicleCamera>& r) { return !r || r.get() == this; }),
               list.end());
}

void VehicleCamera::ChangeView() { set_view(view + 1); }

void VehicleCamera::set_view(int v) {
    const int n = std::max(view_count, 1);
    view = ((v % n) + n) % n;
}

Transform* VehicleCamera::camera_transform() const {
    if (Transform* t = camera.get()) return t;
    return transform().child_count() > 0 ? transform().child(0) : nullptr;
}

VehicleController* VehicleCamera::followed() const {
    if (VehicleController* t = target.get()) return t;
    return VehicleController::player(engine());
}

void VehicleCamera::update() {
    if (engine().input().pressed(Key::c) && active(engine()) == this) ChangeView();
}

void VehicleCamera::adopt_camera_pitch() {
    Transform* cam = camera_transform();
    if (!cam || cam == &transform()) return;
    const Quat local = cam->local_rotation();
    if (std::fabs(std::fabs(local.w) - 1) > 1e-6f) {
        if (view == chase_view) pitch = wrap180(cam->euler_angles().x);
        cam->set_local_rotation(Quat(1, 0, 0, 0));
    }
    if (cam->local_position() != Vec3(0, 0, 0)) cam->set_local_position(Vec3(0, 0, 0));
}

void VehicleCamera::use_field_of_view(bool driver) {
    Transform* t = camera_transform();
    Camera* cam = t ? t->game_object().get_component<Camera>() : nullptr;
    if (!cam) return;
    if (driver && driver_field_of_view > 0) {
        if (own_field_of_view_ <= 0) own_field_of_view_ = cam->field_of_view;
        cam->field_of_view = driver_field_of_view;
    } else if (own_field_of_view_ > 0) {
        cam->field_of_view = own_field_of_view_;
        own_field_of_view_ = 0;
    }
}

void VehicleCamera::late_update() {
    adopt_camera_pitch();
    use_field_of_view(view == driver_view && followed());
    VehicleController* car = followed();
    if (car != followed_.get()) {
        followed_ = car;
        placed_ = false;
    }
    if (!car) return;
    const Transform& ct = car->transform();
    if (view == driver_view) {
        // Seated: moves and turns with the car itself.
        transform().set_position_and_rotation(ct.transform_point(car->driver_view_point),
                                              ct.rotation() * quat_from_euler(Vec3(driver_pitch, 0, 0)));
        placed_ = false;
        return;
    }
    const Vec3 f = ct.forward();
    const float car_yaw = std::atan2(f.x, f.z) * rad_to_deg;
    const float dt = engine().time().delta_time;
    const float k = placed_ ? 1 - std::exp(-std::max(follow_speed, 0.0f) * dt) : 1.0f;
    // A car at rest leaves the rig exactly where it is, so that anything
    // flying to the camera can arrive.
    const float turn = wrap180(car_yaw - yaw_);
    if (!placed_ || std::fabs(turn) > 1e-3f) yaw_ = wrap180(yaw_ + turn * k);
    const Vec3 back(std::sin(yaw_ * deg_to_rad), 0, std::cos(yaw_ * deg_to_rad));
    const Vec3 want = ct.position() - back * distance + Vec3(0, height, 0);
    Vec3 p = transform().position();
    if (!placed_) p = want;
    else if (glm::length(want - p) > 1e-4f) p += (want - p) * k;
    transform().set_position_and_rotation(p, quat_from_euler(Vec3(pitch, yaw_, 0)));
    placed_ = true;
}

}  // namespace ts
