#!/usr/bin/env python3
"""Writes content/scenes/splash.json and content/scenes/menu.json: the splash
and menu scenes with their widget trees, localised labels (from
content/texts/labels.json) and level buttons for every level the gameplay
scene lists. Run it again after changing the layout, a text or the level lists."""

import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from garage_menu import CAR_NAMES, parts as garage_parts  # noqa: E402
from menu_ui import (CARD, CONTENT, DIM, LIGHT, NAVY, ORANGE, WHITE, button, call, image, label, message_panel,  # noqa: E402
                     node, phrases_component, plain_text, rt, stretch, write_scene)

UI = "/Canvas/UI"
MENU = "/Menu"
PER_PAGE = 8  # level buttons per page: four columns, two rows


def level_counts():
    with open(os.path.join(CONTENT, "scenes", "gameplay.json"), encoding="utf-8") as f:
        scene = json.load(f)
    for o in scene["objects"]:
        for c in o.get("components", []):
            if c["type"] == "GameManager":
                return {m: len(c[field]) - 1 for m, field in
                        (("classicmode", "freeparkinglevel"), ("impossible", "impossiblelevel"),
                         ("SteeringParking", "SteeringLevels"))}
    raise SystemExit("gameplay.json has no GameManager")


def canvas(children):
    # Laid out against the width: 1280 units across on every screen, from
    # 576 units high (20:9) to portrait heights.
    return node("Canvas", [{"type": "Canvas", "reference_resolution": [1280, 720], "match": 0}, {"type": "RectTransform"}],
                children)


def dim(name, children, active=False, extra=()):
    return node(name, [stretch(), image("#000000B4")] + list(extra), children, active)


def card(size, children, name="Card", pos=(0, 0)):
    return node(name, [rt(pos=pos, size=size), image(CARD, "menu_card")], children)


def icon(name, sprite, rect, color=WHITE):
    return node(name, [rect, image(color, sprite, raycast=False, preserve=True)])


def caption_button(name, rect, calls, key, icon_sprite=None, color=LIGHT, text_color=NAVY, size=30, active=True):
    children = []
    if icon_sprite:
        children.append(icon("Icon", icon_sprite, rt((0, 0.5), pivot=(0, 0.5), pos=(14, 0), size=(44, 44)), text_color))
        children.append(label("Label", key, size, rt((0, 0), (1, 1), pos=(28, 0), size=(-70, -8)), text_color))
    else:
        children.append(label("Label", key, size, stretch(4), text_color))
    return button(name, rect, calls, color, "menu_button", children=children, active=active)


def message(name, key):
    """A self-closing message with an OK button."""
    path = f"{UI}/{name}"
    return dim(name, [card((760, 280), [
        icon("Icon", "menu_lock", rt((0.5, 1), pivot=(0.5, 1), pos=(0, -22), size=(56, 56)), ORANGE),
        label("Message", key, 32, rt(pos=(0, 10), size=(680, 110))),
        caption_button("OkBtn", rt((0.5, 0), pivot=(0.5, 0), pos=(0, 22), size=(200, 64)),
                       [call(path, "DialogueDisableScript", "MsgDisableCaller")], "OK"),
    ])], extra=[{"type": "DialogueDisableScript", "DisableTime": 3}])


# --- main panel -----------------------------------------------------------------

def mode_card(name, x, key, sprite, calls, locked_key=None):
    children = [
        icon("Icon", sprite, rt((0.5, 1), pivot=(0.5, 1), pos=(0, -30), size=(120, 120)), ORANGE),
        label("Title", key, 30, rt((0.5, 0), pivot=(0.5, 0), pos=(0, 24), size=(258, 84))),
    ]
    if locked_key:
        children.append(node("Lock", [stretch(), image("#0B1426C8", "ui_round", raycast=False)], [
            icon("Icon", "menu_lock", rt(pos=(0, 72), size=(64, 64)), LIGHT),
            label("Label", locked_key, 26, rt(pos=(0, 12), size=(250, 40)), LIGHT),
        ]))
    return button(name, rt(pos=(x, 0), size=(270, 280)), calls, NAVY, children=children)


def bottom_button(name, x, key, sprite, calls):
    return button(name, rt(pos=(x, 0), size=(204, 100)), calls, NAVY, "menu_tile", children=[
        icon("Icon", sprite, rt((0.5, 1), pivot=(0.5, 1), pos=(0, -10), size=(46, 46)), ORANGE),
        label("Label", key, 22, rt((0.5, 0), pivot=(0.5, 0), pos=(0, 6), size=(196, 38))),
    ])


def menu_panel():
    top = node("TopBar", [rt((0, 1), (1, 1), (0.5, 1), (0, -8), (0, 96))], [
        plain_text("GameTitle", "Tight Spot", 56, rt((0, 0.5), pivot=(0, 0.5), pos=(32, 0), size=(420, 80)), ORANGE, 3),
        node("CoinBox", [rt((1, 0.5), pivot=(1, 0.5), pos=(-32, 0), size=(260, 64)), image(NAVY, "menu_button", raycast=False)], [
            icon("CoinIcon", "ui_coin", rt((0, 0.5), pivot=(0, 0.5), pos=(12, 0), size=(44, 44)), ORANGE),
            plain_text("ScoreText", "0", 36, rt((0, 0), (1, 1), pos=(20, 0), size=(-88, 0)), WHITE, 5),
        ]),
    ])
    modes = node("ModeRow", [rt(pos=(0, 6), size=(1200, 290))], [
        # The new-car prompt comes with the garage (see localised_garage), so
        # a locked mode's message never has it on top.
        mode_card("ClassicBtn", -450, "Classic Mode", "menu_car",
                  [call(MENU, "MenuSc", "ModeSelection", "classicmode"), call(MENU, "MenuSc", "Garage_Select_Btn")]),
        mode_card("ChallengeBtn", -150, "Challenge Mode", "menu_cone", [call(MENU, "MenuSc", "Stuntparkingcheck")], "Locked"),
        mode_card("SteeringBtn", 150, "Touch Steering Mode", "ui_wheel", [call(MENU, "MenuSc", "SteeringParkingCheck")],
                  "Locked"),
        mode_card("RealParkingBtn", 450, "Real Parking", "menu_grid", [call(MENU, "MenuSc", "RealParkingBtn_Click")],
                  "Coming soon"),
    ])
    bottom = node("MainmenuBottomPanel", [rt((0, 0), (1, 0), (0.5, 0), (0, 14), (0, 100))], [
        bottom_button("SettingsBtn", -440, "Settings", "menu_gear", [call(MENU, "MenuSc", "SettingBtn_Click")]),
        bottom_button("SocialBtn", -220, "Social", "menu_share", [call(MENU, "RewardVideoCheck", "SocialBtn_Click")]),
        bottom_button("RateBtn", 0, "Rate Us", "menu_star", [call(MENU, "SocialScripttt", "RateUsBtn_Click")]),
        bottom_button("MoreGamesBtn", 220, "More Games", "menu_grid", [call(MENU, "SocialScripttt", "MoreGamesBtn_Click")]),
        bottom_button("FreeCoinsBtn", 440, "Free Coins", "ui_video", [call(MENU, "RewardVideoCheck", "RewardedAdShow")]),
    ])
    return node("MenuPanel", [stretch(), {"type": "OnShowCalls", "on_show": [call(MENU, "DailyRewardCheck", "dayCheck")]}],
                [top, modes, bottom])


# --- level panels -----------------------------------------------------------------

def level_panel(name, mode_key, count, back_method, right_method, left_method):
    pages = []
    pages_n = max(1, math.ceil(count / PER_PAGE))
    for p in range(pages_n):
        slots = []
        for k in range(PER_PAGE):
            level = p * PER_PAGE + k + 1
            if level > count:
                break
            x = -300 + 200 * (k % 4)
            y = 85 - 170 * (k // 4)
            slots.append(node(f"Level{level}", [rt(pos=(x, y), size=(160, 150))], [
                button("Btn", stretch(), [call(MENU, "MenuSc", "FreeParkingLevels", level)], NAVY, children=[
                    plain_text("Number", str(level), 56, stretch(), WHITE),
                ]),
                # A sibling drawn over the button: while shown it takes the press.
                node("Lock", [stretch(), image("#101A2E", "ui_round")], [
                    icon("Icon", "menu_lock", rt(size=(60, 60)), LIGHT),
                ]),
            ]))
        pages.append(node(f"Page{p + 1}", [rt(pos=(0, -40), size=(760, 340))], slots, active=(p == 0)))
    path = f"{UI}/{name}"
    children = [
        label("Title", mode_key, 46, rt((0.5, 1), pivot=(0.5, 1), pos=(0, -24), size=(760, 64)), ORANGE),
        label("Subtitle", "Select Level", 30, rt((0.5, 1), pivot=(0.5, 1), pos=(0, -88), size=(600, 44)), LIGHT),
        caption_button("BackBtn", rt((0, 1), pivot=(0, 1), pos=(24, -24), size=(200, 72)),
                       [call(MENU, "MenuSc", back_method)], "Back", "ui_arrow_left", size=28),
        *pages,
        button("RightBtn", rt((1, 0.5), pivot=(1, 0.5), pos=(-40, -40), size=(96, 96)), [call(MENU, "MenuSc", right_method)],
               ORANGE, children=[icon("Icon", "ui_arrow_right", rt(size=(48, 48)), NAVY)], active=pages_n > 1),
        button("LeftBtn", rt((0, 0.5), pivot=(0, 0.5), pos=(40, -40), size=(96, 96)), [call(MENU, "MenuSc", left_method)],
               ORANGE, children=[icon("Icon", "ui_arrow_left", rt(size=(48, 48)), NAVY)], active=False),
    ]
    panel = node(name, [stretch(), image("#0B1426EE")], children, active=False)
    page_paths = [f"{path}/Page{p + 1}" for p in range(pages_n)]
    locks = [""] + [f"{path}/Page{(l - 1) // PER_PAGE + 1}/Level{l}/Lock" for l in range(1, count + 1)]
    return panel, page_paths, f"{path}/RightBtn", f"{path}/LeftBtn", locks


# --- settings, social, daily reward, quit, privacy ----------------------------------

LANGUAGES = [("English", "English"), ("Chinese", "中文"), ("German", "Deutsch"), ("Spainish", "Español"),
             ("French", "Français"), ("Hindi", "हिन्दी"), ("Japenese", "日本語")]
CONTROLS = [("Arrows", "ArrowImg", "ui_arrow_up", "Arrows"), ("Steering", "SteerImg", "ui_wheel", "Wheel"),
            ("Tilt", "TiltImg", "ui_tilt", "Tilt"), ("Joystick", "JoystickImg", "ui_stick", "Joystick")]


def row_caption(key, y):
    return label(f"{key}Caption", key, 30, rt(pos=(-470, y), size=(220, 56)), LIGHT, 3)


def settings_panel():
    path = f"{UI}/SettingPanel/Card"
    controls = []
    for i, (handler, img_name, sprite, key) in enumerate(CONTROLS):
        controls.append(node(img_name, [rt(pos=(-255 + 190 * i, 40), size=(170, 104)), image(ORANGE, "ui_select_off"),
                                        {"type": "Button", "on_click": [call(MENU, "MenuSc", f"Controls_{handler}")]}], [
            icon("Icon", sprite, rt((0.5, 1), pivot=(0.5, 1), pos=(0, -8), size=(52, 52))),
            label("Label", key, 22, rt((0.5, 0), pivot=(0.5, 0), pos=(0, 4), size=(164, 36))),
        ]))
    languages = []
    for i, (handler, native) in enumerate(LANGUAGES):
        languages.append(node(f"{handler}Img", [rt(pos=(-278 + 132 * i, -90), size=(124, 64)), image(ORANGE, "ui_select_off"),
                                                {"type": "Button", "on_click": [call(MENU, "MenuSc", f"Language_{handler}")]}], [
            plain_text("Label", native, 24, stretch(4)),
        ]))
    children = [
        label("Title", "Settings", 44, rt((0.5, 1), pivot=(0.5, 1), pos=(0, -18), size=(700, 60)), ORANGE),
        button("CloseBtn", rt((1, 1), pivot=(1, 1), pos=(-16, -16), size=(68, 68)), [call(MENU, "MenuSc", "SettingBtn_Back_Click")],
               LIGHT, children=[icon("Icon", "ui_cross", rt(size=(34, 34)), NAVY)]),
        row_caption("Sound", 160),
        caption_button("SondONBtn", rt(pos=(-160, 160), size=(280, 72)), [call(MENU, "MenuSc", "SoundONClick")], "Sound on",
                       "menu_sound_on", color=ORANGE, size=28),
        caption_button("SondOffBtn", rt(pos=(-160, 160), size=(280, 72)), [call(MENU, "MenuSc", "SoundOffClick")], "Sound off",
                       "menu_sound_off", size=28, active=False),
        row_caption("Controls", 40),
        *controls,
        row_caption("Language", -90),
        *languages,
        row_caption("Graphics", -195),
        node("Quality", [rt(pos=(-100, -195), size=(300, 56)), {"type": "QualityLevelLabel",
                                                                  "FullDetail": f"{path}/Quality/Full",
                                                                  "LightDetail": f"{path}/Quality/Light"}], [
            label("Full", "Full detail", 28, stretch(), WHITE, 3),
            label("Light", "Light detail", 28, stretch(), WHITE, 3),
        ]),
        label("QualityNote", "Set by your device's memory", 22, rt(pos=(300, -195), size=(480, 56)), LIGHT, 3),
    ]
    return dim("SettingPanel", [card((1200, 540), children)])


def social_panel():
    def link(name, x, y, method, key=None, text=None, component="SocialScripttt"):
        rect = rt(pos=(x, y), size=(300, 72))
        calls = [call(MENU, component, method)]
        if key:
            return caption_button(name, rect, calls, key, size=28)
        return button(name, rect, calls, LIGHT, "menu_button", children=[plain_text("Label", text, 28, stretch(4), NAVY)])

    children = [
        label("Title", "Social", 44, rt((0.5, 1), pivot=(0.5, 1), pos=(0, -18), size=(700, 60)), ORANGE),
        button("CloseBtn", rt((1, 1), pivot=(1, 1), pos=(-16, -16), size=(68, 68)),
               [call(MENU, "RewardVideoCheck", "SocialBtn_Back_Click")], LIGHT,
               children=[icon("Icon", "ui_cross", rt(size=(34, 34)), NAVY)]),
        link("FollowBtn", -330, 120, "FBLikeBtn_Click", "Follow Us"),
        link("WebsiteBtn", 0, 120, "WebsiteBtn_Click", "Website"),
        link("PrivacyBtn", 330, 120, "PrivacyPolicyBtn_Click", "Privacy Policy"),
        link("InstagramBtn", -330, 30, "InstagramBtn_Click", text="Instagram"),
        link("TwitterBtn", 0, 30, "TwitterBtn_Click", text="Twitter"),
        link("LinkedInBtn", 330, 30, "LinkedInBtn_Click", text="LinkedIn"),
        label("OtherGames", "Our other games", 30, rt(pos=(0, -70), size=(700, 50)), LIGHT),
        link("Game1Btn", -330, -150, "Game_1_Btn_Click", text="Dune Drift", component="CrossPromoBtnScript"),
        link("Game2Btn", 0, -150, "Game_2_Btn_Click", text="Harbour Haul", component="CrossPromoBtnScript"),
        link("Game3Btn", 330, -150, "Game_3_Btn_Click", "Coming soon", component="CrossPromoBtnScript"),
    ]
    return dim("SocialPanel", [card((1060, 480), children)])


def daily_panel():
    cells = []
    for d in range(10):
        x = -420 + 210 * (d % 5)
        y = 80 - 150 * (d // 5)
        cells.append(node(f"Day{d + 1}", [rt(pos=(x, y), size=(190, 130)), image(NAVY, "menu_tile", raycast=False)], [
            node(f"Blink_img{d + 1}", [stretch(), image(ORANGE, "ui_select_off", raycast=False)], active=False),
            label("DayLabel", "Day {n}", 26, rt((0.5, 1), pivot=(0.5, 1), pos=(0, -10), size=(180, 40)), LIGHT, n=d + 1),
            icon("Coin", "ui_coin", rt(pos=(-44, -22), size=(40, 40)), ORANGE),
            plain_text("Coins", str(100 + 200 * d), 32, rt(pos=(38, -22), size=(110, 44)), WHITE, 3),
        ]))
    children = [
        label("Title", "Daily Reward", 44, rt((0.5, 1), pivot=(0.5, 1), pos=(0, -18), size=(800, 60)), ORANGE),
        *cells,
        caption_button("LaterBtn", rt((0.5, 0), pivot=(0.5, 0), pos=(-160, 24), size=(260, 72)),
                       [call(MENU, "DailyRewardCheck", "DailyReward_Cancel_Btn_Click")], "Later", size=30),
        caption_button("ClaimBtn", rt((0.5, 0), pivot=(0.5, 0), pos=(160, 24), size=(260, 72)),
                       [call(MENU, "DailyRewardCheck", "DailyReward_Claim_Btn_Click")], "Claim", color=ORANGE, size=30),
    ]
    return dim("DailyRewradPanel", [card((1120, 540), children)])


def quit_panel():
    return dim("QuitPanel", [card((640, 300), [
        label("Title", "Quit the game?", 42, rt((0.5, 1), pivot=(0.5, 1), pos=(0, -40), size=(580, 70))),
        caption_button("YesBtn", rt((0.5, 0), pivot=(0.5, 0), pos=(-140, 40), size=(220, 72)),
                       [call(MENU, "MenuSc", "Quit_Yes_Click")], "Yes", size=30),
        caption_button("NoBtn", rt((0.5, 0), pivot=(0.5, 0), pos=(140, 40), size=(220, 72)),
                       [call(MENU, "MenuSc", "Quit_No_Click")], "No", color=ORANGE, size=30),
    ])])


def privacy_dialog():
    body = "We use device data for adverts and game statistics. Please read our Privacy Policy and accept it to play."
    return node("PrivacyDialog", [stretch(), image("#000000D0")], [card((1000, 440), [
        label("Title", "Privacy Policy", 44, rt((0.5, 1), pivot=(0.5, 1), pos=(0, -24), size=(900, 64)), ORANGE),
        label("Body", body, 28, rt(pos=(0, 20), size=(900, 190))),
        caption_button("ReadBtn", rt((0.5, 0), pivot=(0.5, 0), pos=(-180, 32), size=(280, 76)),
                       [call(MENU, "PrivacyPolicy", "ShowPrivacyClicked")], "Read", size=30),
        caption_button("AcceptBtn", rt((0.5, 0), pivot=(0.5, 0), pos=(180, 32), size=(280, 76)),
                       [call(MENU, "PrivacyPolicy", "AgreeBtnClicked")], "Accept", color=ORANGE, size=30),
    ])], active=False)


def loading_panel():
    return node("Loading_Panel", [stretch(), image("#0B1426")], [
        plain_text("Title", "Tight Spot", 72, rt(pos=(0, 40), size=(900, 100)), ORANGE),
        label("Label", "Loading...", 36, rt(pos=(0, -50), size=(700, 56)), LIGHT),
    ])


def find_node(nodes, path):
    """The node at `path` ("GaragePanel/CarName") among `nodes`."""
    head, _, rest = path.partition("/")
    for n in nodes:
        if n["name"] == head:
            return find_node(n.get("children", []), rest) if rest else n
    raise SystemExit(f"make_menu_scenes: no {path} in the garage's part")


def localised_garage(roots, panels, menu_fields, prompt_fields):
    """The garage's texts that the game writes follow the language too (the
    car's name, the owned counter), and opening the garage is what offers the
    new-car prompt."""
    find_node(panels, "GaragePanel/CarName")["components"].append(phrases_component(CAR_NAMES))
    find_node(panels, "GaragePanel/CarOwnedText")["components"].append(phrases_component(["OWNED {n}/10"]))
    garage = find_node(roots, "Garage")
    garage.setdefault("components", []).append(
        {"type": "OnShowCalls", "on_show": [call(MENU, "RewardVideoCheck", "UnlockNewCarInformMsg_Click")]})
    return roots, panels, menu_fields, prompt_fields


def menu_messages():
    """The message panel, last under the UI so it covers the loading cover too.
    OK and Menu close both; Menu also brings the main panel back, the way back
    when the gameplay scene does not load."""
    return message_panel(UI, [call("/Messages", "MessagePanel", "Close"), call(MENU, "MenuSc", "FreeParkingBtn_Back_Click")],
                         cover=f"{UI}/Loading_Panel")


def menu_scene():
    counts = level_counts()
    messages, messages_root = menu_messages()
    classic, classic_pages, c_right, c_left, classic_locks = level_panel(
        "FreeParkingLevelSelectionPanel", "Classic Mode", counts["classicmode"], "FreeParkingBtn_Back_Click",
        "freeparkingRightBtnClicked", "freeparkingLeftBtnClicked")
    hard, hard_pages, h_right, h_left, hard_locks = level_panel(
        "StuntParkingLevelSelectionPanel", "Challenge Mode", counts["impossible"], "StuntParkingBtn_Back_Click",
        "HardparkingRightBtnClicked", "HardparkingLeftBtnClicked")
    real, real_pages, r_right, r_left, real_locks = level_panel(
        "RealParkingLevelSelectionPanel", "Touch Steering Mode", counts["SteeringParking"], "RealParkingBtn_Back_Click",
        "realparkingRightBtnClicked", "realparkingLeftBtnClicked")
    settings = f"{UI}/SettingPanel/Card"
    modes = f"{UI}/MenuPanel/ModeRow"
    menu_sc = {
        "type": "MenuSc",
        "MenuPanel": f"{UI}/MenuPanel",
        "MainmenuBottomPanel": f"{UI}/MenuPanel/MainmenuBottomPanel",
        "FreeParkingLevelSelectionPanel": f"{UI}/FreeParkingLevelSelectionPanel",
        "freeParkingLevels": classic_pages, "freeParking_RightBtn": c_right, "freeParking_LeftBtn": c_left,
        "StuntParkingLevelSelectionPanel": f"{UI}/StuntParkingLevelSelectionPanel",
        "hardparkinglevels": hard_pages, "hardParking_RightBtn": h_right, "hardParking_LeftBtn": h_left,
        "RealParkingLevelSelectionPanel": f"{UI}/RealParkingLevelSelectionPanel",
        "realparkinglevels": real_pages, "RealParking_RightBtn": r_right, "RealParking_LeftBtn": r_left,
        "StuntParkingMSG": f"{UI}/StuntParkingMSG",
        "RealParkingMSG": f"{UI}/RealParkingMSG",
        "Loading_Panel": f"{UI}/Loading_Panel",
        "SettingPanel": f"{UI}/SettingPanel",
        "QuitPanel": f"{UI}/QuitPanel",
        "MessageCard": f"{UI}/MessagePanel",
        "ScoreText": f"{UI}/MenuPanel/TopBar/CoinBox/ScoreText",
        "btn_click": "button_click",
        "SondOffBtn": f"{settings}/SondOffBtn",
        "SondONBtn": f"{settings}/SondONBtn",
        "BackgroundMusic": "/MenuMusic",
        "ArrowImg": f"{settings}/ArrowImg", "SteerImg": f"{settings}/SteerImg",
        "TiltImg": f"{settings}/TiltImg", "JoystickImg": f"{settings}/JoystickImg",
        "controlsOn": ["", "ui_select_on", "ui_select_on", "ui_select_on"],
        "controlsOff": ["", "ui_select_off", "ui_select_off", "ui_select_off"],
        "ControlSelected": "ui_select_on",
        "ControlUnSelected": "ui_select_off",
        "LangugeSelected": "ui_select_on",
        "LanguageUnSelected": "ui_select_off",
        "LanguageObjj": UI,
    }
    garage_roots, garage_panels, garage_fields, prompt_fields = localised_garage(
        *garage_parts(UI, MENU, [f"{UI}/Backdrop", f"{UI}/Background"]))
    menu_sc.update(garage_fields)
    for handler, _ in LANGUAGES:
        field = {"English": "EnglishImg", "Chinese": "ChineseImg", "German": "GermanImg", "Spainish": "SpainishImg",
                 "French": "FrenchImg", "Hindi": "HindiImg", "Japenese": "JapeneseImg"}[handler]
        menu_sc[field] = f"{settings}/{handler}Img"
    daily = {"type": "DailyRewardCheck", "DailyRewradPanel": f"{UI}/DailyRewradPanel",
             "ScoreText": f"{UI}/MenuPanel/TopBar/CoinBox/ScoreText"}
    for d in range(10):
        daily[f"Blink_img{d + 1}"] = f"{UI}/DailyRewradPanel/Card/Day{d + 1}/Blink_img{d + 1}"
    controller = node("Menu", [
        menu_sc,
        {"type": "AudioSource", "play_on_awake": False},
        {"type": "AudioListener"},
        {"type": "LevelLockCheck", "classicmodelevellock": classic_locks, "impossiblelevelock": hard_locks,
         "SteeringLevellock": real_locks, "ImpossibleMode": f"{modes}/ChallengeBtn/Lock",
         "SteerinMode": f"{modes}/SteeringBtn/Lock"},
        daily,
        {"type": "PrivacyPolicy", "privacyPolicyDialogue": f"{UI}/PrivacyDialog"},
        {"type": "SocialScripttt"},
        {"type": "CrossPromoBtnScript"},
        {"type": "PlayservicesChecker"},
        {"type": "RewardVideoCheck", "CashText": f"{UI}/MenuPanel/TopBar/CoinBox/ScoreText",
         "VideoNotAvailbleMSG": f"{UI}/VideoNotAvailbleMSG", "InternetMsg": f"{UI}/InternetMsg",
         "VideoLoadingMSG": f"{UI}/VideoLoadingMSG",
         "SocialPanel": f"{UI}/SocialPanel", **prompt_fields},
    ])
    music = node("MenuMusic", [{"type": "AudioSource", "clip": "menu_music", "loop": True, "play_on_awake": True,
                                "volume": 0.5}])
    ui = node("UI", [stretch()], [
        node("Backdrop", [stretch(), image("#1E2430", raycast=False)]),
        # The picture goes on small devices; the plain backdrop stays.
        node("Background", [rt((0, 0.5), (1, 0.5), size=(0, 720)), image(WHITE, "menu_bg", raycast=False),
                            {"type": "QualityCheck"}]),
        menu_panel(),
        classic, hard, real,
        *garage_panels,
        message("StuntParkingMSG", "Finish Classic level 4 to unlock this mode."),
        message("RealParkingMSG", "This mode is coming soon."),
        message("VideoNotAvailbleMSG", "No video right now.\nPlease try again later."),
        message("VideoLoadingMSG", "A video is on its way.\nPlease try again in a moment."),
        message("InternetMsg", "No internet connection."),
        settings_panel(),
        social_panel(),
        daily_panel(),
        privacy_dialog(),
        # Over the privacy dialog: the back key can always leave the game.
        quit_panel(),
        loading_panel(),
        messages,
    ])
    return [controller, music, *garage_roots, canvas([ui]), messages_root]


def splash_scene():
    ads = {
        "type": "AdsCallerManager", "AppId": "ts-desktop-app", "BannerAdId": "ts-desktop-banner",
        "InterstitialAdId": "ts-desktop-interstitial", "RewardedAdId": "ts-desktop-rewarded",
        "Android_AppId": "ts-android-app", "Android_BannerAdId": "ts-android-banner",
        "Android_InterstitialAdId": "ts-android-interstitial", "Android_RewardedAdId": "ts-android-rewarded",
        "ios_AppId": "ts-ios-app", "ios_BannerAdId": "ts-ios-banner", "ios_InterstitialAdId": "ts-ios-interstitial",
        "ios_RewardedAdId": "ts-ios-rewarded", "RammmSize": 100}
    studio = node("Studio", [stretch()], [
        node("Picture", [rt((0, 0.5), (1, 0.5), size=(0, 720)), image(WHITE, "splash_studio", raycast=False)]),
        plain_text("StudioName", "Kerbside Games", 54, rt((0.5, 0), pivot=(0.5, 0), pos=(0, 80), size=(900, 80)), LIGHT),
        label("Presents", "presents", 28, rt((0.5, 0), pivot=(0.5, 0), pos=(0, 40), size=(600, 44)), ORANGE),
    ])
    game = node("Game", [stretch()], [
        node("Picture", [rt((0, 0.5), (1, 0.5), size=(0, 720)), image(WHITE, "splash_game", raycast=False)]),
        # Above the middle, where the busy indicator turns.
        node("Band", [rt((0, 0.5), (1, 0.5), pos=(0, 140), size=(0, 210)), image("#0B1426C0", raycast=False)]),
        plain_text("Title", "Tight Spot", 104, rt(pos=(0, 162), size=(1100, 150)), ORANGE),
        label("Tagline", "Park it perfectly.", 34, rt(pos=(0, 74), size=(900, 50)), LIGHT),
    ], active=False)
    return [
        node("AdsManager", [ads]),
        # The analytics check finishes on its own time; it lives on across scenes.
        node("Analytics", [{"type": "AnalyticsInitial"}, {"type": "GmeObjNotDesScriptt"}]),
        # The app store check runs here, before the advert manager decides at
        # 0.1 s, so a phone without the store gets no advert from the first launch on.
        node("Splash", [{"type": "SplashScript", "CompnaySplash": "/Canvas/Studio", "GameSplash": "/Canvas/Game"},
                        {"type": "PlayservicesChecker"}]),
        canvas([node("Backdrop", [stretch(), image("#0B1426", raycast=False)]), studio, game]),
    ]


def main():
    write_scene(os.path.join(CONTENT, "scenes", "menu.json"), menu_scene())
    write_scene(os.path.join(CONTENT, "scenes", "splash.json"), splash_scene())


if __name__ == "__main__":
    main()
