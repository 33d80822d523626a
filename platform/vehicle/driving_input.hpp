#pragma once
// What the drivers' hands say, gathered from every device into one command:
// the on-screen controls of the active input panel, device tilt, the keyboard
// (game controllers arrive as keys), and scripted input from tests and
// scenarios. Pedals take the strongest source; steering comes from the device
// used last, unless a script holds it.

#include <vector>

#include "platform/engine/game_object.hpp"
#include "platform/vehicle/vehicle_settings.hpp"

namespace ts {

class VehicleController;
class VehicleInputPanel;

struct DrivingCommand {
    float throttle = 0;  // 0..1
    float brake = 0;     // 0..1
    float steer = 0;     // -1..1, right positive
};

enum class InputDevice { touch, keyboard };

// The keys the kit reads (also shown by --help).
struct DrivingKeys {
    static const char* help();
};

// A service of the engine, made by install_vehicle_kit().
class DrivingInput {
public:
    // Held until changed, 0..1 each.
    float scripted_gas = 0;
    float scripted_brake = 0;
    float scripted_left = 0;
    float scripted_right = 0;
    // While set, steering is this value whatever the devices say.
    bool scripted_steer_held = false;
    float scripted_steer = 0;

    // Once per frame (later calls in the same frame do nothing): keyboard
    // ramps, which device was used last, the gear key.
    void refresh(Engine& engine);
    DrivingCommand command(Engine& engine);

    InputDevice last_device() const { return last_device_; }
    // Device roll in degrees from the calibrated angle, and the tilt
    // steering that gives (dead zone and full lock from the settings).
    float tilt_angle(Engine& engine) const;
    float tilt_steer(Engine& engine) const;
    // The way the device is held now becomes straight ahead.
    void recalibrate_tilt(Engine& engine);
    void clear_scripted();

    // Panels tell the hub when they come and go.
    void add_panel(VehicleInputPanel* p);
    void remove_panel(VehicleInputPanel* p);
    VehicleInputPanel* panel() const;
    // And so do the cars.
    void add_vehicle(VehicleController* v);
    void remove_vehicle(VehicleController* v);
    // The first enabled car that reads this input, or null.
    VehicleController* player() const;

private:
    long long refreshed_frame_ = -1;
    InputDevice last_device_ = InputDevice::touch;
    MobileControlStyle last_style_ = MobileControlStyle::touch_buttons;
    float key_steer_ = 0;
    float tilt_zero_ = 0;
    std::vector<Ref<VehicleInputPanel>> panels_;
    std::vector<Ref<VehicleController>> vehicles_;
};

// Raw roll of the device in degrees from its tilt vector: positive when the
// right edge is down.
float device_roll(const Vec3& tilt);

}  // namespace ts
