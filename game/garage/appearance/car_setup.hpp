#pragma once
// The car set-up applier: when a drivable car is enabled it puts the selected
// car's saved paint (and, in one variant, rim colour), suspension, camber and
// upgrade stats on it, in one pass. It sits on the car's body object, next to
// the renderer whose material it paints.

#include <optional>
#include <vector>

#include "platform/engine/color.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/render/render.hpp"
#include "platform/vehicle/vehicle_controller.hpp"

namespace ts {

namespace setup {
// Stage index 0..11 to the stat; nothing for any other index (the
// controller keeps what it has).
std::optional<float> brake_torque(int stage);
std::optional<float> engine_torque_banded(int stage);  // GetSetCarColor
std::optional<float> engine_torque_fine(int stage);    // GetSetTireColor
// Any installed exhaust stage sets the top speed by level mode.
std::optional<float> max_speed(int exhaust_stage, bool touch_steering);
}  // namespace setup

// What both variants share: paint, rims, suspension, camber and the three
// stats. The rims are coloured wherever the template lists its wheels, so a
// colour bought on the rim screen shows on every car that has one to buy.
class CarSetupApplier : public Behaviour {
public:
    int MatNumber = 0;
    Color GetColorrr = Color::white();
    Ref<VehicleController> CarController;  // looked up in the scene when empty
    std::vector<Material*> mats;           // runtime: the body's materials after the pass
    std::vector<Ref<MeshRenderer>> Rim;    // the four wheel renderers; empty: no rims
    int tirematnumbr = 0;
    Color tirecolor = Color::white();
    std::vector<Material*> tiremat0, tiremat1, tiremat2, tiremat3;  // runtime

    void on_enable() override { apply(); }

protected:
    template <class T>
    static void describe_common(Describe<T>& d);
    // The pass; the variant gives its engine-torque table.
    void apply_common(std::optional<float> (*engine_table)(int));
    virtual void apply() = 0;

private:
    void apply_rims();
};

// The finer engine-torque table.
class GetSetTireColor : public CarSetupApplier {
public:
    static void describe(Describe<GetSetTireColor>& d);

protected:
    void apply() override { apply_common(&setup::engine_torque_fine); }
};

// The banded engine-torque table.
class GetSetCarColor : public CarSetupApplier {
public:
    static void describe(Describe<GetSetCarColor>& d);

protected:
    void apply() override { apply_common(&setup::engine_torque_banded); }
};

void register_car_setup_types(Registry& registry);

}  // namespace ts
