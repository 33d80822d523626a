/*
 * Runs the suspension and camber screens as a preview laid over stored values. The slider handlers
 * put a value straight on the shown car's VehicleController and bring up a buy button, while the
 * save stays untouched until Buy_SuspensionBtn_Click. Closing either screen goes through
 * SetDefaultSus, which reads the save back into sliders and car, so an unbought preview vanishes
 * and a bought one stays because it was stored first. ClickBool and CamberChangeBool tell which
 * read-outs run, and CamberChangeBool also decides what a purchase stores. The first-run values
 * must be in the save before SetDefaultSus reads it, which start sees to.
 */
#include "game/garage/appearance/suspension.hpp"

#include "game/garage/upgrades/purchase.hpp"
#include "game/garage/upgrades/screen_widgets.hpp"
#include "game/garage/upgrades/shown_car.hpp"
#include "game/progress/keys.hpp"
#include "game/progress/save_game.hpp"
#include "platform/engine/describe.hpp"
#include "platform/physics/rigidbody.hpp"

namespace ts {

namespace suspension {
// The distance is a fraction of one, so 0.25 is scaled to 25 and reads "25.0%".
std::string distance_text(float v) { return garage::fixed(static_cast<double>(v) * 100, 1) + "%"; }
// A camber of 10 is the full 100%, so 4.5 is scaled to 45 and reads "45.0%".
std::string camber_text(float v) { return garage::fixed(static_cast<double>(v) * 10, 1) + "%"; }

// FirstSusDB is the marker for the whole set: any value but 0 means the defaults were already
// written, and the function returns false without touching a car's keys.
bool write_first_run_defaults(Engine& e) {
    SaveGame save = SaveGame::of(e);
    if (save.get_int(keys::FirstSusDB) != 0) return false;
    // A key that is there already (a save that lost only its marker) keeps
    // what the player bought.
    auto fill = [&save](const std::string& key, float v) {
        if (!save.has(key)) save.set_float(key, v);
    };
    for (int c = 0; c < 10; ++c) {
        fill(keys::FSCar(c), first_run_distance);
        fill(keys::RSCar(c), first_run_distance);
        fill(keys::SCCar(c), first_run_camber);
    }
    // The marker goes in last, after the three values of all ten cars, and makes later calls stop
    // at the check at the top.
    save.set_int(keys::FirstSusDB, 1);
    return true;
}
}  // namespace suspension

namespace {
// A missing slider reads the same as one standing at 0, so code that stores the result has to
// check for the slider itself first, as the purchase does.
float slider_value(const Ref<Slider>& s) { return s.get() ? s.get()->value : 0.0f; }
}  // namespace

// Null comes back for an index outside the car range, for one past the end of the list and for an
// empty reference. The range check comes first, so the -1 that shown_car gives for "no car" never
// reaches the cast to size_t, where it would become a huge index.
VehicleController* SuspensionCustomization::controller(int car) const {
    if (!keys::car_index.contains(car) || car >= static_cast<int>(GarageCarControllers.size())) return nullptr;
    return GarageCarControllers[static_cast<size_t>(car)].get();
}

void SuspensionCustomization::start() {
    suspension::write_first_run_defaults(engine());
    // The string is the name under which describe lists SetDefaultSus, so renaming the method
    // means changing both. The defaults are written on the line before because the delayed call
    // reads them from the save.
    invoke("SetDefaultSus", 0.5f);
}

// Refreshes the read-outs from the sliders every frame while a screen is open. Camber is tested
// first, so with both flags set only the camber text is updated.
void SuspensionCustomization::update() {
    if (CamberChangeBool) {
        garage::set_text(Cambertext, suspension::camber_text(slider_value(Camberslider)));
    } else if (ClickBool) {
        if (SusCounter != 0)
            garage::set_text(Reartext, suspension::distance_text(slider_value(Rearslider)));
        else
            garage::set_text(Fronttext, suspension::distance_text(slider_value(Frontslider)));
    }
}

// Makes the two tabs follow SusCounter while the suspension screen is open. A counter other than 0
// or 1 leaves buttons and panels as they were, whereas update counts every value but 0 as rear.
void SuspensionCustomization::late_update() {
    if (!ClickBool || (SusCounter != 0 && SusCounter != 1)) return;
    const bool front = SusCounter == 0;
    if (Image* i = FrontSusBtn.get()) i->sprite = front ? Selected_Spr : UN_Selected_Spr;
    if (Image* i = RearSusBtn.get()) i->sprite = front ? UN_Selected_Spr : Selected_Spr;
    garage::show(FrontSusUI, front);
    garage::show(RearSusUI, !front);
}

void SuspensionCustomization::Sus_Btn_Click() {
    SuspensionViewBool = true;
    ClickBool = true;
}

// Previews a front distance without storing it. The value comes from the slider passed in, or from
// Frontslider when that is null. The buy button then takes the place of the next button until
// SetDefaultSus swaps them back.
void SuspensionCustomization::SetFrontSuspensionDistancesBySlider(Slider* slider) {
    const float v = slider ? slider->value : slider_value(Frontslider);
    set_front_suspension_distance(controller(garage::shown_car(MenuScScript)), v);
    garage::show(suspensionbuyBtn, true);
    garage::show(NxtBtn, false);
}

void SuspensionCustomization::SetRearSuspensionDistancesBySlider(Slider* slider) {
    const float v = slider ? slider->value : slider_value(Rearslider);
    set_rear_suspension_distance(controller(garage::shown_car(MenuScScript)), v);
    garage::show(suspensionbuyBtn, true);
    garage::show(NxtBtn, false);
}

void SuspensionCustomization::SetCambersBySlider(Slider* slider) {
    const float v = slider ? slider->value : slider_value(Camberslider);
    VehicleController* vc = controller(garage::shown_car(MenuScScript));
    // One slider drives both axles, matching the single camber value stored per car.
    set_front_camber(vc, v);
    set_rear_camber(vc, v);
    garage::show(camberbuyBtn, true);
    garage::show(Chamber_NxtBtn, false);
}

// Returns sliders, cars and buttons to the stored state. Without a valid car the sliders and
// springs are left alone, but the garage cars are still set down and the buttons still reset.
void SuspensionCustomization::SetDefaultSus() {
    const int c = garage::shown_car(MenuScScript);
    if (keys::car_index.contains(c)) {
        const SaveGame save = SaveGame::of(engine());
        const float front = save.front_suspension(c);
        const float rear = save.rear_suspension(c);
        const float camber = save.camber(c);
        // A slider that changes runs its change handler, which previews on the car.
        if (Slider* s = Frontslider.get()) s->set_value(front);
        if (Slider* s = Rearslider.get()) s->set_value(rear);
        if (Slider* s = Camberslider.get()) s->set_value(camber);
        // A slider already at the stored value runs nothing, and the car just
        // shown may still stand on another car's preview: put the stored
        // values on it in any case.
        VehicleController* vc = controller(c);
        set_front_suspension_distance(vc, front);
        set_rear_suspension_distance(vc, rear);
        set_front_camber(vc, camber);
        set_rear_camber(vc, camber);
    }
    // Each garage car is set down just above its stand, so it settles on its
    // new springs instead of hanging where the old ones held it.
    for (const auto& ref : GarageCarControllers) {
        VehicleController* vc = ref.get();
        if (!vc) continue;
        Transform& t = vc->transform();
        const Vec3 p = t.local_position();
        t.set_local_position(Vec3(p.x, 0.01f, p.z));
        if (Rigidbody* rb = vc->rigidbody()) {
            // Speed left over from the old springs would carry on into the new position, and a
            // body asleep would not move at all, so both velocities are cleared before it is
            // woken.
            rb->set_velocity(Vec3(0, 0, 0));
            rb->set_angular_velocity(Vec3(0, 0, 0));
            rb->wake_up();
        }
    }
    // This has to come after the sliders are set: their change handlers show the buy buttons and
    // hide the next buttons, which would otherwise stay that way with nothing to buy.
    garage::show(camberbuyBtn, false);
    garage::show(suspensionbuyBtn, false);
    garage::show(NxtBtn, true);
    garage::show(Chamber_NxtBtn, true);
}

// Sells whichever set-up is open, camber when CamberChangeBool is set and otherwise front and rear
// together for one price. With 1200 coins a purchase leaves 700; with 499 only the message appears
// and the screen stays open.
void SuspensionCustomization::Buy_SuspensionBtn_Click() {
    SaveGame save = SaveGame::of(engine());
    const int c = garage::shown_car(MenuScScript);
    // What is bought comes from the sliders and goes under the car's keys:
    // without either there is nothing to store, so nothing is charged.
    if (!keys::car_index.contains(c)) return;
    if (CamberChangeBool) {
        if (!Camberslider.get()) return;
        if (!garage::can_pay(save, garage::appearance_price, Camber_NotEnoughCoinsMsg)) return;
        // Storing must come before closing, since close_camber_screen reloads the sliders and the
        // car from the save and would bring back the old camber.
        save.set_camber(c, slider_value(Camberslider));
        garage::take(save, garage::appearance_price, ScoreText);
        close_camber_screen();
        return;
    }
    // Both sliders are required because the two distances are stored as a pair, and a missing one
    // would be saved as 0.
    if (!Frontslider.get() || !Rearslider.get()) return;
    if (!garage::can_pay(save, garage::appearance_price, NotEnoughCoinsMsg)) return;
    save.set_suspension(c, slider_value(Frontslider), slider_value(Rearslider));
    garage::take(save, garage::appearance_price, ScoreText);
    close_suspension_screen();
}

// Serves both a purchase and a refusal: SetDefaultSus shows whatever the save holds by now.
// Clearing ClickBool stops the read-outs and the tab switching.
void SuspensionCustomization::close_suspension_screen() {
    SetDefaultSus();
    garage::show(NoticeMsg, false);
    garage::show(SuspensionPanel, false);
    garage::show(CustomBtnsPanel, true);
    ClickBool = false;
    ValueChangeBool = false;
}

void SuspensionCustomization::close_camber_screen() {
    SetDefaultSus();
    garage::show(Camber_NoticeMsg, false);
    garage::show(CustomBtnsPanel, true);
    garage::show(CamberPanel, false);
    CamberChangeBool = false;
}

void SuspensionCustomization::NO_Btn_Click() {
    close_suspension_screen();
}

void SuspensionCustomization::SusBack_Btn_Click() {
    SuspensionViewBool = false;
    // With ValueChangeBool set, the notice appears and the panel stays open, with the preview
    // still on the car, until NO_Btn_Click closes it.
    if (ValueChangeBool) {
        garage::show(NoticeMsg, true);
        return;
    }
    NO_Btn_Click();
}

// Entering the camber screen first drops any unbought front or rear preview. From then on the flag
// sends the read-outs and the purchase to camber.
void SuspensionCustomization::CamberChange_Btn_Click() {
    SetDefaultSus();
    CamberChangeBool = true;
}

void SuspensionCustomization::CamberChange_BackBtn_Click() {
    camberViewBool = false;
    CAMBER_NO_Btn_Click();
}

void SuspensionCustomization::CAMBER_NO_Btn_Click() {
    close_camber_screen();
    garage::show(camberbuyBtn, false);
}

// Each string is the name by which a field or method is found at run time, so it has to stay in
// step with whatever refers to it by text.
void SuspensionCustomization::describe(Describe<SuspensionCustomization>& d) {
    d.field("MenuScScript", &SuspensionCustomization::MenuScScript)
        .field("GarageCarControllers", &SuspensionCustomization::GarageCarControllers)
        .field("Frontslider", &SuspensionCustomization::Frontslider)
        .field("Rearslider", &SuspensionCustomization::Rearslider)
        .field("Camberslider", &SuspensionCustomization::Camberslider)
        .field("Fronttext", &SuspensionCustomization::Fronttext)
        .field("Reartext", &SuspensionCustomization::Reartext)
        .field("Cambertext", &SuspensionCustomization::Cambertext)
        .field("SusCounter", &SuspensionCustomization::SusCounter)
        .field("FrontSusBtn", &SuspensionCustomization::FrontSusBtn)
        .field("RearSusBtn", &SuspensionCustomization::RearSusBtn)
        .field("Selected_Spr", &SuspensionCustomization::Selected_Spr)
        .field("UN_Selected_Spr", &SuspensionCustomization::UN_Selected_Spr)
        .field("FrontSusUI", &SuspensionCustomization::FrontSusUI)
        .field("RearSusUI", &SuspensionCustomization::RearSusUI)
        .field("SuspensionPanel", &SuspensionCustomization::SuspensionPanel)
        .field("CamberPanel", &SuspensionCustomization::CamberPanel)
        .field("CustomBtnsPanel", &SuspensionCustomization::CustomBtnsPanel)
        .field("suspensionbuyBtn", &SuspensionCustomization::suspensionbuyBtn)
        .field("NxtBtn", &SuspensionCustomization::NxtBtn)
        .field("camberbuyBtn", &SuspensionCustomization::camberbuyBtn)
        .field("Chamber_NxtBtn", &SuspensionCustomization::Chamber_NxtBtn)
        .field("NotEnoughCoinsMsg", &SuspensionCustomization::NotEnoughCoinsMsg)
        .field("Camber_NotEnoughCoinsMsg", &SuspensionCustomization::Camber_NotEnoughCoinsMsg)
        .field("NoticeMsg", &SuspensionCustomization::NoticeMsg)
        .field("Camber_NoticeMsg", &SuspensionCustomization::Camber_NoticeMsg)
        .field("ScoreText", &SuspensionCustomization::ScoreText)
        .field("ClickBool", &SuspensionCustomization::ClickBool)
        .field("ValueChangeBool", &SuspensionCustomization::ValueChangeBool)
        .field("CamberChangeBool", &SuspensionCustomization::CamberChangeBool)
        .field("SuspensionViewBool", &SuspensionCustomization::SuspensionViewBool)
        .field("camberViewBool", &SuspensionCustomization::camberViewBool)
        .method("Sus_Btn_Click", &SuspensionCustomization::Sus_Btn_Click)
        .method("FrontSusBtn_Click", &SuspensionCustomization::FrontSusBtn_Click)
        .method("RearSusBtn_Click", &SuspensionCustomization::RearSusBtn_Click)
        .method("SetFrontSuspensionDistancesBySlider", &SuspensionCustomization::SetFrontSuspensionDistancesBySlider)
        .method("SetRearSuspensionDistancesBySlider", &SuspensionCustomization::SetRearSuspensionDistancesBySlider)
        .method("Buy_SuspensionBtn_Click", &SuspensionCustomization::Buy_SuspensionBtn_Click)
        .method("NO_Btn_Click", &SuspensionCustomization::NO_Btn_Click)
        .method("SusBack_Btn_Click", &SuspensionCustomization::SusBack_Btn_Click)
        .method("CamberView", &SuspensionCustomization::CamberView)
        .method("CamberChange_Btn_Click", &SuspensionCustomization::CamberChange_Btn_Click)
        .method("SetCambersBySlider", &SuspensionCustomization::SetCambersBySlider)
        .method("CamberChange_BackBtn_Click", &SuspensionCustomization::CamberChange_BackBtn_Click)
        .method("CAMBER_NO_Btn_Click", &SuspensionCustomization::CAMBER_NO_Btn_Click)
        .method("rimcolorview", &SuspensionCustomization::rimcolorview)
        .method("rimcolorbk", &SuspensionCustomization::rimcolorbk)
        .method("SetDefaultSus", &SuspensionCustomization::SetDefaultSus);
}

void register_suspension_types(Registry& registry) {
    registry.add<SuspensionCustomization>("SuspensionCustomization");
}

}  // namespace ts
