#pragma once
// The vehicle camera: a rig that follows the player's car. View 0 is the
// chase view behind the car, view 1 the driver's seat. The camera object is
// a child of the rig; the rig keeps it at its own pose, so both always have
// the same world orientation. A pitch that game code gives the camera
// object becomes the chase view's pitch.

#include <vector>

#include "platform/engine/game_object.hpp"
#include "platform/engine/registry.hpp"

namespace ts {

class VehicleController;

class VehicleCamera : public Behaviour {
public:
    static constexpr int chase_view = 0;
    static constexpr int driver_view = 1;

    Ref<Transform> camera;               // empty: the rig's first child
    Ref<VehicleController> target;       // empty: the player's car
    int view = chase_view;               // the view counter
    int view_count = 2;
    float distance = 6;                  // chase: metres behind the car
    float height = 2;                    // chase: metres above it
    float pitch = 10;                    // chase: degrees down
    float follow_speed = 6;              // chase: how quickly it catches up (1/s)
    // Driver's seat: the camera's vertical field of view there (degrees; 0
    // keeps the camera's own). Narrower than the chase view's, so that the
    // road fills the windscreen and the roof and dashboard stay at its edges;
    // the cars' eye points are placed for it.
    float driver_field_of_view = 36;
    float driver_pitch = -1.5;           // driver's seat: degrees down (up when negative) from the car's own

    // The last enabled vehicle camera, or null.
    static VehicleCamera* active(Engine& engine);

    // Published: the next view, wrapping round.
    void ChangeView();
    void set_view(int v);
    bool in_driver_view() const { return view == driver_view; }
    Transform* camera_transform() const;
    VehicleController* followed() const;

    static void describe(Describe<VehicleCamera>& d);
    void on_enable() override;
    void on_disable() override;
    void update() override;
    void late_update() override;

private:
    void adopt_camera_pitch();
    void use_field_of_view(bool driver);
    Ref<VehicleController> followed_;
    bool placed_ = false;  // snapped onto the car once
    float own_field_of_view_ = 0;  // the camera's, while the driver's is on (0: not on)
    float yaw_ = 0;
};

// The kit's vehicle cameras, a service of the engine made by
// install_vehicle_kit(). Cameras come and go with scenes; the newest enabled
// one is active.
struct VehicleCameras {
    std::vector<Ref<VehicleCamera>> cameras;
};

}  // namespace ts
