#pragma once
// The bumper sensor: a trigger volume that follows the bumper facing the
// direction of travel and switches the sensor camera on near obstacles. While
// something is inside, it measures how far the nearest obstacle in the car's
// path is from the bumper.

#include <vector>

#include "game/play/sensor_bands.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"

namespace ts {

class GameManager;
class ParkingCheckSc;

class SensorScript : public Behaviour {
public:
    Ref<Transform> ForwardTarget;
    Ref<Transform> BackwardTarget;
    Ref<Transform> Target;                  // runtime: the point followed now
    Ref<GameManager> gm;                    // runtime
    std::vector<Ref<Collider>> colliders;   // runtime: obstacles inside, each once
    Ref<ParkingCheckSc> parkingCheck;       // runtime
    // Runtime: metres from the followed bumper to the nearest obstacle
    // straight ahead of it within the car's width, -1 for none; and how far
    // beyond the bumper the volume reaches.
    float distance = -1;
    float reach = 0;

    static void describe(Describe<SensorScript>& d);

    void start() override;
    void update() override;
    void on_trigger_stay(Collider& other) override;
    void on_trigger_exit(Collider& other) override;

    // The car the sensor came on, and its shape; null and defaults before the first frame.
    Rigidbody* car() const { return car_.get(); }
    const CarShape& car_shape() const { return shape_; }
    bool following_rear() const;
    // The obstacles the sensor counts: plain ones and traffic.
    static bool is_obstacle(const GameObject& o);

private:
    void measure();
    float reach_beyond(const Transform* target, bool rear) const;

    Ref<Rigidbody> car_;
    CarShape shape_;
};

// The car's body box, bumpers, rear axle, track and the road under it, in car
// space, from its colliders and wheels.
CarShape measure_car(GameObject& car);

}  // namespace ts
