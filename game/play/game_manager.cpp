/*
 * Runs a play scene from loading its level to the end panel. Start reads mode and level from the
 * save and schedules the additive load; level_loaded, level_ready and driving_started then bring
 * in the level, drop the cover and show the controls. Hits, parking and failures go into the
 * LevelSession, and update takes the resulting end from it and opens a panel. IsAlreadyPaused
 * marks a panel that stops the game: late_update and on_application_pause hold time at zero while
 * it is set, so handlers that let the game go on clear it along with restoring the time scale.
 */
#include "game/play/game_manager.hpp"

#include <algorithm>
#include <string>

#include "game/play/level_script.hpp"
#include "game/play/message_panel.hpp"
#include "game/play/play_registration.hpp"
#include "game/play/player_colission.hpp"
#include "game/play/sensor_script.hpp"
#include "game/progress/keys.hpp"
#include "game/progress/modes.hpp"
#include "game/progress/saturating.hpp"
#include "game/progress/save_game.hpp"
#include "game/services/ads_caller_manager.hpp"
#include "game/services/custom_analytics.hpp"
#include "game/services/rectangle_banner_ad.hpp"
#include "platform/audio/audio.hpp"
#include "platform/device/device.hpp"
#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/optional.hpp"

namespace ts {

namespace {

constexpr Color yellow{1, 0.92f, 0.016f, 1};
constexpr Color green{0, 1, 0, 1};
constexpr Color red{1, 0, 0, 1};
// In the spot, only not straight yet.
constexpr Color amber{1, 0.55f, 0, 1};

// Compares exactly and leaves alpha out, which works because the spot is coloured from the
// constants above. A material without the colour property matches nothing.
bool spot_is(const Material& m, const Color& c) {
    const std::optional<Color> now = m.get_color("_Color");
    return now && now->r == c.r && now->g == c.g && now->b == c.b;
}

void set_volume(Engine& e, float v) {
    if (Audio* a = e.service<Audio>()) a->set_listener_volume(v);
}

bool steering_mode(const Engine& e) { return SaveGame::of(e).in_mode(modes::SteeringParking); }

// Entry 0 is not counted because level numbers start at 1 and index the list directly: 11 entries
// mean 10 levels. An empty list gives 0, not -1.
int count_of(const std::vector<std::string>& levels) {
    return levels.empty() ? 0 : static_cast<int>(levels.size()) - 1;
}

void set_sprite(const Ref<Image>& img, const std::vector<Asset<Sprite>>& sprites, size_t i) {
    Image* image = img.get();
    if (!image) return;
    // An index past the list clears the picture instead of keeping the old one.
    image->sprite = i < sprites.size() ? sprites[i] : Asset<Sprite>{};
}
void set_sprite(const Ref<Image>& img, const Asset<Sprite>& sprite) {
    if (Image* image = img.get()) image->sprite = sprite;
}

// Puts the gear lever at one edge, at mid height, where its reference rectangle sits.
void place_gear(GearLever* gear, RectTransform* reference, float edge) {
    if (!gear) return;
    RectTransform* rt = gear->game_object().get_component<RectTransform>();
    if (!rt) return;
    // Edge 0 is the left side and 1 the right. Without a reference rectangle this is all that
    // changes, and the position stays.
    rt->anchor_min = rt->anchor_max = rt->pivot = Vec2(edge, 0.5f);
    if (reference) {
        rt->anchored_position = reference->anchored_position;
        gear->transform().set_local_position(reference->transform().local_position());
    }
}

// Takes a control off the screen while code still works it: not drawn, not
// touchable, but active, so the car keeps reading its input.
void conceal(Component* control, bool hidden) {
    if (!control) return;
    for (Graphic* g : control->game_object().get_components<Graphic>()) g->set_enabled(!hidden);
    // The children are switched off whole, while the control's own object loses only its graphics.
    // Showing it again activates all direct children, including ones that were off before.
    for (Transform* child : control->transform().children()) child->game_object().set_active(!hidden);
}

}  // namespace

// Looked up at first use and cached, so go through this method: the pointer is null until then.
VehicleSettings& GameManager::settings() {
    if (!settings_) settings_ = &engine().required_service<VehicleSettings>();
    return *settings_;
}

// Read from the save at each call and null when the saved mode is not a known one, so callers have
// to test it.
const LevelMode* GameManager::mode() const { return SaveGame::of(engine()).level_mode(); }

// Matches the list name held by the mode to one of this object's vectors. The result points into
// this object, and it is null without a mode or for a name not listed here; callers take that as
// having no levels.
const std::vector<std::string>* GameManager::level_list(const LevelMode* m) const {
    if (!m) return nullptr;
    if (m->level_list_field == "freeparkinglevel") return &freeparkinglevel;
    if (m->level_list_field == "impossiblelevel") return &impossiblelevel;
    if (m->level_list_field == "SteeringLevels") return &SteeringLevels;
    return nullptr;
}

int GameManager::level_count() const {
    const std::vector<std::string>* levels = level_list(mode());
    return levels ? count_of(*levels) : 0;
}

void GameManager::show_banners() {
    if (AdsCallerManager* m = AdCallerScriptComboObj.get()) m->ShowBanner();
    if (RectangleBannerAd_aa* r = RectangleBannerAd_aaScript.get()) r->ShowBanner();
}

void GameManager::hide_banners() {
    if (AdsCallerManager* m = AdCallerScriptComboObj.get()) m->HideBanner();
    if (RectangleBannerAd_aa* r = RectangleBannerAd_aaScript.get()) r->HideBanner();
}

// Joins prefix, moment and level with underscores: prefix "free", moment "start" and level 3 would
// give "free_start_3". Without a known mode no event goes out.
void GameManager::send_event(std::string_view moment) {
    const LevelMode* m = mode();
    if (!m) return;
    std::string name(m->event_prefix);
    name += '_';
    name += moment;
    name += '_';
    CustomAnalytics::eventMessage(engine(), name + std::to_string(currentlevel));
}

void GameManager::awake() {
    IsAlreadyPaused = false;
    engine().time().time_scale = 1;
    AdCallerScriptComboObj = engine().find_object_of_type<AdsCallerManager>();
    RectangleBannerAd_aaScript = engine().find_object_of_type<RectangleBannerAd_aa>();
    // The session is built from the save here, before start makes its first use of it through
    // session().
    session_ = LevelSession(SaveGame::of(engine()));
    // The spot begins yellow whatever colour the material holds by now; straighten_up later relies
    // on yellow as the neutral colour.
    if (Material* m = parkingarea.get()) m->set_color("_Color", yellow);
}

void GameManager::start() {
    Engine& e = engine();
    e.time().time_scale = 1;
    set_volume(e, 1);
    const SaveGame save = SaveGame::of(e);
    // Has to be set before the first session() call below, which passes this number on to the
    // session.
    currentlevel = save.current_level();
    // Where hits count, the icons keep whatever the scene gave them.
    if (!session().hits_count()) show(hitPanel, false);
    show_hits(0);
    if (GameObject* cam = VehicleCam.get()) {
        Vec3 euler = cam->transform().euler_angles();
        // Only the pitch is fixed at 10 degrees; the scene's heading and roll are kept.
        euler.x = 10;
        cam->transform().set_euler_angles(euler);
    }
    tempLvl = currentlevel;

    // An unknown mode keeps both scene texts; the tutorial keeps the scene's mode text.
    if (const LevelMode* m = mode()) {
        if (m->saved == modes::SteeringParking && currentlevel == 1) {
            if (Text* t = LevelCounterText.get()) t->text = "Tutorial";
        } else {
            if (Text* t = LevelCounterText.get())
                t->text = std::to_string(tempLvl) + "/" + std::to_string(level_count());
            if (Text* t = ModeText.get()) t->text = std::string(m->hud_label);
        }
        if (m->saved == modes::impossible && currentlevel == 5) show(handIcon, true);
    }

    hide_banners();
    // Only schedules the load. The rest of start runs first, so the control style and the quality
    // settings are in place before the level scene is asked for.
    invoke(&GameManager::DelaLoadLevelCall, 1);
    send_event("start");
    // Loaded here because pausing runs ControlsSelection, which writes this counter back to the
    // save. Left at a default, the first pause would overwrite the player's choice.
    ControlsCounter = save.control_style();
    QualityCheckSettings();
    SetController();
}

// Works out which scene to load and adds it to the running one. The steering mode's level 1 is a
// separate tutorial scene; other levels come from the mode's list, and when neither applies a load
// failure is reported.
void GameManager::DelaLoadLevelCall() {
    Engine& e = engine();
    // A level scene is one with its LevelScript; any other file is a bad level.
    const TypeInfo* level_type = e.registry().find(typeid(LevelScript));
    const LevelMode* m = mode();
    const std::vector<std::string>* levels = level_list(m);
    bool loading = false;
    if (steering_mode(e)) {
        show(HandiconSteering, true);
        if (currentlevel == 1) {
            e.load_scene_additive(tutorialLevel, level_type);
            show(tutorialpnl, true);
            // Dropping the list keeps the lookup below from loading entry 1 on top of the
            // tutorial.
            levels = nullptr;
            loading = true;
        }
    }
    // The level number is the index itself, so level 3 loads entry 3. The bounds are tested first
    // because the number comes from the save and may lie past the list.
    if (levels && currentlevel >= 0 && currentlevel < static_cast<int>(levels->size())) {
        e.load_scene_additive((*levels)[static_cast<size_t>(currentlevel)], level_type);
        loading = true;
    }
    // A mode or level number the game does not have loads nothing: said so, not left on the cover.
    if (!loading) {
        const std::string saved = SaveGame::of(e).level_mode_text();
        // Three different texts: a known mode with a number out of range, no mode saved at all,
        // and a saved mode text that matches no known mode.
        const std::string what = m ? std::string(m->saved) + " has no level " + std::to_string(currentlevel)
                                 : saved.empty() ? "no level mode chosen"
                                                 : "no level mode \"" + saved + "\"";
        e.report_load_failure({"", "", "", what, ""});
    }
    start_routine(Load());
    if (Device* d = e.service<Device>()) d->start_busy();
}

// Shows the small busy indicator and ends after one frame. It loads nothing itself; the callers
// start the scene change.
Routine GameManager::Load() {
    if (Device* d = engine().service<Device>()) {
        d->set_busy_style(BusyStyle::small);
        d->start_busy();
    }
    co_await next_frame();
}

// Classes 1 and 3 switch particles and skid marks off and class 4 switches them on. Other values
// leave both settings as they are.
void GameManager::QualityCheckSettings() {
    const int memory_class = SaveGame::of(engine()).memory_class();
    if (memory_class == 1 || memory_class == 3) {
        settings().disable_particles = true;
        settings().disable_skid_marks = true;
    } else if (memory_class == 4) {
        settings().disable_particles = false;
        settings().disable_skid_marks = false;
    }
}

// Brings the on-screen controls in line with the mode and the saved style. It runs at start, after
// a style is chosen and on resume, so it has to stay harmless when repeated.
void GameManager::SetController() {
    VehicleInputPanel* panel = MobileBtn.get();
    const bool steering = steering_mode(engine());
    // Touch Steering drives with its own pedal and brakes when it is let go
    // (breakOn/breakOff work the brake pedal), so the plain pedals leave the screen.
    show(GasBtn, !steering);
    conceal(brake.get(), steering);
    if (steering) {
        settings().mobile_control_style = MobileControlStyle::steering_wheel;
        show(SteeringspeedBrake, true);
        if (panel) {
            panel->gas = SteeringWheel;
            panel->steering_wheel = SteeringspeedBrake;
        }
        place_gear(Gear.get(), gearLeftPos.get(), 0);
        // Leaves before the saved style is read, which would otherwise replace the steering wheel
        // setup of this mode.
        return;
    }
    if (panel) panel->gas = GasBtn;
    place_gear(Gear.get(), gearRightPos.get(), 1);
    const int style = SaveGame::of(engine()).control_style();
    // A style without an icon keeps the picture already shown.
    if (style >= 0 && style < static_cast<int>(ControlStyleIcons.size()))
        set_sprite(ControlBtnIcon, ControlStyleIcons[static_cast<size_t>(style)]);
    // The numbers are those the Controls_ handlers store: 2, for example, comes from Controls_Tilt
    // and selects tilt. An unknown number keeps the style set before.
    switch (style) {
        case 0:
            settings().mobile_control_style = MobileControlStyle::touch_buttons;
            break;
        case 1:
            settings().mobile_control_style = MobileControlStyle::steering_wheel;
            show(RegularSteering, true);
            if (panel) panel->steering_wheel = RegularSteering;
            break;
        case 2:
            settings().mobile_control_style = MobileControlStyle::tilt;
            break;
        case 3:
            settings().mobile_control_style = MobileControlStyle::joystick;
            break;
        default:
            break;
    }
}

// This handler and the three after it differ only in the number. Saving, button pictures and the
// controls themselves follow in ControlsSelection.
void GameManager::Controls_Arrows() {
    ControlsCounter = 0;
    ControlsSelection();
}
void GameManager::Controls_Steering() {
    ControlsCounter = 1;
    ControlsSelection();
}
void GameManager::Controls_Tilt() {
    ControlsCounter = 2;
    ControlsSelection();
}
void GameManager::Controls_Joystick() {
    ControlsCounter = 3;
    ControlsSelection();
}

void GameManager::ControlsSelection() {
    const int c = ControlsCounter;
    // Numbers outside 1 to 3 are saved as 0, the arrows, so the save does not receive an unknown
    // style from here.
    SaveGame::of(engine()).set_control_style(c >= 1 && c <= 3 ? c : 0);
    // The last argument picks the button's own picture: 1 for arrows, 2 for steering, 3 for tilt.
    // With style 1 the steering button gets controlsOn[2], while the other two get controlsOff[1]
    // and controlsOff[3].
    if (c >= 0 && c <= 2) {
        set_sprite(ArrowImg, c == 0 ? controlsOn : controlsOff, 1);
        set_sprite(SteerImg, c == 1 ? controlsOn : controlsOff, 2);
        set_sprite(TiltImg, c == 2 ? controlsOn : controlsOff, 3);
    } else if (c == 3) {
        set_sprite(ArrowImg, ControlUnSelected);
        set_sprite(SteerImg, ControlUnSelected);
        set_sprite(TiltImg, ControlUnSelected);
        set_sprite(JoystickImg, ControlSelected);
    }
    // Comes after the save is written, because SetController reads the style from there and not
    // from ControlsCounter.
    SetController();
}

// The session does the unlocking and its answer decides whether the next button goes. A mode
// without a list is passed on as having 0 levels.
void GameManager::unlock(const LevelMode& m) {
    const std::vector<std::string>* levels = level_list(&m);
    // The mode's last level: there is no next one to offer.
    if (session().unlock(m, levels ? count_of(*levels) : 0)) show(nextLevelBtn, false);
}

// This method and the two after it unlock in a fixed mode, whatever mode is being played;
// LevelsUnlock takes the saved one.
void GameManager::FreeParkingUnlock() {
    if (const LevelMode* m = find_mode(modes::classicmode)) unlock(*m);
}
void GameManager::impossibleLevelUnlock() {
    if (const LevelMode* m = find_mode(modes::impossible)) unlock(*m);
}
void GameManager::steeringLevelUnlock() {
    if (const LevelMode* m = find_mode(modes::SteeringParking)) unlock(*m);
}

void GameManager::LevelsUnlock() {
    if (const LevelMode* m = mode()) unlock(*m);
}

// Collects what happened since the last frame and turns it into panels. Requests go into the
// session first and the end is taken from it afterwards, so a flag raised before this update is
// answered in the same frame.
void GameManager::update() {
    Engine& e = engine();
    // 2: the rewarded advert was asked for and none was ready.
    SaveGame save = SaveGame::of(e);
    if (save.reward_outcome() == 2) {
        show(VideoNotAvailablePanel, true);
        // Put back to 0 so the panel opens once for an outcome and does not return after the
        // player closes it.
        save.set_reward_outcome(0);
    }
    // Requests raised on the flags themselves (a scene, the scenario runner) join the session's.
    if (LevelCompleteBool) session().complete();
    if (LevelFailBool) session().fail(FailCause::request);
    // Cleared at once, so raising a flag makes one request and not one in each frame.
    LevelCompleteBool = LevelFailBool = false;
    const LevelEnd end = session().take_end();
    if (end.completed) {
        if (end.last_level) show(nextLevelBtn, false);
        if (end.rate_prompt) show(RateUSPanel, true);
        send_event("complete");
        show(ControlsBTnPanel, false);
        show(LevelCompletePanel, true);
        show(parkingimg, false);
        set_volume(e, 0);
        // Set together with the time scale. Stopping time alone would not last, as other code may
        // start it again and late_update steps in only when this flag is set.
        IsAlreadyPaused = true;
        e.time().time_scale = 0;
    }
    if (end.failure) {
        save.set_int(keys::LvlFailedAdCallDB, 1);
        show(ControlsBTnPanel, false);
        // The text comes with the failure, so this code need not know the cause.
        if (Text* t = FailMessageText.get()) t->text = end.failure->message;
        show(LevelFailedPanel, true);
        send_event("fail");
        show_banners();
        set_volume(e, 0);
        IsAlreadyPaused = true;
        e.time().time_scale = 0;
    }
    // After the requests, so a panel that just opened is not paused over.
    if (e.input().back_pressed) back_key();
}

void GameManager::back_key() {
    // Escape, the back key or a controller's Start: pause while driving, resume from the pause panel.
    // A message up answers it first (and takes it, when it runs before this).
    if (const MessagePanel* m = engine().find_object_of_type<MessagePanel>(); m && m->shown()) return;
    GameObject* pause = PausePanel.get();
    // The complete and failed panels set the same flag, but only an active pause panel is closed
    // by the key, so an ended level cannot be resumed this way.
    if (IsAlreadyPaused) {
        if (pause && pause->active_self()) Resume();
        return;
    }
    // Until driving has started the controls panel is hidden and the key does nothing, so the
    // loading cover cannot be paused.
    if (GameObject* controls = ControlsBTnPanel.get(); controls && controls->active_self()) PauseButtonClick();
}

// Hands the current level, mode, level count and messages to the session before returning it. Go
// through this method and not session_ itself, or a field changed since the last call is missed.
LevelSession& GameManager::session() {
    // The fields are the scene's and the scenario runner's to set; the session follows them.
    session_.set_level({currentlevel, mode(), level_count(), HitsFailMessage, OffRoadFailMessage, DefaultFailMessage});
    return session_;
}

// An empty payout means there is nothing new to show, and the three texts keep what they had.
void GameManager::show_payout(const std::optional<Payout>& paid) {
    if (!paid) return;
    if (Text* t = RewardTxt.get()) t->text = std::string(paid->reward);
    if (Text* t = BonusTxt.get()) t->text = std::string(paid->bonus);
    if (Text* t = TotalTxt.get()) t->text = std::string(paid->total);
}

namespace {
constexpr int hit_limit = 5;  // the fifth counted hit fails the level
}  // namespace

void GameManager::show_hits(int hits) {
    // Capped so the text stops at "Hits 5/5" even if a sixth hit is counted.
    if (Text* t = HitsText.get()) t->text = "Hits " + std::to_string(std::min(hits, hit_limit)) + "/" + std::to_string(hit_limit);
}

// Lets the session judge the hit, updates the display from its verdict and returns that verdict to
// the caller. A hit that was not counted leaves the text alone.
Hit GameManager::car_hit() {
    const Hit hit = session().hit();
    if (hit.icons_left) {
        const Ref<GameObject>* icons[] = {&Hit_1, &Hit_2, &Hit_3, &Hit_4, &Hit_5};
        // With 3 icons left, Hit_1 to Hit_3 are shown and Hit_4 and Hit_5 hidden. When the session
        // gives no icon count, all five stay as they are.
        for (int i = 0; i < 5; ++i) show(*icons[i], i < *hit.icons_left);
    }
    if (hit.counted) show_hits(hit.hits);
    return hit;
}

// These three report a moment to the session, which works out the payout; here it is only put on
// screen.
void GameManager::pay_reward() { show_payout(session().pay_reward()); }
void GameManager::car_parked() { show_payout(session().parked()); }
void GameManager::finish_reached() { show_payout(session().finish_reached()); }

void GameManager::advert_watched() {
    show_payout(session().advert_watched());
    // Watched once: the offer goes, also when nothing was due.
    show(RewardAdButton, false);
}

// Only records the failure. The panel, the event and the stop of time follow in update, which
// takes the end from the session.
void GameManager::fail(FailCause cause, std::string_view zone_text) { session().fail(cause, zone_text); }

// The ground, sky and sensor camera code reach the level through this reference and do little or
// nothing before it is set. FallenProps also watches it to notice a new level.
void GameManager::level_loaded(LevelScript& level) { leveldata = &level; }
void GameManager::level_ready() { show(LoadingPanel, false); }

void GameManager::driving_started() {
    show(ControlBtn, true);
    // Touch Steering has one control style, so no button to choose another.
    if (steering_mode(engine())) show(ControlBtn, false);
    show(Gearlock, false);
    // Being active is what tells back_key and the controls hint that driving has begun, so this
    // panel must not be shown earlier.
    show(ControlsBTnPanel, true);
}

// Until a sensor is attached, switching between the forward and backward mounts leaves its target
// alone.
void GameManager::attach_sensor(SensorScript& s) { sensor = &s; }
void GameManager::riding_platform(bool riding) { show(CarControls, !riding); }

// The warning stays up until spot_left hides it, and while it is up straighten_up shows no hint of
// its own.
void GameManager::wrong_way(bool forwardparking) {
    show(ParkWarningPanel, true);
    if (Material* m = parkingarea.get()) m->set_color("_Color", red);
    if (Text* t = erorrParkingText.get()) t->text = forwardparking ? "Park Forward " : "Park Reverse ";
}

// Shows which way to steer and returns true only when the hint is up. No turn given, or an active
// wrong way warning, takes the hint down and returns false.
bool GameManager::straighten_up(std::optional<Turn> turn) {
    const GameObject* warning = ParkWarningPanel.get();
    if (!turn || (warning && warning->active_self())) {
        show(StraightenPanel, false);
        // Whatever coloured the spot since (parked, wrong way) keeps its colour.
        if (Material* m = parkingarea.get(); m && spot_is(*m, amber)) m->set_color("_Color", yellow);
        return false;
    }
    show(StraightenPanel, true);
    set_sprite(StraightenArrow, *turn == Turn::left ? SteerLeftSprite : SteerRightSprite);
    if (Material* m = parkingarea.get()) m->set_color("_Color", amber);
    return true;
}

// Puts the spot back to yellow whatever its colour, unlike straighten_up, which replaces only its
// own amber.
void GameManager::spot_left() {
    if (Material* m = parkingarea.get()) m->set_color("_Color", yellow);
    show(ParkWarningPanel, false);
}

void GameManager::hide_gear_hint() { show(handIcon, false); }

void GameManager::late_update() {
    // Whatever restarted time this frame, an open panel keeps the level still.
    if (IsAlreadyPaused) engine().time().time_scale = 0;
}

void GameManager::on_application_pause(bool paused) {
    // Coming back to the app with a panel open gives 0, not 1, so the level does not start moving
    // behind it.
    engine().time().time_scale = paused || IsAlreadyPaused ? 0.0f : 1.0f;
}

void GameManager::PauseButtonClick() {
    Engine& e = engine();
    SaveGame::of(e).request_advert(keys::PauseAdCallDB);
    show(ControlsBTnPanel, false);
    if (steering_mode(e)) show(PauseControlBtn, false);
    show(PausePanel, true);
    send_event("pause");
    show_banners();
    // Draws the saved choice on the style buttons of the panel just opened; it also saves the
    // style and sets the controls again.
    ControlsSelection();
    set_volume(e, 0);
    IsAlreadyPaused = true;
    e.time().time_scale = 0;
}

// Undoes what pausing did. The flag has to be cleared along with the time scale, or late_update
// would set time back to zero in the same frame.
void GameManager::Resume() {
    Engine& e = engine();
    IsAlreadyPaused = false;
    e.time().time_scale = 1;
    show(ControlsBTnPanel, true);
    send_event("resume");
    set_volume(e, 1);
    hide_banners();
    show(PausePanel, false);
    // Applies a style picked while paused, and hides the plain pedals again in the steering mode.
    SetController();
}

void GameManager::Restart() {
    Engine& e = engine();
    SaveGame::of(e).request_advert(keys::PauseAdCallDB);
    // Cleared before the new time scale is set; while the flag stands, late_update would stop time
    // again.
    IsAlreadyPaused = false;
    e.time().time_scale = 1;
    // The tutorial has its own event name, which for level 1 comes out as
    // "steering-tutorial-restart_1".
    if (steering_mode(e) && currentlevel == 1)
        CustomAnalytics::eventMessage(e, "steering-tutorial-restart_" + std::to_string(currentlevel));
    else
        send_event("restart");
    show(LoadingPanel, true);
    start_routine(Load());
    e.reload_active_scene();
}

void GameManager::Next() {
    Engine& e = engine();
    SaveGame::of(e).request_advert(keys::PauseAdCallDB);
    show(ControlsBTnPanel, true);
    IsAlreadyPaused = false;
    e.time().time_scale = 1;
    show(LoadingPanel, true);
    hide_banners();
    // Carries the number of the level just finished, because the event name uses the currentlevel
    // field, which this method does not change.
    send_event("next");
    // Only the save moves on; start reads the new number after the reload. The saturating sum
    // keeps the largest int where it is instead of overflowing.
    SaveGame::of(e).set_current_level(saturating_add(currentlevel, 1));
    e.reload_active_scene();
}

// Time and the pause flag are put back before leaving, because this can be pressed from a panel
// that had stopped them.
void GameManager::MenuButtonClick() {
    Engine& e = engine();
    SaveGame::of(e).request_advert(keys::PauseAdCallDB);
    IsAlreadyPaused = false;
    e.time().time_scale = 1;
    hide_banners();
    show(LoadingPanel, true);
    send_event("MenuBtnClick");
    start_routine(Load());
    e.load_scene(1);
}

// Hides the AdsCallerManager banner alone; the rectangle banner is left as it is. The back handler
// below shows the same one again.
void GameManager::PauseLevelSelectionBtn_Click() {
    if (AdsCallerManager* m = AdCallerScriptComboObj.get()) m->HideBanner();
}

void GameManager::PauseLevelSelectionBtn_Back_Click() {
    if (AdsCallerManager* m = AdCallerScriptComboObj.get()) m->ShowBanner();
}

// Only raises the request. The payout texts change later, in advert_watched.
void GameManager::DoubleCoinsGet() { SaveGame::of(engine()).request_advert(keys::RewardAdCallDB); }

void GameManager::RateUS() {
    if (session().rate_prompt_due()) show(RateUSPanel, true);
}

void GameManager::RateUs_Click() {
    Engine& e = engine();
    // Saved before the store page is opened and on all platforms, so a press counts as rated even
    // where there is no page to open.
    SaveGame::of(e).mark_rated();
    if (Device* d = e.service<Device>()) {
        if (d->platform() == PlatformKind::android) d->open_url(RateUsAndroidUrl);
        else if (d->platform() == PlatformKind::ios) d->open_url(RateUsIosUrl);
    }
    show(RateUSPanel, false);
}

// Closes the panel without marking the game as rated, so the prompt may come up again.
void GameManager::RateUs_Cross_Click() { show(RateUSPanel, false); }

void GameManager::breakOn() {
    // Set directly: press() would run the pedal's own bindings, which may lead back here.
    if (Pedal* p = brake.get()) {
        p->is_pressed = true;
        p->input = 1;
    }
}

void GameManager::breakOff() {
    // The first release also takes away the hand icon that DelaLoadLevelCall showed in the
    // steering mode.
    show(HandiconSteering, false);
    if (Pedal* p = brake.get()) {
        p->is_pressed = false;
        p->input = 0;
    }
}

// Fills the countdown picture over three seconds and then reports the level as complete. It only
// marks the session; update opens the panel.
Routine GameManager::Countdown() {
    // Runs on the caller's object; this controller may go first, so every step looks it up again.
    Ref<GameManager> self(this);
    Engine& e = engine();
    if (Material* m = parkingarea.get()) m->set_color("_Color", green);
    show(parkingimg, true);
    // The progress is a field and not a local, so a countdown started again begins at zero instead
    // of going on from an interrupted one.
    normalizedTime = 0;
    duration = 3;
    for (;;) {
        if (Image* img = self->countdownImage.get()) img->set_fill_amount(self->normalizedTime);
        // Adds a share of the whole: with 3 seconds, a frame of 0.03 adds 0.01. It uses scaled
        // time, so the countdown stands still while a panel has stopped the game.
        self->normalizedTime += e.time().delta_time / self->duration;
        co_await next_frame();
        // Tested directly after the wait, before anything else touches the controller.
        if (!self) co_return;
        if (self->normalizedTime > 1) {
            self->session().complete();
            co_return;
        }
    }
}

// Both changes are delayed by 0.4 seconds and neither cancels the other. A detection at 0 that is
// lost at 0.1 shows the camera from 0.4 to 0.5.
void GameManager::Detected() { invoke(&GameManager::TurnONSensorCam, 0.4f); }
void GameManager::NoDetection() { invoke(&GameManager::TurnOffSensorCam, 0.4f); }

void GameManager::TurnONSensorCam() { show(sensorCam, true); }
void GameManager::TurnOffSensorCam() { show(sensorCam, false); }

void GameManager::FlashHit() {
    Image* flash = HitFlash.get();
    if (!flash) return;
    // Activated here because the fade hides the object when it ends; without this a second hit
    // would show nothing.
    flash->game_object().set_active(true);
    start_routine(fade_hit_flash());
}

Routine GameManager::fade_hit_flash() {
    // Real time, so the flash also fades when a fifth hit has stopped the level.
    Ref<GameManager> self(this);
    // Each flash takes a new number. After a second hit the older fade finds a different one and
    // stops without hiding the picture, so only the newest fade ends the flash.
    const int id = ++flash_id_;
    constexpr float length = 0.35f;
    constexpr float strongest = 0.45f;
    for (float t = 0; t < length; t += engine().time().unscaled_delta_time) {
        // Fades in a straight line from 0.45 to nothing: halfway, at 0.175 seconds, alpha is
        // 0.225.
        if (Image* img = self->HitFlash.get()) img->color.a = strongest * (1 - t / length);
        co_await next_frame();
        // A newer hit has taken the flash over.
        if (!self || self->flash_id_ != id) co_return;
    }
    show(self->HitFlash, false);
}

// Moves the one sensor camera to the front or back mount of the current car and points the sensor
// the same way. If the level, the car or the mount is not there, the camera stays where it was,
// but hidden.
void GameManager::mount_sensor_cam(bool forward) {
    Camera* cam = sensorCam.get();
    // Switched off before it moves and not switched on again here; TurnONSensorCam does that after
    // the next detection.
    show(cam, false);
    LevelScript* level = leveldata.get();
    GameObject* car = level ? level->wreckClone.get() : nullptr;
    PlayerColission* contacts = car ? car->get_component_in_children<PlayerColission>(true) : nullptr;
    GameObject* mount = contacts ? (forward ? contacts->forwardSensorCamPos : contacts->BackSensorCamPos).get() : nullptr;
    if (cam && mount) {
        cam->transform().set_parent(&mount->transform());
        // Zero offsets under the new parent put the camera exactly at the mount, facing as the
        // mount does.
        cam->transform().set_local_position(Vec3(0, 0, 0));
        cam->transform().set_local_euler_angles(Vec3(0, 0, 0));
    }
    // Done even when the camera could not be moved, so detection follows the chosen direction.
    if (SensorScript* s = sensor.get()) s->Target = forward ? s->ForwardTarget : s->BackwardTarget;
}

void GameManager::ForwardSensorCamPos() { mount_sensor_cam(true); }
void GameManager::ReverseSensorCamPos() { mount_sensor_cam(false); }

// The argument picks the ground material, not the environment. The environment comes from the
// level: 1 uses the first material list with the forest sky, 2 the second list with the desert
// sky, and other values change nothing.
void GameManager::ChangeENV_1_GroundMat(int env) {
    LevelScript* level = leveldata.get();
    if (!level) return;
    const std::vector<Asset<Material>>* mats = nullptr;
    const Asset<Material>* sky = nullptr;
    if (level->_Env_Check == 1) {
        mats = &Env_1_GroundMat;
        sky = &forest;
    } else if (level->_Env_Check == 2) {
        mats = &Env_2_GroundMat;
        sky = &desert;
    } else {
        return;
    }
    GameObject* ground = level->_GroundMat_Env_1.get();
    MeshRenderer* renderer = ground ? ground->get_component<MeshRenderer>() : nullptr;
    // A ground index the environment has no material for keeps the ground as it is.
    if (renderer && env >= 0 && env < static_cast<int>(mats->size()))
        renderer->set_shared_material(0, (*mats)[static_cast<size_t>(env)]);
    // Set even when the ground was left alone, since the sky depends on the environment and not on
    // the index.
    if (RenderSettings* rs = engine().service<RenderSettings>()) rs->set_skybox(*sky);
}

// Pairs names with members, so fields and methods can be reached by name. LevelCompleteBool and
// LevelFailBool are among them, and update treats those two as requests. The session, the cached
// settings and the flash number are left out and are reached through this class's own code.
void GameManager::describe(Describe<GameManager>& d) {
    d.field("MobileBtn", &GameManager::MobileBtn)
        .field("GasBtn", &GameManager::GasBtn)
        .field("brake", &GameManager::brake)
        .field("SteeringspeedBrake", &GameManager::SteeringspeedBrake)
        .field("RegularSteering", &GameManager::RegularSteering)
        .field("PausePanel", &GameManager::PausePanel)
        .field("LevelCompletePanel", &GameManager::LevelCompletePanel)
        .field("LevelFailedPanel", &GameManager::LevelFailedPanel)
        .field("nextLevelBtn", &GameManager::nextLevelBtn)
        .field("LoadingPanel", &GameManager::LoadingPanel)
        .field("ParkWarningPanel", &GameManager::ParkWarningPanel)
        .field("RateUSPanel", &GameManager::RateUSPanel)
        .field("VideoNotAvailablePanel", &GameManager::VideoNotAvailablePanel)
        .field("RewardAdButton", &GameManager::RewardAdButton)
        .field("ControlsBTnPanel", &GameManager::ControlsBTnPanel)
        .field("ControlBtn", &GameManager::ControlBtn)
        .field("PauseControlBtn", &GameManager::PauseControlBtn)
        .field("Gearlock", &GameManager::Gearlock)
        .field("parkingimg", &GameManager::parkingimg)
        .field("tutorialpnl", &GameManager::tutorialpnl)
        .field("Env_1_GroundMat", &GameManager::Env_1_GroundMat)
        .field("Env_2_GroundMat", &GameManager::Env_2_GroundMat)
        .field("currentlevel", &GameManager::currentlevel)
        .field("freeparkinglevel", &GameManager::freeparkinglevel)
        .field("impossiblelevel", &GameManager::impossiblelevel)
        .field("SteeringLevels", &GameManager::SteeringLevels)
        .field("tutorialLevel", &GameManager::tutorialLevel)
        .field("desert", &GameManager::desert)
        .field("forest", &GameManager::forest)
        .field("LevelCompleteBool", &GameManager::LevelCompleteBool)
        .field("LevelFailBool", &GameManager::LevelFailBool)
        .field("IsAlreadyPaused", &GameManager::IsAlreadyPaused)
        .field("countdownImage", &GameManager::countdownImage)
        .field("parkingarea", &GameManager::parkingarea)
        .field("Hit_1", &GameManager::Hit_1)
        .field("Hit_2", &GameManager::Hit_2)
        .field("Hit_3", &GameManager::Hit_3)
        .field("Hit_4", &GameManager::Hit_4)
        .field("Hit_5", &GameManager::Hit_5)
        .field("hitPanel", &GameManager::hitPanel)
        .field("HitsText", &GameManager::HitsText)
        .field("CarControls", &GameManager::CarControls)
        .field("ModeText", &GameManager::ModeText)
        .field("LevelCounterText", &GameManager::LevelCounterText)
        .field("tempLvl", &GameManager::tempLvl)
        .field("ControlsCounter", &GameManager::ControlsCounter)
        .field("HandiconSteering", &GameManager::HandiconSteering)
        .field("TiltImg", &GameManager::TiltImg)
        .field("SteerImg", &GameManager::SteerImg)
        .field("ArrowImg", &GameManager::ArrowImg)
        .field("JoystickImg", &GameManager::JoystickImg)
        .field("handIcon", &GameManager::handIcon)
        .field("controlsOn", &GameManager::controlsOn)
        .field("controlsOff", &GameManager::controlsOff)
        .field("SteeringWheel", &GameManager::SteeringWheel)
        .field("Gear", &GameManager::Gear)
        .field("gearRightPos", &GameManager::gearRightPos)
        .field("gearLeftPos", &GameManager::gearLeftPos)
        .field("ControlSelected", &GameManager::ControlSelected)
        .field("ControlUnSelected", &GameManager::ControlUnSelected)
        .field("RewardTxt", &GameManager::RewardTxt)
        .field("BonusTxt", &GameManager::BonusTxt)
        .field("TotalTxt", &GameManager::TotalTxt)
        .field("erorrParkingText", &GameManager::erorrParkingText)
        .field("AdCallerScriptComboObj", &GameManager::AdCallerScriptComboObj)
        .field("RectangleBannerAd_aaScript", &GameManager::RectangleBannerAd_aaScript)
        .field("leveldata", &GameManager::leveldata)
        .field("VehicleCamRig", &GameManager::VehicleCamRig)
        .field("VehicleCam", &GameManager::VehicleCam)
        .field("levelstartcam", &GameManager::levelstartcam)
        .field("sensor", &GameManager::sensor)
        .field("sensorCam", &GameManager::sensorCam)
        .field("RateUsAndroidUrl", &GameManager::RateUsAndroidUrl)
        .field("RateUsIosUrl", &GameManager::RateUsIosUrl)
        .field("FailMessageText", &GameManager::FailMessageText)
        .field("HitsFailMessage", &GameManager::HitsFailMessage)
        .field("OffRoadFailMessage", &GameManager::OffRoadFailMessage)
        .field("DefaultFailMessage", &GameManager::DefaultFailMessage)
        .field("HitFlash", &GameManager::HitFlash)
        .field("ControlBtnIcon", &GameManager::ControlBtnIcon)
        .field("ControlStyleIcons", &GameManager::ControlStyleIcons)
        .field("StraightenPanel", &GameManager::StraightenPanel)
        .field("StraightenArrow", &GameManager::StraightenArrow)
        .field("SteerLeftSprite", &GameManager::SteerLeftSprite)
        .field("SteerRightSprite", &GameManager::SteerRightSprite)
        .field("duration", &GameManager::duration)
        .field("normalizedTime", &GameManager::normalizedTime)
        .method("PauseButtonClick", &GameManager::PauseButtonClick)
        .method("Resume", &GameManager::Resume)
        .method("Restart", &GameManager::Restart)
        .method("Next", &GameManager::Next)
        .method("MenuButtonClick", &GameManager::MenuButtonClick)
        .method("PauseLevelSelectionBtn_Click", &GameManager::PauseLevelSelectionBtn_Click)
        .method("PauseLevelSelectionBtn_Back_Click", &GameManager::PauseLevelSelectionBtn_Back_Click)
        .method("Controls_Arrows", &GameManager::Controls_Arrows)
        .method("Controls_Steering", &GameManager::Controls_Steering)
        .method("Controls_Tilt", &GameManager::Controls_Tilt)
        .method("Controls_Joystick", &GameManager::Controls_Joystick)
        .method("DoubleCoinsGet", &GameManager::DoubleCoinsGet)
        .method("RateUs_Click", &GameManager::RateUs_Click)
        .method("RateUs_Cross_Click", &GameManager::RateUs_Cross_Click)
        .method("breakOn", &GameManager::breakOn)
        .method("breakOff", &GameManager::breakOff)
        .method("Detected", &GameManager::Detected)
        .method("NoDetection", &GameManager::NoDetection)
        .method("TurnONSensorCam", &GameManager::TurnONSensorCam)
        .method("TurnOffSensorCam", &GameManager::TurnOffSensorCam)
        .method("ForwardSensorCamPos", &GameManager::ForwardSensorCamPos)
        .method("ReverseSensorCamPos", &GameManager::ReverseSensorCamPos)
        .method("ChangeENV_1_GroundMat", &GameManager::ChangeENV_1_GroundMat)
        .method("FlashHit", &GameManager::FlashHit)
        .method("DelaLoadLevelCall", &GameManager::DelaLoadLevelCall)
        .method("QualityCheckSettings", &GameManager::QualityCheckSettings)
        .method("SetController", &GameManager::SetController)
        .method("ControlsSelection", &GameManager::ControlsSelection)
        .method("LevelsUnlock", &GameManager::LevelsUnlock)
        .method("RateUS", &GameManager::RateUS);
}

void register_game_manager_types(Registry& registry) { registry.add<GameManager>("GameManager"); }

}  // namespace ts
