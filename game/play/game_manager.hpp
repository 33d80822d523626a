#pragma once
// The level controller of the gameplay scene: reads mode and level, loads the
// level scene, applies quality and control style, runs the end panels, pause,
// the parked countdown and the sensor camera. The level's rules (hits, payout,
// completion, failure, unlocking) are its LevelSession's; the controller hands
// the car's events on and shows what the session answers.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/play/level_session.hpp"
#include "game/play/spot_heading.hpp"
#include "platform/engine/assets.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/render/material.hpp"
#include "platform/render/render.hpp"
#include "platform/ui/ui.hpp"
#include "platform/vehicle/controls.hpp"
#include "platform/vehicle/vehicle_camera.hpp"
#include "platform/vehicle/vehicle_settings.hpp"

namespace ts {

struct LevelMode;
class AdsCallerManager;
class RectangleBannerAd_aa;
class LevelScript;
class SensorScript;

class GameManager : public Behaviour {
public:
    Ref<VehicleInputPanel> MobileBtn;
    Ref<Pedal> GasBtn;
    Ref<Pedal> brake;
    Ref<ts::SteeringWheel> SteeringspeedBrake;
    Ref<ts::SteeringWheel> RegularSteering;
    Ref<GameObject> PausePanel;
    Ref<GameObject> LevelCompletePanel;
    Ref<GameObject> LevelFailedPanel;
    Ref<GameObject> nextLevelBtn;
    Ref<GameObject> LoadingPanel;
    Ref<GameObject> ParkWarningPanel;
    Ref<GameObject> RateUSPanel;
    Ref<GameObject> VideoNotAvailablePanel;
    Ref<GameObject> RewardAdButton;
    Ref<GameObject> ControlsBTnPanel;
    Ref<GameObject> ControlBtn;
    Ref<GameObject> PauseControlBtn;
    Ref<GameObject> Gearlock;
    Ref<GameObject> parkingimg;
    Ref<GameObject> tutorialpnl;
    std::vector<Asset<Material>> Env_1_GroundMat;
    std::vector<Asset<Material>> Env_2_GroundMat;
    int currentlevel = 0;  // runtime
    std::vector<std::string> freeparkinglevel;
    std::vector<std::string> impossiblelevel;
    std::vector<std::string> SteeringLevels;
    std::string tutorialLevel;
    Asset<Material> desert;
    Asset<Material> forest;
    bool LevelCompleteBool = false;
    bool LevelFailBool = false;
    bool IsAlreadyPaused = false;  // runtime
    Ref<Image> countdownImage;
    Asset<Material> parkingarea;
    Ref<GameObject> Hit_1;
    Ref<GameObject> Hit_2;
    Ref<GameObject> Hit_3;
    Ref<GameObject> Hit_4;
    Ref<GameObject> Hit_5;
    Ref<GameObject> hitPanel;
    // Says what the hit icons count: "Hits n/5", the fifth failing the level.
    Ref<Text> HitsText;
    Ref<GameObject> CarControls;
    Ref<Text> ModeText;
    Ref<Text> LevelCounterText;
    int tempLvl = 0;          // runtime
    int ControlsCounter = 0;  // runtime
    Ref<Image> HandiconSteering;
    Ref<Image> TiltImg;
    Ref<Image> SteerImg;
    Ref<Image> ArrowImg;
    Ref<Image> JoystickImg;
    Ref<Image> handIcon;
    std::vector<Asset<Sprite>> controlsOn;
    std::vector<Asset<Sprite>> controlsOff;
    Ref<Pedal> SteeringWheel;  // the gas control of the Touch Steering mode
    Ref<GearLever> Gear;
    Ref<RectTransform> gearRightPos;
    Ref<RectTransform> gearLeftPos;
    Asset<Sprite> ControlSelected;
    Asset<Sprite> ControlUnSelected;
    Ref<Text> RewardTxt;
    Ref<Text> BonusTxt;
    Ref<Text> TotalTxt;
    Ref<Text> erorrParkingText;
    Ref<AdsCallerManager> AdCallerScriptComboObj;         // runtime, may be absent
    Ref<RectangleBannerAd_aa> RectangleBannerAd_aaScript;  // runtime, may be absent
    Ref<LevelScript> leveldata;                           // runtime, set by the level scene
    Ref<VehicleCamera> VehicleCamRig;
    Ref<GameObject> VehicleCam;
    Ref<Camera> levelstartcam;
    Ref<SensorScript> sensor;
    Ref<Camera> sensorCam;
    // Store pages the rate prompt opens; the iOS one is empty until the game has one.
    std::string RateUsAndroidUrl = "https://store.kerbside-games.example/android/apps/com.kerbside.tightspot?review=1";
    std::string RateUsIosUrl;
    // The failed panel's message; each way of failing says its own.
    Ref<Text> FailMessageText;
    std::string HitsFailMessage = "Too many hits. Try again!";
    std::string OffRoadFailMessage = "Off the road. Try again!";
    std::string DefaultFailMessage = "Level failed. Try again!";
    // A short red flash over the view when the car is hit.
    Ref<Image> HitFlash;
    // The in-level control-style button shows the style in use, by "ControlSelect".
    Ref<Image> ControlBtnIcon;
    std::vector<Asset<Sprite>> ControlStyleIcons;
    // "Straighten up" with an arrow the way to steer, for a car in the spot
    // that only needs straightening.
    Ref<GameObject> StraightenPanel;
    Ref<Image> StraightenArrow;
    Asset<Sprite> SteerLeftSprite;
    Asset<Sprite> SteerRightSprite;

    // The parked countdown's clock.
    float duration = 3;
    float normalizedTime = 0;

    static void describe(Describe<GameManager>& d);

    void awake() override;
    void start() override;
    void update() override;
    void late_update() override;
    void on_application_pause(bool paused) override;

    // Buttons.
    void PauseButtonClick();
    void Resume();
    void Restart();
    void Next();
    void MenuButtonClick();
    void PauseLevelSelectionBtn_Click();
    void PauseLevelSelectionBtn_Back_Click();
    void Controls_Arrows();
    void Controls_Steering();
    void Controls_Tilt();
    void Controls_Joystick();
    void DoubleCoinsGet();
    void RateUs_Click();
    void RateUs_Cross_Click();
    void breakOn();
    void breakOff();

    // Used by the car and the level scene.
    // The 3-second parked countdown; the caller starts it on its own object.
    Routine Countdown();
    void Detected();
    void NoDetection();
    void TurnONSensorCam();
    void TurnOffSensorCam();
    void ForwardSensorCamPos();
    void ReverseSensorCamPos();
    void ChangeENV_1_GroundMat(int env);
    // Flashes the view: the car was hit.
    void FlashHit();

    // The level's rules. The controller's `currentlevel`, mode and failure
    // texts say which level it is; the session keeps the rest.
    LevelSession& session();

    // Events of the level, reported by the car and the level scene: the
    // session decides, the controller shows.
    Hit car_hit();
    void pay_reward();
    void car_parked();
    void finish_reached();
    void advert_watched();
    void fail(FailCause cause, std::string_view zone_text = {});

    // What the car's parts and the level scene show through the controller.
    void level_loaded(LevelScript& level);
    void level_ready();
    void driving_started();
    void attach_sensor(SensorScript& s);
    void riding_platform(bool riding);
    void wrong_way(bool forwardparking);
    // Shows "Straighten up" with its arrow and the spot amber, or with no
    // turn takes them away; false when the wrong-way warning holds the spot.
    bool straighten_up(std::optional<Turn> turn);
    void spot_left();
    void hide_gear_hint();

    // Internal steps, public so the level flow can be driven step by step.
    void DelaLoadLevelCall();
    Routine Load();
    void QualityCheckSettings();
    void SetController();
    void ControlsSelection();
    void LevelsUnlock();
    void FreeParkingUnlock();
    void impossibleLevelUnlock();
    void steeringLevelUnlock();
    void RateUS();

    // The number of levels of the current mode (array length - 1), 0 for an unknown mode.
    int level_count() const;
    // The mode saved under "levelmode", or null for any other text.
    const LevelMode* mode() const;
    // The level scene names of a mode.
    const std::vector<std::string>* level_list(const LevelMode* mode) const;

private:
    VehicleSettings& settings();
    void show_banners();
    void hide_banners();
    void send_event(std::string_view moment);
    void unlock(const LevelMode& mode);
    void show_payout(const std::optional<Payout>& paid);
    void show_hits(int hits);
    void mount_sensor_cam(bool forward);
    void back_key();
    Routine fade_hit_flash();

    VehicleSettings* settings_ = nullptr;
    LevelSession session_;
    int flash_id_ = 0;
};

}  // namespace ts
