"""The gameplay scene's parking feedback, put in by label_scenes.py before it
labels the scene (so the texts here get their labels): the framed sensor
view with its band lights and beep, the "Straighten up" hint with its arrow,
the controls hint of the first level, and the sweeper that takes knocked
cones away. Safe to run again: objects added here carry names of ADDED,
which the labeller strips first; values on existing objects are set, not
added to."""

from hud_layout import child, component
from menu_ui import CARD, ORANGE, WHITE, image, node, plain_text, rt, stretch, upright

ADDED = {"SensorView", "StraightenPanel", "ControlsHint", "FallenProps"}

HUD = "/Canvas/HUD"
VIEW = f"{HUD}/SensorView"
# The frame at the top in the middle, clear of the corner buttons and the
# texts on the left; the warnings of the spot sit just below it.
FRAME_SIZE = (352, 244)
FRAME_TOP = -12
EDGE = 6
STRIP = 28  # the band lights' strip under the picture
BELOW_FRAME = FRAME_TOP - FRAME_SIZE[1] - 8
# Upright, the top rows take the whole width: the frame goes under them.
FRAME_TOP_UPRIGHT = -204
BELOW_FRAME_UPRIGHT = FRAME_TOP_UPRIGHT - FRAME_SIZE[1] - 8
# Upright, the hints under the frame come in a little from the right, clear of the gear lever.
HINT_UPRIGHT = dict(pos=(-30, BELOW_FRAME_UPRIGHT), size=(440, 80))
PICTURE_HEIGHT = FRAME_SIZE[1] - 2 * EDGE - STRIP - 4
# Wide, as a bumper camera is: the bumper's own edge and the road right behind it show.
SENSOR_FOV = 84
TOUCH_HINTS = [  # by control style: arrows, wheel, tilt, joystick
    "Gas and Brake on the right\nThe arrows on the left steer\nThe lever: drive or reverse",
    "Gas and Brake on the right\nTurn the wheel on the left to steer\nThe lever: drive or reverse",
    "Gas and Brake on the right\nTilt the phone to steer\nThe lever: drive or reverse",
    "Gas and Brake on the right\nPush the stick on the left to steer\nThe lever: drive or reverse",
]
KEYS_HINT = "Up or W: gas\nDown or S: brake\nLeft and Right, or A and D: steer\nG: drive or reverse\nC: camera view"


def sensor_view():
    edge = image(WHITE, raycast=False)
    edges = [
        node("Top", [rt((0, 1), (1, 1), (0.5, 1), (0, 0), (0, EDGE)), dict(edge)]),
        node("Bottom", [rt((0, 0), (1, 0), (0.5, 0), (0, 0), (0, EDGE)), dict(edge)]),
        node("Left", [rt((0, 0), (0, 1), (0, 0.5), (0, 0), (EDGE, 0)), dict(edge)]),
        node("Right", [rt((1, 0), (1, 1), (1, 0.5), (0, 0), (EDGE, 0)), dict(edge)]),
        node("Divider", [rt((0, 0), (1, 0), (0.5, 0), (0, EDGE + STRIP), (-2 * EDGE, 4)), dict(edge)]),
    ]
    lights = [node(name, [rt(pos=(x, 0), size=(18, 18)), image(WHITE, "ui_knob", raycast=False)])
              for name, x in (("Green", -36), ("Amber", 0), ("Red", 36))]
    frame = node("Frame", [rt((0.5, 1), pivot=(0.5, 1), pos=(0, FRAME_TOP), size=FRAME_SIZE),
                           upright((0.5, 1), pivot=(0.5, 1), pos=(0, FRAME_TOP_UPRIGHT), size=FRAME_SIZE)], [
        # First, so the lines drawn in it stay under the border.
        node("Picture", [rt((0, 1), (1, 1), (0.5, 1), (0, -EDGE), (-2 * EDGE, PICTURE_HEIGHT))]),
        node("Strip", [rt((0, 0), (1, 0), (0.5, 0), (0, EDGE), (-2 * EDGE, STRIP)), image("#0B1426", raycast=False)],
             lights),
        *edges,
    ], active=False)
    paths = [f"{VIEW}/Frame/{e['name']}" for e in edges]
    return node("SensorView", [
        stretch(),
        {"type": "SensorView", "Frame": f"{VIEW}/Frame", "Picture": f"{VIEW}/Frame/Picture", "Border": paths,
         "BandLights": [f"{VIEW}/Frame/Strip/{n}" for n in ("Green", "Amber", "Red")], "Beep": VIEW},
        {"type": "AudioSource", "clip": "sensor_beep", "play_on_awake": False, "volume": 0.7, "spatial_blend": 0},
    ], [frame])


def straighten_panel():
    return node("StraightenPanel", [rt((0.5, 1), pivot=(0.5, 1), pos=(0, BELOW_FRAME), size=(460, 80)),
                                    upright((0.5, 1), pivot=(0.5, 1), **HINT_UPRIGHT),
                                    image("#9A4A00E6", "ui_round", raycast=False)], [
        node("Arrow", [rt((0, 0.5), pivot=(0, 0.5), pos=(18, 0), size=(52, 52)),
                       image(WHITE, "ui_arrow_left", raycast=False, preserve=True)]),
        plain_text("Label", "Straighten up", 38, rt((0, 0), (1, 1), pos=(30, 0), size=(-84, 0)), WHITE),
    ], active=False)


def controls_hint():
    """Nothing in it takes a press, so the first press goes to the control under it."""
    keys = plain_text("Keys", KEYS_HINT, 28, rt((0.5, 0), pivot=(0.5, 0), pos=(0, 18), size=(620, 236)), WHITE)
    # Upright the panel is shorter: the keys keep clear of the title.
    keys["components"].insert(1, upright((0.5, 0), pivot=(0.5, 0), pos=(0, 12), size=(620, 212)))
    hints = [keys]
    for name, text in zip(("Arrows", "Wheel", "Tilt", "Joystick"), TOUCH_HINTS):
        hint = plain_text(name, text, 30, rt((0.5, 0), pivot=(0.5, 0), pos=(0, 30), size=(620, 200)), WHITE)
        hint["active"] = False
        hints.append(hint)
    # Upright, a little shorter, between the gear lever and the steering wheel.
    panel = node("Panel", [rt(pos=(0, 30), size=(660, 330)), upright(pos=(0, -185), size=(660, 300)),
                           image(CARD, "menu_card", raycast=False)], [
        plain_text("Title", "How to drive", 40, rt((0.5, 1), pivot=(0.5, 1), pos=(0, -14), size=(620, 56)), ORANGE),
        *hints,
    ], active=False)
    at = f"{HUD}/ControlsHint/Panel"
    return node("ControlsHint", [stretch(), {
        "type": "ControlsHint", "Panel": at, "KeysHint": f"{at}/Keys",
        "TouchHints": [f"{at}/{n}" for n in ("Arrows", "Wheel", "Tilt", "Joystick")]}], [panel])


def add(objects, canvas, manager):
    """Into the gameplay scene's `objects`, its Canvas object and the level
    controller's component."""
    hud = child(canvas, "HUD")
    hud["children"].insert(0, sensor_view())
    hud["children"].append(straighten_panel())
    hud["children"].append(controls_hint())
    # The wrong-way warning shares the place of "Straighten up": they never show together.
    warning = child(hud, "ParkWarningPanel")
    component(warning, "RectTransform")["anchored_position"] = [0, BELOW_FRAME]
    if any(c["type"] == "PortraitRect" for c in warning["components"]):
        component(warning, "PortraitRect").update(anchored_position=list(HINT_UPRIGHT["pos"]),
                                                  size_delta=list(HINT_UPRIGHT["size"]))
    manager.update({"StraightenPanel": f"{HUD}/StraightenPanel", "StraightenArrow": f"{HUD}/StraightenPanel/Arrow",
                    "SteerLeftSprite": "ui_arrow_left", "SteerRightSprite": "ui_arrow_right"})
    cam = next(o for o in objects if o["name"] == "SensorCam")
    component(cam, "Camera")["field_of_view"] = SENSOR_FOV
    objects.append(node("FallenProps", [{"type": "FallenProps"}]))
