#!/usr/bin/env python3
"""Writes content/scenes/splash.json and content/scenes/menu.json: the splash
and menu scenes with their widget trees, localised labels (from
content/texts/labels.json) and level buttons for every level the gameplay
scene lists. Run it again after changing the layout, a text or the level lists.

Every screen has two layouts: the landscape one (1280 units across) and, on a
screen taller than wide, the portrait one (720 units across) that each
widget's PortraitRect gives."""

import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from garage_menu import CAR_NAMES, parts as garage_parts  # noqa: E402
from menu_ui import (CARD, CONTENT, DIM, LIGHT, NAVY, ORANGE, WHITE, button, call, image, label, message_panel,  # noqa: E402
                     node, nowhere, nowhere_upright, phrases_component, plain_text, rt, shaped, stretch, upright, write_scene)

UI = "/Canvas/UI"
MENU = "/Menu"
PER_PAGE = 8  # level buttons per page: four by two across, two by four upright
GREEN = "#2EC4B6"
MODE_KEYS = {"classicmode": "classicmode", "impossible": "impossible", "SteeringParking": "SteeringParking"}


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
    # Laid out against the width: 1280 units across on a landscape screen,
    # from 576 units high (20:9) up; 720 across on a portrait one.
    return node("Canvas", [{"type": "Canvas", "reference_resolution": [1280, 720], "match": 0,
                            "portrait_reference_resolution": [720, 1280], "portrait_match": 0},
                           {"type": "RectTransform"}], children)


def dim(name, children, active=False, extra=()):
    return node(name, [stretch(), image("#000000B4")] + list(extra), children, active)


def card(size, children, name="Card", pos=(0, 0), portrait=None):
    rect = rt(pos=pos, size=size)
    if portrait:
        rect = shaped(rect, upright(pos=portrait[0], size=portrait[1]))
    return node(name, [rect, image(CARD, "menu_card")], children)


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
        label("Message", key, 32, shaped(rt(pos=(0, 10), size=(680, 110)), upright(pos=(0, 4), size=(620, 140)))),
        caption_button("OkBtn", rt((0.5, 0), pivot=(0.5, 0), pos=(0, 22), size=(200, 64)),
                       [call(path, "DialogueDisableScript", "MsgDisableCaller")], "OK"),
    ], portrait=((0, 0), (680, 330)))], extra=[{"type": "DialogueDisableScript", "DisableTime": 3}])


# --- main panel -----------------------------------------------------------------

# Landscape: four cards in a row; upright: two by two.
MODE_PLACES = [((-450, 0), (-170, 165)), ((-150, 0), (170, 165)), ((150, 0), (-170, -165)), ((450, 0), (170, -165))]


def mode_card(name, place, key, sprite, calls, locked_key=None):
    (x, y), portrait = MODE_PLACES[place]
    children = [
        icon("Icon", sprite, rt((0.5, 1), pivot=(0.5, 1), pos=(0, -28), size=(110, 110)), ORANGE),
        label("Title", key, 28, rt((0.5, 0), pivot=(0.5, 0), pos=(0, 52), size=(250, 80))),
    ]
    if locked_key:
        # A badge in the corner and a line under the title: the icon and the
        # title stay in plain sight.
        children.append(node("Lock", [stretch()], [
            node("Badge", [rt((1, 1), pivot=(1, 1), pos=(-12, -12), size=(58, 58)), image("#0B1426", "ui_knob", raycast=False)], [
                icon("Icon", "menu_lock", rt(size=(32, 32)), LIGHT)]),
            label("Label", locked_key, 22, rt((0.5, 0), pivot=(0.5, 0), pos=(0, 14), size=(250, 36)), ORANGE),
        ]))
    return button(name, shaped(rt(pos=(x, y), size=(270, 280)), upright(pos=portrait, size=(320, 300))), calls, NAVY,
                  children=children)


# Landscape: five in a row; upright: three over two.
BOTTOM_PLACES = [(-440, (-228, 57)), (-220, (0, 57)), (0, (228, 57)), (220, (-114, -57)), (440, (114, -57))]


def bottom_button(name, place, key, sprite, calls):
    x, portrait = BOTTOM_PLACES[place]
    return button(name, shaped(rt(pos=(x, 0), size=(204, 100)), upright(pos=portrait, size=(216, 100))), calls, NAVY,
                  "menu_tile", children=[
                      icon("Icon", sprite, rt((0.5, 1), pivot=(0.5, 1), pos=(0, -10), size=(46, 46)), ORANGE),
                      label("Label", key, 22, rt((0.5, 0), pivot=(0.5, 0), pos=(0, 6), size=(196, 38))),
                  ])


def menu_panel():
    top = node("TopBar", [rt((0, 1), (1, 1), (0.5, 1), (0, -8), (0, 96))], [
        plain_text("GameTitle", "Tight Spot", 56, shaped(rt((0, 0.5), pivot=(0, 0.5), pos=(32, 0), size=(420, 80)),
                                                          upright((0, 0.5), pivot=(0, 0.5), pos=(24, 0), size=(360, 80))),
                   ORANGE, 3),
        node("CoinBox", [shaped(rt((1, 0.5), pivot=(1, 0.5), pos=(-32, 0), size=(260, 64)),
                                upright((1, 0.5), pivot=(1, 0.5), pos=(-24, 0), size=(230, 64))),
                         image(NAVY, "menu_button", raycast=False)], [
            icon("CoinIcon", "ui_coin", rt((0, 0.5), pivot=(0, 0.5), pos=(12, 0), size=(44, 44)), ORANGE),
            plain_text("ScoreText", "0", 36, rt((0, 0), (1, 1), pos=(20, 0), size=(-88, 0)), WHITE, 5),
        ]),
    ])
    modes = node("ModeRow", [shaped(rt(pos=(0, 6), size=(1200, 290)), upright(pos=(0, 40), size=(680, 640)))], [
        # The new-car prompt comes with the garage (see localised_garage), so
        # a locked mode's message never has it on top.
        mode_card("ClassicBtn", 0, "Classic Mode", "menu_car",
                  [call(MENU, "MenuSc", "ModeSelection", "classicmode"), call(MENU, "MenuSc", "Garage_Select_Btn")]),
        mode_card("ChallengeBtn", 1, "Challenge Mode", "menu_cone", [call(MENU, "MenuSc", "Stuntparkingcheck")], "Locked"),
        mode_card("SteeringBtn", 2, "Touch Steering Mode", "ui_wheel", [call(MENU, "MenuSc", "SteeringParkingCheck")],
                  "Locked"),
        mode_card("RealParkingBtn", 3, "Real Parking", "menu_grid", [call(MENU, "MenuSc", "RealParkingBtn_Click")],
                  "Coming soon"),
    ])
    bottom = node("MainmenuBottomPanel", [shaped(rt((0, 0), (1, 0), (0.5, 0), (0, 14), (0, 100)),
                                                 upright((0, 0), (1, 0), (0.5, 0), (0, 24), (0, 214)))], [
        bottom_button("SettingsBtn", 0, "Settings", "menu_gear", [call(MENU, "MenuSc", "SettingBtn_Click")]),
        bottom_button("SocialBtn", 1, "Social", "menu_share", [call(MENU, "RewardVideoCheck", "SocialBtn_Click")]),
        bottom_button("RateBtn", 2, "Rate Us", "menu_star", [call(MENU, "SocialScripttt", "RateUsBtn_Click")]),
        bottom_button("MoreGamesBtn", 3, "More Games", "menu_grid", [call(MENU, "SocialScripttt", "MoreGamesBtn_Click")]),
        bottom_button("FreeCoinsBtn", 4, "Free Coins", "ui_video", [call(MENU, "RewardVideoCheck", "RewardedAdShow")]),
    ])
    return node("MenuPanel", [stretch(), {"type": "OnShowCalls", "on_show": [call(MENU, "DailyRewardCheck", "dayCheck")]}],
                [top, modes, bottom])


# --- level panels -----------------------------------------------------------------

def tile_place(k):
    """Slot k of a page: landscape four by two, upright two by four."""
    landscape = (-300 + 200 * (k % 4), 85 - 170 * (k // 4))
    portrait = (-120 + 240 * (k % 2), 285 - 190 * (k // 2))
    return shaped(rt(pos=landscape, size=(160, 150)), upright(pos=portrait, size=(216, 168)))


def level_tile(level, calls):
    """A level's tile: its number always shows; a tick when it is done, a
    ring and "Next" on the one to play, a dimmer with a padlock while shut.
    The lock is a sibling drawn over the button: while shown it takes the press."""
    return node(f"Level{level}", [tile_place((level - 1) % PER_PAGE)], [
        button("Btn", stretch(), calls, NAVY, children=[
            plain_text("Number", str(level), 56, stretch(), WHITE),
            node("Next", [stretch(), image(ORANGE, "ui_select_off", raycast=False)], [
                label("Label", "Next", 20, rt((0.5, 0), pivot=(0.5, 0), pos=(0, 12), size=(140, 28)), ORANGE),
            ], active=False),
            node("Done", [rt((1, 1), pivot=(1, 1), pos=(-8, -8), size=(40, 40)), image(GREEN, "ui_knob", raycast=False)], [
                icon("Icon", "ui_tick", rt(size=(26, 26)), NAVY)], active=False),
        ]),
        node("Lock", [stretch(), image("#0B1426B4", "ui_round")], [
            icon("Icon", "menu_lock", rt((1, 0), pivot=(1, 0), pos=(-10, 10), size=(34, 34)), LIGHT),
        ]),
    ])


def level_panel(name, mode, mode_key, count, back_method, right_method, left_method):
    pages = []
    pages_n = max(1, math.ceil(count / PER_PAGE))
    for p in range(pages_n):
        slots = []
        for k in range(PER_PAGE):
            level = p * PER_PAGE + k + 1
            if level > count:
                break
            slots.append(level_tile(level, [call(MENU, "MenuSc", "FreeParkingLevels", level)]))
        pages.append(node(f"Page{p + 1}", [shaped(rt(pos=(0, -40), size=(760, 340)), upright(pos=(0, -50), size=(460, 740)))],
                          slots, active=(p == 0)))
    path = f"{UI}/{name}"
    tiles = [f"{path}/Page{(l - 1) // PER_PAGE + 1}/Level{l}" for l in range(1, count + 1)]
    marks = {"type": "LevelProgressMarks", "Mode": mode, "DoneMarks": [""] + [f"{t}/Btn/Done" for t in tiles],
             "NextMarks": [""] + [f"{t}/Btn/Next" for t in tiles], "Summary": f"{path}/Progress/Label"}
    summary = f"Done {{n}}/{count}"
    children = [
        label("Title", mode_key, 46, shaped(rt((0.5, 1), pivot=(0.5, 1), pos=(0, -24), size=(760, 64)),
                                            upright((0.5, 1), pivot=(0.5, 1), pos=(0, -112), size=(680, 64))), ORANGE),
        label("Subtitle", "Select Level", 30, shaped(rt((0.5, 1), pivot=(0.5, 1), pos=(0, -88), size=(600, 44)),
                                                     upright((0.5, 1), pivot=(0.5, 1), pos=(0, -176), size=(600, 44))), LIGHT),
        caption_button("BackBtn", rt((0, 1), pivot=(0, 1), pos=(24, -24), size=(200, 72)),
                       [call(MENU, "MenuSc", back_method)], "Back", "ui_arrow_left", size=28),
        # How far the mode is: beside the back button upright, top right across.
        node("Progress", [shaped(rt((1, 1), pivot=(1, 1), pos=(-24, -24), size=(280, 72)),
                                 upright((1, 1), pivot=(1, 1), pos=(-24, -24), size=(280, 72))),
                          image(NAVY, "menu_button", raycast=False)], [
            icon("Icon", "ui_tick", rt((0, 0.5), pivot=(0, 0.5), pos=(16, 0), size=(34, 34)), GREEN),
            node("Label", [rt((0, 0), (1, 1), pivot=(0.5, 0.5), pos=(24, 0), size=(-64, -8)),
                           {"type": "Text", "text": summary.replace("{n}", "0"), "font_size": 26, "alignment": 4,
                            "color": WHITE}, phrases_component([summary])]),
        ]),
        *pages,
        button("RightBtn", shaped(rt((1, 0.5), pivot=(1, 0.5), pos=(-40, -40), size=(96, 96)),
                                  upright((1, 0), pivot=(1, 0), pos=(-40, 40), size=(110, 110))),
               [call(MENU, "MenuSc", right_method)], ORANGE, children=[icon("Icon", "ui_arrow_right", rt(size=(48, 48)), NAVY)],
               active=pages_n > 1),
        button("LeftBtn", shaped(rt((0, 0.5), pivot=(0, 0.5), pos=(40, -40), size=(96, 96)),
                                 upright((0, 0), pivot=(0, 0), pos=(40, 40), size=(110, 110))),
               [call(MENU, "MenuSc", left_method)], ORANGE, children=[icon("Icon", "ui_arrow_left", rt(size=(48, 48)), NAVY)],
               active=False),
    ]
    panel = node(name, [stretch(), image("#0B1426EE"), marks], children, active=False)
    page_paths = [f"{path}/Page{p + 1}" for p in range(pages_n)]
    locks = [""] + [f"{t}/Lock" for t in tiles]
    return panel, page_paths, f"{path}/RightBtn", f"{path}/LeftBtn", locks


# --- settings, social, daily reward, quit, privacy ----------------------------------

LANGUAGES = [("English", "English"), ("Chinese", "中文"), ("German", "Deutsch"), ("Spainish", "Español"),
             ("French", "Français"), ("Hindi", "हिन्दी"), ("Japenese", "日本語")]
CONTROLS = [("Arrows", "ArrowImg", "ui_style_arrows", "Arrows"), ("Steering", "SteerImg", "ui_wheel", "Wheel"),
            ("Tilt", "TiltImg", "ui_tilt", "Tilt"), ("Joystick", "JoystickImg", "ui_stick", "Joystick")]
# Rows of the settings card, (landscape y, upright y of the caption, upright y of the row's widgets).
SETTING_ROWS = {"Sound": (160, 320, 250), "Controls": (40, 166, 80), "Language": (-90, -10, -80), "Graphics": (-195, -240, -292)}


def row_caption(key):
    y, py, _ = SETTING_ROWS[key]
    return label(f"{key}Caption", key, 30, shaped(rt(pos=(-470, y), size=(220, 56)), upright(pos=(-100, py), size=(440, 48))),
                 LIGHT, 3)


def settings_panel():
    path = f"{UI}/SettingPanel/Card"
    _, _, control_y = SETTING_ROWS["Controls"]
    controls = []
    for i, (handler, img_name, sprite, key) in enumerate(CONTROLS):
        # The label sits inside the frame's line, above it, not on it.
        controls.append(node(img_name, [shaped(rt(pos=(-255 + 190 * i, 40), size=(170, 110)),
                                               upright(pos=(-237 + 158 * i, control_y), size=(146, 110))),
                                        image(ORANGE, "ui_select_off"),
                                        {"type": "Button", "on_click": [call(MENU, "MenuSc", f"Controls_{handler}")]}], [
            icon("Icon", sprite, rt((0.5, 1), pivot=(0.5, 1), pos=(0, -14), size=(46, 46))),
            label("Label", key, 22, rt((0.5, 0), pivot=(0.5, 0), pos=(0, 14), size=(128, 32))),
        ]))
    _, _, language_y = SETTING_ROWS["Language"]
    languages = []
    for i, (handler, native) in enumerate(LANGUAGES):
        # Upright: four over three.
        px = -237 + 158 * i if i < 4 else -158 + 158 * (i - 4)
        py = language_y if i < 4 else language_y - 80
        languages.append(node(f"{handler}Img", [shaped(rt(pos=(-278 + 132 * i, -90), size=(124, 64)),
                                                       upright(pos=(px, py), size=(146, 64))),
                                                image(ORANGE, "ui_select_off"),
                                                {"type": "Button", "on_click": [call(MENU, "MenuSc", f"Language_{handler}")]}], [
            plain_text("Label", native, 24, stretch(6)),
        ]))
    _, _, sound_y = SETTING_ROWS["Sound"]
    sound = shaped(rt(pos=(-160, 160), size=(280, 72)), upright(pos=(0, sound_y), size=(300, 72)))
    _, _, quality_y = SETTING_ROWS["Graphics"]
    children = [
        label("Title", "Settings", 44, rt((0.5, 1), pivot=(0.5, 1), pos=(0, -18), size=(700, 60)), ORANGE),
        button("CloseBtn", rt((1, 1), pivot=(1, 1), pos=(-16, -16), size=(68, 68)), [call(MENU, "MenuSc", "SettingBtn_Back_Click")],
               LIGHT, children=[icon("Icon", "ui_cross", rt(size=(34, 34)), NAVY)]),
        row_caption("Sound"),
        caption_button("SondONBtn", sound, [call(MENU, "MenuSc", "SoundONClick")], "Sound on", "menu_sound_on", color=ORANGE,
                       size=28),
        caption_button("SondOffBtn", sound, [call(MENU, "MenuSc", "SoundOffClick")], "Sound off", "menu_sound_off", size=28,
                       active=False),
        row_caption("Controls"),
        *controls,
        row_caption("Language"),
        *languages,
        row_caption("Graphics"),
        node("Quality", [shaped(rt(pos=(-100, -195), size=(300, 56)), upright(pos=(-140, quality_y), size=(300, 48))),
                         {"type": "QualityLevelLabel", "FullDetail": f"{path}/Quality/Full",
                          "LightDetail": f"{path}/Quality/Light"}], [
            label("Full", "Full detail", 28, stretch(), WHITE, 3),
            label("Light", "Light detail", 28, stretch(), WHITE, 3),
        ]),
        label("QualityNote", "Set by your device's memory", 22,
              shaped(rt(pos=(300, -195), size=(480, 56)), upright(pos=(0, quality_y - 50), size=(600, 40))), LIGHT, 3),
    ]
    return dim("SettingPanel", [card((1200, 540), children, portrait=((0, 0), (680, 860)))])


def social_panel():
    def link(name, place, method, key=None, text=None, component="SocialScripttt"):
        (x, y), (px, py) = place
        rect = shaped(rt(pos=(x, y), size=(300, 72)), upright(pos=(px, py), size=(290, 72)))
        calls = [call(MENU, component, method)]
        if key:
            return caption_button(name, rect, calls, key, size=28)
        return button(name, rect, calls, LIGHT, "menu_button", children=[plain_text("Label", text, 28, stretch(4), NAVY)])

    # (landscape, upright): three across, two across upright.
    children = [
        label("Title", "Social", 44, rt((0.5, 1), pivot=(0.5, 1), pos=(0, -18), size=(600, 60)), ORANGE),
        button("CloseBtn", rt((1, 1), pivot=(1, 1), pos=(-16, -16), size=(68, 68)),
               [call(MENU, "RewardVideoCheck", "SocialBtn_Back_Click")], LIGHT,
               children=[icon("Icon", "ui_cross", rt(size=(34, 34)), NAVY)]),
        link("FollowBtn", ((-330, 120), (-155, 190)), "FBLikeBtn_Click", "Follow Us"),
        link("WebsiteBtn", ((0, 120), (155, 190)), "WebsiteBtn_Click", "Website"),
        link("PrivacyBtn", ((330, 120), (-155, 100)), "PrivacyPolicyBtn_Click", "Privacy Policy"),
        link("InstagramBtn", ((-330, 30), (155, 100)), "InstagramBtn_Click", text="Instagram"),
        link("TwitterBtn", ((0, 30), (-155, 10)), "TwitterBtn_Click", text="Twitter"),
        link("LinkedInBtn", ((330, 30), (155, 10)), "LinkedInBtn_Click", text="LinkedIn"),
        label("OtherGames", "Our other games", 30, shaped(rt(pos=(0, -70), size=(700, 50)), upright(pos=(0, -80), size=(600, 50))),
              LIGHT),
        link("Game1Btn", ((-330, -150), (-155, -170)), "Game_1_Btn_Click", text="Dune Drift", component="CrossPromoBtnScript"),
        link("Game2Btn", ((0, -150), (155, -170)), "Game_2_Btn_Click", text="Harbour Haul", component="CrossPromoBtnScript"),
        link("Game3Btn", ((330, -150), (0, -260)), "Game_3_Btn_Click", "Coming soon", component="CrossPromoBtnScript"),
    ]
    return dim("SocialPanel", [card((1060, 480), children, portrait=((0, 0), (680, 660)))])


def daily_panel():
    cells = []
    for d in range(10):
        x = -420 + 210 * (d % 5)
        y = 80 - 150 * (d // 5)
        # Upright: two across, five down.
        px, py = -150 + 300 * (d % 2), 300 - 130 * (d // 2)
        cells.append(node(f"Day{d + 1}", [shaped(rt(pos=(x, y), size=(190, 130)), upright(pos=(px, py), size=(280, 116))),
                                          image(NAVY, "menu_tile", raycast=False)], [
            node(f"Blink_img{d + 1}", [stretch(), image(ORANGE, "ui_select_off", raycast=False)], active=False),
            label("DayLabel", "Day {n}", 26, rt((0.5, 1), pivot=(0.5, 1), pos=(0, -10), size=(180, 40)), LIGHT, n=d + 1),
            icon("Coin", "ui_coin", rt(pos=(-44, -22), size=(40, 40)), ORANGE),
            plain_text("Coins", str(100 + 200 * d), 32, rt(pos=(38, -22), size=(110, 44)), WHITE, 3),
        ]))
    children = [
        label("Title", "Daily Reward", 44, rt((0.5, 1), pivot=(0.5, 1), pos=(0, -18), size=(640, 60)), ORANGE),
        *cells,
        caption_button("LaterBtn", shaped(rt((0.5, 0), pivot=(0.5, 0), pos=(-160, 24), size=(260, 72)),
                                          upright((0.5, 0), pivot=(0.5, 0), pos=(-150, 28), size=(260, 72))),
                       [call(MENU, "DailyRewardCheck", "DailyReward_Cancel_Btn_Click")], "Later", size=30),
        caption_button("ClaimBtn", shaped(rt((0.5, 0), pivot=(0.5, 0), pos=(160, 24), size=(260, 72)),
                                          upright((0.5, 0), pivot=(0.5, 0), pos=(150, 28), size=(260, 72))),
                       [call(MENU, "DailyRewardCheck", "DailyReward_Claim_Btn_Click")], "Claim", color=ORANGE, size=30),
    ]
    return dim("DailyRewradPanel", [card((1120, 540), children, portrait=((0, 0), (680, 940)))])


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
        label("Title", "Privacy Policy", 44, rt((0.5, 1), pivot=(0.5, 1), pos=(0, -24), size=(600, 64)), ORANGE),
        label("Body", body, 28, shaped(rt(pos=(0, 20), size=(900, 190)), upright(pos=(0, 40), size=(600, 300)))),
        caption_button("ReadBtn", shaped(rt((0.5, 0), pivot=(0.5, 0), pos=(-180, 32), size=(280, 76)),
                                         upright((0.5, 0), pivot=(0.5, 0), pos=(-150, 32), size=(270, 76))),
                       [call(MENU, "PrivacyPolicy", "ShowPrivacyClicked")], "Read", size=30),
        caption_button("AcceptBtn", shaped(rt((0.5, 0), pivot=(0.5, 0), pos=(180, 32), size=(280, 76)),
                                           upright((0.5, 0), pivot=(0.5, 0), pos=(150, 32), size=(270, 76))),
                       [call(MENU, "PrivacyPolicy", "AgreeBtnClicked")], "Accept", color=ORANGE, size=30),
    ], portrait=((0, 0), (680, 600)))], active=False)


def loading_panel():
    return node("Loading_Panel", [stretch(), image("#0B1426")], [
        plain_text("Title", "Tight Spot", 72, shaped(rt(pos=(0, 40), size=(900, 100)), upright(pos=(0, 40), size=(660, 100))),
                   ORANGE),
        label("Label", "Loading...", 36, shaped(rt(pos=(0, -50), size=(700, 56)), upright(pos=(0, -50), size=(660, 56))), LIGHT),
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
        "FreeParkingLevelSelectionPanel", "classicmode", "Classic Mode", counts["classicmode"], "FreeParkingBtn_Back_Click",
        "freeparkingRightBtnClicked", "freeparkingLeftBtnClicked")
    hard, hard_pages, h_right, h_left, hard_locks = level_panel(
        "StuntParkingLevelSelectionPanel", "impossible", "Challenge Mode", counts["impossible"], "StuntParkingBtn_Back_Click",
        "HardparkingRightBtnClicked", "HardparkingLeftBtnClicked")
    real, real_pages, r_right, r_left, real_locks = level_panel(
        "RealParkingLevelSelectionPanel", "SteeringParking", "Touch Steering Mode", counts["SteeringParking"],
        "RealParkingBtn_Back_Click",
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
        *garage_parts(UI, MENU, [f"{UI}/Backdrop", f"{UI}/Background", f"{UI}/BackgroundTall"]))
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
        # The picture goes on small devices; the plain backdrop stays. A phone
        # held upright gets a picture drawn for it rather than the wide one squeezed.
        node("Background", [shaped(rt((0, 0.5), (1, 0.5), size=(0, 720)), nowhere_upright()), image(WHITE, "menu_bg", raycast=False),
                            {"type": "QualityCheck"}]),
        node("BackgroundTall", [shaped(nowhere(), upright((0, 0), (1, 1), size=(0, 0))),
                                image(WHITE, "menu_bg_tall", raycast=False), {"type": "QualityCheck"}]),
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
    # The pictures fill the width across; upright a tall picture of their own
    # fills the screen.
    def picture(sprite):
        return [node("Picture", [shaped(rt((0, 0.5), (1, 0.5), size=(0, 720)), nowhere_upright()),
                                 image(WHITE, sprite, raycast=False)]),
                node("PictureTall", [shaped(nowhere(), upright((0, 0), (1, 1), size=(0, 0))),
                                     image(WHITE, sprite + "_tall", raycast=False)])]

    studio = node("Studio", [stretch()], [
        *picture("splash_studio"),
        plain_text("StudioName", "Kerbside Games", 54, shaped(rt((0.5, 0), pivot=(0.5, 0), pos=(0, 80), size=(900, 80)),
                                                              upright((0.5, 0), pivot=(0.5, 0), pos=(0, 200), size=(680, 80))),
                   LIGHT),
        label("Presents", "presents", 28, shaped(rt((0.5, 0), pivot=(0.5, 0), pos=(0, 40), size=(600, 44)),
                                                 upright((0.5, 0), pivot=(0.5, 0), pos=(0, 160), size=(600, 44))), ORANGE),
    ])
    game = node("Game", [stretch()], [
        *picture("splash_game"),
        # Above the middle, where the busy indicator turns.
        node("Band", [shaped(rt((0, 0.5), (1, 0.5), pos=(0, 140), size=(0, 210)), upright((0, 0.5), (1, 0.5), pos=(0, 300), size=(0, 230))),
                      image("#0B1426C0", raycast=False)]),
        plain_text("Title", "Tight Spot", 104, shaped(rt(pos=(0, 162), size=(1100, 150)), upright(pos=(0, 322), size=(700, 150))),
                   ORANGE),
        label("Tagline", "Park it perfectly.", 34, shaped(rt(pos=(0, 74), size=(900, 50)), upright(pos=(0, 234), size=(680, 50))),
              LIGHT),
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
