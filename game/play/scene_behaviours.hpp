#pragma once
// Small behaviours that gameplay and menu scenes attach to single objects.

#include <string>

#include "platform/engine/engine.hpp"
#include "platform/render/material.hpp"
#include "platform/ui/ui.hpp"

namespace ts {

// Keeps the background music object active exactly while the sound is on.
class GamePlayBGMusicScriptt : public Behaviour {
public:
    Ref<GameObject> BgMusicobjj;

    static void describe(Describe<GamePlayBGMusicScriptt>& d) {
        d.field("BgMusicobjj", &GamePlayBGMusicScriptt::BgMusicobjj);
    }
    void late_update() override;
};

// Pulses the fill of the double-coins picture, also while the game is stopped.
class DoubleCoinAnim : public Behaviour {
public:
    Ref<Image> DoubCoinImge;
    int Counter = 0;  // 0 filling, 1 emptying

    static void describe(Describe<DoubleCoinAnim>& d) {
        d.field("DoubCoinImge", &DoubleCoinAnim::DoubCoinImge).field("Counter", &DoubleCoinAnim::Counter);
    }
    void on_enable() override;
    void update() override;
};

// The raised and lowered states of a spike strip; the car's contacts switch them.
class TireKillerSliderCheck : public Behaviour {
public:
    Ref<GameObject> Slider_UP;
    Ref<GameObject> Slider_Down;

    static void describe(Describe<TireKillerSliderCheck>& d) {
        d.field("Slider_UP", &TireKillerSliderCheck::Slider_UP).field("Slider_Down", &TireKillerSliderCheck::Slider_Down);
    }
};

// On a failure zone: what the failed panel says when the car ends up in it.
class FailZoneMessage : public Behaviour {
public:
    std::string message;

    static void describe(Describe<FailZoneMessage>& d) { d.field("message", &FailZoneMessage::message); }
};

// Hides another object when this one appears.
class ContainerCheckScript : public Behaviour {
public:
    Ref<GameObject> NextContainer;

    static void describe(Describe<ContainerCheckScript>& d) {
        d.field("NextContainer", &ContainerCheckScript::NextContainer);
    }
    void on_enable() override;
};

// Shorter far clipping on low-memory devices.
class CameraFarScript : public Behaviour {
public:
    float SetMaxFar = 200;
    float SetMinFar = 80;

    static void describe(Describe<CameraFarScript>& d) {
        d.field("SetMaxFar", &CameraFarScript::SetMaxFar).field("SetMinFar", &CameraFarScript::SetMinFar);
    }
    void start() override;
};

// Puts the scene's sky and reflection in place on its first frame.
class SkyboxChangeScript : public Behaviour {
public:
    Asset<Material> SkyboxObj;
    Asset<Cubemap> MyCubmap;

    static void describe(Describe<SkyboxChangeScript>& d) {
        d.field("SkyboxObj", &SkyboxChangeScript::SkyboxObj).field("MyCubmap", &SkyboxChangeScript::MyCubmap);
    }
    void start() override;
};

// When this object goes away, shows one object and hides another.
class ActiveAndFalseScript : public Behaviour {
public:
    Ref<GameObject> ActiveObjeccttt;
    Ref<GameObject> DisableObjeccttt;

    static void describe(Describe<ActiveAndFalseScript>& d) {
        d.field("ActiveObjeccttt", &ActiveAndFalseScript::ActiveObjeccttt)
            .field("DisableObjeccttt", &ActiveAndFalseScript::DisableObjeccttt);
    }
    void on_disable() override;
};

// When this object goes away, shows another.
class ActiveOnFalse : public Behaviour {
public:
    Ref<GameObject> ActiveObjeccttt;

    static void describe(Describe<ActiveOnFalse>& d) { d.field("ActiveObjeccttt", &ActiveOnFalse::ActiveObjeccttt); }
    void on_disable() override;
};

// A message that closes itself after some seconds of game time.
class DialogueDisableScript : public Behaviour {
public:
    float DisableTime = 0;

    static void describe(Describe<DialogueDisableScript>& d) {
        d.field("DisableTime", &DialogueDisableScript::DisableTime)
            .method("MsgDisableCaller", &DialogueDisableScript::MsgDisableCaller);
    }
    void on_enable() override;
    void MsgDisableCaller();
};

// The not-enough-coins message: closes after 2 s of real time, even on a stopped game.
class NotEnoughMSgScript : public Behaviour {
public:
    static void describe(Describe<NotEnoughMSgScript>&) {}
    void on_enable() override;

private:
    Routine Close();
};

// A camera the player turns around a target by dragging.
class OrbitView : public Behaviour {
public:
    Ref<Transform> target;
    float distance = 10;
    float xSpeed = 250;
    float ySpeed = 120;
    float yMinLimit = -20;
    float yMaxLimit = 80;
    float x = 0;
    float y = 0;

    static void describe(Describe<OrbitView>& d) {
        d.field("target", &OrbitView::target)
            .field("distance", &OrbitView::distance)
            .field("xSpeed", &OrbitView::xSpeed)
            .field("ySpeed", &OrbitView::ySpeed)
            .field("yMinLimit", &OrbitView::yMinLimit)
            .field("yMaxLimit", &OrbitView::yMaxLimit)
            .field("x", &OrbitView::x)
            .field("y", &OrbitView::y);
    }
    void start() override;
    void late_update() override;
    static float ClampAngle(float angle, float min, float max);
};

void register_scene_behaviour_types(Registry& registry);

}  // namespace ts
