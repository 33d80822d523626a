/*
 * Places the camera rig once a frame, after the updates, from the pose and gear of the car it
 * follows. late_update() puts the camera object back onto the rig, sets its field of view, picks
 * the car and hands over to the code for the current view. The chase and overhead views ease from
 * the state of the previous frame; placed_ tells them whether that state is valid, and a new car
 * or view clears it so that the rig snaps into place. Enabled rigs keep themselves in a shared
 * engine-wide list whose order decides which one is active.
 */
#include "platform/vehicle/vehicle_camera.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/render/render.hpp"
#include "platform/ui/ui_system.hpp"
#include "platform/vehicle/vehicle_controller.hpp"

namespace ts {

namespace {

// Brings an angle into -180 up to but not including 180. 190 becomes -170; for -190 fmod leaves
// -10, which the added turn makes 350, giving 170.
float wrap180(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0) a += 360.0f;
    return a - 180.0f;
}

// The share of the way an exponential follower covers in dt.
float ease(float speed, float dt) { return 1 - std::exp(-std::max(speed, 0.0f) * dt); }

Vec3 flat_forward(float yaw) { return Vec3(std::sin(yaw * deg_to_rad), 0, std::cos(yaw * deg_to_rad)); }

}  // namespace

void VehicleCamera::describe(Describe<VehicleCamera>& d) {
    d.field("camera", &VehicleCamera::camera)
        .field("target", &VehicleCamera::target)
        .field("view", &VehicleCamera::view)
        .field("view_count", &VehicleCamera::view_count)
        .field("distance", &VehicleCamera::distance)
        .field("height", &VehicleCamera::height)
        .field("pitch", &VehicleCamera::pitch)
        .field("reverse_distance", &VehicleCamera::reverse_distance)
        .field("reverse_height", &VehicleCamera::reverse_height)
        .field("reverse_pitch", &VehicleCamera::reverse_pitch)
        .field("follow_speed", &VehicleCamera::follow_speed)
        .field("gear_change_speed", &VehicleCamera::gear_change_speed)
        .field("pivot_height", &VehicleCamera::pivot_height)
        .field("pull_in_margin", &VehicleCamera::pull_in_margin)
        .field("min_pull_distance", &VehicleCamera::min_pull_distance)
        .field("pull_out_speed", &VehicleCamera::pull_out_speed)
        .field("overhead_height", &VehicleCamera::overhead_height)
        .field("overhead_max_height", &VehicleCamera::overhead_max_height)
        .field("overhead_pitch", &VehicleCamera::overhead_pitch)
        .field("focus_tags", &VehicleCamera::focus_tags)
        .field("focus_range", &VehicleCamera::focus_range)
        .field("focus_radius", &VehicleCamera::focus_radius)
        .field("car_radius", &VehicleCamera::car_radius)
        .field("frame_margin", &VehicleCamera::frame_margin)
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
    // Drops dead references and an earlier entry of this rig, so it is listed once and, being
    // appended last, becomes the active one.
    list.erase(std::remove_if(list.begin(), list.end(), [this](const Ref<VehicleCamera>& r) { return !r || r.get() == this; }),
               list.end());
    list.push_back(this);
}

void VehicleCamera::on_disable() {
    // Hands the camera its own angle back first; otherwise the driver's narrow one would stay on
    // it while the rig is off.
    use_field_of_view(false);
    auto& list = engine().required_service<VehicleCameras>().cameras;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const Ref<VehicleCamera>& r) { return !r || r.get() == this; }),
               list.end());
}

void VehicleCamera::ChangeView() { set_view(view + 1); }

void VehicleCamera::set_view(int v) {
    const int n = std::max(view_count, 1);
    // The second remainder handles negative numbers: with three views, -1 gives 2 and 3 gives 0.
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
    // Just the active rig answers the key, so one press does not switch several rigs at once.
    if (engine().input().pressed(Key::c) && active(engine()) == this) ChangeView();
}

// Whatever turn or offset game code gives the camera object, it goes back
// onto the rig, so the two never disagree.
void VehicleCamera::reseat_camera() {
    Transform* cam = camera_transform();
    // When the rig itself is the camera, resetting its local pose would wipe out the placement.
    if (!cam || cam == &transform()) return;
    // A unit quaternion with w of 1 or -1 is no rotation, hence the two absolute values. Writing
    // is skipped when nothing is off.
    if (std::fabs(std::fabs(cam->local_rotation().w) - 1) > 1e-6f) cam->set_local_rotation(Quat(1, 0, 0, 0));
    if (cam->local_position() != Vec3(0, 0, 0)) cam->set_local_position(Vec3(0, 0, 0));
}

float VehicleCamera::screen_aspect() const {
    if (const UiSystem* ui = engine().service<UiSystem>()) {
        const Vec2 s = ui->screen_size();
        if (s.x > 0 && s.y > 0) return s.x / s.y;
    }
    return 16.0f / 9.0f;
}

// Works on a cached list that holds either an object for each tag or nothing: one tag without an
// object empties it and there is no focus. An object that dies later makes the list count as
// missing, and until the next search is due the loop below returns false.
bool VehicleCamera::focus_point(Vec3& out) {
    if (focus_tags.empty()) return false;
    bool missing = focus_.size() != focus_tags.size();
    for (const Ref<GameObject>& f : focus_) missing = missing || !f;
    // Levels come and go; looking up tags every frame would cost, so the
    // search waits a second after one that found nothing.
    if (missing && focus_search_ <= 0) {
        focus_.clear();
        for (const std::string& tag : focus_tags)
            if (GameObject* o = engine().find_with_tag(tag)) focus_.push_back(o);
        missing = focus_.size() != focus_tags.size();
        if (missing) {
            focus_.clear();
            focus_search_ = 1;
        }
    }
    if (focus_.empty()) return false;
    Vec3 sum(0);
    for (const Ref<GameObject>& f : focus_) {
        if (!f) return false;
        sum += f->transform().position();
    }
    out = sum / static_cast<float>(focus_.size());
    return true;
}

// Casts a ray, and when it hits something passable starts again 5 cm beyond that hit, with `gone`
// holding the distance covered so far. After eight such hits the way counts as free. Without a
// physics world, or with both points nearly the same, the whole length is returned, which also
// avoids dividing by zero.
float VehicleCamera::free_reach(const VehicleController& car, const Vec3& from, const Vec3& to) const {
    const Vec3 d = to - from;
    const float whole = glm::length(d);
    PhysicsWorld* world = engine().service<PhysicsWorld>();
    if (!world || whole < 1e-4f) return whole;
    const Vec3 dir = d / whole;
    float gone = 0;
    // Past the car's own body and anything that moves (cones, traffic): the
    // camera should not jump for a cone.
    for (int i = 0; i < 8 && gone < whole; ++i) {
        RaycastHit hit;
        if (!world->raycast(from + dir * gone, dir, hit, whole - gone + pull_in_margin)) return whole;
        const Rigidbody* body = hit.rigidbody;
        // Things without a rigidbody, and kinematic bodies other than the car's own, block the
        // view.
        const bool passable = (body && body == car.rigidbody()) || (body && !body->is_kinematic);
        if (!passable) return std::min(gone + hit.distance, whole + pull_in_margin);
        gone += hit.distance + 0.05f;
    }
    return whole;
}

// Eases the framing, the yaw and the unobstructed place separately, then shortens the line to the
// pivot for the final pose. Halfway into reverse the default framing is 8.25 m back, 5.1 m up and
// 26.5 degrees down.
void VehicleCamera::place_chase(const VehicleController& car, float k, float dt) {
    const Transform& ct = car.transform();
    const float wanted_reverse = car.gear == VehicleController::reverse_gear ? 1.0f : 0.0f;
    if (!placed_) reverse_ = wanted_reverse;
    else if (std::fabs(wanted_reverse - reverse_) > 1e-3f) reverse_ += (wanted_reverse - reverse_) * ease(gear_change_speed, dt);
    else reverse_ = wanted_reverse;
    const float d = glm::mix(distance, reverse_distance, reverse_);
    const float h = glm::mix(height, reverse_height, reverse_);
    const float p = glm::mix(pitch, reverse_pitch, reverse_);

    const Vec3 f = ct.forward();
    const float car_yaw = std::atan2(f.x, f.z) * rad_to_deg;
    // A car at rest leaves the rig exactly where it is, so that anything
    // flying to the camera can arrive.
    const float turn = wrap180(car_yaw - yaw_);
    if (!placed_ || std::fabs(turn) > 1e-3f) yaw_ = wrap180(yaw_ + turn * k);
    const Vec3 want = ct.position() - flat_forward(yaw_) * d + Vec3(0, h, 0);
    if (!placed_) chase_p_ = want;
    else if (glm::length(want - chase_p_) > 1e-4f) chase_p_ += (want - chase_p_) * k;

    // Pulled in along the line from above the car: in at once, out slowly.
    const Vec3 pivot = ct.position() + Vec3(0, pivot_height, 0);
    const float whole = glm::length(chase_p_ - pivot);
    const float free = free_reach(car, pivot, chase_p_);
    // With 9 m wanted and 5 m free, the default margin leaves 4.6 m. With 1 m free the minimum of
    // 1.5 applies, though never more than the whole line.
    const float allowed =
        free >= whole ? whole : std::min(whole, std::max(free - pull_in_margin, min_pull_distance));
    if (!placed_ || reach_ < 0 || allowed < reach_) reach_ = allowed;
    else if (std::fabs(allowed - reach_) > 1e-3f) reach_ += (allowed - reach_) * ease(pull_out_speed, dt);
    else reach_ = allowed;
    Vec3 at = chase_p_;
    // chase_p_ itself is left alone, so an obstacle does not disturb the following motion and the
    // rig can return along the same line.
    if (reach_ < whole - 1e-4f && whole > 1e-4f) at = pivot + (chase_p_ - pivot) * (reach_ / whole);
    transform().set_position_and_rotation(at, quat_from_euler(Vec3(p, yaw_, 0)));
}

// Gathers circles round the car and, when near enough, the focus, then finds the lowest height
// from which they fit on the screen. The focus is moved to the car's height, and its range is
// measured flat.
void VehicleCamera::place_overhead(const VehicleController& car, float k) {
    const Transform& ct = car.transform();
    const Vec3 f = ct.forward();
    const float car_yaw = std::atan2(f.x, f.z) * rad_to_deg;
    const float turn = wrap180(car_yaw - yaw_);
    if (!placed_ || std::fabs(turn) > 1e-3f) yaw_ = wrap180(yaw_ + turn * k);

    const Vec3 car_p = ct.position();
    struct Round {
        Vec3 centre;
        float radius;
    };
    std::vector<Round> keep{{car_p, car_radius}};
    Vec3 focus(0);
    if (focus_point(focus) && glm::length(Vec2(focus.x - car_p.x, focus.z - car_p.z)) <= focus_range)
        keep.push_back({Vec3(focus.x, car_p.y, focus.z), focus_radius});

    // The middle of what is kept, in the view's own flat axes.
    const Vec3 fw = flat_forward(yaw_);
    const Vec3 rt(fw.z, 0, -fw.x);
    // Bounds of the circles relative to the car. With a focus 20 m straight ahead they run from
    // -2.8 to 23.5 along the view, so the middle lies 10.35 m ahead of the car.
    float r0 = 1e9f, r1 = -1e9f, f0 = 1e9f, f1 = -1e9f;
    for (const Round& c : keep) {
        const float a = glm::dot(c.centre - car_p, rt), b = glm::dot(c.centre - car_p, fw);
        r0 = std::min(r0, a - c.radius), r1 = std::max(r1, a + c.radius);
        f0 = std::min(f0, b - c.radius), f1 = std::max(f1, b + c.radius);
    }
    const Vec3 centre = car_p + rt * ((r0 + r1) / 2) + fw * ((f0 + f1) / 2);

    const float p = std::clamp(overhead_pitch, 10.0f, 90.0f);
    const Quat rot = quat_from_euler(Vec3(p, yaw_, 0));
    const Quat inv = glm::inverse(rot);
    float fov = 60;
    if (Transform* cam = camera_transform())
        if (const Camera* c = cam->game_object().get_component<Camera>()) fov = c->field_of_view;
    const float ty = std::tan(std::clamp(fov, 1.0f, 170.0f) * 0.5f * deg_to_rad);
    const float tx = ty * screen_aspect();
    const float room = std::clamp(1 - 2 * frame_margin, 0.1f, 1.0f);
    // Metres to step back for each metre of height, so that the middle of the screen looks at the
    // centre. At 80 degrees it is about 0.18, or 2.8 m at a height of 16. The clamp on the pitch
    // keeps the tangent away from zero.
    const float back = 1 / std::tan(p * deg_to_rad);
    const auto place = [&](const Vec3& c, float h) { return c - fw * (h * back) + Vec3(0, h, 0); };
    // Tests eight points, 45 degrees apart, on the rim of each circle in camera space: they must
    // lie in front of the eye and inside the frame less its margins. A margin of 0.1 leaves 0.8 of
    // each half-width.
    const auto fits = [&](float h) {
        const Vec3 eye = place(centre, h);
        for (const Round& c : keep)
            for (int i = 0; i < 8; ++i) {
                const float a = static_cast<float>(i) * 0.785398f;
                const Vec3 q = inv * (c.centre + (rt * std::cos(a) + fw * std::sin(a)) * c.radius - eye);
                if (q.z <= 0.1f || std::fabs(q.x) > q.z * tx * room || std::fabs(q.y) > q.z * ty * room) return false;
            }
        return true;
    };
    float lo = std::max(overhead_height, 1.0f), hi = std::max(overhead_max_height, lo);
    float h = lo;
    if (!fits(lo)) {
        // Halves the span with `hi` as the height that is taken to fit. Twenty rounds bring the
        // default 29 m below a millimetre; if even the maximum is too low, the result stays at
        // that maximum.
        for (int i = 0; i < 20; ++i) {
            const float mid = (lo + hi) / 2;
            (fits(mid) ? hi : lo) = mid;
        }
        h = hi;
    }
    // Centre and height are eased rather than the eye's position, which is worked out again from
    // the current yaw so that it agrees with the rotation.
    if (!placed_) {
        over_centre_ = centre;
        over_height_ = h;
    } else {
        if (glm::length(centre - over_centre_) > 1e-4f) over_centre_ += (centre - over_centre_) * k;
        if (std::fabs(h - over_height_) > 1e-4f) over_height_ += (h - over_height_) * k;
    }
    transform().set_position_and_rotation(place(over_centre_, over_height_), rot);
}

void VehicleCamera::use_field_of_view(bool driver) {
    Transform* t = camera_transform();
    Camera* cam = t ? t->game_object().get_component<Camera>() : nullptr;
    if (!cam) return;
    if (driver && driver_field_of_view > 0) {
        // Saved once on entry; on the next frame the camera already carries the driver's angle,
        // and saving again would lose its own.
        if (own_field_of_view_ <= 0) own_field_of_view_ = cam->field_of_view;
        cam->field_of_view = driver_field_of_view;
    } else if (own_field_of_view_ > 0) {
        cam->field_of_view = own_field_of_view_;
        own_field_of_view_ = 0;
    }
}

void VehicleCamera::late_update() {
    reseat_camera();
    // Comes before the return for a missing car, so losing the car in the driver's seat still
    // restores the camera's own angle.
    use_field_of_view(view == driver_view && followed());
    const float dt = engine().time().delta_time;
    // Real time, so the wait between focus searches does not depend on the time scale.
    focus_search_ -= engine().time().unscaled_delta_time;
    VehicleController* car = followed();
    if (car != followed_.get()) {
        followed_ = car;
        placed_ = false;
    }
    if (!car) return;
    if (view != placed_view_) {
        placed_ = false;
        placed_view_ = view;
    }
    const Transform& ct = car->transform();
    if (view == driver_view) {
        // Seated: moves and turns with the car itself.
        transform().set_position_and_rotation(ct.transform_point(car->driver_view_point),
                                              ct.rotation() * quat_from_euler(Vec3(driver_pitch, 0, 0)));
        placed_ = false;
        return;
    }
    // 1 on the first placement, which covers the whole way at once. After that, a follow speed of
    // 4 at 60 frames a second covers about 0.064 of the remaining way each frame.
    const float k = placed_ ? ease(follow_speed, dt) : 1.0f;
    if (view == overhead_view) place_overhead(*car, k);
    else place_chase(*car, k, dt);
    placed_ = true;
}

}  // namespace ts
