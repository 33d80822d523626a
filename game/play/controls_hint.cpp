/*
 * Decides in start whether the hint is wanted, waits in update for the driving controls panel to
 * become active, then opens and waits for input. due_ and Showing together make three states:
 * waiting to open, open, and finished. Dismissal clears both and writes to the save, after which
 * update returns at once.
 */
#include "game/play/controls_hint.hpp"

#include <cmath>

#include "game/play/game_manager.hpp"
#include "game/play/play_registration.hpp"
#include "game/progress/keys.hpp"
#include "game/progress/save_game.hpp"
#include "platform/device/device.hpp"
#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/optional.hpp"
#include "platform/vehicle/vehicle_controller.hpp"

namespace ts {

namespace {

// Pedals count when pressed; the steering, with a tilt that is never quite
// level, only when it means it.
constexpr float pedal_input = 0.05f;
// Compared with the steering's absolute value, so -0.2 counts as much as 0.2, while 0.1 is
// ignored.
constexpr float steer_input = 0.15f;

}  // namespace

void ControlsHint::start() {
    Engine& e = engine();
    gm = e.find_object_of_type<GameManager>();
    const SaveGame save = SaveGame::of(e);
    due_ = save.in_mode(modes::classicmode) && save.current_level() == 1 && !save.controls_hint_seen();
    show(Panel, false);
}

void ControlsHint::update() {
    if (!due_) return;
    if (!Showing) {
        // Once the fly-in has handed over and the driving controls show.
        const GameManager* controller = gm.get();
        const GameObject* controls = controller ? controller->ControlsBTnPanel.get() : nullptr;
        if (controls && controls->active_self()) open();
        // Input is first looked at on the update after opening, so a press in the opening frame
        // does not close the hint unseen.
        return;
    }
    if (!any_input()) return;
    show(Panel, false);
    Showing = false;
    due_ = false;
    // Saved at dismissal and not at opening, so leaving the level before any input brings the hint
    // back next time.
    SaveGame::of(engine()).mark_controls_hint_seen();
}

void ControlsHint::open() {
    Engine& e = engine();
    const Device* device = e.service<Device>();
    const bool phone = device && device->platform() != PlatformKind::desktop;
    const int style = SaveGame::of(e).control_style();
    show(KeysHint, !phone);
    // Style 2 on a phone shows TouchHints[2] and hides the rest; on a desktop, or with a style
    // past the list, all of them are hidden.
    for (size_t i = 0; i < TouchHints.size(); ++i) show(TouchHints[i], phone && static_cast<int>(i) == style);
    show(Panel, true);
    Showing = true;
    const VehicleController* car = VehicleController::player(e);
    // Remembered because a change of gear counts as input, not the gear itself: a car that starts
    // in gear 1 must not close the hint.
    gear_ = car ? car->gear : 0;
}

bool ControlsHint::any_input() const {
    Engine& e = engine();
    const InputState& in = e.input();
    if (in.pointer_pressed) return true;
    for (const Touch& t : in.touches)
        if (t.pressed) return true;
    for (bool k : in.key_pressed)
        if (k) return true;
    // Scripted and device driving alike end up on the car.
    const VehicleController* car = VehicleController::player(e);
    return car && (car->throttle_input > pedal_input || car->brake_input > pedal_input ||
                   std::fabs(car->steer_input) > steer_input || car->gear != gear_);
}

void ControlsHint::describe(Describe<ControlsHint>& d) {
    d.field("Panel", &ControlsHint::Panel)
        .field("KeysHint", &ControlsHint::KeysHint)
        .field("TouchHints", &ControlsHint::TouchHints)
        .field("gm", &ControlsHint::gm)
        .field("Showing", &ControlsHint::Showing);
}

void register_controls_hint_types(Registry& registry) { registry.add<ControlsHint>("ControlsHint"); }

}  // namespace ts
