"""The gameplay scene's HUD and end panels as the interface lays them out:
the hit counter that says what it counts, the control-style button's change
badge, pedals with their tread above the label, and a placement of its own
for every screen held upright (the portrait canvas is 720 units across).
label_scenes.py calls lay_out() before it labels the scene, so the texts
added here get their labels too. Safe to run again: values are set, not
added to, and the objects added here carry names of ADDED, which the
labeller strips first, as it strips every PortraitRect."""

from menu_ui import LIGHT, NAVY, ORANGE, WHITE, image, node, plain_text, rt, upright

ADDED = {"HitsText", "HitSlot1", "HitSlot2", "HitSlot3", "HitSlot4", "HitSlot5", "StyleBadge", "PedalTread"}
HIT_RED = "#E63946"


def child(o, path):
    for name in path.split("/"):
        o = next((c for c in o.get("children", []) if c["name"] == name), None)
        if o is None:
            raise SystemExit(f"gameplay.json: no {path} in the canvas")
    return o


def component(o, kind):
    c = next((c for c in o["components"] if c["type"] == kind), None)
    if c is None:
        raise SystemExit(f"gameplay.json: {o['name']} has no {kind}")
    return c


def place(o, rect, portrait=None):
    """Sets the object's rect (in place, where the scene had it) and its
    portrait placement."""
    comps = o["components"]
    i = next(i for i, c in enumerate(comps) if c["type"] == "RectTransform")
    comps[i] = rect
    if portrait:
        comps.insert(i + 1, portrait)


def upright_only(o, portrait):
    comps = o["components"]
    i = next(i for i, c in enumerate(comps) if c["type"] == "RectTransform")
    comps.insert(i + 1, portrait)


def corner(anchor, pos, size):
    return upright(anchor, pivot=anchor, pos=pos, size=size)


def hit_counter(hud):
    """"Hits n/5" (the game writes it) and five car marks: a white car for
    each hit still to spare, the red one under it showing once it is spent.
    The game hides Hit_5 first, so Hit_5 stands leftmost and the red cars
    fill from the left."""
    panel = child(hud, "hitPanel")
    place(panel, rt((0, 1), pivot=(0, 1), pos=(32, -140), size=(404, 60)), corner((0, 1), (24, -132), (404, 60)))
    icons = {c["name"]: c for c in panel["children"]}
    kids = [plain_text("HitsText", "Hits 0/5", 26, rt((0, 0.5), pivot=(0, 0.5), pos=(0, 0), size=(176, 56)), WHITE, 5)]
    slots = []
    for k in range(1, 6):
        at = (206 + 44 * (5 - k), 0)
        kids.append(node(f"HitSlot{k}", [rt((0, 0.5), pos=at, size=(38, 38)),
                                         image(HIT_RED, "ui_hit_car", raycast=False, preserve=True)]))
        # A little larger than the red one, so no red shows round its edge.
        icon = icons[f"Hit_{k}"]
        place(icon, rt((0, 0.5), pos=at, size=(42, 42)))
        img = component(icon, "Image")
        img.update({"color": LIGHT, "sprite": "ui_hit_car", "preserve_aspect": True})
        slots.append(icon)
    panel["children"] = kids + slots


def top_row(hud, controls):
    place(child(hud, "ModeText"), rt((0, 1), pivot=(0, 1), pos=(32, -20), size=(400, 54)), corner((0, 1), (24, -20), (340, 48)))
    place(child(hud, "LevelCounterText"), rt((0, 1), pivot=(0, 1), pos=(32, -72), size=(300, 60)),
          corner((0, 1), (24, -68), (300, 56)))
    # Upright the three buttons come in a little, clear of the mode's name.
    for o, x in ((child(hud, "PauseBtn"), -24), (child(hud, "ViewBtn"), -144), (child(controls, "ControlBtn"), -264)):
        place(o, rt((1, 1), pivot=(1, 1), pos=(x, -24), size=(100, 100)),
              corner((1, 1), (-20 - 108 * ((-24 - x) // 120), -20), (96, 96)))
    place(child(hud, "ParkWarningPanel"), rt((0.5, 1), pivot=(0.5, 1), pos=(0, -136), size=(480, 80)),
          corner((0.5, 1), (0, -204), (480, 80)))


def style_button(controls, manager):
    """The control-style button shows the style in use and a badge that says
    pressing it changes the style; the arrow style's picture is the pair of
    arrows, not one that reads as "play"."""
    button = child(controls, "ControlBtn")
    button["children"] = [c for c in button["children"] if c["name"] != "StyleBadge"] + [
        node("StyleBadge", [rt((1, 0), pivot=(1, 0), pos=(2, -2), size=(40, 40)), image(ORANGE, "ui_knob", raycast=False)], [
            node("Icon", [rt(size=(28, 28)), image(NAVY, "ui_swap", raycast=False, preserve=True)])])]
    manager["ControlStyleIcons"][0] = "ui_style_arrows"


def pedal(o, label_size=30):
    """The tread in the pedal's top part, the label in its own band below."""
    place(child(o, "Label"), rt((0, 0), (1, 0), pivot=(0.5, 0), pos=(0, 12), size=(-16, 44)))
    component(child(o, "Label"), "Text")["font_size"] = label_size
    o["children"].insert(0, node("PedalTread", [rt((0, 0.3), (1, 1), size=(-44, -34)),
                                                image("#00000030", "ui_pedal_tread", raycast=False)]))


def pedals(controls):
    mobile = child(controls, "CarControls/MobileBtn")
    pedal(child(mobile, "GasBtn"))
    pedal(child(mobile, "brake"))
    pedal(child(mobile, "SteeringspeedBrake/SteeringWheelGas"))


def pause_panel(canvas):
    card = child(canvas, "PausePanel/Card")
    upright_only(card, upright(size=(680, 900)))
    upright_only(child(card, "ResumeBtn"), upright(pos=(0, 250), size=(520, 100)))
    upright_only(child(card, "RestartBtn"), upright(pos=(0, 136), size=(520, 96)))
    upright_only(child(card, "MenuBtn"), upright(pos=(0, 28), size=(520, 96)))
    # Upright the level choice is one more full-width button, not a corner one.
    upright_only(child(card, "LevelsBtn"), upright(pos=(0, -80), size=(520, 96)))
    icon = child(card, "PauseControlBtn/Row/Arrows/ArrowImg/Icon")
    component(icon, "Image")["sprite"] = "ui_style_arrows"


def end_panels(canvas):
    done = child(canvas, "LevelCompletePanel/Card")
    upright_only(done, upright(size=(680, 760)))
    for name, y in (("RewardRow", 236), ("BonusRow", 170), ("TotalRow", 96)):
        upright_only(child(done, name), upright(pos=(0, y), size=(560, 60)))
    upright_only(child(done, "RewardAdButton"), upright(pos=(0, -30), size=(480, 96)))
    for name, x, w in (("MenuBtn", -200, 104), ("nextLevelBtn", 0, 256), ("RestartBtn", 200, 104)):
        upright_only(child(done, name), upright(pos=(x, -200), size=(w, 104)))
    failed = child(canvas, "LevelFailedPanel/Card")
    upright_only(failed, upright(size=(660, 620)))
    upright_only(child(failed, "Message"), upright(pos=(0, 110), size=(600, 120)))
    upright_only(child(failed, "RestartBtn"), upright(pos=(0, -50), size=(480, 104)))
    upright_only(child(failed, "MenuBtn"), upright(pos=(0, -180), size=(480, 104)))


def lay_out(canvas, manager):
    """The HUD and panels under `canvas` (the scene's Canvas object);
    `manager` is the level controller's component."""
    c = component(canvas, "Canvas")
    c["portrait_reference_resolution"] = [720, 1280]
    c["portrait_match"] = 0
    hud = child(canvas, "HUD")
    controls = child(canvas, "ControlsBTnPanel")
    hit_counter(hud)
    manager["HitsText"] = "/Canvas/HUD/hitPanel/HitsText"
    top_row(hud, controls)
    style_button(controls, manager)
    pedals(controls)
    pause_panel(canvas)
    end_panels(canvas)
