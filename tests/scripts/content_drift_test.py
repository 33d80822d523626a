#!/usr/bin/env python3
"""The drift check itself: on a copy of the repository's content with one
generated file edited by hand, it fails and names that file first; on an
untouched copy it passes. Each case runs only the quick generator that makes
the file. Standard library only."""

import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = pathlib.Path(__file__).resolve().parent
REPO = HERE.parent.parent
DRIFT = HERE / "content_drift.py"
TREES = ["content", "tools/levels/routes"]


def replace_once(old, new):
    def edit(path):
        text = path.read_text(encoding="utf-8")
        if old not in text:
            raise AssertionError(f"{path.name} has no {old!r} to edit")
        path.write_text(text.replace(old, new, 1), encoding="utf-8")
    return edit


def flip_byte(at):
    def edit(path):
        data = bytearray(path.read_bytes())
        data[at] ^= 0x01
        path.write_bytes(bytes(data))
    return edit


def recompress_png(path):
    """The same picture, its data packed at another zlib level."""
    data = path.read_bytes()
    n = int.from_bytes(data[33:37], "big")
    assert data[37:41] == b"IDAT", "one IDAT chunk straight after IHDR"
    body = zlib.compress(zlib.decompress(data[41:41 + n]), 1)
    chunk = len(body).to_bytes(4, "big") + b"IDAT" + body + (zlib.crc32(b"IDAT" + body) & 0xFFFFFFFF).to_bytes(4, "big")
    path.write_bytes(data[:33] + chunk + data[41 + n + 4:])


def delete(path):
    path.unlink()


# (generator, [(file, edit)], the file named first, what is said about it)
CASES = [
    ("make_levels.py", [("content/levels/ClassicLevel14.json", replace_once('"camspeed": ', '"camspeed": 1'))],
     "content/levels/ClassicLevel14.json", "line 6:"),
    ("make_levels.py", [("tools/levels/routes/ClassicLevel14.route", replace_once("\nspeed ", "\nspeed 1"))],
     "tools/levels/routes/ClassicLevel14.route", "line "),
    # Files edited in place: the gameplay scene's labels, and the menu scene
    # that make_levels.py has make_menu_scenes.py write again.
    ("make_levels.py", [("content/scenes/gameplay.json", replace_once('"GermanText": "', '"GermanText": "x'))],
     "content/scenes/gameplay.json", "line "),
    ("make_levels.py", [("content/scenes/menu.json", replace_once('"GermanText": "', '"GermanText": "x'))],
     "content/scenes/menu.json", "line "),
    # Of two edited files the first in path order is named first.
    ("make_levels.py", [("content/levels/SteeringLevel9.json", replace_once('"camspeed": ', '"camspeed": 1')),
                        ("content/levels/ChallengeLevel9.json", replace_once('"camspeed": ', '"camspeed": 1'))],
     "content/levels/ChallengeLevel9.json", "line "),
    ("make_levels.py", [("tools/levels/routes/SteeringLevel5.route", delete)],
     "tools/levels/routes/SteeringLevel5.route", "made by the generators but not in the repository"),
    ("make_cars.py", [("content/prefabs/cars/car3.json", replace_once('"mass": 1450', '"mass": 1451'))],
     "content/prefabs/cars/car3.json", "line "),
    # A hand-made level: make_cars.py --levels owns only its car lines.
    ("make_cars.py", [("content/levels/ClassicLevel1.json",
                       replace_once('"Car_Template_1": "prefabs/cars/car1.json"', '"Car_Template_1": "prefabs/cars/car2.json"'))],
     "content/levels/ClassicLevel1.json", "line "),
    ("make_garage_sprites.py", [("content/sprites/plate_3.png", recompress_png)],
     "content/sprites/plate_3.png", "same pixels, encoded differently"),
    ("make_garage_sprites.py", [("content/sprites/plate_3.png",
                                 lambda p: p.write_bytes((REPO / "content/sprites/plate_4.png").read_bytes()))],
     "content/sprites/plate_3.png", "the pixels differ"),
    ("make_sounds.sh", [("content/sounds/coins.wav", flip_byte(-2))],
     "content/sounds/coins.wav", "first at byte"),
]


def run_drift(source, *generators):
    return subprocess.run([sys.executable, str(DRIFT), "--source", str(source), "--only", *generators],
                          capture_output=True, text=True, timeout=300)


class ContentDrift(unittest.TestCase):
    def fresh_copy(self):
        tmp = tempfile.TemporaryDirectory(prefix="ts-drift-test-")
        self.addCleanup(tmp.cleanup)
        source = pathlib.Path(tmp.name)
        for tree in TREES:
            shutil.copytree(REPO / tree, source / tree)
        return source

    def test_an_untouched_copy_passes(self):
        done = run_drift(self.fresh_copy(), "make_cars.py", "make_levels.py", "make_garage_sprites.py", "make_sounds.sh")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_a_hand_edit_is_named_first(self):
        for generator, edits, named, said in CASES:
            with self.subTest(named=named, generator=generator):
                source = self.fresh_copy()
                for rel, edit in edits:
                    edit(source / rel)
                done = run_drift(source, generator)
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                first = done.stdout.splitlines()[0]
                self.assertTrue(first.startswith(f"{named}: "), done.stdout)
                self.assertIn(said, first, done.stdout)

    def test_a_failing_generator_is_reported(self):
        # label_scenes.py, run by make_levels.py, fails on a text the label table lacks.
        source = self.fresh_copy()
        replace_once('"text": "Paused"', '"text": "No such text anywhere"')(source / "content/scenes/gameplay.json")
        done = run_drift(source, "make_levels.py")
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertTrue(done.stdout.startswith("scripts/make_levels.py failed"), done.stdout)
        self.assertIn("No such text anywhere", done.stdout)


if __name__ == "__main__":
    unittest.main()
