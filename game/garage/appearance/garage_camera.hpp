#pragma once
// The garage camera: the player drags to orbit the shown car, and the camera
// jumps to fixed poses while a customisation view is open. Also the garage
// floor, shown with the garage.

#include "platform/engine/game_object.hpp"
#include "platform/render/render.hpp"
#include "platform/ui/ui.hpp"

namespace ts {

class NumberPlateCus;
class SuspensionCustomization;
class CarCustomization;
class RimCustomization;

// Eases a camera behind and above a target.
class SmoothFollowMenu : public Behaviour {
public:
    Ref<Transform> target;
    float distance = 10;
    float height = 5;
    float rotationDamping = 0;
    float heightDamping = 0;
    float wantedRotationAngle = 0;  // runtime
    float wantedHeight = 0;         // runtime

    void FollowTargetCaller();

    static void describe(Describe<SmoothFollowMenu>& d);
};

class CameraRot : public Behaviour {
public:
    Ref<NumberPlateCus> NumberPlateCusScript;
    Ref<SuspensionCustomization> suspensioncust;
    Ref<CarCustomization> carcustom;
    Ref<Transform> NumberPlateViewCamPos, camberviewPos, suspensionviewpos, paintviewPos;
    // The rim screen's view: the wheels, clear of its colour buttons, which
    // sit beside the car on a wide screen and below it on a tall one.
    Ref<RimCustomization> rimcustom;
    Ref<Transform> rimviewPos, rimviewTallPos;
    bool clicked = false;
    bool Garageclicked = true;
    float xAxis = 0;
    float yAxis = 0;
    float xSpeed = 65;
    float yspeed = 10;
    Ref<SmoothFollowMenu> SmoothFollowCamera;
    Ref<Transform> CarCamObj;

    void awake() override { Garageclicked = true; }
    void start() override;
    void update() override;
    void late_update() override;

    void Click1() { clicked = true; }
    void click2() { clicked = false; }
    void GarageClick() { Garageclicked = true; }
    void GarageBackclick() { Garageclicked = true; }

    static void describe(Describe<CameraRot>& d);

private:
    bool tall_screen();
};

// Keeps the garage car inside a screen held upright: on a screen narrower
// than `MinHorizontalFov` across, the camera's vertical field of view grows
// until it is that wide; elsewhere it stays `FieldOfView`. Every pose of the
// garage camera frames the car for a wide screen, so widening the view is
// what fits them all.
class GarageCameraFit : public Behaviour {
public:
    Ref<Camera> Target;
    float FieldOfView = 50;       // vertical, degrees, on a wide screen
    float MinHorizontalFov = 56;  // degrees

    void late_update() override;
    // The vertical field of view for a screen of `aspect` (width / height).
    static float fov_for(float vertical, float min_horizontal, float aspect);

    static void describe(Describe<GarageCameraFit>& d);
};

// Shows the floor object with the garage and hides it without.
class GarageFloor : public Behaviour {
public:
    Ref<GameObject> CarFloor;

    void on_enable() override {
        if (GameObject* f = CarFloor.get()) f->set_active(true);
    }
    void on_disable() override {
        if (GameObject* f = CarFloor.get()) f->set_active(false);
    }

    static void describe(Describe<GarageFloor>& d);
};

// The garage's drag area: a press anywhere on it starts the orbit drag and
// the release ends it, wherever the pointer is then.
class GarageDragArea : public Selectable {
public:
    std::vector<MethodCall> on_press;
    std::vector<MethodCall> on_release;

    static void describe(Describe<GarageDragArea>& d);

protected:
    void pointer_down(UiSystem&, Vec2) override {
        for (const MethodCall& c : on_press) c(this);
    }
    void pointer_up(UiSystem&, Vec2, bool) override {
        for (const MethodCall& c : on_release) c(this);
    }
};

// The menu's flat backdrop gives way to the garage set: hidden while this
// object is active, shown again when it goes.
class MenuBackdropSwitch : public Behaviour {
public:
    std::vector<Ref<GameObject>> Backdrop;

    void on_enable() override {
        for (auto& b : Backdrop)
            if (GameObject* o = b.get()) o->set_active(false);
    }
    void on_disable() override {
        for (auto& b : Backdrop)
            if (GameObject* o = b.get()) o->set_active(true);
    }

    static void describe(Describe<MenuBackdropSwitch>& d);
};

// Keeps a text on the coin balance, so every garage screen shows what a
// purchase left, whichever class made it.
class CoinsLabel : public Behaviour {
public:
    Ref<Text> Label;
    void late_update() override;
    static void describe(Describe<CoinsLabel>& d);
};

// The name of the car the garage shows.
class GarageCarName : public Behaviour {
public:
    Ref<GameObject> MenuScScript;
    Ref<Text> Label;
    std::vector<std::string> Names;  // by car index
    void late_update() override;
    static void describe(Describe<GarageCarName>& d);
};

// Opens and closes the garage's screens: one panel shown, the garage's own
// buttons hidden while it is open, and back again.
class GaragePanels : public Behaviour {
public:
    Ref<GameObject> GaragePanel;
    Ref<GameObject> UpgradePanel, EnginePage, BrakePage, ExhaustPage, AirIntakePage;
    Ref<GameObject> PaintPanel, RimPanel, PlatePanel, SuspensionPanel, CamberPanel;

    void OpenUpgrades() {
        open(UpgradePanel);
        page(EnginePage);
    }
    void OpenEngine() { page(EnginePage); }
    void OpenBrake() { page(BrakePage); }
    void OpenExhaust() { page(ExhaustPage); }
    void OpenAirIntake() { page(AirIntakePage); }
    void OpenPaint() { open(PaintPanel); }
    void OpenRims() { open(RimPanel); }
    void OpenPlate() { open(PlatePanel); }
    void OpenSuspension() { open(SuspensionPanel); }
    void OpenCamber() { open(CamberPanel); }
    void Close();  // whichever screen is open
    // A screen that closed itself (a purchase, a discard) brings the garage's buttons back.
    void late_update() override;

    static void describe(Describe<GaragePanels>& d);

private:
    bool screen_open_ = false;
    void open(const Ref<GameObject>& panel);
    void page(const Ref<GameObject>& p);
};

// Angle interpolation along the shorter way round, degrees; t clamped to 0..1.
float lerp_angle(float from, float to, float t);

void register_garage_camera_types(Registry& registry);

}  // namespace ts
