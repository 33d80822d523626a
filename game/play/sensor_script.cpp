#include "game/play/sensor_script.hpp"

#include <algorithm>

#include "game/play/game_manager.hpp"
#include "game/play/level_script.hpp"
#include "game/play/parking_check.hpp"
#include "game/play/play_registration.hpp"
#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"

namespace ts {

namespace {

bool is_obstacle(const GameObject& o) { return o.tag == "Untagged" || o.tag.empty() || o.tag == "Traffic"; }

}  // namespace

void SensorScript::start() {
    // A root object of its own, so its trigger contacts do not reach the car.
    transform().set_parent(nullptr);
    Engine& e = engine();
    GameManager* controller = e.find_object_of_type<GameManager>();
    gm = controller;
    if (controller) controller->attach_sensor(*this);
    parkingCheck = e.find_object_of_type<ParkingCheckSc>();
    const LevelScript* level = controller ? controller->leveldata.get() : nullptr;
    Target = level && level->forwardparking ? ForwardTarget : BackwardTarget;
}

void SensorScript::update() {
    // An obstacle that is destroyed or switched off inside the sensor never
    // leaves it, so it is dropped here; otherwise the camera would stay on.
    const size_t before = colliders.size();
    colliders.erase(std::remove_if(colliders.begin(), colliders.end(),
                                   [](const Ref<Collider>& c) { return !c || !c->is_active_and_enabled(); }),
                    colliders.end());
    if (before > 0 && colliders.empty())
        if (GameManager* controller = gm.get()) controller->NoDetection();

    if (const Transform* target = Target.get())
        transform().set_position_and_rotation(target->position(), target->rotation());
}

void SensorScript::on_trigger_stay(Collider& other) {
    if (!is_obstacle(other.game_object())) return;
    if (std::find(colliders.begin(), colliders.end(), Ref<Collider>(&other)) == colliders.end())
        colliders.emplace_back(&other);
    const ParkingCheckSc* check = parkingCheck.get();
    GameManager* controller = gm.get();
    if (!check || !controller) return;
    if (check->LevelCompleteBool) controller->Detected();
    else controller->NoDetection();
}

void SensorScript::on_trigger_exit(Collider& other) {
    if (!is_obstacle(other.game_object())) return;
    auto it = std::find(colliders.begin(), colliders.end(), Ref<Collider>(&other));
    if (it != colliders.end()) colliders.erase(it);
    if (colliders.empty())
        if (GameManager* controller = gm.get()) controller->NoDetection();
}

void SensorScript::describe(Describe<SensorScript>& d) {
    d.field("ForwardTarget", &SensorScript::ForwardTarget)
        .field("BackwardTarget", &SensorScript::BackwardTarget)
        .field("Target", &SensorScript::Target)
        .field("gm", &SensorScript::gm)
        .field("colliders", &SensorScript::colliders)
        .field("parkingCheck", &SensorScript::parkingCheck);
}

void register_sensor_script_types(Registry& registry) { registry.add<SensorScript>("SensorScript"); }

}  // namespace ts
