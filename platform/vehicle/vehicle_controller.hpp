#pragma once
// The vehicle controller: sits on a car's root next to its Rigidbody and
// drives four wheel colliders from the driving input. The front pair steers
// (with Ackermann geometry); the driven wheels are a setting. The gear comes
// from the on-screen gear lever (0 drive, 1 reverse); the gas pedal drives
// in the chosen direction and the brake pedal brakes. It also plays the
// engine sound, poses the wheel models (with camber) and holds the car's
// top speed.

#include "platform/audio/audio.hpp"
#include "platform/engine/assets.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/vehicle/driving_input.hpp"
#include "platform/vehicle/vehicle_settings.hpp"

namespace ts {

class GearLever;

enum class DriveWheels { front = 0, rear = 1, all = 2 };

class VehicleController : public Behaviour {
public:
    static constexpr int drive_gear = 0;
    static constexpr int reverse_gear = 1;
    enum WheelIndex { front_left = 0, front_right = 1, rear_left = 2, rear_right = 3 };

    // Empty wheels are found among the children's wheel colliders by where
    // they sit (z > 0 front, x < 0 left).
    Ref<WheelCollider> front_left_wheel, front_right_wheel, rear_left_wheel, rear_right_wheel;
    // Posed on the wheels every frame; may be empty.
    Ref<Transform> front_left_model, front_right_model, rear_left_model, rear_right_model;
    DriveWheels drive_wheels = DriveWheels::rear;

    float max_engine_torque = 1000;  // N·m of the engine
    // The car's gearing: torque at the driven wheels together per N·m of the
    // engine. It is what makes one car pull harder than another on the
    // same engine torque.
    float drive_ratio = 1;
    // The brakes' rating, N·m. What reaches the wheels levels off as the
    // rating grows: wheel_brake_torque() approaches brake_capacity, and a
    // rating of brake_half_rating gives half of it. So every bigger brake
    // stops shorter, and none locks the wheels straight away.
    float brake_torque = 20000;
    float brake_capacity = 4000;       // N·m at the four wheels together
    float brake_half_rating = 20000;   // N·m of rating
    float brake_bias = 0.7f;            // the front axle's share, 0..1
    // Air resistance, newtons per (m/s)²: what holds a car below its speed
    // limit when its engine cannot pull it there.
    float air_drag = 0;
    float max_speed = 60;            // km/h, forwards
    float max_reverse_speed = 20;    // km/h
    float max_steer_angle = 35;      // degrees, of the axle's middle
    float steer_speed = 180;         // degrees per second the front wheels turn
    float engine_braking = 120;      // N·m per driven wheel with the gas up

    float min_engine_rpm = 800;
    float max_engine_rpm = 6500;
    Asset<AudioClip> engine_clip;        // loops while the car lives
    Asset<AudioClip> engine_start_clip;  // see play_engine_start_sound()
    float min_engine_pitch = 0.8f;
    float max_engine_pitch = 1.9f;
    float engine_volume = 0.6f;
    Vec3 driver_view_point{-0.35f, 1.1f, 0.1f};  // the driver's eyes, car space

    // Off: the car ignores the driving input and drives from the three
    // input fields below, as code sets them.
    bool can_control = true;

    // Runtime.
    int gear = drive_gear;
    float throttle_input = 0;  // 0..1
    float brake_input = 0;     // 0..1
    float steer_input = 0;     // -1..1
    float engine_rpm = 0;
    float front_camber = 0;  // degrees, tops in; the models only
    float rear_camber = 0;

    static void describe(Describe<VehicleController>& d);

    // The first enabled controller that reads the driving input, or null.
    static VehicleController* player(Engine& engine);

    Rigidbody* rigidbody() const { return body_.get(); }
    WheelCollider* wheel(int index);  // null when missing
    // km/h, whatever the direction; signed m/s along the car's forward axis.
    float speed() const;
    float forward_speed() const;
    // N·m at the four wheels together at full pedal, from the brakes' rating.
    float wheel_brake_torque() const;
    float wheelbase();
    float track_width();
    AudioSource* engine_sound() const { return engine_source_.get(); }
    // What the whole-axle operations below do.
    void set_suspension_distance(bool front_axle, float distance);
    void set_camber(bool front_axle, float degrees);

    // A one-shot source on the car for engine_start_clip: minimum distance
    // 5, maximum 10, volume 1, no loop, playing at once, removed when it
    // ends. It only plays the sound. Null without a clip.
    AudioSource* play_engine_start_sound();

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void fixed_update() override;
    void update() override;

private:
    void find_wheels();
    void follow_gear_lever();
    void apply_handling(const HandlingAids& aids);
    void drive(float dt);
    void update_engine(float dt);
    void pose_models();

    Ref<Rigidbody> body_;
    Ref<GearLever> lever_;
    int lever_value_ = -1;  // the value last acted on
    int lever_search_ = 0;  // frames until the next look for a lever
    Ref<AudioSource> engine_source_;
    bool wheels_found_ = false;
    float steer_angle_ = 0;  // the axle's middle, degrees
    float base_side_stiffness_[4] = {1, 1, 1, 1};
    float base_spring_[4] = {0, 0, 0, 0};
    float base_damper_[4] = {0, 0, 0, 0};
    HandlingPreset applied_preset_ = HandlingPreset::simulation;
    bool preset_applied_ = false;
};

// Whole-axle operations for the garage and the set-up applier. A null
// controller is left alone. Suspension distances are in metres (at least
// 0.02, with springs stiffened where needed so the car still rests inside
// the travel); camber is in degrees.
void set_front_suspension_distance(VehicleController* controller, float distance);
void set_rear_suspension_distance(VehicleController* controller, float distance);
void set_front_camber(VehicleController* controller, float degrees);
void set_rear_camber(VehicleController* controller, float degrees);

}  // namespace ts
