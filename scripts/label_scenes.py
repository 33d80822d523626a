#!/usr/bin/env python3
"""Localises content/scenes/gameplay.json and gives its pause panel the level
choice. Safe to run again after the scene changes: it first removes what an
earlier run added, then
  - puts a LanguageLabel with the seven texts of content/texts/labels.json on
    every text whose scene text is in that table;
  - puts LanguagePhrases on the texts the level controller and the parking
    check write at run time (mode name, "Tutorial", the wrong-way warning);
  - adds the pause panel's Levels button and its level-selection sub-panel,
    one grid per mode with a button and a lock for every listed level;
  - copies the rate prompt's store addresses from content/settings/links.json;
  - adds the message panel over everything, with its Menu button, which also
    shows a level that does not load;
  - lays out the HUD and the end panels for every screen shape
    (scripts/hud_layout.py);
  - adds the parking feedback: the sensor view, the "Straighten up" hint, the
    first level's controls hint and the knocked-cone sweeper
    (scripts/parking_feedback.py);
  - sets the vehicle camera's numbers (scripts/camera_rig.py).
A text the table lacks is reported, so new texts are not missed. An argument
names another scene file to label instead."""

import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hud_layout  # noqa: E402
import parking_feedback  # noqa: E402
from menu_ui import (CARD, CONTENT, LABELS, LIGHT, NAMES, NAVY, ORANGE, WHITE, button, call, image, label,  # noqa: E402
                     message_panel, node, phrases_component, plain_text, rt, scene_text, shaped, stretch, upright)
from camera_rig import set_vehicle_camera  # noqa: E402

SCENE = sys.argv[1] if len(sys.argv) > 1 else os.path.join(CONTENT, "scenes", "gameplay.json")
ADDED_TYPES = {"LanguageLabel", "LanguagePhrases", "PortraitRect"}
ADDED_NAMES = ({"LevelsBtn", "PauseLevelSelection", "PauseLevels", "MessagePanel", "Messages"} | hud_layout.ADDED
               | parking_feedback.ADDED)
# Texts the game's code writes; the phrases it may write there.
CODE_TEXTS = {
    "/Canvas/HUD/ModeText": ["Classic Mode", "Challenge Mode", "Touch Steering Mode"],
    "/Canvas/HUD/LevelCounterText": ["Tutorial"],
    "/Canvas/HUD/hitPanel/HitsText": ["Hits {n}/5"],
    "/Canvas/HUD/ParkWarningPanel/erorrParkingText": ["Park Forward ", "Park Reverse "],
    # The failure panel names the cause: hits, a failure zone's own message, or none.
    "/Canvas/LevelFailedPanel/Card/Message": ["Too many hits. Try again!", "Level failed. Try again!",
                                              "Stuck in the mud. Try again!", "The spikes got your tyres. Try again!",
                                              "Into the river. Try again!", "Off the road. Try again!"],
}
# Numbers ("0", "1/1", "10.0%") and the names of content/texts/names.json
# read the same in every language.
NUMBER = re.compile(r"[+-]?[0-9]+([.,][0-9]+)*%?(/[0-9]+)?")
MODES = [("ClassicGrid", "classicmode", "freeparkinglevel", "classicmodelevellock"),
         ("ChallengeGrid", "impossible", "impossiblelevel", "impossiblelevelock"),
         ("SteeringGrid", "SteeringParking", "SteeringLevels", "SteeringLevellock")]
SUB = "/Canvas/PausePanel/PauseLevelSelection"


def strip(o):
    o["components"] = [c for c in o.get("components", []) if c["type"] not in ADDED_TYPES]
    if "children" in o:
        o["children"] = [c for c in o["children"] if c["name"] not in ADDED_NAMES]
        for c in o["children"]:
            strip(c)


def label_texts(o, path, missing):
    p = f"{path}/{o['name']}"
    for c in list(o.get("components", [])):
        if c["type"] != "Text":
            continue
        if p in CODE_TEXTS:
            o["components"].append(phrases_component(CODE_TEXTS[p]))
        elif c["text"] in LABELS:
            o["components"].append(label("x", c["text"], 1, {})["components"][2])
        elif c["text"].strip() and c["text"] not in NAMES and not NUMBER.fullmatch(c["text"]):
            missing.append(f"{p}: {c['text']!r}")
    for ch in o.get("children", []):
        label_texts(ch, p, missing)


def find(o, name):
    for c in o.get("children", []):
        if c["name"] == name:
            return c
    raise SystemExit(f"gameplay.json: no {name} under {o['name']}")


def level_grid(name, mode, count, active):
    """A mode's levels as tiles: the number on every tile, a tick on the done
    ones, a ring on the next, a dimmer with a padlock while shut (the lock is
    drawn over the button and takes its press). At most five columns across
    and four upright, so the card fits a phone either way; the cells shrink
    to keep every row inside the grid's box."""
    def grid(cols, width, height):
        rows = (count + cols - 1) // cols
        pitch_x, pitch_y = min(148, width / cols), min(124, height / rows)
        cells = []
        for i in range(count):
            x = (i % cols - (cols - 1) / 2) * pitch_x
            y = ((rows - 1) / 2 - i // cols) * pitch_y
            cells.append((x, y, pitch_x - 20, pitch_y - 14))
        return cells

    across = grid(min(4 if count <= 12 else 5, count), 600, 372)
    tall = grid(min(4, count), 600, 580)
    path = f"{SUB}/Card/{name}"
    slots = []
    for i in range(count):
        level = i + 1
        x, y, w, h = across[i]
        px, py, pw, ph = tall[i]
        slots.append(node(f"Level{level}", [shaped(rt(pos=(x, y), size=(w, h)), upright(pos=(px, py), size=(pw, ph)))], [
            button("Btn", stretch(), [call("/PauseLevels", "PauseLevelPanel", "LevelBtn_Click", level)], NAVY,
                   children=[plain_text("Number", str(level), 44, stretch(), WHITE),
                             node("Next", [stretch(), image(ORANGE, "ui_select_off", raycast=False)], active=False),
                             node("Done", [rt((1, 1), pivot=(1, 1), pos=(-4, -4), size=(30, 30)),
                                           image("#2EC4B6", "ui_knob", raycast=False)], [
                                 node("Icon", [rt(size=(20, 20)), image(NAVY, "ui_tick", raycast=False, preserve=True)])],
                                  active=False)]),
            node("Lock", [stretch(), image("#0B1426B4", "ui_round")], [
                node("Icon", [rt((1, 0), pivot=(1, 0), pos=(-6, 6), size=(26, 26)),
                              image(LIGHT, "menu_lock", raycast=False, preserve=True)])]),
        ]))
    marks = {"type": "LevelProgressMarks", "Mode": mode,
             "DoneMarks": [""] + [f"{path}/Level{l}/Btn/Done" for l in range(1, count + 1)],
             "NextMarks": [""] + [f"{path}/Level{l}/Btn/Next" for l in range(1, count + 1)]}
    return node(name, [shaped(rt(pos=(0, -40), size=(600, 372)), upright(pos=(0, -50), size=(600, 580))), marks], slots, active)


def add_message_panel(objects, canvas):
    # Last on the canvas, over the loading cover; built labelled, after the labelling pass.
    panel, holder = message_panel("/Canvas", [call("/GameManager", "GameManager", "MenuButtonClick")])
    canvas["children"].append(panel)
    objects.append(holder)


def main():
    with open(SCENE, encoding="utf-8") as f:
        scene = json.load(f)
    objects = scene["objects"]
    objects[:] = [o for o in objects if o["name"] not in ADDED_NAMES]
    for o in objects:
        strip(o)
    manager = next(c for o in objects for c in o.get("components", []) if c["type"] == "GameManager")
    with open(os.path.join(CONTENT, "settings", "links.json"), encoding="utf-8") as f:
        links = json.load(f)
    manager["RateUsAndroidUrl"] = links["rate_prompt_android"]
    manager["RateUsIosUrl"] = links["rate_prompt_ios"]
    set_vehicle_camera(objects)

    canvas = next(o for o in objects if o["name"] == "Canvas")
    pause = find(canvas, "PausePanel")
    card = find(pause, "Card")
    card["children"].append(button(
        "LevelsBtn", rt((1, 1), pivot=(1, 1), pos=(-20, -20), size=(170, 64)),
        [call("/GameManager", "GameManager", "PauseLevelSelectionBtn_Click"), call("/PauseLevels", "PauseLevelPanel", "Open")],
        LIGHT, "menu_button", children=[label("Label", "Levels", 28, stretch(4), NAVY)]))
    grids, locks = [], {}
    for grid, mode, field, lock_field in MODES:
        count = len(manager[field]) - 1
        grids.append(level_grid(grid, mode, count, active=False))
        locks[lock_field] = [""] + [f"{SUB}/Card/{grid}/Level{l}/Lock" for l in range(1, count + 1)]
    sub = node("PauseLevelSelection", [stretch(), image("#000000E8"), dict({"type": "LevelLockCheck"}, **locks)], [
        node("Card", [shaped(rt(size=(680, 520)), upright(size=(680, 760))), image(CARD, "menu_card")], [
            label("Title", "Levels", 44, rt((0.5, 1), pivot=(0.5, 1), pos=(0, -20), size=(280, 64)), ORANGE),
            button("BackBtn", rt((0, 1), pivot=(0, 1), pos=(20, -20), size=(150, 64)),
                   [call("/GameManager", "GameManager", "PauseLevelSelectionBtn_Back_Click"),
                    call("/PauseLevels", "PauseLevelPanel", "Close")],
                   LIGHT, "menu_button", children=[label("Label", "Back", 28, stretch(4), NAVY)]),
            *grids,
        ])], active=False)
    pause["children"].append(sub)
    objects.append(node("PauseLevels", [{"type": "PauseLevelPanel", "Panel": SUB, "ClassicGrid": f"{SUB}/Card/ClassicGrid",
                                         "ChallengeGrid": f"{SUB}/Card/ChallengeGrid",
                                         "SteeringGrid": f"{SUB}/Card/SteeringGrid",
                                         "LoadingPanel": "/Canvas/LoadingPanel"}]))

    hud_layout.lay_out(canvas, manager)
    parking_feedback.add(objects, canvas, manager)
    missing = []
    for o in objects:
        label_texts(o, "", missing)
    add_message_panel(objects, canvas)
    with open(SCENE, "w", encoding="utf-8") as f:
        f.write(scene_text(scene))
    if missing:
        print("texts without translations (add them to content/texts/labels.json):", *missing, sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
