// The garage part of the menu controller: which car the garage shows, its
// buttons and price, buying and selecting a car.

#include <algorithm>

#include "game/garage/appearance/suspension.hpp"
#include "game/garage/upgrades/purchase.hpp"
#include "game/menu/language_label.hpp"
#include "game/menu/menu_sc.hpp"
#include "game/menu/optional_widgets.hpp"
#include "game/progress/keys.hpp"
#include "game/progress/save_game.hpp"
#include "platform/engine/describe.hpp"

namespace ts {

using menu::show;

// Copies both position and rotation from the pose object, so the view jumps there at once instead
// of gliding. If the camera or the pose is missing, the camera stays where it is.
void MenuSc::camera_to(const Ref<GameObject>& pose) {
    GameObject* cam = MainCam.get();
    const GameObject* p = pose.get();
    if (!cam || !p) return;
    cam->transform().set_position_and_rotation(p->transform().position(), p->transform().rotation());
}

// Maps a zero-based car index to a field numbered from one: 0 gives Car1 and 9 gives Car10. An
// index outside keys::car_index gives null, so callers must check the range before they
// dereference the result.
Ref<GameObject>* MenuSc::car_model(int car) {
    Ref<GameObject>* all[10] = {&Car1, &Car2, &Car3, &Car4, &Car5, &Car6, &Car7, &Car8, &Car9, &Car10};
    return keys::car_index.contains(car) ? all[car] : nullptr;
}

void MenuSc::Garage_Select_Btn() {
    // Browsing starts from the saved car. From here on the arrows change only CarCounter; the save
    // keeps its old choice until CarSelectGo_Btn writes the new one.
    CarCounter = SaveGame::of(engine()).selected_car();
    camera_to(Cam_Garage_View);
    show(Garage, true);
    show(MenuCars, true);
    show(GaragePanel, true);
    show(MenuPanel, false);
    show(MainmenuBottomPanel, false);
    click();
}

void MenuSc::RightClick_Btn() {
    // Stops at the last car instead of wrapping round: from 9, min(10, 9) stays 9. The model and
    // buttons are not touched here, since CarSelectionCheck derives them from CarCounter.
    CarCounter = std::min(CarCounter + 1, 9);
    if (SuspensionCustomization* s = suspensioncustom.get()) s->SetDefaultSus();
    click();
}

void MenuSc::LeftClick_Btn() {
    // Stops at the first car: from 0, max(-1, 0) stays 0. The suspension reset and the click still
    // run at that end.
    CarCounter = std::max(CarCounter - 1, 0);
    if (SuspensionCustomization* s = suspensioncustom.get()) s->SetDefaultSus();
    click();
}

void MenuSc::CarBuyBtn_Click() {
    SaveGame save = SaveGame::of(engine());
    const int c = CarCounter;
    // Only cars 1 to 9 can be bought, and the price is compared with the balance before anything
    // is written. Any other case leaves the save unchanged and shows NotEnoughCash.
    if (c >= 1 && c <= 9 && save.can_afford(garage::car_price(c))) {
        // The flag and the balance are written in the same frame, so the
        // store commits both or neither.
        save.own_car(c);
        save.spend(garage::car_price(c));
        // Puts the buttons in the same state CarSelectionCheck gives an owned car, so the purchase
        // shows at once.
        show(CarSelectBtn, true);
        show(CarBuyBtn, false);
        show(CarUpgradesBtn, true);
    } else {
        show(NotEnoughCash, true);
    }
    // Reads the balance after the spend, so the label shows what is left; after a refused purchase
    // it shows the unchanged amount.
    menu::set_text(ScoreText, std::to_string(save.coins()));
    click();
}

void MenuSc::CarSelectGo_Btn() {
    // Stores the browsed car without testing ownership. That rests on CarSelectionCheck, which
    // shows the select button only for an owned car.
    SaveGame::of(engine()).select_car(CarCounter);
    camera_to(Cam_Menu_View);
    show(GaragePanel, false);
    // The level panel comes next and its back button leads to the main
    // panel: that panel must find its bottom bar and its own backdrop again.
    show(Garage, false);
    show(MenuCars, false);
    show(MainmenuBottomPanel, true);
    click();
}

void MenuSc::Garage_Next_Btn() {
    // Drops a car that was browsed but not selected, so CarCounter matches the save again once the
    // garage closes.
    CarCounter = SaveGame::of(engine()).selected_car();
    camera_to(Cam_Menu_View);
    show(Garage, false);
    show(MenuCars, false);
    show(GaragePanel, false);
    click();
}

void MenuSc::Garage_Back_Btn() {
    // As in Garage_Next_Btn, the browsed car is forgotten; this way out also brings back the main
    // panel and bottom bar that Garage_Select_Btn hid.
    CarCounter = SaveGame::of(engine()).selected_car();
    camera_to(Cam_Menu_View);
    show(Garage, false);
    show(MenuCars, false);
    show(GaragePanel, false);
    show(MenuPanel, true);
    show(MainmenuBottomPanel, true);
    click();
}

void MenuSc::CheckOwnedCars() {
    menu::set_text(CarOwnedText, "OWNED " + std::to_string(SaveGame::of(engine()).owned_car_count()) + "/10");
    // Written after updates, perhaps after the text's own phrases ran this frame.
    if (Text* t = CarOwnedText.get())
        if (LanguagePhrases* p = t->game_object().get_component<LanguagePhrases>()) p->apply();
}

void MenuSc::CarSelectionCheck() {
    CheckOwnedCars();
    // Guards the dereference of car_model below and the price lookup; the owned count above is
    // refreshed even for an index out of range.
    if (!keys::car_index.contains(CarCounter)) return;
    // Shows one model and hides the other nine. With CarCounter 9, Car10 is visible and the right
    // arrow disappears, as there is no car after it.
    for (int c = 0; c < 10; ++c) show(*car_model(c), c == CarCounter);
    show(CarLeftBtn, CarCounter != 0);
    show(CarRightBtn, CarCounter != 9);
    const bool owned = SaveGame::of(engine()).car_owned(CarCounter);
    show(CarSelectBtn, owned);
    show(CarUpgradesBtn, owned);
    show(CarBuyBtn, !owned);
    // An owned car gets an empty price text as well as a hidden price object, so no price from the
    // car shown before remains.
    menu::set_text(CarPriceText, owned ? std::string() : garage::car_price_text(CarCounter));
    show(PriceTextObj, !owned);
}

// CarCounter is not registered because it is runtime state, reloaded from the save whenever the
// garage opens.
void MenuSc::describe_garage(Describe<MenuSc>& d) {
    d.field("Car1", &MenuSc::Car1)
        .field("Car2", &MenuSc::Car2)
        .field("Car3", &MenuSc::Car3)
        .field("Car4", &MenuSc::Car4)
        .field("Car5", &MenuSc::Car5)
        .field("Car6", &MenuSc::Car6)
        .field("Car7", &MenuSc::Car7)
        .field("Car8", &MenuSc::Car8)
        .field("Car9", &MenuSc::Car9)
        .field("Car10", &MenuSc::Car10)
        .field("Garage", &MenuSc::Garage)
        .field("MenuCars", &MenuSc::MenuCars)
        .field("GaragePanel", &MenuSc::GaragePanel)
        .field("CarLeftBtn", &MenuSc::CarLeftBtn)
        .field("CarRightBtn", &MenuSc::CarRightBtn)
        .field("CarSelectBtn", &MenuSc::CarSelectBtn)
        .field("CarUpgradesBtn", &MenuSc::CarUpgradesBtn)
        .field("CarBuyBtn", &MenuSc::CarBuyBtn)
        .field("CarPriceText", &MenuSc::CarPriceText)
        .field("PriceTextObj", &MenuSc::PriceTextObj)
        .field("NotEnoughCash", &MenuSc::NotEnoughCash)
        .field("CarOwnedText", &MenuSc::CarOwnedText)
        .field("MainCam", &MenuSc::MainCam)
        .field("Cam_Menu_View", &MenuSc::Cam_Menu_View)
        .field("Cam_Garage_View", &MenuSc::Cam_Garage_View)
        .field("suspensioncustom", &MenuSc::suspensioncustom)
        .method("Garage_Select_Btn", &MenuSc::Garage_Select_Btn)
        .method("RightClick_Btn", &MenuSc::RightClick_Btn)
        .method("LeftClick_Btn", &MenuSc::LeftClick_Btn)
        .method("CarBuyBtn_Click", &MenuSc::CarBuyBtn_Click)
        .method("CarSelectGo_Btn", &MenuSc::CarSelectGo_Btn)
        .method("Garage_Next_Btn", &MenuSc::Garage_Next_Btn)
        .method("Garage_Back_Btn", &MenuSc::Garage_Back_Btn);
}

}  // namespace ts
