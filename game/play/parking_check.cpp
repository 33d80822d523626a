/*
 * Turns trigger events and the car's yaw into a parked, wrong-way or straighten-up answer. The
 * events set one flag per zone, and update() acts on the heading while both are set. The level's
 * forwardparking picks which of two yaw windows parks the car and which is reported as the wrong
 * way; a heading in neither goes to straighten(). The window limits are copied from the level on
 * enabling, so the GameManager needs its leveldata by then.
 */
#include "game/play/parking_check.hpp"

#include "game/play/game_manager.hpp"
#include "game/play/level_script.hpp"
#include "game/play/play_registration.hpp"
#include "game/play/player_colission.hpp"
#include "game/play/spot_heading.hpp"
#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/optional.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/vehicle/vehicle_controller.hpp"

namespace ts {

void ParkingCheckSc::on_enable() { set_up(); }

// Without a manager or a level this returns early, and the four limits keep the values they
// already had.
void ParkingCheckSc::set_up() {
    GameManager* gm = engine().find_object_of_type<GameManager>();
    GameControllerScript = gm;
    PlayerColissionScript = game_object().get_component<PlayerColission>();
    const LevelScript* level = gm ? gm->leveldata.get() : nullptr;
    if (!level) return;
    MaxAngle_Rev = level->MaxangleRev;
    MinAngle_Rev = level->miniangleRev;
    MaxAngle = level->Maxanglefrwd;
    MinAngle = level->minianglefrwd;
}

bool ParkingCheckSc::in_window(float yaw, float min, float max) { return heading_in_window(yaw, min, max); }

// Folds the upper half of the turn to negative: 350 becomes -10, while exactly 180 stays 180. The
// angle is local, so it is measured against the car's parent whenever it has one.
float ParkingCheckSc::yaw() const {
    const float y = transform().local_euler_angles().y;
    return y > 180 ? y - 360 : y;
}

// Each zone hides its own arrow on entry, and the flag is set even when there is no level to hide
// an arrow for.
void ParkingCheckSc::on_trigger_enter(Collider& other) {
    const std::string& tag = other.game_object().tag;
    GameManager* gm = GameControllerScript.get();
    LevelScript* level = gm ? gm->leveldata.get() : nullptr;
    if (tag == "ParkF") {
        Frontbool = true;
        if (level) show(level->groundArrow, false);
    } else if (tag == "ParkB") {
        Backbool = true;
        if (level) show(level->parkingArrow, false);
    }
}

void ParkingCheckSc::on_trigger_exit(Collider& other) {
    const std::string& tag = other.game_object().tag;
    if (tag == "ParkF") {
        // Cleared before the manager is looked at, so the car counts as out of the spot even
        // without one. Leaving this zone also brings back both arrows; leaving "ParkB" clears its
        // flag and nothing more.
        Frontbool = false;
        GameManager* gm = GameControllerScript.get();
        if (!gm) return;
        gm->spot_left();
        if (LevelScript* level = gm->leveldata.get()) {
            show(level->parkingArrow, true);
            show(level->groundArrow, true);
        }
    } else if (tag == "ParkB") {
        Backbool = false;
    }
}

void ParkingCheckSc::update() {
    const float heading = yaw();
    // Last frame's state is kept so that the hint is taken down once, on the frame it stops
    // applying, and not on every frame without one.
    const bool was_straightening = straightening_;
    straightening_ = false;
    GameManager* gm = GameControllerScript.get();
    LevelScript* level = gm ? gm->leveldata.get() : nullptr;
    if (Frontbool && Backbool && level) {
        // With a forward window of -15..15 and a reverse one of 165..195, a heading of -10 is
        // forward, -170 is reverse (a whole turn on it is 190), and 90 lies in neither and leads
        // to straighten().
        const bool forward_window = in_window(heading, MinAngle, MaxAngle);
        const bool reverse_window = in_window(heading, MinAngle_Rev, MaxAngle_Rev);
        const bool right_way = level->forwardparking ? forward_window : reverse_window;
        const bool wrong_way = level->forwardparking ? reverse_window : forward_window;

        // parked() clears LevelCompleteBool, so staying in the window on later frames neither pays
        // nor starts the countdown again.
        if (right_way && LevelCompleteBool) parked();
        if (wrong_way) {
            gm->wrong_way(level->forwardparking);
            if (level->forwardparking) show(level->groundArrow, true);
        } else if (!right_way && LevelCompleteBool) {
            straighten(heading);
        }
    }
    // Out of the spot, turned into a window or parked: the hint goes.
    if (was_straightening && !straightening_ && gm) gm->straighten_up(std::nullopt);
    if (!straightening_) SteerHint = 0;
}

void ParkingCheckSc::straighten(float heading) {
    GameManager* gm = GameControllerScript.get();
    const LevelScript* level = gm ? gm->leveldata.get() : nullptr;
    if (!level) return;
    const VehicleController* car = game_object().get_component<VehicleController>();
    const bool reversing = car && car->gear == VehicleController::reverse_gear;
    // The gear goes in along with the heading; a car without a VehicleController counts as not
    // reversing. On an early return below, straightening_ is still false from update(), which then
    // removes a hint left from the frame before.
    const SpotHeading h =
        spot_heading(heading, {MinAngle, MaxAngle, MinAngle_Rev, MaxAngle_Rev}, level->forwardparking, reversing);
    if (h.state != SpotHeading::straighten) return;
    // The manager has the last word: if it answers false, the hint does not count as shown and
    // SteerHint stays 0, whichever way the turn goes.
    straightening_ = gm->straighten_up(h.turn);
    SteerHint = !straightening_ ? 0 : h.turn == Turn::left ? -1 : 1;
}

void ParkingCheckSc::parked() {
    // Paid at once, and later knocks on the frozen car are no hits.
    GameManager* gm = GameControllerScript.get();
    if (gm) gm->car_parked();
    if (gm) start_routine(gm->Countdown());
    // The body PlayerColission found is preferred, with the car's own as the fallback. Made
    // kinematic, it no longer answers to forces, so the car stands still during the countdown.
    Rigidbody* body = nullptr;
    if (PlayerColission* contacts = PlayerColissionScript.get()) body = contacts->PlayerRigidBody.get();
    if (!body) body = game_object().get_component<Rigidbody>();
    if (body) body->is_kinematic = true;
    LevelCompleteBool = false;
}

void ParkingCheckSc::describe(Describe<ParkingCheckSc>& d) {
    d.field("GameControllerScript", &ParkingCheckSc::GameControllerScript)
        .field("PlayerColissionScript", &ParkingCheckSc::PlayerColissionScript)
        .field("Frontbool", &ParkingCheckSc::Frontbool)
        .field("Backbool", &ParkingCheckSc::Backbool)
        .field("MaxAngle", &ParkingCheckSc::MaxAngle)
        .field("MinAngle", &ParkingCheckSc::MinAngle)
        .field("LevelCompleteBool", &ParkingCheckSc::LevelCompleteBool)
        .field("MaxAngle_Rev", &ParkingCheckSc::MaxAngle_Rev)
        .field("MinAngle_Rev", &ParkingCheckSc::MinAngle_Rev)
        .field("SteerHint", &ParkingCheckSc::SteerHint);
}

void register_parking_check_types(Registry& registry) { registry.add<ParkingCheckSc>("ParkingCheckSc"); }

}  // namespace ts
