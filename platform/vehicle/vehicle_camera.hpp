#pragma once
// The vehicle camera: a rig that follows the player's car. View 0 is the
// chase view behind the car, view 1 the driver's seat, view 2 the view from
// above. The camera object is a child of the rig; the rig keeps it at its
// own pose, so both always have the same world orientation (a fly-in that
// ends on either ends on both).
//
// Chase: behind and above the car, turned with it, never round it. In
// reverse it rises, backs off and looks down more steeply, so the ground
// the car backs onto (between the camera and the boot) is in view; steering
// left still moves the boot to the left of the screen. Something solid
// between the car and the camera's place pulls the camera in along that
// line at once; it eases back out when the way is clear.
//
// Overhead: high over the car, the top of the screen the way the car faces.
// When the objects tagged `focus_tags` (their middle) are within
// `focus_range`, it climbs and shifts until both the car and them are in
// view.

#include <string>
#include <vector>

#include "platform/engine/game_object.hpp"
#include "platform/engine/registry.hpp"

namespace ts {

class VehicleController;

class VehicleCamera : public Behaviour {
public:
    static constexpr int chase_view = 0;
    static constexpr int driver_view = 1;
    static constexpr int overhead_view = 2;

    Ref<Transform> camera;               // empty: the rig's first child
    Ref<VehicleController> target;       // empty: the player's car
    int view = chase_view;               // the view counter
    int view_count = 3;
    // Chase, driving forwards: metres behind and above the car's origin, degrees down.
    float distance = 8;
    float height = 4.2f;
    float pitch = 15;
    // Chase, in reverse gear.
    float reverse_distance = 8.5f;
    float reverse_height = 6;
    float reverse_pitch = 38;
    float follow_speed = 4;              // how quickly it catches up with the car (1/s)
    float gear_change_speed = 2.5f;      // how quickly it goes between the two framings (1/s)
    // Pull-in: the line from this high above the car's origin to the wanted place.
    float pivot_height = 1.2f;
    float pull_in_margin = 0.4f;         // metres kept short of what is in the way
    float min_pull_distance = 1.5f;      // never nearer the pivot than this
    float pull_out_speed = 1.5f;         // how quickly it goes back out (1/s)
    // Overhead.
    float overhead_height = 16;          // metres over the car, at least
    float overhead_max_height = 45;
    float overhead_pitch = 80;           // degrees down; 90 straight down
    std::vector<std::string> focus_tags; // framed with the car when near
    float focus_range = 30;              // metres from the car to the focus
    float focus_radius = 3.5f;           // metres round the focus kept in view
    float car_radius = 2.8f;             // metres round the car kept in view
    float frame_margin = 0.1f;           // share of the screen kept clear at each edge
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
    // 0 driving forwards, 1 in reverse, in between while it changes.
    float reverse_share() const { return reverse_; }
    // The middle of the focus objects, when there are any.
    bool focus_point(Vec3& out);

    static void describe(Describe<VehicleCamera>& d);
    void on_enable() override;
    void on_disable() override;
    void update() override;
    void late_update() override;

private:
    void reseat_camera();
    void place_chase(const VehicleController& car, float k, float dt);
    void place_overhead(const VehicleController& car, float k);
    // Metres from `from` towards `to` that are free, or the whole way.
    float free_reach(const VehicleController& car, const Vec3& from, const Vec3& to) const;
    float screen_aspect() const;
    void use_field_of_view(bool driver);

    Ref<VehicleController> followed_;
    bool placed_ = false;  // snapped onto the car once in this view
    int placed_view_ = -1;
    float own_field_of_view_ = 0;  // the camera's, while the driver's is on (0: not on)
    float yaw_ = 0;
    float reverse_ = 0;
    float reach_ = -1;     // the pulled-in length of the line, or -1 for all of it
    Vec3 chase_p_{0};      // where the chase view would be with nothing in the way
    Vec3 over_centre_{0};
    float over_height_ = 0;
    std::vector<Ref<GameObject>> focus_;
    float focus_search_ = 0;  // seconds until the next look for focus objects
};

// The kit's vehicle cameras, a service of the engine made by
// install_vehicle_kit(). Cameras come and go with scenes; the newest enabled
// one is active.
struct VehicleCameras {
    std::vector<Ref<VehicleCamera>> cameras;
};

}  // namespace ts
