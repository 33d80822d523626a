#!/usr/bin/python3
"""Copies the content folder for the browser build: everything the game
reads, JSON written without indents (the same data, a third smaller), and
the test scenarios left out.

usage: stage_content.py CONTENT_DIR OUT_DIR
"""

import json
import os
import shutil
import sys

LEFT_OUT = {"test"}


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    src, out = sys.argv[1:]
    for folder, dirs, files in os.walk(src):
        rel = os.path.relpath(folder, src)
        if rel.split(os.sep)[0] in LEFT_OUT:
            dirs[:] = []
            continue
        os.makedirs(os.path.join(out, rel), exist_ok=True)
        for name in files:
            if name.endswith(".md") or name.endswith(".scn"):
                continue
            a = os.path.join(folder, name)
            b = os.path.join(out, rel, name)
            if name.endswith(".json"):
                with open(a, encoding="utf-8") as f:
                    data = json.load(f)
                with open(b, "w", encoding="utf-8") as f:
                    json.dump(data, f, ensure_ascii=False, separators=(",", ":"))
            else:
                shutil.copyfile(a, b)


if __name__ == "__main__":
    main()
