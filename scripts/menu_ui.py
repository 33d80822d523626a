"""Small builders for scene files with widget trees, shared by the menu
scene generator and the gameplay labeller. Positions are canvas reference
units; alignment numbers follow the engine's TextAnchor (4 = middle centre)."""

import json
import os

import content_root

CONTENT = str(content_root.CONTENT)
LANGS = ["en", "zh", "de", "es", "fr", "hi", "ja"]
LABEL_FIELDS = ["EnglishText", "ChineseText", "GermanText", "SpainishText", "FrenchText", "IndianText", "JapaneseText"]

NAVY = "#14213D"
CARD = "#0B1426F2"
ORANGE = "#FCA311"
LIGHT = "#E5E5E5"
WHITE = "#FFFFFF"
DIM = "#000000A0"


def load_labels():
    with open(os.path.join(CONTENT, "texts", "labels.json"), encoding="utf-8") as f:
        table = json.load(f)
    table.pop("_about", None)
    for key, texts in table.items():
        missing = [l for l in LANGS if l not in texts]
        if missing:
            raise SystemExit(f"labels.json: '{key}' lacks {', '.join(missing)}")
    return table


LABELS = load_labels()


def load_names():
    """Texts that read the same in every language (names, the language
    buttons' own names), beside the label table."""
    with open(os.path.join(CONTENT, "texts", "names.json"), encoding="utf-8") as f:
        return set(json.load(f)["names"])


NAMES = load_names()


def translations(key, **fmt):
    """The seven texts of `key`; "{n}" becomes `n` when one is given, and
    stays for the game to fill in otherwise."""
    if key not in LABELS:
        raise SystemExit(f"labels.json has no text '{key}'")
    texts = [LABELS[key][l] for l in LANGS]
    return [t.replace("{n}", str(fmt["n"])) for t in texts] if "n" in fmt else texts


def label_component(key, **fmt):
    c = {"type": "LanguageLabel"}
    for field, text in zip(LABEL_FIELDS, translations(key, **fmt)):
        c[field] = text
    return c


def phrases_component(keys):
    c = {"type": "LanguagePhrases"}
    for i, field in enumerate(LABEL_FIELDS):
        c[field] = [translations(k)[i] for k in keys]
    return c


def rt(anchor_min=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5), pos=(0, 0), size=(100, 100)):
    anchor_max = anchor_max or anchor_min
    return {"type": "RectTransform", "anchor_min": list(anchor_min), "anchor_max": list(anchor_max),
            "pivot": list(pivot), "anchored_position": list(pos), "size_delta": list(size)}


def stretch(margin=0):
    return rt((0, 0), (1, 1), (0.5, 0.5), (0, 0), (-2 * margin, -2 * margin))


def upright(anchor_min=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5), pos=(0, 0), size=(100, 100)):
    """A PortraitRect: where the widget sits on a screen taller than wide
    (the portrait canvas is 720 units across)."""
    c = rt(anchor_min, anchor_max, pivot, pos, size)
    c["type"] = "PortraitRect"
    return c


def shaped(landscape, portrait):
    """A widget's rect and its own portrait placement, for any builder that
    takes a rect."""
    return [landscape, portrait]


def nowhere():
    """No room at all: for what one screen shape shows and the other does not."""
    return rt(size=(0, 0))


def nowhere_upright():
    """No room on a portrait screen: for what only the landscape layout shows."""
    return upright(size=(0, 0))


def node(name, components=(), children=(), active=True):
    flat = []
    for c in components:
        flat.extend(c if isinstance(c, list) else [c])
    n = {"name": name, "components": flat}
    if children:
        n["children"] = list(children)
    if not active:
        n["active"] = False
    return n


def image(color=WHITE, sprite=None, raycast=True, preserve=False):
    c = {"type": "Image", "color": color}
    if sprite:
        c["sprite"] = sprite
    if not raycast:
        c["raycast_target"] = False
    if preserve:
        c["preserve_aspect"] = True
    return c


def text_comp(text, size, color=WHITE, align=4):
    return {"type": "Text", "text": text, "font_size": size, "alignment": align, "color": color}


def label(name, key, size, rect, color=WHITE, align=4, **fmt):
    """A localised text: its English text now, the seven texts on its label."""
    return node(name, [rect, text_comp(translations(key, **fmt)[0], size, color, align), label_component(key, **fmt)])


def plain_text(name, text, size, rect, color=WHITE, align=4):
    return node(name, [rect, text_comp(text, size, color, align)])


def call(target, type_, method, arg=None):
    c = {"target": target, "type": type_, "method": method}
    if arg is not None:
        c["arg"] = arg
    return c


def button(name, rect, calls, color=LIGHT, sprite="ui_round", children=(), active=True, extra=()):
    return node(name, [rect, image(color, sprite), {"type": "Button", "on_click": list(calls)}] + list(extra),
                children, active)


def _one_line(value):
    return json.dumps(value, ensure_ascii=False)


def _object(o, pad):
    """An object's own fields and components one per line, its children below."""
    inner = pad + "  "
    lines = []
    for key, value in o.items():
        if key == "components":
            comps = ",\n".join(inner + "  " + _one_line(c) for c in value)
            lines.append(f'{inner}"components": [\n{comps}\n{inner}]')
        elif key == "children":
            kids = ",\n".join(_object(c, inner + "  ") for c in value)
            lines.append(f'{inner}"children": [\n{kids}\n{inner}]')
        else:
            lines.append(f"{inner}{_one_line(key)}: {_one_line(value)}")
    return pad + "{\n" + ",\n".join(lines) + "\n" + pad + "}"


def scene_text(scene):
    """A scene file laid out for review: one line per component."""
    rest = {k: v for k, v in scene.items() if k != "objects"}
    head = "".join(f"  {_one_line(k)}: {_one_line(v)},\n" for k, v in rest.items())
    objs = ",\n".join(_object(o, "    ") for o in scene["objects"])
    return "{\n" + head + '  "objects": [\n' + objs + "\n  ]\n}\n"


def write_scene(path, objects):
    with open(path, "w", encoding="utf-8") as f:
        f.write(scene_text({"objects": objects}))


# Titles the message panel's code may write; each needs its texts in labels.json.
MESSAGE_TITLES = ["Loading failed", "Saved game damaged", "Saved game recovered", "Nothing could be recovered",
                  "Some entries unreadable", "Progress will not be saved"]
# The sentences it writes under a saved-game notice, "{n}" and "{path}" put in
# by the game (game/play/store_notices.cpp); each needs its texts in labels.json.
NOTICE_SENTENCES = [
    "Your saved game could not be read, so a new one was started. The damaged file was kept as:\n{path}",
    "Entries recovered: {n}",
    "Entries lost: {n}",
    "Entries lost: at least {n}",
    "Nothing was lost.",
    "Some entries may have been lost.",
    "Nothing in it could be read, so the game starts afresh.",
    "Entries that could not be read: {n}\nEverything else was kept.",
    "A copy of them is in:\n{path}",
    "You can play on, but nothing will be saved until this is fixed:\n{path}",
]


def notice_phrases_component():
    c = {"type": "NoticePhrases"}
    for i, field in enumerate(LABEL_FIELDS):
        c[field] = [translations(k)[i] for k in NOTICE_SENTENCES]
    return c


def message_panel(parent, menu_calls=None, cover=None):
    """The message panel of a scene: a dimmed card with a title, a few lines of
    reason and an OK button, plus a Menu button running `menu_calls` where the
    scene has a way back to the menu. Returns the panel, to go last under
    `parent` (so it covers everything, loading covers too), and the root
    object whose MessagePanel drives it."""
    path = f"{parent}/MessagePanel"
    holder = "/Messages"
    buttons = [button("OkBtn", rt((0.5, 0), pivot=(0.5, 0), pos=(0, 28), size=(260, 80)),
                      [call(holder, "MessagePanel", "Close")], ORANGE,
                      children=[label("Label", "OK", 34, stretch(4), NAVY)])]
    if menu_calls:
        buttons.append(button("MenuBtn", rt((0.5, 0), pivot=(0.5, 0), pos=(0, 28), size=(260, 80)), menu_calls, LIGHT,
                              children=[label("Label", "Menu", 34, stretch(4), NAVY)], active=False))
    panel = node("MessagePanel", [stretch(), image("#000000D0")], [
        # Opaque, so no loading text shows through the reason; narrow enough for a
        # phone held upright, where the gameplay canvas is 720 units across, and
        # tall enough for a saved-game notice with its path.
        node("Card", [rt(size=(660, 520)), image(CARD[:7], "ui_round")], [
            node("Title", [rt((0.5, 1), pivot=(0.5, 1), pos=(0, -24), size=(600, 64)),
                           text_comp(MESSAGE_TITLES[0], 42, ORANGE), phrases_component(MESSAGE_TITLES)]),
            node("Reason", [rt(pos=(0, 14), size=(600, 270)), text_comp("", 24, LIGHT), notice_phrases_component()]),
            *buttons,
        ])], active=False)
    fields = {"type": "MessagePanel", "Panel": path, "Title": f"{path}/Card/Title", "Reason": f"{path}/Card/Reason",
              "OkBtn": f"{path}/Card/OkBtn", "LoadFailedTitle": MESSAGE_TITLES[0]}
    if menu_calls:
        fields["MenuBtn"] = f"{path}/Card/MenuBtn"
    if cover:
        fields["LoadingPanel"] = cover
    return panel, node("Messages", [fields])
