/*
 * Follows a point at one end of the car, keeps a list of the obstacles inside its trigger volume,
 * and measures the gap from the bumper to the nearest one. Start measures the car and then
 * detaches the sensor from it, so the car has to be found first. Trigger contacts fill and empty
 * the list; each update prunes it, moves the sensor to its target and casts rays only while
 * something is listed. The controller is told of detection from the contacts, and the measured
 * distance and reach are left in fields.
 */
#include "game/play/sensor_script.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/play/game_manager.hpp"
#include "game/play/level_script.hpp"
#include "game/play/parking_check.hpp"
#include "game/play/play_registration.hpp"
#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/physics/wheel_collider.hpp"
#include "platform/vehicle/vehicle_controller.hpp"

namespace ts {

namespace {

// The sensor's rays: across the car's width, low enough for a kerb-high block
// and high enough for a car's bumper, from just off the car's own box.
constexpr float ray_heights[] = {0.15f, 0.4f, 0.7f};
// Must stay above 1, because the spacing of the rays divides by rays_across - 1.
constexpr int rays_across = 5;
constexpr float ray_lift_off = 0.02f;
// A face turned this far up is road (a ramp ahead), not an obstacle.
constexpr float ground_facing = 0.7f;

}  // namespace

// Both the trigger contacts and the ray hits go through this test, so an object with any other tag
// neither enters the list nor counts towards the distance.
bool SensorScript::is_obstacle(const GameObject& o) {
    return o.tag == "Untagged" || o.tag.empty() || o.tag == "Traffic";
}

// Works in two passes: the solid boxes give the body's outline and estimated axles, then four
// present wheels replace the axle, track and ground figures. With neither, the defaults of
// CarShape remain.
CarShape measure_car(GameObject& car) {
    CarShape shape;
    const Transform& ct = car.transform();
    Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (BoxCollider* box : car.get_components_in_children<BoxCollider>(true)) {
        // Triggers and boxes that belong to another rigidbody are not part of the car's body and
        // would make the outline too large.
        if (box->is_trigger || box->attached_rigidbody() != car.get_component<Rigidbody>()) continue;
        const Transform& t = box->transform();
        for (int i = 0; i < 8; ++i) {
            // The three low bits of i pick the sign on each axis, so 0 to 7 covers the eight
            // corners. All are needed because a box may be turned relative to the car.
            const Vec3 corner = box->center + box->size * 0.5f * Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
            const Vec3 p = ct.inverse_transform_point(t.transform_point(corner));
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    }
    // The bounds start inverted, so this holds only if at least one box was counted.
    if (lo.x <= hi.x) {
        shape.half_width = std::max(-lo.x, hi.x);
        shape.front = hi.z;
        shape.rear = lo.z;
        // Without wheels to say otherwise, axles a fifth of the length in from each end.
        shape.rear_axle = lo.z + (hi.z - lo.z) * 0.2f;
        // With a body from z = -2 to 2, the rear axle falls at -1.2 and the wheelbase is 2.4,
        // which puts the front axle at 1.2.
        shape.wheelbase = (hi.z - lo.z) * 0.6f;
        shape.rear_track = shape.front_track = shape.half_width * 1.7f;
        shape.ground = lo.y;
    }
    VehicleController* vc = car.get_component<VehicleController>();
    WheelCollider* w[4] = {};
    for (int i = 0; vc && i < 4; ++i) w[i] = vc->wheel(i);
    // Wheels 0 and 1 are taken as the front pair and 2 and 3 as the rear pair; one missing wheel
    // keeps the estimates from the boxes.
    if (w[0] && w[1] && w[2] && w[3]) {
        Vec3 at[4];
        float ground = 0;
        for (int i = 0; i < 4; ++i) {
            at[i] = ct.inverse_transform_point(w[i]->transform().transform_point(w[i]->center));
            // Standing, the wheel hangs its target share of the travel below its mount.
            ground += at[i].y - w[i]->suspension_distance * w[i]->target_position - w[i]->radius;
        }
        shape.rear_axle = (at[2].z + at[3].z) / 2;
        shape.wheelbase = (at[0].z + at[1].z) / 2 - shape.rear_axle;
        shape.rear_track = std::fabs(at[3].x - at[2].x);
        shape.front_track = std::fabs(at[1].x - at[0].x);
        // The mean of the four wheels: a mount at 0.5 with 0.2 of travel, a target share of 0.5
        // and a radius of 0.35 gives 0.5 - 0.1 - 0.35 = 0.05.
        shape.ground = ground / 4;
    }
    return shape;
}

void SensorScript::start() {
    if (Rigidbody* body = game_object().get_component_in_parent<Rigidbody>()) {
        car_ = body;
        shape_ = measure_car(body->game_object());
    }
    // A root object of its own, so its trigger contacts do not reach the car.
    transform().set_parent(nullptr);
    Engine& e = engine();
    GameManager* controller = e.find_object_of_type<GameManager>();
    gm = controller;
    if (controller) controller->attach_sensor(*this);
    parkingCheck = e.find_object_of_type<ParkingCheckSc>();
    const LevelScript* level = controller ? controller->leveldata.get() : nullptr;
    // Without a controller or level data the sensor follows the rear target.
    Target = level && level->forwardparking ? ForwardTarget : BackwardTarget;
}

void SensorScript::update() {
    // An obstacle that is destroyed or switched off inside the sensor never
    // leaves it, so it is dropped here; otherwise the camera would stay on.
    const size_t before = colliders.size();
    colliders.erase(std::remove_if(colliders.begin(), colliders.end(),
                                   [](const Ref<Collider>& c) { return !c || !c->is_active_and_enabled(); }),
                    colliders.end());
    // Reported only when the pruning itself emptied the list, not in each frame that finds it
    // empty.
    if (before > 0 && colliders.empty())
        if (GameManager* controller = gm.get()) controller->NoDetection();

    if (const Transform* target = Target.get())
        transform().set_position_and_rotation(target->position(), target->rotation());
    measure();
}

// False as well when there is no target, or when both ends share the same one; the front bumper is
// then used.
bool SensorScript::following_rear() const { return Target && Target == BackwardTarget && Target != ForwardTarget; }

// Gives how far the trigger volume would extend past the bumper if placed at the target, in car
// space and never below 0. With the rear bumper at -2 and faces at -1.6 and -3.6, the result is
// 1.6.
float SensorScript::reach_beyond(const Transform* target, bool rear) const {
    const Rigidbody* body = car_.get();
    const BoxCollider* volume = game_object().get_component<BoxCollider>();
    if (!body || !target || !volume) return 0;
    // The face farther out, whichever way the target point is turned.
    float out = 0;
    for (float side : {-0.5f, 0.5f}) {
        const Vec3 face = target->transform_point(Vec3(0, 0, volume->center.z + side * volume->size.z));
        const float z = body->transform().inverse_transform_point(face).z;
        out = std::max(out, rear ? shape_.rear - z : z - shape_.front);
    }
    return out;
}

void SensorScript::measure() {
    const bool rear = following_rear();
    reach = reach_beyond(Target.get(), rear);
    // Stays -1, meaning nothing seen, unless a ray finds an obstacle below.
    distance = -1;
    Rigidbody* body = car_.get();
    PhysicsWorld* world = engine().service<PhysicsWorld>();
    // Nothing inside the volume, nothing to measure: no rays while driving in the clear.
    if (colliders.empty() || !body || !world || reach <= 0) return;
    const Transform& ct = body->transform();
    const Vec3 ahead = ct.transform_direction(Vec3(0, 0, rear ? -1.0f : 1.0f));
    const float bumper = shape_.bumper(rear) + (rear ? -ray_lift_off : ray_lift_off);
    float nearest = std::numeric_limits<float>::max();
    for (float h : ray_heights) {
        for (int i = 0; i < rays_across; ++i) {
            // Spreads the rays evenly from side to side, 0.05 inside the body's edges: a half
            // width of 0.9 gives -0.85, -0.425, 0, 0.425 and 0.85.
            const float x = (static_cast<float>(i) / (rays_across - 1) * 2 - 1) * (shape_.half_width - 0.05f);
            const Vec3 from = ct.transform_point(Vec3(x, shape_.ground + h, bumper));
            RaycastHit hit;
            if (!world->raycast(from, ahead, hit, reach)) continue;
            if (hit.rigidbody == body || hit.normal.y > ground_facing) continue;
            const GameObject* o = hit.game_object();
            if (!o || !is_obstacle(*o)) continue;
            // The ray began slightly outside the bumper, so that offset is added back to make the
            // distance count from the bumper itself.
            nearest = std::min(nearest, hit.distance + ray_lift_off);
        }
    }
    // Also rejects the starting maximum when no ray hit an obstacle.
    if (nearest <= reach) distance = nearest;
}

void SensorScript::on_trigger_stay(Collider& other) {
    if (!is_obstacle(other.game_object())) return;
    // Contacts repeat while the obstacle stays inside, so it is added only once; a second entry
    // would survive the single erase on exit.
    if (std::find(colliders.begin(), colliders.end(), Ref<Collider>(&other)) == colliders.end())
        colliders.emplace_back(&other);
    const ParkingCheckSc* check = parkingCheck.get();
    GameManager* controller = gm.get();
    if (!check || !controller) return;
    // The flag is read at every contact, so a change takes effect while the obstacle is still
    // inside.
    if (check->LevelCompleteBool) controller->Detected();
    else controller->NoDetection();
}

void SensorScript::on_trigger_exit(Collider& other) {
    if (!is_obstacle(other.game_object())) return;
    auto it = std::find(colliders.begin(), colliders.end(), Ref<Collider>(&other));
    if (it != colliders.end()) colliders.erase(it);
    // Other obstacles may remain in the volume, so the controller hears of the end only once the
    // list is empty.
    if (colliders.empty())
        if (GameManager* controller = gm.get()) controller->NoDetection();
}

void SensorScript::describe(Describe<SensorScript>& d) {
    d.field("ForwardTarget", &SensorScript::ForwardTarget)
        .field("BackwardTarget", &SensorScript::BackwardTarget)
        .field("Target", &SensorScript::Target)
        .field("gm", &SensorScript::gm)
        .field("colliders", &SensorScript::colliders)
        .field("parkingCheck", &SensorScript::parkingCheck)
        .field("distance", &SensorScript::distance)
        .field("reach", &SensorScript::reach);
}

void register_sensor_script_types(Registry& registry) { registry.add<SensorScript>("SensorScript"); }

}  // namespace ts
