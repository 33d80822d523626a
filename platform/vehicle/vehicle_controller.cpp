/*
 * Turns driving input into torque, brake and steering on four wheel colliders, and into engine
 * sound and wheel model poses. The work is split between two callbacks: update() refreshes the
 * shared DrivingInput, looks for the gear lever, tunes the sound and poses the models, while
 * fixed_update() reads the resulting command and writes the wheels and the body. Wheel access goes
 * through wheel(), which on first use fills empty slots and records the original grip, spring and
 * damper. Handling presets and suspension changes are computed from those recorded values, so they
 * can be repeated without adding up.
 */
#include "platform/vehicle/vehicle_controller.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"
#include "platform/vehicle/controls.hpp"

namespace ts {

namespace {

// Multiply m/s by this for km/h, divide km/h by it for m/s; speeds inside fixed_update() are in
// m/s.
constexpr float kmh = 3.6f;
constexpr float min_suspension = 0.02f;

// Returns the target itself once it is within one step, so the value neither overshoots nor
// jitters around it. At 180 degrees per second and a 0.02 s step the steering moves 3.6 degrees at
// a time, and 0 to 35 takes ten steps, the last one shorter.
float move_towards(float from, float to, float step) {
    if (std::fabs(to - from) <= step) return to;
    return from + std::copysign(step, to - from);
}

}  // namespace

// The strings are given separately from the member names, so renaming a member leaves its
// described name as it was. Private state such as the smoothed steering angle and the recorded
// wheel values is not described.
void VehicleController::describe(Describe<VehicleController>& d) {
    d.field("front_left_wheel", &VehicleController::front_left_wheel)
        .field("front_right_wheel", &VehicleController::front_right_wheel)
        .field("rear_left_wheel", &VehicleController::rear_left_wheel)
        .field("rear_right_wheel", &VehicleController::rear_right_wheel)
        .field("front_left_model", &VehicleController::front_left_model)
        .field("front_right_model", &VehicleController::front_right_model)
        .field("rear_left_model", &VehicleController::rear_left_model)
        .field("rear_right_model", &VehicleController::rear_right_model)
        .field("drive_wheels", &VehicleController::drive_wheels)
        .field("max_engine_torque", &VehicleController::max_engine_torque)
        .field("drive_ratio", &VehicleController::drive_ratio)
        .field("brake_torque", &VehicleController::brake_torque)
        .field("brake_capacity", &VehicleController::brake_capacity)
        .field("brake_half_rating", &VehicleController::brake_half_rating)
        .field("brake_bias", &VehicleController::brake_bias)
        .field("air_drag", &VehicleController::air_drag)
        .field("max_speed", &VehicleController::max_speed)
        .field("max_reverse_speed", &VehicleController::max_reverse_speed)
        .field("max_steer_angle", &VehicleController::max_steer_angle)
        .field("steer_speed", &VehicleController::steer_speed)
        .field("engine_braking", &VehicleController::engine_braking)
        .field("min_engine_rpm", &VehicleController::min_engine_rpm)
        .field("max_engine_rpm", &VehicleController::max_engine_rpm)
        .field("engine_clip", &VehicleController::engine_clip)
        .field("engine_start_clip", &VehicleController::engine_start_clip)
        .field("min_engine_pitch", &VehicleController::min_engine_pitch)
        .field("max_engine_pitch", &VehicleController::max_engine_pitch)
        .field("engine_volume", &VehicleController::engine_volume)
        .field("driver_view_point", &VehicleController::driver_view_point)
        .field("can_control", &VehicleController::can_control)
        .field("gear", &VehicleController::gear)
        .field("throttle_input", &VehicleController::throttle_input)
        .field("brake_input", &VehicleController::brake_input)
        .field("steer_input", &VehicleController::steer_input)
        .field("engine_rpm", &VehicleController::engine_rpm)
        .field("front_camber", &VehicleController::front_camber)
        .field("rear_camber", &VehicleController::rear_camber);
}

// Uses the optional service lookup, so an engine without a DrivingInput gives null here, whereas
// on_enable() requires the service.
VehicleController* VehicleController::player(Engine& engine) {
    const DrivingInput* input = engine.service<DrivingInput>();
    return input ? input->player() : nullptr;
}

// Looks the wheels up on demand, so the axle operations and measurements also work before awake()
// has run. An index outside 0..3 gives null.
WheelCollider* VehicleController::wheel(int index) {
    if (!wheels_found_) find_wheels();
    switch (index) {
        case front_left: return front_left_wheel.get();
        case front_right: return front_right_wheel.get();
        case rear_left: return rear_left_wheel.get();
        case rear_right: return rear_right_wheel.get();
        default: return nullptr;
    }
}

// Runs once: the flag is set even if some slots stay empty, so colliders added later are not
// picked up. The recorded values must be read before apply_handling() or set_suspension_distance()
// changes the wheels, which holds because both reach the wheels through wheel().
void VehicleController::find_wheels() {
    wheels_found_ = true;
    Ref<WheelCollider>* slots[4] = {&front_left_wheel, &front_right_wheel, &rear_left_wheel, &rear_right_wheel};
    bool missing = false;
    for (auto* s : slots) missing = missing || !*s;
    if (missing) {
        for (WheelCollider* w : game_object().get_components_in_children<WheelCollider>(true)) {
            bool taken = false;
            // A collider already assigned by hand must not fill a second slot as well.
            for (auto* s : slots) taken = taken || s->get() == w;
            if (taken) continue;
            const Vec3 p = transform().inverse_transform_point(w->transform().transform_point(w->center));
            // The slot follows from the wheel centre in car space: (0.8, 0, -1.3) gives 2 + 1 = 3,
            // the rear right. Exactly zero counts as rear and as right. The first collider found
            // for a slot keeps it.
            Ref<WheelCollider>& slot = *slots[(p.z > 0 ? 0 : 2) + (p.x < 0 ? 0 : 1)];
            if (!slot) slot = w;
        }
    }
    for (int i = 0; i < 4; ++i)
        if (WheelCollider* w = slots[i]->get()) {
            base_side_stiffness_[i] = w->sideways_friction.stiffness;
            base_spring_[i] = w->spring;
            base_damper_[i] = w->damper;
        }
}

// Negative while rolling backwards, and 0 without a body; sideways motion does not count, unlike
// in speed().
float VehicleController::forward_speed() const {
    const Rigidbody* rb = body_.get();
    return rb ? glm::dot(rb->velocity(), transform().forward()) : 0.0f;
}

float VehicleController::speed() const {
    const Rigidbody* rb = body_.get();
    return rb ? glm::length(rb->velocity()) * kmh : 0.0f;
}

// With the default capacity of 4000 and half rating of 20000, a rating of 20000 gives 2000 N·m and
// one of 60000 gives 3000. A negative or non-finite rating gives no braking, and the floor of 1 on
// the half rating keeps the divisor above zero.
float VehicleController::wheel_brake_torque() const {
    const float rating = std::isfinite(brake_torque) ? std::max(brake_torque, 0.0f) : 0.0f;
    const float half = std::max(brake_half_rating, 1.0f);
    return std::max(brake_capacity, 0.0f) * rating / (rating + half);
}

// Distance between the midpoints of the two axles along the car's z axis. Zero if a wheel is
// missing, which fixed_update() takes as a sign to skip both the Ackermann geometry and the
// steering help.
float VehicleController::wheelbase() {
    WheelCollider* fl = wheel(front_left);
    WheelCollider* fr = wheel(front_right);
    WheelCollider* rl = wheel(rear_left);
    WheelCollider* rr = wheel(rear_right);
    auto local = [this](WheelCollider* w) { return transform().inverse_transform_point(w->transform().transform_point(w->center)); };
    if (!fl || !fr || !rl || !rr) return 0;
    return std::fabs((local(fl).z + local(fr).z) * 0.5f - (local(rl).z + local(rr).z) * 0.5f);
}

float VehicleController::track_width() {
    WheelCollider* fl = wheel(front_left);
    WheelCollider* fr = wheel(front_right);
    if (!fl || !fr) return 0;
    auto local = [this](WheelCollider* w) { return transform().inverse_transform_point(w->transform().transform_point(w->center)); };
    return std::fabs(local(fr).x - local(fl).x);
}

// The engine starts at idle speed, and the loop starts at half volume and lowest pitch, which is
// what update() computes for idle with the throttle closed.
void VehicleController::awake() {
    body_ = game_object().get_component<Rigidbody>();
    if (!wheels_found_) find_wheels();
    engine_rpm = min_engine_rpm;
    if (engine_clip) {
        // On a child, so that the car's own source (crash sounds) keeps pitch 1.
        GameObject* o = engine().create_object("EngineSound", &transform());
        o->transform().set_local_position(Vec3(0, 0, 0));
        AudioSource* s = o->add_component<AudioSource>();
        s->play_on_awake = false;
        s->clip = engine_clip;
        s->loop = true;
        s->spatial_blend = 1;
        s->min_distance = 5;
        s->max_distance = 50;
        s->volume = engine_volume * 0.5f;
        s->pitch = min_engine_pitch;
        s->play();
        engine_source_ = s;
    }
}

// After the first awake() the loop is already playing, so the check avoids starting it twice;
// after on_disable() has stopped it, this starts it again.
void VehicleController::on_enable() {
    engine().required_service<DrivingInput>().add_vehicle(this);
    if (AudioSource* s = engine_source_.get(); s && !s->is_playing()) s->play();
}

void VehicleController::on_disable() {
    engine().required_service<DrivingInput>().remove_vehicle(this);
    if (AudioSource* s = engine_source_.get()) s->stop();
}

// Each call adds its own source, so the start sound does not disturb the engine loop on the child
// object.
AudioSource* VehicleController::play_engine_start_sound() {
    if (!engine_start_clip || !game_object().active_in_hierarchy()) return nullptr;
    AudioSource* s = game_object().add_component<AudioSource>();
    s->play_on_awake = false;
    s->clip = engine_start_clip;
    s->min_distance = 5;
    s->max_distance = 10;
    s->volume = 1;
    s->loop = false;
    s->spatial_blend = 1;
    s->remove_when_finished = true;
    s->play();
    return s;
}

// Acts only when the lever's value changes, so a gear set by code stays until the lever is next
// moved. The remembered value starts at -1, which makes a lever first seen at 0 or 1 take effect
// at once.
void VehicleController::follow_gear_lever() {
    GearLever* lever = lever_.get();
    if (!lever) return;
    if (lever->value == lever_value_) return;
    lever_value_ = lever->value;
    // Values other than drive and reverse leave the gear alone.
    if (lever_value_ == drive_gear || lever_value_ == reverse_gear) gear = lever_value_;
}

// Multiplies the recorded stiffness, not the current one: going from arcade to drift leaves the
// rear at 0.65 of its original grip, not at 0.65 of 1.25. Noting the preset lets fixed_update()
// call this only when the setting changes.
void VehicleController::apply_handling(const HandlingAids& aids) {
    preset_applied_ = true;
    applied_preset_ = engine().required_service<VehicleSettings>().handling_preset;
    for (int i = 0; i < 4; ++i)
        if (WheelCollider* w = wheel(i))
            w->sideways_friction.stiffness = base_side_stiffness_[i] * (i < 2 ? aids.front_grip : aids.rear_grip);
}

void VehicleController::fixed_update() {
    Rigidbody* rb = body_.get();
    if (!rb) return;
    VehicleSettings& settings = engine().required_service<VehicleSettings>();
    // With control off, the gear and the three inputs keep whatever code last gave them, and the
    // rest of the step runs the same way.
    if (can_control) {
        follow_gear_lever();
        const DrivingCommand c = engine().required_service<DrivingInput>().command(engine());
        throttle_input = c.throttle;
        brake_input = c.brake;
        steer_input = c.steer;
    }
    const HandlingAids aids = HandlingAids::of(settings.handling_preset);
    if (!preset_applied_ || applied_preset_ != settings.handling_preset) apply_handling(aids);

    const float dt = Time::fixed_delta_time;
    const float v_forward = forward_speed();
    const float dir = gear == reverse_gear ? -1.0f : 1.0f;
    // The floor of 0.1 m/s keeps the later divisions by the limit valid when a top speed is set to
    // zero.
    const float limit = std::max((gear == reverse_gear ? max_reverse_speed : max_speed) / kmh, 0.1f);
    // Rolling forwards in reverse gear makes this negative, so the limit does not cut the torque
    // that is slowing the car.
    const float along = v_forward * dir;  // speed in the direction of the gear
    const float top = std::max(max_speed / kmh, 0.1f);

    // Steering, narrowed at speed by the preset, with Ackermann geometry.
    const float lock = max_steer_angle * (1 - aids.speed_steering * std::min(std::fabs(v_forward) / top, 1.0f));
    // With a 35 degree maximum and a speed steering of 0.5, full lock shrinks to 17.5 degrees at
    // top speed. The input is clamped first, so no source can steer past the lock.
    steer_angle_ = move_towards(steer_angle_, std::clamp(steer_input, -1.0f, 1.0f) * lock, steer_speed * dt);
    WheelCollider* fl = wheel(front_left);
    WheelCollider* fr = wheel(front_right);
    const float base = wheelbase();
    const float track = track_width();
    float inner = steer_angle_, outer = steer_angle_;
    if (std::fabs(steer_angle_) > 0.01f && base > 0) {
        // Here r is the turning radius at the middle of the axle. A wheelbase of 2.6 m, a track of
        // 1.5 m and 20 degrees give about 7.14 m, so the inner wheel turns about 22.1 degrees and
        // the outer 18.2. The floor on the inner radius keeps its angle below 90 degrees in very
        // tight turns.
        const float r = base / std::tan(std::fabs(steer_angle_) * deg_to_rad);
        inner = std::copysign(std::atan(base / std::max(r - track * 0.5f, 0.01f)) * rad_to_deg, steer_angle_);
        outer = std::copysign(std::atan(base / (r + track * 0.5f)) * rad_to_deg, steer_angle_);
    }
    // Turning right, the right wheel is the inner one.
    if (fl) fl->steer_angle = steer_angle_ > 0 ? outer : inner;
    if (fr) fr->steer_angle = steer_angle_ > 0 ? inner : outer;

    // Engine: full torque up to 90 % of the limit, none at it.
    const float taper = std::clamp((limit - along) / (0.1f * limit), 0.0f, 1.0f);
    const bool driven[4] = {drive_wheels != DriveWheels::rear, drive_wheels != DriveWheels::rear,
                            drive_wheels != DriveWheels::front, drive_wheels != DriveWheels::front};
    // The torque is split evenly over this count, so 1000 N·m at a ratio of 1 puts 500 on each of
    // two driven wheels or 250 on each of four.
    const int driven_count = drive_wheels == DriveWheels::all ? 4 : 2;
    const float throttle = std::clamp(throttle_input, 0.0f, 1.0f);
    const float brake = std::clamp(brake_input, 0.0f, 1.0f);
    const float per_wheel_motor =
        throttle * max_engine_torque * std::max(drive_ratio, 0.0f) * taper * dir / static_cast<float>(driven_count);
    // Past the limit (downhill) the brakes hold the speed.
    const float over = std::clamp((along - limit * 1.01f) / (0.05f * limit), 0.0f, 1.0f);

    // Overspeed braking starts at 101 % of the limit and is complete at 106 %; the gap above 100 %
    // keeps motor and brakes from working against each other around the limit.
    const float full_brake = wheel_brake_torque();
    const float front_share = std::clamp(brake_bias, 0.0f, 1.0f);
    for (int i = 0; i < 4; ++i) {
        WheelCollider* w = wheel(i);
        if (!w) continue;
        WheelHit hit;
        const bool grounded = w->get_ground_hit(hit);
        float motor = driven[i] ? per_wheel_motor : 0.0f;
        // What the tyre can carry along the road at this load, N·m.
        const float carry = grounded ? w->forward_friction.extremum_value * w->forward_friction.stiffness *
                                           hit.force * std::max(w->radius, 0.01f) * 0.9f
                                     : 0.0f;
        // Traction control: no more torque than the tyre carries, and less
        // while it spins anyway, so a strong engine pulls away, not smokes.
        if (aids.traction_control && driven[i] && grounded) {
            // Slip beyond twice the value at peak grip counts as spinning and halves the allowed
            // torque. The clamp is symmetric because the motor torque is negative in reverse.
            const bool spinning = std::fabs(hit.forward_slip) > 2 * w->forward_friction.extremum_slip;
            const float most = spinning ? 0.5f * carry : carry;
            motor = std::clamp(motor, -most, most);
        }
        // The axle's share is halved between its two wheels: a bias of 0.7 gives 0.35 to each
        // front wheel and 0.15 to each rear one, or 700 and 300 N·m out of 2000.
        const float share = (i < 2 ? front_share : 1 - front_share) * 0.5f;
        float b = (brake + over * 0.5f) * full_brake * share;
        // With the gas up the engine holds the driven wheels at any speed, so
        // the car rolls to a stop and stands instead of drifting on.
        if (driven[i] && throttle < 0.05f) b += engine_braking;
        // ABS: no more than the tyre can carry while the car rolls, so the
        // wheels keep turning and the car keeps steering.
        if (aids.abs && grounded && std::fabs(v_forward) > 1.0f) b = std::min(b, std::max(carry, engine_braking));
        // Both values are written every step, so a released pedal or a gear change leaves no old
        // torque on the wheel.
        w->motor_torque = motor;
        w->brake_torque = b;
    }

    // Standing still it pushes nothing, and the body may sleep.
    if (const Vec3 v = rb->velocity(); air_drag > 0 && glm::length(v) > 0.05f)
        rb->add_force(-v * (air_drag * glm::length(v)));

    // Steering help: a sliding car is turned back towards the way it goes.
    if (aids.steering_help > 0 && base > 0) {
        const Vec3 v = rb->velocity();
        const float v_side = glm::dot(v, transform().right());
        // The absolute forward speed makes reversing straight count as no slip. Below 2 m/s or
        // within 4 degrees the help stays out, since the angle means little at a crawl.
        const float slip = std::atan2(std::fabs(v_side), std::fabs(v_forward)) * rad_to_deg;
        if (glm::length(v) > 2 && slip > 4) {
            const Vec3 up = transform().up();
            Vec3 wv = rb->angular_velocity();
            const float yaw = glm::dot(wv, up);
            // Yaw rate of a car following its front wheels without sliding: 10 m/s at 5 degrees
            // with a 2.5 m wheelbase gives about 0.35 rad/s. Only the spin about the car's up axis
            // is changed, by at most a tenth of the gap per step at full help, so roll and pitch
            // stay with the physics.
            const float wanted = v_forward * std::tan(steer_angle_ * deg_to_rad) / base;
            wv += up * ((wanted - yaw) * aids.steering_help * 0.1f);
            rb->set_angular_velocity(wv);
        }
    }

    // Engine speed follows the road speed, or the throttle while standing.
    float spin = 0;
    // Takes the rim speed of the fastest driven wheel in m/s, converting rpm to rad/s first, so
    // wheelspin raises the revs even when the car hardly moves.
    for (int i = 0; i < 4; ++i)
        if (WheelCollider* w = wheel(i); w && driven[i])
            spin = std::max(spin, std::fabs(w->rpm()) * 0.10471976f * w->radius);
    const float load = std::clamp(std::max(std::fabs(along), spin) / limit, 0.0f, 1.0f);
    const float rev = std::max(load, throttle * 0.25f);
    // Full throttle at a standstill gives a quarter of the range, 800 + 5700 * 0.25 = 2225 rpm
    // with the defaults. The next line closes part of the gap, 12 % at a 0.02 s step, and its cap
    // of 1 prevents overshoot on long steps.
    const float target_rpm = min_engine_rpm + (max_engine_rpm - min_engine_rpm) * rev;
    engine_rpm += (target_rpm - engine_rpm) * std::min(1.0f, 6 * dt);
}

void VehicleController::update() {
    // The lever is a scene object that may come later than the car.
    if (can_control && !lever_ && --lever_search_ <= 0) {
        // The counter starts at 0, so the first frame searches at once; after a miss the next
        // search comes 30 frames later.
        lever_ = GearLever::find(engine());
        lever_search_ = 30;
    }
    if (can_control) engine().required_service<DrivingInput>().refresh(engine());
    if (AudioSource* s = engine_source_.get()) {
        const float span = std::max(max_engine_rpm - min_engine_rpm, 1.0f);
        // The pitch follows the smoothed engine speed: 3650 rpm is halfway from 800 to 6500 and
        // gives 1.35 between 0.8 and 1.9. The floor on the span avoids dividing by zero when both
        // limits are equal.
        const float t = std::clamp((engine_rpm - min_engine_rpm) / span, 0.0f, 1.0f);
        s->pitch = min_engine_pitch + (max_engine_pitch - min_engine_pitch) * t;
        s->volume = engine_volume * (0.5f + 0.5f * std::clamp(throttle_input, 0.0f, 1.0f));
    }
    pose_models();
}

void VehicleController::pose_models() {
    const Ref<Transform>* models[4] = {&front_left_model, &front_right_model, &rear_left_model, &rear_right_model};
    for (int i = 0; i < 4; ++i) {
        Transform* m = models[i]->get();
        WheelCollider* w = wheel(i);
        if (!m || !w) continue;
        Vec3 p;
        Quat q;
        w->get_world_pose(p, q);
        const float camber = i < 2 ? front_camber : rear_camber;
        if (camber != 0) {
            // Tilt between steering and spin, tops towards the car.
            const Quat steered = w->transform().rotation() * glm::angleAxis(w->steer_angle * deg_to_rad, Vec3(0, 1, 0));
            // What is left of the pose once the steered rotation is taken out. Putting the tilt
            // before this part keeps its axis fixed to the steered wheel; after it, the tilt would
            // turn with the wheel and make it wobble.
            const Quat spin = glm::inverse(steered) * q;
            const float sign = (i % 2 == 0) ? -1.0f : 1.0f;
            q = steered * glm::angleAxis(sign * camber * deg_to_rad, Vec3(0, 0, 1)) * spin;
        }
        m->set_position_and_rotation(p, q);
    }
}

// Works on the recorded spring and damper, so repeated calls do not stiffen the car further and a
// longer travel can soften it again. The body's mass is read at the time of the call; before
// awake() the body is fetched directly, and 1000 kg stands in without one.
void VehicleController::set_suspension_distance(bool front_axle, float distance) {
    const float d = std::isfinite(distance) ? std::max(distance, min_suspension) : min_suspension;
    const Rigidbody* rb = body_ ? body_.get() : game_object().get_component<Rigidbody>();
    const float share = (rb ? rb->mass : 1000.0f) * 9.81f / 4;
    for (int i = front_axle ? 0 : 2, end = i + 2; i < end; ++i) {
        WheelCollider* w = wheel(i);
        if (!w) continue;
        w->suspension_distance = d;
        // The spring must carry the car before the travel runs out, or the
        // wheel sinks into the road.
        const float free = std::max(1 - w->target_position, 0.1f) * d;
        // A 1200 kg car puts 2943 N on each wheel; with 0.05 m of free travel the spring needs at
        // least 73575 N/m, which holds the car at 80 % of that travel.
        const float needed = 1.25f * share / free;
        w->spring = std::max(base_spring_[i], needed);
        // Critical damping grows with the square root of the stiffness, so a spring four times as
        // stiff gets twice the damper and bounces no longer than before.
        w->damper = base_spring_[i] > 0 ? base_damper_[i] * std::sqrt(w->spring / base_spring_[i]) : base_damper_[i];
    }
}

// Only stores the angle, limited to 30 degrees either way; pose_models() shows it on the next
// update(), and the colliders are not tilted.
void VehicleController::set_camber(bool front_axle, float degrees) {
    const float c = std::isfinite(degrees) ? std::clamp(degrees, -30.0f, 30.0f) : 0.0f;
    (front_axle ? front_camber : rear_camber) = c;
}

// The flag in these four wrappers picks the axle: true for wheels 0 and 1, false for wheels 2 and
// 3.
void set_front_suspension_distance(VehicleController* c, float distance) {
    if (c) c->set_suspension_distance(true, distance);
}
void set_rear_suspension_distance(VehicleController* c, float distance) {
    if (c) c->set_suspension_distance(false, distance);
}
void set_front_camber(VehicleController* c, float degrees) {
    if (c) c->set_camber(true, degrees);
}
void set_rear_camber(VehicleController* c, float degrees) {
    if (c) c->set_camber(false, degrees);
}

}  // namespace ts
