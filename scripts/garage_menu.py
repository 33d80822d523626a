"""The garage's part of the menu scene: the 3D garage set and its camera, the
garage panel and the upgrade, paint, rim, plate, suspension and camber
screens, and the objects the menu controller and the new-car prompt point at.
The menu scene generator calls `parts()` and places what it returns."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from menu_ui import (CARD, LIGHT, NAVY, ORANGE, WHITE, button, call, image, label, node,  # noqa: E402
                     plain_text, rt, stretch)

SCREENS = "/GarageScreens"
PAINT = ["#D8342C", "#1E4FA8", "#2E7D4F", "#F7C600", "#F05A14", "#5B2A86",
         "#111111", "#F2F2F2", "#8FB3C8", "#E85A9C", "#7A4A24", "#3FD0C8"]
RIMS = ["#C4C8CE", "#1A1A1A", "#D4AF37", "#B33A3A", "#2B6CC4", "#F2F2F2",
        "#5A5F66", "#E07B1F", "#3A9A4A", "#7D3CB5", "#00B4D8", "#FFD400"]
CAR_NAMES = ["Hatchback", "Saloon", "Estate", "Pickup", "SUV", "Van", "Coupe", "Muscle", "Taxi", "Off-roader"]
KINDS = [("Engine", "UpgradeCarScript", "Engine"), ("Brake", "BrakeUpgradeCarScript", "Brake"),
         ("Exhaust", "ExhaustUpgradeCarScript", "Exhaust"), ("AirIntake", "AirIntakeUpgradeCarScript", "Air Intake")]


def text_button(name, rect, calls, key, color=LIGHT, text_color=NAVY, size=28, active=True, children=()):
    """A button whose caption is the localised label `key`."""
    kids = [label("Label", key, size, stretch(4), text_color)] + list(children)
    return button(name, rect, calls, color, "menu_button", children=kids, active=active)


def msg(ui, name, key):
    """A localised message that closes itself after two seconds."""
    return node(name, [stretch(), image("#000000B4"), {"type": "NotEnoughMSgScript"}], [
        node("Card", [rt(size=(700, 200)), image(CARD, "menu_card")], [
            label("Message", key, 34, rt(size=(640, 120)))])], active=False)


def coin_box(name, pos):
    return node(name, [rt((1, 1), pivot=(1, 1), pos=pos, size=(250, 60)), image(NAVY, "menu_button", raycast=False)], [
        node("CoinIcon", [rt((0, 0.5), pivot=(0, 0.5), pos=(10, 0), size=(42, 42)), image(ORANGE, "ui_coin", raycast=False)]),
        node("Coins", [rt((0, 0), (1, 1), pos=(20, 0), size=(-80, 0)),
                       {"type": "Text", "text": "0", "font_size": 34, "alignment": 5, "color": WHITE},
                       {"type": "CoinsLabel", "Label": "."}])])


def back_button(name, calls):
    return text_button(name, rt((0, 1), pivot=(0, 1), pos=(20, -20), size=(170, 64)), calls, "Back")


def garage_panel(ui, menu):
    g = f"{ui}/GaragePanel"
    custom = [("PaintBtn", "Paint", [call(SCREENS, "GaragePanels", "OpenPaint"), call(SCREENS, "CarCustomization", "PaintView")]),
              ("RimsBtn", "Rims", [call(SCREENS, "GaragePanels", "OpenRims"), call(SCREENS, "RimCustomization", "RimView")]),
              ("PlateBtn", "Plate", [call(SCREENS, "GaragePanels", "OpenPlate"), call(SCREENS, "NumberPlateCus", "NumberP_View")]),
              ("SuspensionBtn", "Suspension", [call(SCREENS, "GaragePanels", "OpenSuspension"),
                                               call(SCREENS, "SuspensionCustomization", "Sus_Btn_Click")]),
              ("CamberBtn", "Camber", [call(SCREENS, "GaragePanels", "OpenCamber"),
                                       call(SCREENS, "SuspensionCustomization", "CamberView"),
                                       call(SCREENS, "SuspensionCustomization", "CamberChange_Btn_Click")])]
    return node("GaragePanel", [stretch()], [
        node("DragArea", [stretch(), image("#00000000"),
                          {"type": "GarageDragArea", "on_press": [call("/MainCam", "CameraRot", "Click1")],
                           "on_release": [call("/MainCam", "CameraRot", "click2")]}]),
        back_button("BackBtn", [call(menu, "MenuSc", "Garage_Back_Btn"), call("/MainCam", "CameraRot", "GarageBackclick")]),
        coin_box("CoinBox", (-20, -20)),
        node("CarName", [rt((0.5, 1), pivot=(0.5, 1), pos=(0, -18), size=(600, 60)),
                         {"type": "Text", "text": CAR_NAMES[0], "font_size": 44, "alignment": 4, "color": ORANGE},
                         {"type": "GarageCarName", "MenuScScript": menu, "Label": ".", "Names": CAR_NAMES}]),
        plain_text("CarOwnedText", "OWNED 1/10", 26, rt((0.5, 1), pivot=(0.5, 1), pos=(0, -78), size=(400, 36)), LIGHT),
        button("CarLeftBtn", rt((0, 0.5), pivot=(0, 0.5), pos=(24, 70), size=(90, 90)),
               [call(menu, "MenuSc", "LeftClick_Btn")], NAVY, "ui_arrow_left"),
        button("CarRightBtn", rt((1, 0.5), pivot=(1, 0.5), pos=(-24, 70), size=(90, 90)),
               [call(menu, "MenuSc", "RightClick_Btn")], NAVY, "ui_arrow_right"),
        node("PriceTextObj", [rt((0.5, 0), pivot=(0.5, 0), pos=(0, 116), size=(300, 60)), image(NAVY, "menu_button", raycast=False)], [
            node("CoinIcon", [rt((0, 0.5), pivot=(0, 0.5), pos=(14, 0), size=(40, 40)), image(ORANGE, "ui_coin", raycast=False)]),
            plain_text("CarPriceText", "", 34, rt((0, 0), (1, 1), pos=(20, 0), size=(-70, 0)), WHITE)], active=False),
        text_button("CarBuyBtn", rt((0.5, 0), pivot=(0.5, 0), pos=(0, 30), size=(260, 76)),
                    [call(menu, "MenuSc", "CarBuyBtn_Click")], "Buy", ORANGE, active=False),
        text_button("CarSelectBtn", rt((0.5, 0), pivot=(0.5, 0), pos=(150, 30), size=(260, 76)),
                    [call(menu, "MenuSc", "CarSelectGo_Btn"), call(menu, "MenuSc", "ModeSelected")], "Select", ORANGE),
        text_button("CarUpgradesBtn", rt((0.5, 0), pivot=(0.5, 0), pos=(-150, 30), size=(260, 76)),
                    [call(SCREENS, "GaragePanels", "OpenUpgrades"), call(SCREENS, "UpgradeCarScript", "EngineBtn_Click")],
                    "Upgrade"),
        # Bottom left, clear of the car arrows on every screen from 20:9 up.
        node("CustomBtnsPanel", [rt((0, 0), pivot=(0, 0), pos=(24, 24), size=(200, 276))], [
            text_button(n, rt((0.5, 1), pivot=(0.5, 1), pos=(0, -i * 56), size=(200, 50)), calls, t, NAVY, WHITE, 22)
            for i, (n, t, calls) in enumerate(custom)]),
    ])


def bar(name, y, color, fill):
    return node(name, [rt((0, 0.5), (1, 0.5), pos=(0, y), size=(0, 26)),
                       {"type": "Image", "color": color, "fill_method": 1, "fill_amount": fill, "raycast_target": False}])


def upgrade_page(ui, kind, cls, title):
    p = f"{ui}/UpgradePanel/{kind}Page"
    stages = []
    for n in range(1, 13):
        x, y = ((n - 1) % 6) * 140 - 350, 20 - ((n - 1) // 6) * 96
        stages.append(button(f"Stage{n}", rt(pos=(x, y), size=(130, 84)),
                             [call(SCREENS, cls, f"{kind}UpgradeBtnClick_{n}")], NAVY, "menu_button", children=[
                                 plain_text("Label", str(n), 32, stretch(4), WHITE),
                                 node("Installed", [rt((1, 1), pivot=(1, 1), pos=(-4, -4), size=(26, 26)),
                                                    image(ORANGE, "ui_select_on", raycast=False)], active=False)]))
    return node(f"{kind}Page", [stretch()], [
        label("Title", title, 40, rt((0.5, 1), pivot=(0.5, 1), pos=(0, -24), size=(500, 56)), ORANGE),
        node("Bars", [rt(pos=(-60, 130), size=(600, 30)), image("#FFFFFF30", raycast=False)], [
            bar("Gain", 0, "#2EC4B6", 0), bar("Main", 0, ORANGE, 0.1), bar("Loss", 0, "#E63946A0", 0)]),
        plain_text("Value", "1.00", 34, rt(pos=(340, 130), size=(200, 48)), WHITE),
        plain_text("Difference", "", 30, rt(pos=(-60, 176), size=(200, 44)), WHITE),
        node("Stages", [rt(size=(900, 200))], stages),
        text_button("PurchaseBtn", rt((0.5, 0), pivot=(0.5, 0), pos=(0, 40), size=(280, 76)),
                    [call(SCREENS, cls, "BuyBtn_Click")], "Buy", ORANGE, active=False, children=[
                        plain_text("Price", "", 22, rt((0.5, 0), pivot=(0.5, 1), pos=(0, -2), size=(200, 30)), WHITE)]),
        text_button("InstallBtn", rt((0.5, 0), pivot=(0.5, 0), pos=(0, 40), size=(280, 76)),
                    [call(SCREENS, cls, f"{kind}InstallBtn_Click")], "Install", LIGHT, active=False),
        node("InstalledBadge", [rt((0.5, 0), pivot=(0.5, 0), pos=(0, 40), size=(280, 76)), image(NAVY, "menu_button", raycast=False)],
             [label("Label", "Installed", 28, stretch(4), ORANGE)]),
        msg(ui, "NotEnoughCoinsMsg", "Not enough coins."),
    ])


def upgrade_panel(ui):
    tabs = [text_button(f"{k}Tab", rt((1, 0.5), pivot=(1, 0.5), pos=(-20, 120 - i * 66), size=(180, 56)),
                        [call(SCREENS, "GaragePanels", f"Open{k}"), call(SCREENS, cls, f"{k}Btn_Click")], t, NAVY, WHITE, 22)
            for i, (k, cls, t) in enumerate(KINDS)]
    pages = [upgrade_page(ui, k, cls, t) for k, cls, t in KINDS]
    back = [call(SCREENS, cls, f"{k}BackBtn_Click") for k, cls, _ in KINDS] + [call(SCREENS, "GaragePanels", "Close")]
    return node("UpgradePanel", [stretch(), image("#0B1426D0")], pages + tabs + [back_button("BackBtn", back), coin_box("CoinBox", (-20, -20))],
                active=False)


def color_panel(ui, name, cls, palette, buy, view_back, beside=False):
    """Twelve colour buttons and the buy and done buttons: two rows across
    the bottom, or (`beside`) a block in the bottom right corner, clear of a
    car the camera shows on the left."""
    p = f"{ui}/{name}"
    if beside:
        cols, anchor, centre = 4, (1, 0), -24 - 2 * 92
        place = lambda k: (centre + ((k - 1) % cols) * 92 - 138, 314 - ((k - 1) // cols) * 92)
        action = rt(anchor, pivot=(0.5, 0), pos=(centre, 30), size=(280, 76))
    else:
        anchor = (0.5, 0)
        place = lambda k: (((k - 1) % 6) * 96 - 240, 230 - ((k - 1) // 6) * 92)
        action = rt(anchor, pivot=(0.5, 0), pos=(0, 30), size=(280, 76))
    swatches = [button(f"Color{k}", rt(anchor, pivot=(0.5, 0), pos=place(k), size=(80, 80)),
                       [call(SCREENS, cls, f"ColorChangeBtnClick_{k}")], palette[k - 1], "ui_round") for k in range(1, 13)]
    return node(name, [stretch()], swatches + [
        back_button("BackBtn", [call(SCREENS, cls, "ColorBackBtn_Click"), call(SCREENS, "GaragePanels", "Close")] + view_back),
        coin_box("CoinBox", (-20, -20)),
        text_button("PurchaseBtn", action, [call(SCREENS, cls, buy)], "Buy 500", ORANGE, active=False),
        text_button("NextBtn", action,
                    [call(SCREENS, cls, "ColorBackBtn_Click"), call(SCREENS, "GaragePanels", "Close")], "Done", LIGHT, active=False),
        msg(ui, "NotEnoughCoinsMsg", "Not enough coins."),
    ], active=False)


def plate_panel(ui):
    styles = []
    for k in range(1, 13):
        x, y = ((k - 1) % 6) * 190 - 475, 96 - ((k - 1) // 6) * 60
        styles.append(button(f"Style{k}", rt((0.5, 0), pivot=(0.5, 0), pos=(x, y), size=(176, 52)),
                             [call(SCREENS, "NumberPlateCus", f"NumberP_ChangeBtnClick_{k}")], WHITE, f"plate_{k}", children=[
                                 plain_text("Text", "BRONVEL", 20, stretch(4), "#000000")]))
    return node("PlatePanel", [stretch()], styles + [
        back_button("BackBtn", [call(SCREENS, "NumberPlateCus", "NumberPlateBackBtn_Click"), call(SCREENS, "GaragePanels", "Close")]),
        coin_box("CoinBox", (-20, -20)),
        node("Preview", [rt((0.5, 1), pos=(-150, -90), size=(260, 60)), image(WHITE, "plate_1", raycast=False)], [
            plain_text("Text", "BRONVEL", 30, stretch(4), "#0D255B")]),
        node("EnterText", [rt((0.5, 1), pos=(150, -90), size=(260, 56)), image(WHITE, "menu_button"),
                           {"type": "InputField", "character_limit": 10, "text_component": "./Text",
                            "on_value_changed": [call(SCREENS, "NumberPlateCus", "NumberP_TextChanged")]}], [
            plain_text("Text", "BRONVEL", 28, stretch(8), NAVY)]),
        # Up top with the preview, so the plate on the car shows between them and the styles.
        text_button("PurchaseBtn", rt((0.5, 1), pos=(0, -166), size=(240, 64)),
                    [call(SCREENS, "NumberPlateCus", "NumberPlateBuyBtn_Click")], "Buy 500", ORANGE, active=False),
        text_button("NextBtn", rt((0.5, 1), pos=(0, -166), size=(240, 64)),
                    [call(SCREENS, "NumberPlateCus", "NumberPlateBackBtn_Click"), call(SCREENS, "GaragePanels", "Close")],
                    "Done", LIGHT, active=False),
        msg(ui, "NotEnoughCoinsMsg", "Not enough coins."),
    ], active=False)


def slider(name, pos, lo, hi, handler):
    return node(name, [rt((0.5, 0), pivot=(0.5, 0), pos=pos, size=(520, 40)), image("#FFFFFF40", "menu_button"),
                       {"type": "Slider", "min_value": lo, "max_value": hi, "value": lo, "handle_rect": "./Handle",
                        "on_value_changed": [call(SCREENS, "SuspensionCustomization", handler)]}], [
        node("Handle", [rt(size=(44, 56)), image(ORANGE, "ui_knob", raycast=False)])])


def suspension_panel(ui):
    sus = "SuspensionCustomization"
    return node("SuspensionPanel", [stretch()], [
        back_button("BackBtn", [call(SCREENS, sus, "SusBack_Btn_Click"), call(SCREENS, "GaragePanels", "Close")]),
        coin_box("CoinBox", (-20, -20)),
        button("FrontTab", rt((0.5, 0), pivot=(0.5, 0), pos=(-110, 250), size=(200, 60)), [call(SCREENS, sus, "FrontSusBtn_Click")],
               LIGHT, "ui_select_on", children=[label("Label", "Front", 24, stretch(4), ORANGE)]),
        button("RearTab", rt((0.5, 0), pivot=(0.5, 0), pos=(110, 250), size=(200, 60)), [call(SCREENS, sus, "RearSusBtn_Click")],
               LIGHT, "ui_select_off", children=[label("Label", "Rear", 24, stretch(4), ORANGE)]),
        node("FrontSusUI", [stretch()], [slider("FrontSlider", (0, 170), 0.02, 0.3, "SetFrontSuspensionDistancesBySlider"),
                                         plain_text("FrontText", "10.0%", 30, rt((0.5, 0), pivot=(0.5, 0), pos=(330, 166), size=(140, 48)))]),
        node("RearSusUI", [stretch()], [slider("RearSlider", (0, 170), 0.02, 0.3, "SetRearSuspensionDistancesBySlider"),
                                        plain_text("RearText", "10.0%", 30, rt((0.5, 0), pivot=(0.5, 0), pos=(330, 166), size=(140, 48)))],
             active=False),
        text_button("BuyBtn", rt((0.5, 0), pivot=(0.5, 0), pos=(0, 30), size=(280, 76)), [call(SCREENS, sus, "Buy_SuspensionBtn_Click")],
                    "Buy 500", ORANGE, active=False),
        text_button("NextBtn", rt((0.5, 0), pivot=(0.5, 0), pos=(0, 30), size=(280, 76)),
                    [call(SCREENS, sus, "SusBack_Btn_Click"), call(SCREENS, "GaragePanels", "Close")], "Done", LIGHT),
        msg(ui, "NotEnoughCoinsMsg", "Not enough coins."),
        node("NoticeMsg", [stretch(), image("#000000B4")], [node("Card", [rt(size=(700, 240)), image(CARD, "menu_card")], [
            label("Message", "Keep the change for 500 coins?", 30, rt(pos=(0, 40), size=(640, 80))),
            text_button("YesBtn", rt(pos=(-120, -60), size=(200, 64)), [call(SCREENS, sus, "Buy_SuspensionBtn_Click")], "Buy", ORANGE),
            text_button("NoBtn", rt(pos=(120, -60), size=(200, 64)),
                        [call(SCREENS, sus, "NO_Btn_Click"), call(SCREENS, "GaragePanels", "Close")], "No")])], active=False),
    ], active=False)


def camber_panel(ui):
    sus = "SuspensionCustomization"
    return node("CamberPanel", [stretch()], [
        back_button("BackBtn", [call(SCREENS, sus, "CamberChange_BackBtn_Click"), call(SCREENS, "GaragePanels", "Close")]),
        coin_box("CoinBox", (-20, -20)),
        label("Title", "Camber", 36, rt((0.5, 0), pivot=(0.5, 0), pos=(0, 250), size=(400, 56)), ORANGE),
        slider("CamberSlider", (0, 170), 0, 10, "SetCambersBySlider"),
        plain_text("CamberText", "30.0%", 30, rt((0.5, 0), pivot=(0.5, 0), pos=(330, 166), size=(140, 48))),
        text_button("BuyBtn", rt((0.5, 0), pivot=(0.5, 0), pos=(0, 30), size=(280, 76)), [call(SCREENS, sus, "Buy_SuspensionBtn_Click")],
                    "Buy 500", ORANGE, active=False),
        text_button("NextBtn", rt((0.5, 0), pivot=(0.5, 0), pos=(0, 30), size=(280, 76)),
                    [call(SCREENS, sus, "CamberChange_BackBtn_Click"), call(SCREENS, "GaragePanels", "Close")], "Done", LIGHT),
        msg(ui, "NotEnoughCoinsMsg", "Not enough coins."),
        node("NoticeMsg", [stretch()], [], active=False),
    ], active=False)


def screens(ui, menu):
    """The screens' components, on an object that is always active so their
    first-run defaults are written when the menu first starts."""
    g = f"{ui}/GaragePanel"
    cars = [f"/Garage/MenuCars/Car{n}" for n in range(1, 11)]
    comps = [{"type": "GaragePanels", "GaragePanel": g, "UpgradePanel": f"{ui}/UpgradePanel",
              "EnginePage": f"{ui}/UpgradePanel/EnginePage", "BrakePage": f"{ui}/UpgradePanel/BrakePage",
              "ExhaustPage": f"{ui}/UpgradePanel/ExhaustPage", "AirIntakePage": f"{ui}/UpgradePanel/AirIntakePage",
              "PaintPanel": f"{ui}/PaintPanel", "RimPanel": f"{ui}/RimPanel", "PlatePanel": f"{ui}/PlatePanel",
              "SuspensionPanel": f"{ui}/SuspensionPanel", "CamberPanel": f"{ui}/CamberPanel"}]
    for kind, cls, _ in KINDS:
        p = f"{ui}/UpgradePanel/{kind}Page"
        comps.append({"type": cls, "MenuScScript": menu, "ScoreText": f"{ui}/UpgradePanel/CoinBox/Coins",
                      "AccelerationBar": f"{p}/Bars/Main", "AccelerationUpgradeBar": f"{p}/Bars/Gain",
                      "AccelerationDowngradeBar": f"{p}/Bars/Loss", "AccelerationUpgradeText": f"{p}/Difference",
                      "AccelerationText": f"{p}/Value", f"{kind}_PurchaseText": f"{p}/PurchaseBtn/Price",
                      "Installed": [f"{p}/Stages/Stage{n}/Installed" for n in range(1, 13)],
                      "NotEnoughCoinsMsg": f"{p}/NotEnoughCoinsMsg", "PurchaseBtn": f"{p}/PurchaseBtn",
                      "InstalledBtn": f"{p}/InstallBtn", "AlReady_InstalledBtn": f"{p}/InstalledBadge"})
    paint = {"type": "CarCustomization", "MenuScScript": menu, "NotEnoughCoinsMsg": f"{ui}/PaintPanel/NotEnoughCoinsMsg",
             "PurchaseBtn": f"{ui}/PaintPanel/PurchaseBtn", "NextBn": f"{ui}/PaintPanel/NextBtn",
             "ScoreText": f"{ui}/PaintPanel/CoinBox/Coins"}
    rims = {"type": "RimCustomization", "MenuScScript": menu, "NotEnoughCoinsMsg": f"{ui}/RimPanel/NotEnoughCoinsMsg",
            "PurchaseBtn": f"{ui}/RimPanel/PurchaseBtn", "NextBtn": f"{ui}/RimPanel/NextBtn",
            "ScoreText": f"{ui}/RimPanel/CoinBox/Coins"}
    for k in range(1, 13):
        paint[f"wantedColor{k}"] = PAINT[k - 1]
        paint[f"ButtonImage_{k}"] = f"{ui}/PaintPanel/Color{k}"
        rims[f"wantedColor{k}"] = RIMS[k - 1]
        rims[f"ButtonImage_{k}"] = f"{ui}/RimPanel/Color{k}"
    for n in range(1, 11):
        paint[f"CarBody_{n}"] = f"{cars[n - 1]}/Body"
        rims[f"Rim{n}"] = [f"{cars[n - 1]}/WheelModels/{w}" for w in ("FL", "FR", "RL", "RR")]
    comps += [paint, rims]
    comps.append({"type": "NumberPlateCus", "MenuScScript": menu, "NumberPlate": [f"plate_{k}" for k in range(1, 13)],
                  "CarNumberP": [f"{c}/NumberPlate" for c in cars], "CarNumberPTxt": [f"{c}/NumberPlate" for c in cars],
                  "BtnsNumberPTxt": [f"{ui}/PlatePanel/Style{k}/Text" for k in range(1, 13)],
                  "NumberUIImage": f"{ui}/PlatePanel/Preview", "NPText": f"{ui}/PlatePanel/Preview/Text",
                  "EnterNPText": f"{ui}/PlatePanel/EnterText", "PurchaseBtn": f"{ui}/PlatePanel/PurchaseBtn",
                  "NextBtn": f"{ui}/PlatePanel/NextBtn", "NotEnoughCoinsMsg": f"{ui}/PlatePanel/NotEnoughCoinsMsg",
                  "ScoreText": f"{ui}/PlatePanel/CoinBox/Coins"})
    s, c = f"{ui}/SuspensionPanel", f"{ui}/CamberPanel"
    comps.append({"type": "SuspensionCustomization", "MenuScScript": menu, "GarageCarControllers": cars,
                  "Frontslider": f"{s}/FrontSusUI/FrontSlider", "Rearslider": f"{s}/RearSusUI/RearSlider",
                  "Camberslider": f"{c}/CamberSlider", "Fronttext": f"{s}/FrontSusUI/FrontText",
                  "Reartext": f"{s}/RearSusUI/RearText", "Cambertext": f"{c}/CamberText",
                  "FrontSusBtn": f"{s}/FrontTab", "RearSusBtn": f"{s}/RearTab", "Selected_Spr": "ui_select_on",
                  "UN_Selected_Spr": "ui_select_off", "FrontSusUI": f"{s}/FrontSusUI", "RearSusUI": f"{s}/RearSusUI",
                  "SuspensionPanel": s, "CamberPanel": c, "CustomBtnsPanel": f"{g}/CustomBtnsPanel",
                  "suspensionbuyBtn": f"{s}/BuyBtn", "NxtBtn": f"{s}/NextBtn", "camberbuyBtn": f"{c}/BuyBtn",
                  "Chamber_NxtBtn": f"{c}/NextBtn", "NotEnoughCoinsMsg": f"{s}/NotEnoughCoinsMsg",
                  "Camber_NotEnoughCoinsMsg": f"{c}/NotEnoughCoinsMsg", "NoticeMsg": f"{s}/NoticeMsg",
                  "Camber_NoticeMsg": f"{c}/NoticeMsg", "ScoreText": f"{s}/CoinBox/Coins"})
    return node("GarageScreens", comps)


def parts(ui, menu, backdrop):
    """What the menu scene adds: roots, UI panels, MenuSc fields and the
    new-car prompt's fields. `backdrop` is the menu's flat backdrop, which
    give way while the garage set shows (a list of paths)."""
    g = f"{ui}/GaragePanel"
    roots = [
        {"name": "Garage", "prefab": "prefabs/garage/garage.json", "active": False},
        node("MainCam", [{"type": "Camera", "field_of_view": 50, "clear_flags": 2, "background_color": "#1E2430"},
                         {"type": "SmoothFollowMenu", "target": "/Garage/CarCamObj", "distance": 6.8, "height": 1,
                          "rotationDamping": 3, "heightDamping": 2},
                         {"type": "CameraRot", "NumberPlateCusScript": SCREENS, "suspensioncust": SCREENS,
                          "carcustom": SCREENS, "NumberPlateViewCamPos": "/Garage/NumberPlateViewCamPos",
                          "camberviewPos": "/Garage/CamberViewPos", "suspensionviewpos": "/Garage/SuspensionViewPos",
                          "paintviewPos": "/Garage/PaintViewPos", "rimcustom": SCREENS, "rimviewPos": "/Garage/RimViewPos",
                          "rimviewTallPos": "/Garage/RimViewTallPos",
                          "SmoothFollowCamera": ".", "CarCamObj": "/Garage/CarCamObj"}]),
        {"name": "CamMenuView", "position": [0, 3, 12], "rotation": [10, 180, 0]},
        screens(ui, menu),
    ]
    roots[0]["overrides"] = [{"path": "", "type": "MenuBackdropSwitch", "values": {"Backdrop": list(backdrop)}}]
    panels = [garage_panel(ui, menu), upgrade_panel(ui),
              color_panel(ui, "PaintPanel", "CarCustomization", PAINT, "CarColorBuyBtn_Click", []),
              color_panel(ui, "RimPanel", "RimCustomization", RIMS, "CartireColorBuyBtn_Click", [], beside=True),
              plate_panel(ui), suspension_panel(ui), camber_panel(ui),
              msg(ui, "NotEnoughCash", "Not enough coins for this car."),
              node("NewCarUnlockMSG", [stretch(), image("#000000B4")], [
                  node("Card", [rt(size=(720, 280)), image(CARD, "menu_card")], [
                      label("Message", "A new car is within reach!", 36, rt(pos=(0, 50), size=(660, 80)), ORANGE),
                      text_button("ShowBtn", rt(pos=(-130, -70), size=(230, 70)),
                                  [call(menu, "RewardVideoCheck", "UnlockNewCarInformMsg_ClickBtn")], "Show me", ORANGE),
                      text_button("CrossBtn", rt(pos=(130, -70), size=(230, 70)),
                                  [call(menu, "RewardVideoCheck", "UnlockNewCarInformMsg_Cross_Click")], "Later")])],
                   active=False)]
    for p in panels[:7]:
        if p["name"] != "GaragePanel":
            p["active"] = False
    panels[0]["active"] = False
    menu_fields = {f"Car{n}": f"/Garage/MenuCars/Car{n}" for n in range(1, 11)}
    menu_fields.update({
        "Garage": "/Garage", "MenuCars": "/Garage/MenuCars", "GaragePanel": g, "CarLeftBtn": f"{g}/CarLeftBtn",
        "CarRightBtn": f"{g}/CarRightBtn", "CarSelectBtn": f"{g}/CarSelectBtn", "CarUpgradesBtn": f"{g}/CarUpgradesBtn",
        "CarBuyBtn": f"{g}/CarBuyBtn", "CarPriceText": f"{g}/PriceTextObj/CarPriceText", "PriceTextObj": f"{g}/PriceTextObj",
        "NotEnoughCash": f"{ui}/NotEnoughCash", "CarOwnedText": f"{g}/CarOwnedText", "MainCam": "/MainCam",
        "Cam_Menu_View": "/CamMenuView", "Cam_Garage_View": "/Garage/CamGarageView", "suspensioncustom": SCREENS})
    reward_fields = {"NewCarUnlockMSG": f"{ui}/NewCarUnlockMSG", "MenuScriptScript": menu}
    return roots, panels, menu_fields, reward_fields
