/*
 * Turns the saved garage choices of the selected car into state on the live car. Enabling a
 * variant runs apply(), which hands apply_common its engine-torque table; the pass then reads the
 * save once and writes colours, suspension, camber and stats in that order. The colour fields
 * double as input and fallback: they keep their scene values unless the save has a key for them.
 * The stage tables return nothing for an unknown stage, and the matching controller value then
 * stays as it was.
 */
#include "game/garage/appearance/car_setup.hpp"

#include "game/garage/appearance/suspension.hpp"
#include "game/progress/keys.hpp"
#include "game/progress/save_game.hpp"
#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"

namespace ts {

namespace setup {

// Linear in the stage: stage 0 gives 20000, stage 11 gives 75000.
std::optional<float> brake_torque(int stage) {
    if (!keys::stage_index.contains(stage)) return std::nullopt;
    return 20000.0f + 5000.0f * static_cast<float>(stage);
}

// Three steps: stages 0 to 3 give 1000, 4 and 5 give 1100, 6 to 11 give 1200.
std::optional<float> engine_torque_banded(int stage) {
    if (!keys::stage_index.contains(stage)) return std::nullopt;
    if (stage <= 3) return 1000.0f;
    if (stage <= 5) return 1100.0f;
    return 1200.0f;
}

// Each stage adds 100, so stage 4 gives 1400 where the banded table gives 1100.
std::optional<float> engine_torque_fine(int stage) {
    if (!keys::stage_index.contains(stage)) return std::nullopt;
    return 1000.0f + 100.0f * static_cast<float>(stage);
}

// The stage only has to be valid; its size doesn't change the result.
std::optional<float> max_speed(int exhaust_stage, bool touch_steering) {
    if (!keys::stage_index.contains(exhaust_stage)) return std::nullopt;
    return touch_steering ? 70.0f : 60.0f;
}

}  // namespace setup

namespace {

void paint_slot(MeshRenderer* r, int slot, const Color& c) {
    if (!r) return;
    if (Material* m = r->material(slot)) m->color = c;
}

}  // namespace

// The defaults must be written before the save is read for suspension and camber below. Paint and
// rims don't depend on a controller, so they are applied even when none is found.
void CarSetupApplier::apply_common(std::optional<float> (*engine_table)(int)) {
    Engine& e = engine();
    if (!CarController.get()) CarController = e.find_object_of_type<VehicleController>();
    VehicleController* vc = CarController.get();

    // A level played before the suspension screen ever ran rides on the
    // garage's first-run set-up, not on bare minimum springs.
    suspension::write_first_run_defaults(e);

    const SaveGame save = SaveGame::of(e);
    const int c = save.selected_car();
    if (keys::car_index.contains(c)) {
        // Until the paint screen has recorded the factory colours there is no
        // key at all: the car keeps its own colours rather than turning
        // invisible black. A stored text that does not parse still does.
        if (save.has(keys::DClrCar(c))) GetColorrr = save.color(keys::DClrCar(c));
        // Without wheel renderers the saved rim colour isn't even read, and tirecolor keeps its
        // scene value.
        if (!Rim.empty() && save.has(keys::DrimClr(c))) tirecolor = save.color(keys::DrimClr(c));
    }

    MeshRenderer* body = game_object().get_component<MeshRenderer>();
    paint_slot(body, MatNumber, GetColorrr);
    mats = body ? body->instanced_materials() : std::vector<Material*>{};
    apply_rims();

    // Applied whatever the car index: an unknown car reads absent keys as 0.
    set_front_suspension_distance(vc, save.front_suspension(c));
    set_rear_suspension_distance(vc, save.rear_suspension(c));
    const float camber = save.camber(c);
    set_front_camber(vc, camber);
    set_rear_camber(vc, camber);

    // The stat lines below dereference vc, so a scene without a controller stops here, already
    // painted.
    if (!vc) return;
    using keys::UpgradeKind;
    if (auto v = setup::brake_torque(save.installed_stage(UpgradeKind::Brake, c))) vc->brake_torque = *v;
    if (auto v = engine_table(save.installed_stage(UpgradeKind::Engine, c))) vc->max_engine_torque = *v;
    const bool touch = save.in_mode(modes::SteeringParking);
    if (auto v = setup::max_speed(save.installed_stage(UpgradeKind::Exhaust, c), touch)) vc->max_speed = *v;
}

// Refreshes one material list per wheel for the first four entries of Rim. With fewer entries, or
// an empty one, the matching list is cleared rather than left holding old pointers.
void CarSetupApplier::apply_rims() {
    if (Rim.empty()) return;
    std::vector<Material*>* lists[] = {&tiremat0, &tiremat1, &tiremat2, &tiremat3};
    for (size_t i = 0; i < 4; ++i) {
        MeshRenderer* r = i < Rim.size() ? Rim[i].get() : nullptr;
        paint_slot(r, tirematnumbr, tirecolor);
        *lists[i] = r ? r->instanced_materials() : std::vector<Material*>{};
    }
}

template <class T>
void CarSetupApplier::describe_common(Describe<T>& d) {
    // Only the scene-set fields are described; the material lists are left out because each pass
    // rebuilds them.
    d.field("MatNumber", &T::MatNumber)
        .field("GetColorrr", &T::GetColorrr)
        .field("CarController", &T::CarController)
        .field("Rim", &T::Rim)
        .field("tirematnumbr", &T::tirematnumbr)
        .field("tirecolor", &T::tirecolor);
}

void GetSetTireColor::describe(Describe<GetSetTireColor>& d) { describe_common(d); }

void GetSetCarColor::describe(Describe<GetSetCarColor>& d) { describe_common(d); }

void register_car_setup_types(Registry& registry) {
    registry.add<GetSetCarColor>("GetSetCarColor");
    registry.add<GetSetTireColor>("GetSetTireColor");
}

}  // namespace ts
