/*
 * Drives traffic cars along waypoint lists and poses their wheel models. The physics step steers
 * at the current waypoint, moves on when near enough, and sets `maxTorque` from the speed last
 * measured. The frame update measures the speed, applies that torque or the brakes, and casts
 * three rays ahead that can override the brakes for an obstacle. The wheel script then reads the
 * collider in `late_update` to spin, steer and place the visible wheel. These steps share the
 * car's fields and the wheel colliders, so the last brake torque written wins.
 */
#include "game/world/traffic.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"
#include "platform/physics/physics_world.hpp"

namespace ts {

namespace {

// Depth first, parents before children: a group with A (child A1) and B gives A, A1, B. Cars visit
// waypoints in this order.
void collect(Transform& t, std::vector<Ref<Transform>>& out) {
    for (Transform* c : t.children()) {
        out.push_back(c);
        collect(*c, out);
    }
}

// The first thing along the ray that is not part of `self`: a car's own
// shapes may reach past the ray origins, and it must not brake for itself.
bool cast_past(PhysicsWorld& world, Vec3 origin, const Vec3& dir, float length, const Rigidbody* self,
               RaycastHit& hit) {
    // An own hit at 0.3 on a ray 10 long restarts it at 0.301 with 9.699 left, so the reach stays
    // the same. After four own hits it gives up and reports nothing.
    for (int i = 0; i < 4 && length > 0; ++i) {
        if (!world.raycast(origin, dir, hit, length)) return false;
        if (!self || hit.rigidbody != self) return true;
        const float step = hit.distance + 1e-3f;
        origin += dir * step;
        length -= step;
    }
    return false;
}

constexpr float ray_start_inside = 0.2f;  // metres behind the bumper

// How far the car's solid shapes reach ahead of its origin, along its own
// forward axis; 0 for a car without any.
float bumper_of(GameObject& car) {
    const Transform& t = car.transform();
    float front = 0;
    for (BoxCollider* box : car.get_components_in_children<BoxCollider>()) {
        if (box->is_trigger || !box->enabled()) continue;
        const Transform& bt = box->transform();
        const Vec3 half = box->size * 0.5f;
        for (int i = 0; i < 8; ++i) {
            const Vec3 corner = box->center + Vec3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y,
                                                   i & 4 ? half.z : -half.z);
            // Projecting all eight corners handles boxes that are turned relative to the car;
            // starting from 0 keeps the result from going negative.
            front = std::max(front, glm::dot(bt.transform_point(corner) - t.position(), t.forward()));
        }
    }
    return front;
}

void set_brakes(const Ref<WheelCollider>* wheels, int n, float torque) {
    for (int i = 0; i < n; ++i)
        if (WheelCollider* w = wheels[i].get()) w->brake_torque = torque;
}

}  // namespace

std::vector<Ref<Transform>> waypoints_below(Transform& group) {
    std::vector<Ref<Transform>> out;
    collect(group, out);
    return out;
}

// Radius 0.5 at 50 rpm gives 4.5, which becomes 4; at 100 rpm it gives 9.
float traffic_speed_figure(float radius, float rpm) {
    // nearbyint rounds halves to the even neighbour in the default mode.
    return static_cast<float>(std::nearbyint(static_cast<double>(radius) * 6.0 * rpm * 60.0 / 2000.0));
}

void AICarScript::awake() {
    CarRigidbdy = game_object().get_component<Rigidbody>();
    if (Rigidbody* body = CarRigidbdy.get()) body->set_center_of_mass(centerOfmass);
}

// Replaces whatever the scene set for these four fields. The path is rebuilt from the group, and
// without a group it stays empty, so the car gets no steering target.
void AICarScript::start() {
    Increase = false;
    requiredmaxtorque = 1500;
    path.clear();
    if (Transform* group = PathGroup.get()) path = waypoints_below(*group);
    decellerationSpeed = 10000000;
}

void AICarScript::update() {
    // The order matters: `drive` can release the brakes below top speed, so running it after
    // `look_ahead` would undo the braking for an obstacle.
    drive();
    look_ahead();
}

void AICarScript::drive() {
    const Ref<WheelCollider> all[] = {wheelFL, wheelFR, wheelRL, wheelRR};
    const Ref<WheelCollider> rear[] = {wheelRL, wheelRR};
    if (WheelCollider* rl = wheelRL.get()) currentSpeed = traffic_speed_figure(rl->radius, rl->rpm());
    // With `inSector` set and the speed within the limit neither branch runs: torque and brakes
    // stay as last written.
    if (currentSpeed <= topSpeed && !inSector) {
        for (const Ref<WheelCollider>& w : rear)
            if (WheelCollider* wheel = w.get()) wheel->motor_torque = reversing ? -maxTorque : maxTorque;
        set_brakes(all, 4, 0);
    } else if (currentSpeed > topSpeed) {
        for (const Ref<WheelCollider>& w : rear)
            if (WheelCollider* wheel = w.get()) wheel->motor_torque = 0;
        set_brakes(rear, 2, decellerationSpeed2);
    }
}

void AICarScript::look_ahead() {
    ray_braked[0] = ray_braked[1] = ray_braked[2] = false;
    PhysicsWorld* world = engine().service<PhysicsWorld>();
    if (!world) return;
    const Transform& t = transform();
    const Vec3 forward = t.forward();
    const Vec3 right = t.right();
    // Rays that start past the bumper miss whatever stands in between, and
    // ones that start on it miss what touches it; from just inside the car
    // they pass its own shapes (cast_past) and see both.
    const float bumper = bumper_of(game_object()) - ray_start_inside;
    // A bumper 2.5 ahead gives 2.3, so a start point of 3 is pulled back to 2.3 and one of 1
    // stays. A car without solid boxes uses the start point as set.
    const float ahead = bumper > 0 ? std::min(frontSensorstartpoint, bumper) : frontSensorstartpoint;
    const Vec3 origin = t.position() + forward * ahead + vec_up() * sensorPlace;
    const Vec3 origins[3] = {origin, origin + right * frontSensorSideDist, origin - right * frontSensorSideDist};
    bool brake = false;
    for (int i = 0; i < 3; ++i) {
        RaycastHit hit;
        if (!cast_past(*world, origins[i], forward, sensorLength, CarRigidbdy.get(), hit)) continue;
        // Only the nearest foreign object counts: something with another tag hides a car behind
        // it.
        const std::string& tag = hit.game_object()->tag;
        // Only the side rays watch for trailers.
        const bool sees = tag == "Player" || tag == "Traffic" || tag == "StopTraffic" || (i > 0 && tag == "Trailer");
        ray_braked[i] = sees;
        brake = brake || sees;
    }
    if (brake) {
        const Ref<WheelCollider> all[] = {wheelFL, wheelFR, wheelRL, wheelRR};
        set_brakes(all, 4, decellerationSpeed);
    }
}

void AICarScript::fixed_update() {
    const Ref<WheelCollider> all[] = {wheelFL, wheelFR, wheelRL, wheelRR};
    const int count = static_cast<int>(path.size());
    // An index outside the path or a destroyed waypoint gives no target; the wheels then keep
    // their last angle and the path does not advance.
    Transform* target = currentPathobj >= 0 && currentPathobj < count ? path[static_cast<size_t>(currentPathobj)].get()
                                                                      : nullptr;
    if (target) {
        Transform& t = transform();
        Vec3 w = target->position();
        // Levels the target with the car, so that a height difference does not count towards the
        // distance.
        w.y = t.position().y;
        const Vec3 v = t.inverse_transform_point(w);
        const float len = glm::length(v);
        // A target 3 to the right and 4 ahead with `maxSteer` 30 gives 30 × 3 / 5 = 18 degrees;
        // one on the left gives a negative angle.
        const float steer = len > 1e-6f ? maxSteer * v.x / len : 0.0f;
        for (const Ref<WheelCollider>& f : {wheelFL, wheelFR})
            if (WheelCollider* wheel = f.get()) wheel->steer_angle = steer;
        if (len <= distFrompath) {
            currentPathobj += 1;
            if (currentPathobj >= count) {
                currentPathobj = 0;
                if (CarInLoopBool) {
                    if (GameObject* reset = ResetPoint.get())
                        t.set_position_and_rotation(reset->transform().position(), reset->transform().rotation());
                } else if (FreezeBool) {
                    currentSpeed = 0;
                    topSpeed = 0;
                    // The constraints are what hold the car: a speed of 0 still passes the `<=`
                    // test against a limit of 0, so torque may still be applied.
                    if (Rigidbody* body = CarRigidbdy.get()) body->constraints = freeze::all;
                    FreezeBool = false;
                }
            }
        }
    }
    if (currentSpeed <= topSpeed) {
        maxTorque = requiredmaxtorque;
    } else {
        maxTorque = 0;
        set_brakes(all, 4, 200);
    }
}

void AICarScript::on_trigger_enter(Collider& other) {
    if (other.game_object().tag != "Increase") return;
    Increase = !Increase;
    // Zones alternate between 2000 and 500; the 1500 from `start` does not come back.
    requiredmaxtorque = Increase ? 2000.0f : 500.0f;
}

void AICarScript::describe(Describe<AICarScript>& d) {
    d.field("path", &AICarScript::path)
        .field("PathGroup", &AICarScript::PathGroup)
        .field("maxSteer", &AICarScript::maxSteer)
        .field("currentPathobj", &AICarScript::currentPathobj)
        .field("distFrompath", &AICarScript::distFrompath)
        .field("maxTorque", &AICarScript::maxTorque)
        .field("currentSpeed", &AICarScript::currentSpeed)
        .field("topSpeed", &AICarScript::topSpeed)
        .field("decellerationSpeed", &AICarScript::decellerationSpeed)
        .field("decellerationSpeed2", &AICarScript::decellerationSpeed2)
        .field("inSector", &AICarScript::inSector)
        .field("sensorPlace", &AICarScript::sensorPlace)
        .field("sensorLength", &AICarScript::sensorLength)
        .field("frontSensorstartpoint", &AICarScript::frontSensorstartpoint)
        .field("frontSensorSideDist", &AICarScript::frontSensorSideDist)
        .field("reversing", &AICarScript::reversing)
        .field("wheelFL", &AICarScript::wheelFL)
        .field("wheelFR", &AICarScript::wheelFR)
        .field("wheelRL", &AICarScript::wheelRL)
        .field("wheelRR", &AICarScript::wheelRR)
        .field("centerOfmass", &AICarScript::centerOfmass)
        .field("CarRigidbdy", &AICarScript::CarRigidbdy)
        .field("Increase", &AICarScript::Increase)
        .field("requiredmaxtorque", &AICarScript::requiredmaxtorque)
        .field("ResetPoint", &AICarScript::ResetPoint)
        .field("CarInLoopBool", &AICarScript::CarInLoopBool)
        .field("FreezeBool", &AICarScript::FreezeBool);
}

void AIWheelScript::describe(Describe<AIWheelScript>& d) {
    d.field("mywheelCollider", &AIWheelScript::mywheelCollider);
}

void AIWheelScript::late_update() {
    WheelCollider* c = mywheelCollider.get();
    if (!c) return;
    Transform& model = transform();
    const float dt = engine().time().delta_time;
    // At 60 rpm this is 360 degrees a second, or 7.2 in a frame of 0.02 s.
    model.rotate(Vec3(c->rpm() / 60.0f * 360.0f * dt, 0, 0));
    const Vec3 e = model.local_euler_angles();
    // The yaw is set, not added, so the steering angle does not build up from frame to frame.
    model.set_local_euler_angles(Vec3(e.x, c->steer_angle - e.z, e.z));

    const Transform& ct = c->transform();
    const Vec3 mount = ct.transform_point(c->center);
    const Vec3 up = ct.up();
    RaycastHit hit;
    PhysicsWorld* world = engine().service<PhysicsWorld>();
    // The ray spans wheel radius plus full suspension travel, and the model goes one radius above
    // the contact. Without a contact the wheel hangs at full travel.
    if (world && cast_past(*world, mount, -up, c->radius + c->suspension_distance, c->attached_rigidbody(), hit))
        model.set_position(hit.point + up * c->radius);
    else
        model.set_position(mount - up * c->suspension_distance);
}

void AIStartScript::describe(Describe<AIStartScript>& d) {
    d.field("AICarScriptScript", &AIStartScript::AICarScriptScript);
}

void PathO::describe(Describe<PathO>& d) { d.field("path", &PathO::path).field("RayColor", &PathO::RayColor); }

}  // namespace ts
