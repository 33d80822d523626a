#pragma once
// One garage car as it is driven in a level, on an empty flat test ground:
// its shipped template, set up by its applier from the save, with the
// pedals, steering and gear worked by the test. Measures what a player
// notices: how quickly it pulls away, how fast it goes, how short it stops,
// how tight it turns and how hard it corners.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "game/progress/keys.hpp"
#include "game/progress/modes.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/vehicle/vehicle_controller.hpp"
#include "tests/support/scenario_game.hpp"

namespace ts::test {

struct CarDrive {
    static constexpr double dt = 0.02;  // one physics step a frame

    ScenarioGame g;
    GameObject* car = nullptr;
    VehicleController* vc = nullptr;

    // Car index 0..9 with each upgrade kind on the given stage index; the
    // save's other keys are those of a new player.
    explicit CarDrive(int index, int brake_stage = 0, int engine_stage = 0, const char* mode = "classicmode") {
        PrefStore& p = g.app->prefs();
        p.set_int(keys::SelCarDB, index);
        p.set_string(keys::levelmode, mode);
        p.set_int(keys::CrntCar(keys::UpgradeKind::Brake, index), brake_stage);
        p.set_int(keys::CrntCar(keys::UpgradeKind::Engine, index), engine_stage);
        Engine& e = g.engine();
        GameObject* ground = e.create_object("Ground");
        ground->transform().set_position(Vec3(0, -0.5f, 0));
        ground->add_component<BoxCollider>()->size = Vec3(4000, 1, 4000);
        ground->tag = "Road";
        auto prefab = e.load_prefab("prefabs/cars/car" + std::to_string(index + 1) + ".json");
        if (!prefab) return;
        car = e.instantiate(*prefab, Vec3(0, 0.3f, 0), quat_identity());
        vc = car ? car->get_component<VehicleController>() : nullptr;
        if (!vc) return;
        vc->can_control = false;
        pedals(0, 0);
        run(1.5);  // settled on its springs
    }
    bool ok() const { return vc != nullptr; }

    void run(double seconds) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / dt)); i < n; ++i) g.app->frame(dt);
    }
    void step() { g.app->frame(dt); }
    void pedals(float gas, float brake, float steer = 0) {
        vc->throttle_input = gas;
        vc->brake_input = brake;
        vc->steer_input = steer;
    }
    Rigidbody* body() const { return vc->rigidbody(); }
    Vec3 position() const { return car->transform().position(); }
    float kmh() const { return vc->speed(); }
    double time() { return g.engine().time().time; }

    // Seconds from rest to `kmh` at full throttle in drive; -1 if not within a minute.
    double time_to(float target_kmh) {
        const double from = time();
        pedals(1, 0);
        while (time() - from < 60) {
            if (vc->forward_speed() * 3.6f >= target_kmh) return time() - from;
            step();
        }
        return -1;
    }
    // The speed full throttle holds after `seconds`, km/h.
    float speed_after(double seconds, int gear = VehicleController::drive_gear) {
        vc->gear = gear;
        pedals(1, 0);
        run(seconds);
        return kmh();
    }
    // Metres from pressing the brake at `kmh` to standing still.
    double stopping_distance(float from_kmh) {
        if (time_to(from_kmh) < 0) return -1;
        const Vec3 start = position();
        pedals(0, 1);
        for (int i = 0; i < 1500 && glm::length(body()->velocity()) > 0.02f; ++i) step();
        const Vec3 end = position();
        return std::hypot(end.x - start.x, end.z - start.z);
    }
    // The diameter of the circle the car's middle drives at full lock, at a
    // walking pace, in metres.
    double turning_circle() {
        Vec3 sum(0, 0, 0);
        std::vector<Vec3> path;
        for (int i = 0; i < 1400; ++i) {
            const float v = vc->forward_speed();
            pedals(v < 1.5f ? 0.3f : 0, v > 2.0f ? 0.2f : 0, 1);
            step();
            if (i >= 600) {  // on the circle
                path.push_back(position());
                sum += position();
            }
        }
        const Vec3 centre = sum / static_cast<float>(path.size());
        double r = 0;
        for (const Vec3& p : path) r += std::hypot(p.x - centre.x, p.z - centre.z);
        return 2 * r / static_cast<double>(path.size());
    }
    // The most sideways acceleration the car holds on a circle, in g: the
    // throttle opens bit by bit at half lock until the tyres give up.
    double cornering_grip() {
        double best = 0;
        double window = 0;
        int count = 0;
        for (int i = 0; i < 2500; ++i) {
            pedals(std::min(1.0f, 0.12f + static_cast<float>(i) * 0.0004f), 0, 0.5f);
            step();
            const float yaw_rate = glm::dot(body()->angular_velocity(), car->transform().up());
            window += std::fabs(vc->forward_speed() * yaw_rate) / 9.81;
            if (++count == 25) {  // half a second
                best = std::max(best, window / count);
                window = 0;
                count = 0;
            }
        }
        return best;
    }
    // Height of the body's underside above the ground, standing.
    double ground_clearance() {
        auto* box = car->get_component<BoxCollider>();
        const Vec3 bottom = car->transform().transform_point(box->center - Vec3(0, box->size.y / 2, 0));
        return bottom.y;
    }
    // The driver's eyes above the ground, standing.
    double eye_height() { return car->transform().transform_point(vc->driver_view_point).y; }
    double length() { return car->get_component<BoxCollider>()->size.z; }
    double width() { return car->get_component<BoxCollider>()->size.x; }
};

}  // namespace ts::test
