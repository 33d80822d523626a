/*
 * Starts an engine with its services, loads the gameplay scene, saves the mode and level number,
 * and hangs a fully wired but sleeping controller in the scene. A test adjusts what `gm` points
 * to, calls start_controller(), and adds a level, car or camera with the functions for them. The
 * controller, level and car stay inactive until they are put together, because activation is what
 * starts them. Tests then advance time with frames() or run() and read the outcome from the saved
 * values, the recorded events and the panels' active flags.
 */
#pragma once
// The gameplay scene's level controller with every panel, text and control
// it drives, built in code on an empty gameplay scene, and the pieces the
// level-play tests add to it: a level object with its LevelScript, a player
// car, a vehicle camera. Objects start shown or hidden as the shipped scene
// has them.

#include <memory>
#include <string>
#include <vector>

#include "game/play/change_gear_btn.hpp"
#include "game/play/game_manager.hpp"
#include "game/play/level_script.hpp"
#include "game/play/parking_check.hpp"
#include "game/play/play_registration.hpp"
#include "game/play/player_colission.hpp"
#include "game/play/sensor_script.hpp"
#include "game/progress/keys.hpp"
#include "platform/analytics/analytics.hpp"
#include "platform/audio/audio.hpp"
#include "platform/audio/audio_backend.hpp"
#include "platform/device/device.hpp"
#include "platform/engine/assets.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/prefs/pref_store.hpp"
#include "platform/render/material.hpp"
#include "platform/render/render.hpp"
#include "platform/ui/ui.hpp"
#include "platform/vehicle/controls.hpp"
#include "platform/vehicle/vehicle.hpp"
#include "platform/vehicle/vehicle_camera.hpp"
#include "platform/vehicle/vehicle_settings.hpp"
#include "tests/support/engine_fixture.hpp"

namespace ts::test {

// Makes a sprite with nothing but a name, which also serves as the asset's path. Each call
// allocates a new object, so two sprites of the same name are still different objects.
inline Asset<Sprite> sprite(const char* name) {
    auto s = std::make_shared<Sprite>();
    s->name = name;
    return {name, s};
}

inline Asset<Material> material(const char* name) {
    auto m = std::make_shared<Material>();
    m->name = name;
    return {name, m};
}

// "unused" then prefix1 .. prefixN, as a mode's list of level scenes.
inline std::vector<std::string> level_names(const char* prefix, int n) {
    // The filler takes index 0 so that level n sits at index n: level_names("c", 3) gives unused,
    // c1, c2, c3. With n of 0 just the filler remains.
    std::vector<std::string> out{"unused"};
    for (int i = 1; i <= n; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

// Members initialise in the order they are declared, so `f` has to stay first: the services below
// it are created in its engine.
struct PlayFixture {
    static constexpr int menu_scene = 1;
    // Scene numbers are positions, counted from 0, in the list handed to `f` below: splash is 0,
    // menu 1, gameplay 2.
    static constexpr int gameplay_scene = 2;

    EngineFixture f{{"scenes/splash.json", "scenes/menu.json", "scenes/gameplay.json"}};
    PrefStore& prefs = f.engine->emplace_service<PrefStore>();
    Device& device = f.engine->emplace_service<Device>();
    Analytics& analytics = f.engine->emplace_service<Analytics>(*f.engine);
    Audio& audio = f.engine->emplace_service<Audio>(*f.engine, make_null_audio());
    RenderSettings& render = f.engine->emplace_service<RenderSettings>();
    // Stays null unless the constructor is asked for physics. Without it a test delivers contacts
    // by calling the handlers directly.
    PhysicsWorld* world = nullptr;
    GameObject* host = nullptr;
    GameManager* gm = nullptr;
    LevelScript* level = nullptr;  // after make_level()
    GameObject* car = nullptr;     // after make_car()

    // The controller is built inactive: tests adjust it, then start_controller().
    explicit PlayFixture(const std::string& mode = "classicmode", int current_level = 1, bool physics = false) {
        Engine& e = *f.engine;
        install_vehicle_kit(e);
        Registry& r = e.registry();
        // Component types are registered before a scene is loaded, because scene files name
        // components by type, as the LevelScript entry below does.
        register_game_manager_types(r);
        register_level_script_types(r);
        register_player_colission_types(r);
        register_parking_check_types(r);
        register_change_gear_btn_types(r);
        register_sensor_script_types(r);
        register_scene_behaviour_types(r);
        if (physics) world = &install_physics(e);
        for (const char* s : {"scenes/splash.json", "scenes/menu.json", "scenes/gameplay.json"})
            f.content.write(s, R"({ "objects": [] })");
        // Level scenes hold their LevelScript, asleep so that loading one changes nothing else.
        for (const char* s : {"c2", "c3", "i2", "s2", "tutorial"})
            f.content.write(std::string("levels/") + s + ".json",
                            R"({ "objects": [ { "name": "Level", "active": false, "components": [ { "type": "LevelScript" } ] } ] })");
        // The scene is loaded first, then the mode and level are saved, then the controller is
        // built, so both values are in place by the time it is started.
        e.load_scene_now(gameplay_scene);
        prefs.set_string(keys::levelmode, mode);
        prefs.set_int(keys::currentlevel, current_level);
        build_controller();
    }

    // The controller's creation and, with `frames`, its first frames.
    void start_controller(int n = 0) {
        // Activation starts the controller, so changes to `gm` or to the saved values that it
        // should see at its start must come before this. With n of 0 no frame follows.
        host->set_active(true);
        frames(n);
    }

    // Without a parent the object goes under the controller's host, so while the host sleeps the
    // object is inactive in the scene whatever its own flag says.
    GameObject* object(const char* name, bool active = true, GameObject* parent = nullptr) {
        GameObject* o = f.engine->create_object(name, &(parent ? parent : host)->transform());
        o->set_active(active);
        return o;
    }
    // The object is made with its own flag on, gets its component, and takes the wanted state
    // last, so a hidden widget has its component before it is switched off.
    template <class T>
    T* widget(const char* name, bool active = true, GameObject* parent = nullptr) {
        GameObject* o = object(name, true, parent);
        T* t = o->add_component<T>();
        o->set_active(active);
        return t;
    }
    Text* text(const char* name, const char* shown) {
        Text* t = widget<Text>(name);
        t->text = shown;
        return t;
    }

    // A level scene object with its LevelScript, inactive until open_level().
    LevelScript* make_level(bool forwardparking = true) {
        GameObject* root = f.engine->create_object("Level");
        // Asleep before the component goes on, so LevelScript does not start until open_level()
        // and a test can still change its fields.
        root->set_active(false);
        level = root->add_component<LevelScript>();
        level->forwardparking = forwardparking;
        return level;
    }
    // Needs make_level() first, since `level` is null until then.
    void open_level() { level->game_object().set_active(true); }

    // A player car with a box and a body that does not fall; `parts` adds the
    // components under test while the car is still inactive.
    template <class Parts>
    GameObject* make_car(Parts parts) {
        car = f.engine->create_object("Car");
        car->tag = "Player";
        // The car sleeps while it is put together and wakes in one go at the end, with its parts
        // complete. `parts` runs after the body and the box are there and may look them up. A
        // second call makes another car and moves `car` to it.
        car->set_active(false);
        car->add_component<Rigidbody>()->use_gravity = false;
        // Half extents are 1, 0.5 and 2, so the nose is 2 units ahead of the car's centre; contact
        // points and distances in the tests depend on this.
        car->add_component<BoxCollider>()->size = Vec3(2, 1, 4);
        parts(*car);
        car->set_active(true);
        return car;
    }

    // A vehicle camera rig with its camera object, in the given view.
    VehicleCamera* camera_rig(int view = VehicleCamera::chase_view) {
        GameObject* rig = f.engine->create_object("Rig");
        // The camera object is made before the component is added, so VehicleCamera has its child
        // from the start.
        f.engine->create_object("Cam", &rig->transform());
        auto* cam = rig->add_component<VehicleCamera>();
        cam->set_view(view);
        return cam;
    }

    void frames(int n) { f.frames(n); }
    void run(double s) { f.run_for(s); }
    int key(std::string_view k) const { return prefs.get_int(k); }
    // The coin balance lives in the saved values under this key, so this reads what was paid and
    // not what a panel shows.
    int coins() const { return prefs.get_int(keys::HighScoreDB); }
    // Looks at the object's own flag and not at its parents, so a panel under a sleeping host can
    // count as shown. An empty reference gives false.
    bool shown(const Ref<GameObject>& o) const { return o && o->active_self(); }
    template <class T>
    bool shown(const Ref<T>& c) const {
        return c && c->game_object().active_self();
    }
    float time_scale() const { return f.engine->time().time_scale; }
    VehicleSettings& settings() { return f.engine->required_service<VehicleSettings>(); }
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        for (const auto& ev : analytics.recent_events()) out.push_back(ev.name);
        return out;
    }

private:
    void build_controller() {
        host = f.engine->create_object("GameManager");
        // The host sleeps before GameManager is added, so the references below are set before the
        // controller starts and uses them.
        host->set_active(false);
        gm = host->add_component<GameManager>();
        gm->PausePanel = object("PausePanel", false);
        gm->LevelCompletePanel = object("LevelCompletePanel", false);
        gm->LevelFailedPanel = object("LevelFailedPanel", false);
        gm->nextLevelBtn = object("nextLevelBtn");
        gm->LoadingPanel = object("LoadingPanel");
        gm->ParkWarningPanel = object("ParkWarningPanel", false);
        gm->StraightenPanel = object("StraightenPanel", false);
        // Sits under the panel instead of the host, so it appears together with the panel although
        // its own flag is on from the start.
        gm->StraightenArrow = widget<Image>("StraightenArrow", true, gm->StraightenPanel.get());
        gm->SteerLeftSprite = sprite("steer-left");
        gm->SteerRightSprite = sprite("steer-right");
        gm->RateUSPanel = object("RateUSPanel", false);
        gm->VideoNotAvailablePanel = object("VideoNotAvailablePanel", false);
        gm->RewardAdButton = object("RewardAdButton");
        gm->ControlsBTnPanel = object("ControlsBTnPanel", false);
        gm->ControlBtn = object("ControlBtn", false);
        gm->PauseControlBtn = object("PauseControlBtn");
        gm->Gearlock = object("Gearlock");
        gm->parkingimg = object("parkingimg", false);
        gm->tutorialpnl = object("tutorialpnl", false);
        gm->hitPanel = object("hitPanel");
        gm->Hit_1 = object("Hit_1");
        gm->Hit_2 = object("Hit_2");
        gm->Hit_3 = object("Hit_3");
        gm->Hit_4 = object("Hit_4");
        gm->Hit_5 = object("Hit_5");
        // The placeholder wording lets a test tell a label the controller has written from an
        // untouched one.
        gm->HitsText = text("HitsText", "scene hits");
        gm->CarControls = object("CarControls");
        gm->countdownImage = widget<Image>("countdownImage");
        gm->ModeText = text("ModeText", "scene mode");
        gm->LevelCounterText = text("LevelCounterText", "scene counter");
        // The dash means that no reward has been written yet; a failed level has to leave it
        // standing.
        gm->RewardTxt = text("RewardTxt", "-");
        gm->BonusTxt = text("BonusTxt", "-");
        gm->TotalTxt = text("TotalTxt", "-");
        gm->erorrParkingText = text("erorrParkingText", "");
        gm->FailMessageText = text("FailMessageText", "scene failed");
        gm->handIcon = widget<Image>("handIcon", false);
        gm->HandiconSteering = widget<Image>("HandiconSteering", false);
        gm->HitFlash = widget<Image>("HitFlash", false);
        gm->ArrowImg = widget<Image>("ArrowImg");
        gm->SteerImg = widget<Image>("SteerImg");
        gm->TiltImg = widget<Image>("TiltImg");
        gm->JoystickImg = widget<Image>("JoystickImg");
        gm->JoystickImg->sprite = sprite("joystick-scene");
        // Index 0 is filler, so the real sprites sit at 1 to 3. ControlStyleIcons below has no
        // filler and starts at 0.
        gm->controlsOn = {sprite("unused"), sprite("on1"), sprite("on2"), sprite("on3")};
        gm->controlsOff = {sprite("unused"), sprite("off1"), sprite("off2"), sprite("off3")};
        gm->ControlSelected = sprite("selected");
        gm->ControlUnSelected = sprite("unselected");
        gm->ControlBtnIcon = widget<Image>("ControlBtnIcon");
        gm->ControlStyleIcons = {sprite("arrows"), sprite("wheel"), sprite("tilt"), sprite("stick")};
        gm->MobileBtn = widget<VehicleInputPanel>("MobileBtn");
        gm->GasBtn = widget<Pedal>("GasBtn");
        gm->brake = widget<Pedal>("brake");
        gm->brake->game_object().add_component<Image>();
        object("Label", true, &gm->brake->game_object())->add_component<Text>()->text = "Brake";
        // The input panel and the controller hold the same pedal, so both see the same press.
        gm->MobileBtn->brake = gm->brake;
        gm->SteeringWheel = widget<Pedal>("SteeringWheelGas");
        gm->SteeringspeedBrake = widget<ts::SteeringWheel>("SteeringspeedBrake", false);
        gm->RegularSteering = widget<ts::SteeringWheel>("RegularSteering", false);
        GameObject* gear = object("Gear");
        // The rect goes on before the lever, so it is already on the object when GearLever is
        // added.
        gear->add_component<RectTransform>();
        gm->Gear = gear->add_component<GearLever>();
        gm->gearLeftPos = widget<RectTransform>("gearLeftPos");
        // The two gear markers differ in x and y, in anchored as well as local position, so a test
        // can tell which marker was used.
        gm->gearLeftPos->anchored_position = Vec2(90, 10);
        gm->gearLeftPos->transform().set_local_position(Vec3(1, 2, 0));
        gm->gearRightPos = widget<RectTransform>("gearRightPos");
        gm->gearRightPos->anchored_position = Vec2(-90, 20);
        gm->gearRightPos->transform().set_local_position(Vec3(3, 4, 0));
        gm->sensorCam = widget<Camera>("SensorCam", false);
        // Stands at the top of the scene, outside the host, so this camera is active even before
        // start_controller().
        gm->levelstartcam = f.engine->create_object("LevelStartCam")->add_component<Camera>();
        gm->parkingarea = material("spot");
        gm->forest = material("forest");
        gm->desert = material("desert");
        // Twelve, six and four levels, each list with its filler at 0. The constructor writes
        // files just for c2, c3, i2, s2 and tutorial, so a test that loads another level has to
        // write that scene itself.
        gm->freeparkinglevel = level_names("c", 12);
        gm->impossiblelevel = level_names("i", 6);
        gm->SteeringLevels = level_names("s", 4);
        gm->tutorialLevel = "tutorial";
    }
};

}  // namespace ts::test
