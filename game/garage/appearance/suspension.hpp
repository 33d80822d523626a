#pragma once
// The garage's suspension screen: front and rear suspension distance and one
// camber per car, previewed live on the garage car by sliders and stored only
// when bought (500 coins for front and rear together, 500 for the camber).

#include <vector>

#include "platform/engine/assets.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/ui/ui.hpp"
#include "platform/vehicle/vehicle_controller.hpp"

namespace ts {

namespace suspension {
inline constexpr float first_run_distance = 0.1f;
inline constexpr float first_run_camber = 3.0f;
// Read-outs: "10.0%" for a distance of 0.1, "30.0%" for a camber of 3.
std::string distance_text(float v);
std::string camber_text(float v);
// Every car's first-run suspension and camber. Written once, by the
// suspension screen or by the first car set up in play, whichever comes
// first; true when written now.
bool write_first_run_defaults(Engine& engine);
}  // namespace suspension

class SuspensionCustomization : public Behaviour {
public:
    Ref<GameObject> MenuScScript;
    std::vector<Ref<VehicleController>> GarageCarControllers;  // by car index
    Ref<Slider> Frontslider, Rearslider, Camberslider;
    Ref<Text> Fronttext, Reartext, Cambertext;
    int SusCounter = 0;  // 0 front tab, 1 rear tab
    Ref<Image> FrontSusBtn, RearSusBtn;
    Asset<Sprite> Selected_Spr, UN_Selected_Spr;
    Ref<GameObject> FrontSusUI, RearSusUI;
    Ref<GameObject> SuspensionPanel, CamberPanel, CustomBtnsPanel;
    Ref<GameObject> suspensionbuyBtn, NxtBtn;
    Ref<GameObject> camberbuyBtn, Chamber_NxtBtn;
    Ref<GameObject> NotEnoughCoinsMsg, Camber_NotEnoughCoinsMsg;
    Ref<GameObject> NoticeMsg, Camber_NoticeMsg;
    Ref<Text> ScoreText;
    bool ClickBool = false;
    bool ValueChangeBool = false;
    bool CamberChangeBool = false;
    bool SuspensionViewBool = false;
    bool camberViewBool = false;

    void start() override;
    void update() override;
    void late_update() override;

    void Sus_Btn_Click();
    void FrontSusBtn_Click() { SusCounter = 0; }
    void RearSusBtn_Click() { SusCounter = 1; }
    void SetFrontSuspensionDistancesBySlider(Slider* slider);
    void SetRearSuspensionDistancesBySlider(Slider* slider);
    void Buy_SuspensionBtn_Click();
    void NO_Btn_Click();
    void SusBack_Btn_Click();
    void CamberView() { camberViewBool = true; }
    void CamberChange_Btn_Click();
    void SetCambersBySlider(Slider* slider);
    void CamberChange_BackBtn_Click();
    void CAMBER_NO_Btn_Click();
    void rimcolorview() { SuspensionViewBool = true; }
    void rimcolorbk() { SuspensionViewBool = false; }
    void SetDefaultSus();

    VehicleController* controller(int car) const;  // car index 0..9, else null

    static void describe(Describe<SuspensionCustomization>& d);

private:
    // Back to the stored set-up and the customise buttons, from either screen.
    void close_suspension_screen();
    void close_camber_screen();
};

void register_suspension_types(Registry& registry);

}  // namespace ts
