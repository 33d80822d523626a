#pragma once
// The gear button: toggles drive and reverse on the on-screen gear lever,
// swaps its picture, moves the sensor camera and shows the rear-view mirror
// while reversing in the driver's-seat view.

#include "platform/engine/assets.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/ui/ui.hpp"
#include "platform/vehicle/controls.hpp"

namespace ts {

class GameManager;

class ChangeGearBtn : public Behaviour {
public:
    Ref<ts::GearLever> GearLever;
    Ref<Image> GearButtonImage;
    Asset<Sprite> ForwardSprite;
    Asset<Sprite> ReverseSprite;
    Ref<GameObject> CarMirror;
    Ref<GameManager> GMScript;  // runtime

    static void describe(Describe<ChangeGearBtn>& d);

    void start() override;
    void late_update() override;

    // The gear button's press.
    void ChangeGearButton();
    // Shows the picture of the gear the lever is about to take.
    void UpdateGearSprite();

private:
    void set_picture(const Asset<Sprite>& sprite);
};

}  // namespace ts
