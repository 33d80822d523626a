#!/usr/bin/python3
"""Writes the fonts of content/fonts.txt cut down to the characters the game
can show: every text of content/texts/labels.json and every string in the
shipped scenes, prefabs and levels, plus printable Latin for typed names.

A font collection keeps its face numbers (the chain names faces by number),
so only the faces after the last one named are dropped.

usage: subset_fonts.py CONTENT_DIR FONT_SEARCH_DIR OUT_DIR
Prints one line per font: name, size before, size after.
"""

import json
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont


def strings_in(value, out):
    if isinstance(value, str):
        out.add(value)
    elif isinstance(value, dict):
        for k, v in value.items():
            out.add(k)
            strings_in(v, out)
    elif isinstance(value, list):
        for v in value:
            strings_in(v, out)


def game_text(content):
    texts = set()
    for folder, _, files in os.walk(content):
        for name in files:
            if name.endswith(".json"):
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    strings_in(json.load(f), texts)
    chars = set()
    for t in texts:
        chars.update(ord(c) for c in t)
    # What a player may type into a name field, and the replacement mark.
    chars.update(range(0x20, 0x7F))
    chars.update(range(0xA0, 0x100))
    chars.update([0x2026, 0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0xFFFD])
    return chars


def chain(content):
    faces = {}
    with open(os.path.join(content, "fonts.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].split()
            if len(line) >= 2:
                faces.setdefault(line[0], set()).add(int(line[1]))
    return faces


def find(name, search):
    for folder, _, files in os.walk(search):
        if name in files:
            return os.path.join(folder, name)
    return None


def options():
    o = subset.Options()
    o.layout_features = ["*"]  # Devanagari and CJK forms need their shaping rules
    o.name_IDs = ["*"]
    o.notdef_outline = True
    o.glyph_names = False
    return o


def cut(font, chars):
    s = subset.Subsetter(options())
    s.populate(unicodes=chars)
    s.subset(font)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    content, search, out = sys.argv[1:]
    os.makedirs(out, exist_ok=True)
    chars = game_text(content)
    for name, faces in sorted(chain(content).items()):
        path = find(name, search)
        if not path:
            # The game logs a missing font and goes on with the rest.
            print(f"{name}: not found under {search}, left out", file=sys.stderr)
            continue
        target = os.path.join(out, name)
        if name.lower().endswith((".ttc", ".otc")):
            # Each face read on its own: in the file they share tables, which
            # cutting one face would cut for the others too.
            kept = []
            for i in range(max(faces) + 1):
                font = TTFont(path, fontNumber=i)
                # Faces nobody names keep only the basics, to hold their number.
                cut(font, chars if i in faces else set(range(0x20, 0x7F)))
                kept.append(font)
            collection = TTCollection()
            collection.fonts = kept
            collection.save(target, shareTables=True)
        else:
            font = TTFont(path)
            cut(font, chars)
            font.save(target)
        print(f"{name} {os.path.getsize(path)} {os.path.getsize(target)}")


if __name__ == "__main__":
    main()
