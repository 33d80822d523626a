"""The garage's part of the menu scene: the 3D garage set and its camera, the
garage panel and the upgrade, paint, rim, plate, suspension and camber
screens, and the objects the menu controller and the new-car prompt point at.
The menu scene generator calls `parts()` and places what it returns."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from menu_ui import (CARD, LIGHT, NAVY, ORANGE, WHITE, button, call, image, label, node,  # noqa: E402
                     nowhere, plain_text, rt, shaped, stretch, upright)

SCREENS = "/GarageScreens"
PAINT = ["#D8342C", "#1E4FA8", "#2E7D4F", "#F7C600", "#F05A14", "#5B2A86",
         "#111111", "#F2F2F2", "#8FB3C8", "#E85A9C", "#7A4A24", "#3FD0C8"]
RIMS = ["#C4C8CE", "#1A1A1A", "#D4AF37", "#B33A3A", "#2B6CC4", "#F2F2F2",
        "#5A5F66", "#E07B1F", "#3A9A4A", "#7D3CB5", "#00B4D8", "#FFD400"]
CAR_NAMES = ["Hatchback", "Saloon", "Estate", "Pickup", "SUV", "Van", "Coupe", "Muscle", "Taxi", "Off-roader"]
KINDS = [("Engine", "UpgradeCarScript", "Engine"), ("Brake", "BrakeUpgradeCarScript", "Brake"),
         ("Exhaust", "ExhaustUpgradeCarScript", "Exhaust"), ("AirIntake", "AirIntakeUpgradeCarScript", "Air Intake")]
# What each page's value text measures, with its unit: the engine and brake
# values are ratings to 10, the other two carry "mph" in the value itself.
STATS = {"Engine": "Engine power (out of 10)", "Brake": "Brake power (out of 10)", "Exhaust": "Top speed (mph)",
         "AirIntake": "Air flow (mph)"}


def text_button(name, rect, calls, key, color=LIGHT, text_color=NAVY, size=28, active=True, children=()):
    """A button whose caption is the localised label `key`."""
    kids = [label("Label", key, size, stretch(4), text_color)] + list(children)
    return button(name, rect, calls, color, "menu_button", children=kids, active=active)


def msg(ui, name, key):
    """A localised message that closes itself after two seconds."""
    return node(name, [stretch(), image("#000000B4"), {"type": "NotEnoughMSgScript"}], [
        node("Card", [shaped(rt(size=(700, 200)), upright(size=(660, 220))), image(CARD, "menu_card")], [
            label("Message", key, 34, shaped(rt(size=(640, 120)), upright(size=(600, 160))))])], active=False)


def coin_box(name, pos):
    return node(name, [rt((1, 1), pivot=(1, 1), pos=pos, size=(250, 60)), image(NAVY, "menu_button", raycast=False)], [
        node("CoinIcon", [rt((0, 0.5), pivot=(0, 0.5), pos=(10, 0), size=(42, 42)), image(ORANGE, "ui_coin", raycast=False)]),
        node("Coins", [rt((0, 0), (1, 1), pos=(20, 0), size=(-80, 0)),
                       {"type": "Text", "text": "0", "font_size": 34, "alignment": 5, "color": WHITE},
                       {"type": "CoinsLabel", "Label": "."}])])


def back_button(name, calls):
    return text_button(name, rt((0, 1), pivot=(0, 1), pos=(20, -20), size=(170, 64)), calls, "Back")


def arrow_button(name, side, calls):
    """A car arrow: a round orange button at the screen's edge, the car's height."""
    anchor = (0, 0.5) if side < 0 else (1, 0.5)
    sprite = "ui_arrow_left" if side < 0 else "ui_arrow_right"
    return button(name, shaped(rt(anchor, pivot=anchor, pos=(-24 * side, 70), size=(96, 96)),
                               upright(anchor, pivot=anchor, pos=(-16 * side, 60), size=(96, 96))), calls, ORANGE,
                  children=[node("Icon", [rt(size=(48, 48)), image(NAVY, sprite, raycast=False, preserve=True)])])


# The customisation buttons upright: three over two.
CUSTOM_UPRIGHT = [(-225, 36), (0, 36), (225, 36), (-112, -36), (112, -36)]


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
    bottom = (0.5, 0)
    return node("GaragePanel", [stretch()], [
        node("DragArea", [stretch(), image("#00000000"),
                          {"type": "GarageDragArea", "on_press": [call("/MainCam", "CameraRot", "Click1")],
                           "on_release": [call("/MainCam", "CameraRot", "click2")]}]),
        back_button("BackBtn", [call(menu, "MenuSc", "Garage_Back_Btn"), call("/MainCam", "CameraRot", "GarageBackclick")]),
        coin_box("CoinBox", (-20, -20)),
        # Upright, the garage's ceiling lights stand behind the name: a card keeps it readable.
        node("NameCard", [shaped(nowhere(), upright((0.5, 1), pivot=(0.5, 1), pos=(0, -96), size=(440, 120))),
                          image("#14213DD9", "menu_button", raycast=False)]),
        node("CarName", [shaped(rt((0.5, 1), pivot=(0.5, 1), pos=(0, -18), size=(600, 60)),
                                upright((0.5, 1), pivot=(0.5, 1), pos=(0, -104), size=(680, 60))),
                         {"type": "Text", "text": CAR_NAMES[0], "font_size": 44, "alignment": 4, "color": ORANGE},
                         {"type": "GarageCarName", "MenuScScript": menu, "Label": ".", "Names": CAR_NAMES}]),
        plain_text("CarOwnedText", "OWNED 1/10", 26, shaped(rt((0.5, 1), pivot=(0.5, 1), pos=(0, -78), size=(400, 36)),
                                                             upright((0.5, 1), pivot=(0.5, 1), pos=(0, -164), size=(400, 36))),
                   LIGHT),
        arrow_button("CarLeftBtn", -1, [call(menu, "MenuSc", "LeftClick_Btn")]),
        arrow_button("CarRightBtn", 1, [call(menu, "MenuSc", "RightClick_Btn")]),
        node("PriceTextObj", [shaped(rt(bottom, pivot=bottom, pos=(0, 116), size=(300, 60)),
                                     upright(bottom, pivot=bottom, pos=(0, 200), size=(300, 60))),
                              image(NAVY, "menu_button", raycast=False)], [
            node("CoinIcon", [rt((0, 0.5), pivot=(0, 0.5), pos=(14, 0), size=(40, 40)), image(ORANGE, "ui_coin", raycast=False)]),
            plain_text("CarPriceText", "", 34, rt((0, 0), (1, 1), pos=(20, 0), size=(-70, 0)), WHITE)], active=False),
        text_button("CarBuyBtn", shaped(rt(bottom, pivot=bottom, pos=(0, 30), size=(260, 76)),
                                        upright(bottom, pivot=bottom, pos=(0, 30), size=(300, 84))),
                    [call(menu, "MenuSc", "CarBuyBtn_Click")], "Buy", ORANGE, active=False),
        text_button("CarSelectBtn", shaped(rt(bottom, pivot=bottom, pos=(150, 30), size=(260, 76)),
                                           upright(bottom, pivot=bottom, pos=(160, 30), size=(300, 84))),
                    [call(menu, "MenuSc", "CarSelectGo_Btn"), call(menu, "MenuSc", "ModeSelected")], "Select", ORANGE),
        text_button("CarUpgradesBtn", shaped(rt(bottom, pivot=bottom, pos=(-150, 30), size=(260, 76)),
                                             upright(bottom, pivot=bottom, pos=(-160, 30), size=(300, 84))),
                    [call(SCREENS, "GaragePanels", "OpenUpgrades"), call(SCREENS, "UpgradeCarScript", "EngineBtn_Click")],
                    "Upgrade"),
        # Bottom left, clear of the car arrows on every screen from 20:9 up;
        # upright a row across, above the price.
        node("CustomBtnsPanel", [shaped(rt((0, 0), pivot=(0, 0), pos=(24, 24), size=(200, 276)),
                                        upright(bottom, pivot=bottom, pos=(0, 290), size=(700, 136)))], [
            text_button(n, shaped(rt((0.5, 1), pivot=(0.5, 1), pos=(0, -i * 56), size=(200, 50)),
                                  upright(pos=CUSTOM_UPRIGHT[i], size=(210, 60))), calls, t, NAVY, WHITE, 22)
            for i, (n, t, calls) in enumerate(custom)]),
    ])


def bar(name, y, color, fill):
    return node(name, [rt((0, 0.5), (1, 0.5), pos=(0, y), size=(0, 26)),
                       {"type": "Image", "color": color, "fill_method": 1, "fill_amount": fill, "raycast_target": False}])


def upgrade_page(ui, kind, cls, title):
    top, bottom = (0.5, 1), (0.5, 0)
    stages = []
    for n in range(1, 13):
        x, y = ((n - 1) % 6) * 140 - 350, 48 - ((n - 1) // 6) * 96
        # Upright: four across, three down.
        px, py = ((n - 1) % 4) * 165 - 247.5, 100 - ((n - 1) // 4) * 100
        stages.append(button(f"Stage{n}", shaped(rt(pos=(x, y), size=(130, 84)), upright(pos=(px, py), size=(150, 88))),
                             [call(SCREENS, cls, f"{kind}UpgradeBtnClick_{n}")], NAVY, "menu_button", children=[
                                 plain_text("Label", str(n), 32, stretch(4), WHITE),
                                 node("Installed", [rt((1, 1), pivot=(1, 1), pos=(-6, -6), size=(26, 26)),
                                                    image(ORANGE, "ui_select_on", raycast=False)], active=False)]))
    # The price sits in the button beside a coin, as large as its word.
    buy = text_button("PurchaseBtn", rt(bottom, pivot=bottom, pos=(0, 32), size=(360, 84)),
                      [call(SCREENS, cls, "BuyBtn_Click")], "Buy", ORANGE, active=False, size=32, children=[
                          node("CoinIcon", [rt((0.5, 0.5), pivot=(0, 0.5), pos=(8, 0), size=(40, 40)),
                                            image(NAVY, "ui_coin", raycast=False, preserve=True)]),
                          plain_text("Price", "", 32, rt((0.5, 0.5), pivot=(0, 0.5), pos=(54, 0), size=(116, 50)), NAVY, 3)])
    buy["children"][0]["components"][0] = rt((0, 0), (0.5, 1), pivot=(0, 0.5), pos=(12, 0), size=(-12, -8))
    return node(f"{kind}Page", [stretch()], [
        label("Title", title, 40, shaped(rt(top, pivot=top, pos=(0, -24), size=(500, 56)),
                                         upright(top, pivot=top, pos=(0, -100), size=(680, 56))), ORANGE),
        # The stat the bar measures, with its unit, over the bar and its value.
        label("Stat", STATS[kind], 28, shaped(rt(top, pivot=top, pos=(-160, -92), size=(600, 40)),
                                              upright(top, pivot=top, pos=(0, -248), size=(680, 40))), LIGHT, 3),
        node("Bars", [shaped(rt(top, pivot=top, pos=(-160, -140), size=(600, 30)),
                             upright(top, pivot=top, pos=(-100, -300), size=(480, 30))), image("#FFFFFF30", raycast=False)], [
            bar("Gain", 0, "#2EC4B6", 0), bar("Main", 0, ORANGE, 0.1), bar("Loss", 0, "#E63946A0", 0)]),
        plain_text("Value", "1.00", 34, shaped(rt(top, pivot=top, pos=(250, -131), size=(200, 48)),
                                               upright(top, pivot=top, pos=(250, -291), size=(200, 48))), WHITE, 3),
        plain_text("Difference", "", 30, shaped(rt(top, pivot=top, pos=(-160, -178), size=(600, 40)),
                                                upright(top, pivot=top, pos=(0, -342), size=(680, 40))), WHITE, 3),
        node("Stages", [shaped(rt(pos=(0, -40), size=(900, 200)), upright(pos=(0, -90), size=(680, 300)))], stages),
        buy,
        text_button("InstallBtn", rt(bottom, pivot=bottom, pos=(0, 32), size=(360, 84)),
                    [call(SCREENS, cls, f"{kind}InstallBtn_Click")], "Install", LIGHT, active=False),
        node("InstalledBadge", [rt(bottom, pivot=bottom, pos=(0, 32), size=(360, 84)), image(NAVY, "menu_button", raycast=False)],
             [label("Label", "Installed", 28, stretch(4), ORANGE)]),
        msg(ui, "NotEnoughCoinsMsg", "Not enough coins."),
    ])


def upgrade_panel(ui):
    # Across: a column at the right edge; upright: a row under the title.
    tabs = [text_button(f"{k}Tab", shaped(rt((1, 0.5), pivot=(1, 0.5), pos=(-20, 120 - i * 66), size=(180, 56)),
                                          upright((0.5, 1), pivot=(0.5, 1), pos=(-255 + 170 * i, -164), size=(160, 60))),
                        [call(SCREENS, "GaragePanels", f"Open{k}"), call(SCREENS, cls, f"{k}Btn_Click")], t, NAVY, WHITE, 22)
            for i, (k, cls, t) in enumerate(KINDS)]
    pages = [upgrade_page(ui, k, cls, t) for k, cls, t in KINDS]
    back = [call(SCREENS, cls, f"{k}BackBtn_Click") for k, cls, _ in KINDS] + [call(SCREENS, "GaragePanels", "Close")]
    return node("UpgradePanel", [stretch(), image("#0B1426D0")], pages + tabs + [back_button("BackBtn", back), coin_box("CoinBox", (-20, -20))],
                active=False)


def color_panel(ui, name, cls, palette, buy, view_back, beside=False):
    """Twelve colour buttons and the buy and done buttons: two rows across
    the bottom, or (`beside`) a block in the bottom right corner, clear of a
    car the camera shows on the left. Upright, always the two rows."""
    bottom = (0.5, 0)
    row = lambda k: (((k - 1) % 6) * 100 - 250, 230 - ((k - 1) // 6) * 96)
    if beside:
        cols, anchor, centre = 4, (1, 0), -24 - 2 * 92
        place = lambda k: (centre + ((k - 1) % cols) * 92 - 138, 314 - ((k - 1) // cols) * 92)
        action = rt(anchor, pivot=(0.5, 0), pos=(centre, 30), size=(280, 76))
    else:
        anchor = bottom
        place = lambda k: (((k - 1) % 6) * 96 - 240, 230 - ((k - 1) // 6) * 92)
        action = rt(anchor, pivot=(0.5, 0), pos=(0, 30), size=(280, 76))
    action = shaped(action, upright(bottom, pivot=bottom, pos=(0, 30), size=(300, 84)))
    swatches = [button(f"Color{k}", shaped(rt(anchor, pivot=(0.5, 0), pos=place(k), size=(80, 80)),
                                           upright(bottom, pivot=(0.5, 0), pos=row(k), size=(84, 84))),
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
    top, bottom = (0.5, 1), (0.5, 0)
    styles = []
    for k in range(1, 13):
        x, y = ((k - 1) % 6) * 190 - 475, 96 - ((k - 1) // 6) * 60
        # Upright: three across, four down.
        px, py = ((k - 1) % 3) * 220 - 220, 222 - ((k - 1) // 3) * 62
        styles.append(button(f"Style{k}", shaped(rt(bottom, pivot=bottom, pos=(x, y), size=(176, 52)),
                                                 upright(bottom, pivot=bottom, pos=(px, py), size=(200, 54))),
                             [call(SCREENS, "NumberPlateCus", f"NumberP_ChangeBtnClick_{k}")], WHITE, f"plate_{k}", children=[
                                 plain_text("Text", "BRONVEL", 20, stretch(4), "#000000")]))
    return node("PlatePanel", [stretch()], styles + [
        back_button("BackBtn", [call(SCREENS, "NumberPlateCus", "NumberPlateBackBtn_Click"), call(SCREENS, "GaragePanels", "Close")]),
        coin_box("CoinBox", (-20, -20)),
        node("Preview", [shaped(rt(top, pos=(-150, -90), size=(260, 60)), upright(top, pos=(-150, -140), size=(260, 60))),
                         image(WHITE, "plate_1", raycast=False)], [
            plain_text("Text", "BRONVEL", 30, stretch(4), "#0D255B")]),
        node("EnterText", [shaped(rt(top, pos=(150, -90), size=(260, 56)), upright(top, pos=(150, -140), size=(260, 56))),
                           image(WHITE, "menu_button"),
                           {"type": "InputField", "character_limit": 10, "text_component": "./Text",
                            "on_value_changed": [call(SCREENS, "NumberPlateCus", "NumberP_TextChanged")]}], [
            plain_text("Text", "BRONVEL", 28, stretch(8), NAVY)]),
        # Up top with the preview, so the plate on the car shows between them and the styles.
        text_button("PurchaseBtn", shaped(rt(top, pos=(0, -166), size=(240, 64)), upright(top, pos=(0, -220), size=(260, 68))),
                    [call(SCREENS, "NumberPlateCus", "NumberPlateBuyBtn_Click")], "Buy 500", ORANGE, active=False),
        text_button("NextBtn", shaped(rt(top, pos=(0, -166), size=(240, 64)), upright(top, pos=(0, -220), size=(260, 68))),
                    [call(SCREENS, "NumberPlateCus", "NumberPlateBackBtn_Click"), call(SCREENS, "GaragePanels", "Close")],
                    "Done", LIGHT, active=False),
        msg(ui, "NotEnoughCoinsMsg", "Not enough coins."),
    ], active=False)


def slider(name, lo, hi, handler):
    bottom = (0.5, 0)
    return node(name, [shaped(rt(bottom, pivot=bottom, pos=(0, 170), size=(520, 40)),
                              upright(bottom, pivot=bottom, pos=(0, 180), size=(500, 44))),
                       image("#FFFFFF40", "menu_button"),
                       {"type": "Slider", "min_value": lo, "max_value": hi, "value": lo, "handle_rect": "./Handle",
                        "on_value_changed": [call(SCREENS, "SuspensionCustomization", handler)]}], [
        node("Handle", [rt(size=(44, 56)), image(ORANGE, "ui_knob", raycast=False)])])


def slider_value(name, text):
    """The slider's value: beside it across, above it upright."""
    bottom = (0.5, 0)
    return plain_text(name, text, 30, shaped(rt(bottom, pivot=bottom, pos=(330, 166), size=(140, 48)),
                                             upright(bottom, pivot=bottom, pos=(0, 236), size=(200, 48))))


def notice(sus):
    return node("NoticeMsg", [stretch(), image("#000000B4")], [
        node("Card", [shaped(rt(size=(700, 240)), upright(size=(660, 260))), image(CARD, "menu_card")], [
            label("Message", "Keep the change for 500 coins?", 30, shaped(rt(pos=(0, 40), size=(640, 80)),
                                                                           upright(pos=(0, 44), size=(600, 90)))),
            text_button("YesBtn", rt(pos=(-120, -60), size=(200, 64)), [call(SCREENS, sus, "Buy_SuspensionBtn_Click")], "Buy", ORANGE),
            text_button("NoBtn", rt(pos=(120, -60), size=(200, 64)),
                        [call(SCREENS, sus, "NO_Btn_Click"), call(SCREENS, "GaragePanels", "Close")], "No")])], active=False)


def action(name, calls, key, color, active=True):
    bottom = (0.5, 0)
    return text_button(name, shaped(rt(bottom, pivot=bottom, pos=(0, 30), size=(280, 76)),
                                    upright(bottom, pivot=bottom, pos=(0, 30), size=(300, 84))), calls, key, color, active=active)


def suspension_panel(ui):
    sus = "SuspensionCustomization"
    bottom = (0.5, 0)

    def tab(name, x, method, sprite, key):
        return button(name, shaped(rt(bottom, pivot=bottom, pos=(x, 250), size=(200, 60)),
                                   upright(bottom, pivot=bottom, pos=(x, 300), size=(200, 64))),
                      [call(SCREENS, sus, method)], ORANGE, sprite, children=[label("Label", key, 24, stretch(10), WHITE)])

    return node("SuspensionPanel", [stretch()], [
        back_button("BackBtn", [call(SCREENS, sus, "SusBack_Btn_Click"), call(SCREENS, "GaragePanels", "Close")]),
        coin_box("CoinBox", (-20, -20)),
        tab("FrontTab", -110, "FrontSusBtn_Click", "ui_select_on", "Front"),
        tab("RearTab", 110, "RearSusBtn_Click", "ui_select_off", "Rear"),
        node("FrontSusUI", [stretch()], [slider("FrontSlider", 0.02, 0.3, "SetFrontSuspensionDistancesBySlider"),
                                         slider_value("FrontText", "10.0%")]),
        node("RearSusUI", [stretch()], [slider("RearSlider", 0.02, 0.3, "SetRearSuspensionDistancesBySlider"),
                                        slider_value("RearText", "10.0%")], active=False),
        action("BuyBtn", [call(SCREENS, sus, "Buy_SuspensionBtn_Click")], "Buy 500", ORANGE, active=False),
        action("NextBtn", [call(SCREENS, sus, "SusBack_Btn_Click"), call(SCREENS, "GaragePanels", "Close")], "Done", LIGHT),
        msg(ui, "NotEnoughCoinsMsg", "Not enough coins."),
        notice(sus),
    ], active=False)


def camber_panel(ui):
    sus = "SuspensionCustomization"
    bottom = (0.5, 0)
    return node("CamberPanel", [stretch()], [
        back_button("BackBtn", [call(SCREENS, sus, "CamberChange_BackBtn_Click"), call(SCREENS, "GaragePanels", "Close")]),
        coin_box("CoinBox", (-20, -20)),
        label("Title", "Camber", 36, shaped(rt(bottom, pivot=bottom, pos=(0, 250), size=(400, 56)),
                                            upright(bottom, pivot=bottom, pos=(0, 300), size=(400, 56))), ORANGE),
        slider("CamberSlider", 0, 10, "SetCambersBySlider"),
        slider_value("CamberText", "30.0%"),
        action("BuyBtn", [call(SCREENS, sus, "Buy_SuspensionBtn_Click")], "Buy 500", ORANGE, active=False),
        action("NextBtn", [call(SCREENS, sus, "CamberChange_BackBtn_Click"), call(SCREENS, "GaragePanels", "Close")], "Done", LIGHT),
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
                         {"type": "GarageCameraFit", "Target": ".", "FieldOfView": 50, "MinHorizontalFov": 56},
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
                  node("Card", [shaped(rt(size=(720, 280)), upright(size=(660, 300))), image(CARD, "menu_card")], [
                      label("Message", "A new car is within reach!", 36, shaped(rt(pos=(0, 50), size=(660, 80)),
                                                                                 upright(pos=(0, 50), size=(600, 100))), ORANGE),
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
