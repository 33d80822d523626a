#pragma once
// The menu scene's controller: first-start defaults, the mode buttons, the
// level panels and their pages, the settings panel (sound, control style,
// language, quality), the quit dialog and the start of a level.

#include <string>
#include <vector>

#include "platform/audio/audio.hpp"
#include "platform/engine/assets.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/ui/ui.hpp"

namespace ts {

class SuspensionCustomization;

// Quality level for a memory size: 1 below 1 MB or above 3072 MB, else 0.
int quality_for_memory(int memory_mb);

class MenuSc : public Behaviour {
public:
    Ref<GameObject> MenuPanel;
    Ref<GameObject> MainmenuBottomPanel;
    Ref<GameObject> FreeParkingLevelSelectionPanel;
    std::vector<Ref<GameObject>> freeParkingLevels;
    Ref<GameObject> freeParking_RightBtn;
    Ref<GameObject> freeParking_LeftBtn;
    Ref<GameObject> StuntParkingLevelSelectionPanel;
    std::vector<Ref<GameObject>> hardparkinglevels;
    Ref<GameObject> hardParking_RightBtn;
    Ref<GameObject> hardParking_LeftBtn;
    Ref<GameObject> RealParkingLevelSelectionPanel;
    std::vector<Ref<GameObject>> realparkinglevels;
    Ref<GameObject> RealParking_RightBtn;
    Ref<GameObject> RealParking_LeftBtn;
    int counter = 0;             // runtime
    int hardparkingCounter = 0;  // runtime
    int realparkingCounter = 0;  // runtime
    Ref<GameObject> StuntParkingMSG;
    Ref<GameObject> RealParkingMSG;
    Ref<GameObject> Loading_Panel;
    Ref<GameObject> SettingPanel;
    Ref<GameObject> QuitPanel;
    Ref<GameObject> MessageCard;  // the message panel; while it is up the back key is its own
    Ref<Text> ScoreText;
    Asset<AudioClip> btn_click;
    Ref<GameObject> SondOffBtn;
    Ref<GameObject> SondONBtn;
    Ref<GameObject> BackgroundMusic;
    int ControlsCounter = 0;  // runtime
    Ref<Image> ArrowImg;
    Ref<Image> SteerImg;
    Ref<Image> TiltImg;
    Ref<Image> JoystickImg;
    std::vector<Asset<Sprite>> controlsOn;
    std::vector<Asset<Sprite>> controlsOff;
    Asset<Sprite> ControlSelected;
    Asset<Sprite> ControlUnSelected;
    int LanguageCounter = 0;  // runtime
    Ref<Image> EnglishImg;
    Ref<Image> ChineseImg;
    Ref<Image> GermanImg;
    Ref<Image> SpainishImg;
    Ref<Image> FrenchImg;
    Ref<Image> HindiImg;
    Ref<Image> JapeneseImg;
    Asset<Sprite> LangugeSelected;
    Asset<Sprite> LanguageUnSelected;
    Ref<GameObject> LanguageObjj;
    static std::string SL;  // the device language read on the first start

    // The car the garage shows; the garage itself comes with its own screens.
    int CarCounter = 0;  // runtime

    void awake() override;
    void start() override;
    void update() override;
    void late_update() override;
    void on_application_pause(bool paused) override;

    // Modes and levels.
    void FreeParkingBtn_Click();
    void StuntParkingBtn_Click();
    void SteeringParkingBtn_Click();
    void FreeParkingBtn_Back_Click();
    void StuntParkingBtn_Back_Click();
    void RealParkingBtn_Back_Click();
    void Stuntparkingcheck();
    void SteeringParkingCheck();
    void RealParkingBtn_Click();
    void ModeSelection(const std::string& mode);
    void ModeSelected();
    void FreeParkingLevels(int i);
    void freeparkingRightBtnClicked();
    void freeparkingLeftBtnClicked();
    void HardparkingRightBtnClicked();
    void HardparkingLeftBtnClicked();
    void realparkingRightBtnClicked();
    void realparkingLeftBtnClicked();
    void SettingBtn_Click();
    void SettingBtn_Back_Click();
    void Quit_Yes_Click();
    void Quit_No_Click();

    // Settings.
    void SoundOffClick();
    void SoundONClick();
    void Controls_Arrows();
    void Controls_Steering();
    void Controls_Tilt();
    void Controls_Joystick();
    void Language_English();
    void Language_Chinese();
    void Language_German();
    void Language_Spainish();
    void Language_French();
    void Language_Hindi();
    void Language_Japenese();

    // The garage: the car it shows, browsing, buying and selecting.
    Ref<GameObject> Car1, Car2, Car3, Car4, Car5, Car6, Car7, Car8, Car9, Car10;
    Ref<GameObject> Garage;
    Ref<GameObject> MenuCars;
    Ref<GameObject> GaragePanel;
    Ref<GameObject> CarLeftBtn, CarRightBtn;
    Ref<GameObject> CarSelectBtn;
    Ref<GameObject> CarUpgradesBtn;
    Ref<GameObject> CarBuyBtn;
    Ref<Text> CarPriceText;
    Ref<GameObject> PriceTextObj;
    Ref<GameObject> NotEnoughCash;
    Ref<Text> CarOwnedText;
    Ref<GameObject> MainCam;
    Ref<GameObject> Cam_Menu_View, Cam_Garage_View;
    Ref<SuspensionCustomization> suspensioncustom;

    void Garage_Select_Btn();
    void RightClick_Btn();
    void LeftClick_Btn();
    void CarBuyBtn_Click();
    void CarSelectGo_Btn();
    void Garage_Next_Btn();
    void Garage_Back_Btn();
    void CarSelectionCheck();
    void CheckOwnedCars();

    // Internal operations.
    void ControlsSelection();
    void LanguageSelection();
    void QualityCheckSettings();
    Routine Load();

    static void describe(Describe<MenuSc>& d);

private:
    void click(float volume_scale = 10);
    void click_if_sound_status_true();
    void set_language(int n);
    void relabel();
    void open_garage();
    void camera_to(const Ref<GameObject>& pose);
    Ref<GameObject>* car_model(int car);
    static void describe_garage(Describe<MenuSc>& d);
    static void next_page(int& page, std::vector<Ref<GameObject>>& pages, const Ref<GameObject>& right,
                          const Ref<GameObject>& left);
    static void previous_page(int& page, std::vector<Ref<GameObject>>& pages, const Ref<GameObject>& right,
                              const Ref<GameObject>& left);
};

// Shows which of the two quality levels the menu chose for this device.
class QualityLevelLabel : public Behaviour {
public:
    Ref<GameObject> FullDetail;
    Ref<GameObject> LightDetail;

    void on_enable() override;

    static void describe(Describe<QualityLevelLabel>& d);
};

}  // namespace ts
