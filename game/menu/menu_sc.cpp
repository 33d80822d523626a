/*
 * Drives the main menu: its panels, level pages, settings and the step into a level. On the first
 * start awake fills the saved game with a language and coins, and start then reads the saved
 * values into the counters and draws them. Button handlers switch panels and write the choice to
 * the saved game, which carries it to other behaviours and scenes. Settings handlers set a counter
 * and then call a selection method that limits, saves and draws it. Choosing a level ends in the
 * Load routine, while late_update keeps the sound buttons right in every frame.
 */
#include "game/menu/menu_sc.hpp"

#include "game/garage/appearance/garage_camera.hpp"
#include "game/menu/click_sound.hpp"
#include "game/menu/interface_language.hpp"
#include "game/menu/language_label.hpp"
#include "game/menu/menu_device.hpp"
#include "game/menu/optional_widgets.hpp"
#include "game/progress/save_game.hpp"
#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/optional.hpp"
#include "platform/render/render.hpp"
#include "platform/vehicle/vehicle_settings.hpp"

namespace ts {

// Shared by all MenuSc objects and filled in awake on the first start only; on later starts awake
// leaves it empty.
std::string MenuSc::SL;

// A reading below 1 is treated like plenty of memory: 0 gives level 1, 2048 and 3072 give 0, and
// 4096 gives 1.
int quality_for_memory(int memory_mb) { return (memory_mb < 1 || memory_mb > 3072) ? 1 : 0; }

// The sound plays from the AudioSource on this same object; without one the click is skipped.
void MenuSc::click(float volume_scale) {
    menu::click(engine(), game_object().get_component<AudioSource>(), btn_click, volume_scale);
}

// The back key and the quit dialog's No button follow "SoundStatus" like
// every other button, at a tenth of the usual loudness.
void MenuSc::click_if_sound_status_true() { click(1); }

void MenuSc::awake() {
    Engine& e = engine();
    e.time().time_scale = 1;
    // The vehicle settings are a required service here, unlike Audio and QualitySettings, which
    // may be missing.
    e.required_service<VehicleSettings>().controller_type = ControllerType::mobile;
    SaveGame save = SaveGame::of(e);
    // Runs once per saved game. The language is stored here, so later starts use it even if the
    // device's language changes.
    if (!save.first_start_done()) {
        SL = menu::device(e).language();
        save.set_language(language_for_device(SL));
        save.set_coins(1000);
        menu::set_text(ScoreText, std::to_string(save.coins()));
        // Marked last, once the language and the coins have been set.
        save.mark_first_start_done();
    }
}

void MenuSc::start() {
    Engine& e = engine();
    e.time().time_scale = 1;
    // The indicator belongs to the device and not to a scene, so one started before this scene was
    // loaded would otherwise keep running.
    menu::device(e).stop_busy();
    if (Audio* a = e.service<Audio>()) {
        // Volume and pause are set on the audio service, so values left by another scene have to
        // be undone here.
        a->set_listener_volume(1);
        a->set_paused(false);
    }
    const SaveGame save = SaveGame::of(e);
    CarCounter = save.selected_car();
    menu::set_text(ScoreText, std::to_string(save.coins()));
    show(FreeParkingLevelSelectionPanel, false);
    show(StuntParkingLevelSelectionPanel, false);
    // Both counters must be loaded before the selection calls below, because those write the
    // counters back to the saved game. Without this the saved choices would be replaced by
    // whatever the fields held.
    ControlsCounter = save.control_style();
    LanguageCounter = save.language().value_or(0);
    ControlsSelection();
    LanguageSelection();
    QualityCheckSettings();
    // The loading cover goes last, when panels, texts and settings are in place.
    show(Loading_Panel, false);
}

void MenuSc::update() {
    // A message up answers the back key itself.
    if (engine().input().back_pressed && !shown(MessageCard)) {
        // The back key only ever opens the quit panel; pressing it again leaves the panel up, and
        // Quit_No_Click closes it.
        show(QuitPanel, true);
        click_if_sound_status_true();
    }
}

void MenuSc::late_update() {
    CarSelectionCheck();
    // Read from the saved game every frame, so the sound handlers need not switch the two buttons
    // themselves. SondOffBtn is the one shown while the sound is off.
    const bool muted = !SaveGame::of(engine()).sound_on();
    show(SondOffBtn, muted);
    show(SondONBtn, !muted);
    show(BackgroundMusic, !muted);
}

// Coming back sets the scale to 1 whatever it was before the pause.
void MenuSc::on_application_pause(bool paused) { engine().time().time_scale = paused ? 0.0f : 1.0f; }

// --- Modes and levels -------------------------------------------------------

void MenuSc::FreeParkingBtn_Click() {
    // The three mode handlers work alike: the menu panel goes, one level panel stays and the mode
    // is saved. The saved mode is what ModeSelected and PauseLevelPanel read later.
    show(MenuPanel, false);
    show(FreeParkingLevelSelectionPanel, true);
    show(StuntParkingLevelSelectionPanel, false);
    show(RealParkingLevelSelectionPanel, false);
    SaveGame::of(engine()).set_level_mode(modes::classicmode);
    click();
}

void MenuSc::StuntParkingBtn_Click() {
    show(MenuPanel, false);
    show(StuntParkingLevelSelectionPanel, true);
    show(FreeParkingLevelSelectionPanel, false);
    show(RealParkingLevelSelectionPanel, false);
    // The stunt panel goes with the mode saved as `impossible`, the one whose progress
    // LevelLockCheck keeps in impossiblelevel.
    SaveGame::of(engine()).set_level_mode(modes::impossible);
    click();
}

void MenuSc::SteeringParkingBtn_Click() {
    show(MenuPanel, false);
    // The steering mode has no panel of its own name; its levels are on the real parking panel.
    show(RealParkingLevelSelectionPanel, true);
    show(FreeParkingLevelSelectionPanel, false);
    show(StuntParkingLevelSelectionPanel, false);
    SaveGame::of(engine()).set_level_mode(modes::SteeringParking);
    click();
}

// The saved mode stays as it was: going back changes only what is shown.
void MenuSc::FreeParkingBtn_Back_Click() {
    show(MenuPanel, true);
    show(FreeParkingLevelSelectionPanel, false);
    show(StuntParkingLevelSelectionPanel, false);
    click();
}

void MenuSc::StuntParkingBtn_Back_Click() {
    show(MenuPanel, true);
    show(FreeParkingLevelSelectionPanel, false);
    show(StuntParkingLevelSelectionPanel, false);
    // Clears the panel number in the saved game, the one RealParkingBtn_Click sets to 2.
    SaveGame::of(engine()).set_level_panel(0);
    click();
}

void MenuSc::RealParkingBtn_Back_Click() {
    show(MenuPanel, true);
    show(FreeParkingLevelSelectionPanel, false);
    show(StuntParkingLevelSelectionPanel, false);
    show(RealParkingLevelSelectionPanel, false);
    SaveGame::of(engine()).set_level_panel(0);
    click();
}

// The camera step is optional: without a MainCam, or without a CameraRot on it, the garage opens
// and the camera is not told.
void MenuSc::open_garage() {
    Garage_Select_Btn();
    if (GameObject* cam = MainCam.get())
        if (CameraRot* rot = cam->get_component<CameraRot>()) rot->GarageClick();
}

void MenuSc::Stuntparkingcheck() {
    Engine& e = engine();
    SaveGame save = SaveGame::of(e);
    // Either the mode's own unlock or the unlock-all reward is enough.
    if (save.challenge_mode_open() || save.all_levels_open()) {
        // All level panels are hidden because the garage comes next. The level panel follows when
        // ModeSelected reads the mode saved here.
        show(MenuPanel, false);
        show(FreeParkingLevelSelectionPanel, false);
        show(StuntParkingLevelSelectionPanel, false);
        show(RealParkingLevelSelectionPanel, false);
        open_garage();
        save.set_level_mode(modes::impossible);
    } else {
        // While the mode is locked only a message appears; the panels and the saved mode do not
        // change.
        show(StuntParkingMSG, true);
    }
    click();
}

void MenuSc::SteeringParkingCheck() {
    Engine& e = engine();
    SaveGame save = SaveGame::of(e);
    // The same gate as in Stuntparkingcheck, with the steering mode's own flag.
    if (save.steering_mode_open() || save.all_levels_open()) {
        show(MenuPanel, false);
        show(FreeParkingLevelSelectionPanel, false);
        show(StuntParkingLevelSelectionPanel, false);
        show(RealParkingLevelSelectionPanel, false);
        save.set_level_mode(modes::SteeringParking);
        open_garage();
    } else {
        show(StuntParkingMSG, true);
    }
    click();
}

void MenuSc::RealParkingBtn_Click() {
    Engine& e = engine();
    SaveGame save = SaveGame::of(e);
    // This way in depends on one level button and not on a mode's flag. It saves a panel number
    // and leaves the saved mode alone.
    if (save.level_button_unlocked(41)) {
        show(MenuPanel, false);
        show(FreeParkingLevelSelectionPanel, false);
        show(StuntParkingLevelSelectionPanel, false);
        show(RealParkingLevelSelectionPanel, true);
        save.set_level_panel(2);
    } else {
        show(RealParkingMSG, true);
    }
    click();
}

// The text is passed on unchecked; ModeSelected does nothing for a text that is not one of the
// three modes.
void MenuSc::ModeSelection(const std::string& mode) { SaveGame::of(engine()).set_level_mode(mode); }

// Goes through the mode buttons' own handlers, so the panels, the saved mode and the click are the
// same as for a press.
void MenuSc::ModeSelected() {
    const std::string mode = SaveGame::of(engine()).level_mode_text();
    if (mode == modes::impossible) StuntParkingBtn_Click();
    else if (mode == modes::classicmode) FreeParkingBtn_Click();
    else if (mode == modes::SteeringParking) SteeringParkingBtn_Click();
}

void MenuSc::FreeParkingLevels(int i) {
    // The level number is saved first, since the saved game is how it reaches the scene that Load
    // brings in. The method takes the level for whichever mode is saved, despite its name.
    SaveGame::of(engine()).set_current_level(i);
    show(MenuPanel, false);
    show(FreeParkingLevelSelectionPanel, false);
    show(StuntParkingLevelSelectionPanel, false);
    show(RealParkingLevelSelectionPanel, false);
    show(Loading_Panel, true);
    start_routine(Load());
}

Routine MenuSc::Load() {
    menu::start_small_busy(engine());
    // The zero wait hands control back to the engine before the load, so the loading panel and the
    // indicator get a chance to appear.
    co_await wait_seconds(0);
    engine().load_scene(2);
}

void MenuSc::next_page(int& page, std::vector<Ref<GameObject>>& pages, const Ref<GameObject>& right,
                       const Ref<GameObject>& left) {
    // `page` is the calling mode's own counter, counted from 0. With 4 pages, a step from 2 to 3
    // shows the left button, hides the right one as 3 + 1 is 4, and shows only the last page.
    page += 1;
    const int count = static_cast<int>(pages.size());
    if (page > 0) show(left, true);
    // The counter itself is not limited; hiding the button at the last page is what ends the
    // stepping.
    if (page + 1 == count) show(right, false);
    for (auto& p : pages) show(p, false);
    // A counter outside the list would leave every page hidden, and the check keeps it from
    // indexing past the end.
    if (page >= 0 && page < count) show(pages[static_cast<size_t>(page)], true);
}

void MenuSc::previous_page(int& page, std::vector<Ref<GameObject>>& pages, const Ref<GameObject>& right,
                           const Ref<GameObject>& left) {
    // The mirror of next_page. A step from 1 to 0 shows the right button, hides the left one and
    // shows the first page.
    page -= 1;
    const int count = static_cast<int>(pages.size());
    if (page < count) show(right, true);
    if (page == 0) show(left, false);
    for (auto& p : pages) show(p, false);
    if (page >= 0 && page < count) show(pages[static_cast<size_t>(page)], true);
}

void MenuSc::freeparkingRightBtnClicked() {
    // Each of the three modes has its own counter, page list and buttons, so paging through one
    // leaves the others where they were.
    next_page(counter, freeParkingLevels, freeParking_RightBtn, freeParking_LeftBtn);
}
void MenuSc::freeparkingLeftBtnClicked() {
    previous_page(counter, freeParkingLevels, freeParking_RightBtn, freeParking_LeftBtn);
}
void MenuSc::HardparkingRightBtnClicked() {
    next_page(hardparkingCounter, hardparkinglevels, hardParking_RightBtn, hardParking_LeftBtn);
}
void MenuSc::HardparkingLeftBtnClicked() {
    previous_page(hardparkingCounter, hardparkinglevels, hardParking_RightBtn, hardParking_LeftBtn);
}
void MenuSc::realparkingRightBtnClicked() {
    next_page(realparkingCounter, realparkinglevels, RealParking_RightBtn, RealParking_LeftBtn);
}
void MenuSc::realparkingLeftBtnClicked() {
    previous_page(realparkingCounter, realparkinglevels, RealParking_RightBtn, RealParking_LeftBtn);
}

void MenuSc::SettingBtn_Click() {
    show(SettingPanel, true);
    click();
}

void MenuSc::SettingBtn_Back_Click() {
    show(SettingPanel, false);
    click();
}

void MenuSc::Quit_Yes_Click() {
    Device& d = menu::device(engine());
    // On Android the process is ended through the Java bridge with exit code 0; other platforms
    // are asked to quit through the device.
    if (d.platform() == PlatformKind::android) d.java_bridge().exit_process(0);
    else d.request_quit();
}

void MenuSc::Quit_No_Click() {
    // The game keeps running after a No, so its time is set back to normal speed.
    engine().time().time_scale = 1;
    show(QuitPanel, false);
    click_if_sound_status_true();
}

// --- Settings ---------------------------------------------------------------

void MenuSc::SoundOffClick() {
    // Turns the sound on, in spite of the name, which matches SondOffBtn, the button shown while
    // muted.
    Engine& e = engine();
    SaveGame save = SaveGame::of(e);
    // Saved before the click, because click asks the saved game and would stay silent otherwise.
    save.set_sound_on(true);
    save.flush();
    show(BackgroundMusic, true);
    click();
}

void MenuSc::SoundONClick() {
    Engine& e = engine();
    SaveGame save = SaveGame::of(e);
    save.set_sound_on(false);
    // Flushed at once, as in SoundOffClick, and not left to a later save.
    save.flush();
    show(BackgroundMusic, false);
    click();  // silent: sound is off now
}

void MenuSc::Controls_Arrows() {
    // The numbers are arrows 0, steering 1, tilt 2 and joystick 3. ControlsSelection must follow
    // each change, since it does the saving and drawing.
    ControlsCounter = 0;
    ControlsSelection();
    click();
}
void MenuSc::Controls_Steering() {
    ControlsCounter = 1;
    ControlsSelection();
    click();
}
void MenuSc::Controls_Tilt() {
    ControlsCounter = 2;
    ControlsSelection();
    click();
}
void MenuSc::Controls_Joystick() {
    ControlsCounter = 3;
    ControlsSelection();
    click();
}

void MenuSc::set_language(int n) {
    LanguageCounter = n;
    // Must come before relabel: it stores the number, and the labels read the stored number and
    // not LanguageCounter.
    LanguageSelection();
    relabel();
    click();
}

// Hiding and showing the language root would re-run everything below it that
// acts when shown (the daily check of the main panel among them): the labels
// shown now take the new text directly, hidden ones when they next show.
void MenuSc::relabel() {
    GameObject* root = LanguageObjj.get();
    // With the root hidden there is nothing to do, as the labels below it take the new language in
    // on_enable.
    if (!root || !root->active_in_hierarchy()) return;
    // Only LanguageLabel needs this push; LanguagePhrases checks its text again in every
    // late_update.
    for (LanguageLabel* label : root->get_components_in_children<LanguageLabel>(false))
        if (label->is_active_and_enabled()) label->apply();
}
// These numbers are the ones that text_for and the button list in LanguageSelection use, so all of
// them must change together.
void MenuSc::Language_English() { set_language(0); }
void MenuSc::Language_Chinese() { set_language(1); }
void MenuSc::Language_German() { set_language(2); }
void MenuSc::Language_Spainish() { set_language(3); }
void MenuSc::Language_French() { set_language(4); }
void MenuSc::Language_Hindi() { set_language(5); }
void MenuSc::Language_Japenese() { set_language(6); }

namespace {
// A list that is too short gives an empty sprite instead of a read past its end.
Asset<Sprite> entry(const std::vector<Asset<Sprite>>& list, size_t i) { return i < list.size() ? list[i] : Asset<Sprite>{}; }
}  // namespace

void MenuSc::ControlsSelection() {
    // Any number outside 1 to 3 is saved and drawn as 0, the arrows; ControlsCounter itself is not
    // corrected.
    const int c = (ControlsCounter >= 1 && ControlsCounter <= 3) ? ControlsCounter : 0;
    SaveGame::of(engine()).set_control_style(c);
    // The joystick choice uses one common pair of sprites for all four buttons, not the lists with
    // a sprite per button.
    if (c == 3) {
        menu::set_sprite(ArrowImg, ControlUnSelected);
        menu::set_sprite(SteerImg, ControlUnSelected);
        menu::set_sprite(TiltImg, ControlUnSelected);
        menu::set_sprite(JoystickImg, ControlSelected);
        return;
    }
    // The sprite lists are used from index 1. For c = 1 the steering button gets controlsOn[2],
    // while arrows and tilt get controlsOff[1] and controlsOff[3].
    menu::set_sprite(ArrowImg, entry(c == 0 ? controlsOn : controlsOff, 1));
    menu::set_sprite(SteerImg, entry(c == 1 ? controlsOn : controlsOff, 2));
    menu::set_sprite(TiltImg, entry(c == 2 ? controlsOn : controlsOff, 3));
}

void MenuSc::LanguageSelection() {
    const int n = (LanguageCounter >= 1 && LanguageCounter <= 6) ? LanguageCounter : 0;
    // start calls this too, so once the menu has started a number is stored and language_number no
    // longer falls back to the device.
    SaveGame::of(engine()).set_language(n);
    // The position in this list is the language number, so the order must stay: Hindi is 5 and
    // Japanese 6.
    const Ref<Image>* buttons[] = {&EnglishImg, &ChineseImg, &GermanImg, &SpainishImg,
                                   &FrenchImg,  &HindiImg,   &JapeneseImg};
    for (int i = 0; i < 7; ++i) menu::set_sprite(*buttons[i], i == n ? LangugeSelected : LanguageUnSelected);
    // Comes after the number is stored, so labels that are enabled by it already read the new
    // language.
    show(LanguageObjj, true);
}

void MenuSc::QualityCheckSettings() {
    // Without a quality service nothing is set. The level follows the device's memory on each menu
    // start and is not saved.
    if (QualitySettings* q = engine().service<QualitySettings>())
        q->set_quality_level(quality_for_memory(menu::device(engine()).memory_mb()));
}

void QualityLevelLabel::describe(Describe<QualityLevelLabel>& d) {
    d.field("FullDetail", &QualityLevelLabel::FullDetail).field("LightDetail", &QualityLevelLabel::LightDetail);
}

void QualityLevelLabel::on_enable() {
    // Level 1 is the one with shadows.
    const QualitySettings* q = engine().service<QualitySettings>();
    // A missing quality service counts as light. The level is read only when the label is enabled,
    // so a later change shows the next time it is enabled.
    const bool light = !q || q->quality_level() == 0;
    show(FullDetail, !light);
    show(LightDetail, light);
}

void MenuSc::describe(Describe<MenuSc>& d) {
    // Fields and handlers are bound under text names, separate from the C++ names. A member that
    // should be found by name needs its own line, and changing a string breaks whatever uses it.
    d.field("MenuPanel", &MenuSc::MenuPanel)
        .field("MainmenuBottomPanel", &MenuSc::MainmenuBottomPanel)
        .field("FreeParkingLevelSelectionPanel", &MenuSc::FreeParkingLevelSelectionPanel)
        .field("freeParkingLevels", &MenuSc::freeParkingLevels)
        .field("freeParking_RightBtn", &MenuSc::freeParking_RightBtn)
        .field("freeParking_LeftBtn", &MenuSc::freeParking_LeftBtn)
        .field("StuntParkingLevelSelectionPanel", &MenuSc::StuntParkingLevelSelectionPanel)
        .field("hardparkinglevels", &MenuSc::hardparkinglevels)
        .field("hardParking_RightBtn", &MenuSc::hardParking_RightBtn)
        .field("hardParking_LeftBtn", &MenuSc::hardParking_LeftBtn)
        .field("RealParkingLevelSelectionPanel", &MenuSc::RealParkingLevelSelectionPanel)
        .field("realparkinglevels", &MenuSc::realparkinglevels)
        .field("RealParking_RightBtn", &MenuSc::RealParking_RightBtn)
        .field("RealParking_LeftBtn", &MenuSc::RealParking_LeftBtn)
        .field("counter", &MenuSc::counter)
        .field("hardparkingCounter", &MenuSc::hardparkingCounter)
        .field("realparkingCounter", &MenuSc::realparkingCounter)
        .field("StuntParkingMSG", &MenuSc::StuntParkingMSG)
        .field("RealParkingMSG", &MenuSc::RealParkingMSG)
        .field("Loading_Panel", &MenuSc::Loading_Panel)
        .field("SettingPanel", &MenuSc::SettingPanel)
        .field("QuitPanel", &MenuSc::QuitPanel)
        .field("MessageCard", &MenuSc::MessageCard)
        .field("ScoreText", &MenuSc::ScoreText)
        .field("btn_click", &MenuSc::btn_click)
        .field("SondOffBtn", &MenuSc::SondOffBtn)
        .field("SondONBtn", &MenuSc::SondONBtn)
        .field("BackgroundMusic", &MenuSc::BackgroundMusic)
        .field("ControlsCounter", &MenuSc::ControlsCounter)
        .field("ArrowImg", &MenuSc::ArrowImg)
        .field("SteerImg", &MenuSc::SteerImg)
        .field("TiltImg", &MenuSc::TiltImg)
        .field("JoystickImg", &MenuSc::JoystickImg)
        .field("controlsOn", &MenuSc::controlsOn)
        .field("controlsOff", &MenuSc::controlsOff)
        .field("ControlSelected", &MenuSc::ControlSelected)
        .field("ControlUnSelected", &MenuSc::ControlUnSelected)
        .field("LanguageCounter", &MenuSc::LanguageCounter)
        .field("EnglishImg", &MenuSc::EnglishImg)
        .field("ChineseImg", &MenuSc::ChineseImg)
        .field("GermanImg", &MenuSc::GermanImg)
        .field("SpainishImg", &MenuSc::SpainishImg)
        .field("FrenchImg", &MenuSc::FrenchImg)
        .field("HindiImg", &MenuSc::HindiImg)
        .field("JapeneseImg", &MenuSc::JapeneseImg)
        .field("LangugeSelected", &MenuSc::LangugeSelected)
        .field("LanguageUnSelected", &MenuSc::LanguageUnSelected)
        .field("LanguageObjj", &MenuSc::LanguageObjj)
        .field("CarCounter", &MenuSc::CarCounter)
        .method("FreeParkingBtn_Click", &MenuSc::FreeParkingBtn_Click)
        .method("StuntParkingBtn_Click", &MenuSc::StuntParkingBtn_Click)
        .method("SteeringParkingBtn_Click", &MenuSc::SteeringParkingBtn_Click)
        .method("FreeParkingBtn_Back_Click", &MenuSc::FreeParkingBtn_Back_Click)
        .method("StuntParkingBtn_Back_Click", &MenuSc::StuntParkingBtn_Back_Click)
        .method("RealParkingBtn_Back_Click", &MenuSc::RealParkingBtn_Back_Click)
        .method("Stuntparkingcheck", &MenuSc::Stuntparkingcheck)
        .method("SteeringParkingCheck", &MenuSc::SteeringParkingCheck)
        .method("RealParkingBtn_Click", &MenuSc::RealParkingBtn_Click)
        .method("ModeSelection", &MenuSc::ModeSelection)
        .method("ModeSelected", &MenuSc::ModeSelected)
        .method("FreeParkingLevels", &MenuSc::FreeParkingLevels)
        .method("freeparkingRightBtnClicked", &MenuSc::freeparkingRightBtnClicked)
        .method("freeparkingLeftBtnClicked", &MenuSc::freeparkingLeftBtnClicked)
        .method("HardparkingRightBtnClicked", &MenuSc::HardparkingRightBtnClicked)
        .method("HardparkingLeftBtnClicked", &MenuSc::HardparkingLeftBtnClicked)
        .method("realparkingRightBtnClicked", &MenuSc::realparkingRightBtnClicked)
        .method("realparkingLeftBtnClicked", &MenuSc::realparkingLeftBtnClicked)
        .method("SettingBtn_Click", &MenuSc::SettingBtn_Click)
        .method("SettingBtn_Back_Click", &MenuSc::SettingBtn_Back_Click)
        .method("Quit_Yes_Click", &MenuSc::Quit_Yes_Click)
        .method("Quit_No_Click", &MenuSc::Quit_No_Click)
        .method("SoundOffClick", &MenuSc::SoundOffClick)
        .method("SoundONClick", &MenuSc::SoundONClick)
        .method("Controls_Arrows", &MenuSc::Controls_Arrows)
        .method("Controls_Steering", &MenuSc::Controls_Steering)
        .method("Controls_Tilt", &MenuSc::Controls_Tilt)
        .method("Controls_Joystick", &MenuSc::Controls_Joystick)
        .method("Language_English", &MenuSc::Language_English)
        .method("Language_Chinese", &MenuSc::Language_Chinese)
        .method("Language_German", &MenuSc::Language_German)
        .method("Language_Spainish", &MenuSc::Language_Spainish)
        .method("Language_French", &MenuSc::Language_French)
        .method("Language_Hindi", &MenuSc::Language_Hindi)
        .method("Language_Japenese", &MenuSc::Language_Japenese)
        .method("ControlsSelection", &MenuSc::ControlsSelection)
        .method("LanguageSelection", &MenuSc::LanguageSelection)
        .method("QualityCheckSettings", &MenuSc::QualityCheckSettings);
    // The same description is passed on, so what describe_garage binds belongs to MenuSc too.
    describe_garage(d);
}

}  // namespace ts
