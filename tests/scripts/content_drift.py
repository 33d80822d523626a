#!/usr/bin/env python3
"""Runs every generator in scripts/ into a copy of the content and checks that
they make exactly the files the repository holds, naming the first file that
differs. A difference means a generated file was edited by hand, or a
generator was changed and its output not written again.

    content_drift.py [--source DIR] [--only SCRIPT ...]

--source names the tree to copy and compare with (default: this repository,
as it is on disk; on a clean clone that is what is committed). --only runs
just the named generators. Recording solutions (make_levels.py --drive)
needs the built game and is left out. Standard library only."""

import argparse
import concurrent.futures
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import zlib

REPO = pathlib.Path(__file__).resolve().parent.parent.parent
SCRIPTS = REPO / "scripts"
# What the generators write, relative to the root they write into.
TREES = ["content", "tools/levels/routes"]
# make_cars.py points every level file at its car, then make_levels.py writes
# its levels over that and runs label_scenes.py and make_menu_scenes.py, which
# read the level lists it leaves in the gameplay scene: one after the other.
CHAIN = [["make_cars.py", "--levels"], ["make_levels.py"]]
# These write folders of their own, so they run beside the chain.
ALONE = [["make_menu_sprites.py"], ["make_garage_sprites.py"], ["make_sprites.py"], ["make_sounds.sh"],
         ["make_textures.py"]]
CALLED = {"label_scenes.py", "make_menu_scenes.py"}  # by make_levels.py
GENERATOR_TIMEOUT = 300
SHOWN = 10  # differing files listed after the first


def generators_in_scripts():
    return sorted(p.name for p in SCRIPTS.iterdir() if p.name.startswith("make_") or p.name in CALLED)


def check_every_generator_runs():
    """A generator added to scripts/ without a line here would escape the check."""
    known = {g[0] for g in CHAIN + ALONE} | CALLED
    left = [name for name in generators_in_scripts() if name not in known]
    if left:
        sys.exit(f"content drift: not run by {pathlib.Path(__file__).name}: {', '.join(left)} (add them to CHAIN or ALONE)")


def run(command, root):
    script = SCRIPTS / command[0]
    exe = ["sh"] if script.suffix == ".sh" else [sys.executable]
    env = dict(os.environ, TS_OUT_ROOT=str(root), PYTHONDONTWRITEBYTECODE="1")
    try:
        done = subprocess.run(exe + [str(script)] + command[1:], env=env, cwd=root, capture_output=True, text=True,
                              timeout=GENERATOR_TIMEOUT)
    except subprocess.TimeoutExpired:
        return f"scripts/{command[0]} took longer than {GENERATOR_TIMEOUT} s"
    if done.returncode != 0:
        said = (done.stdout.strip().splitlines() + done.stderr.strip().splitlines())[-30:]
        return "\n".join([f"scripts/{' '.join(command)} failed (exit {done.returncode}):"] + ["  " + s for s in said])
    return None


def run_group(group, root):
    for command in group:
        failure = run(command, root)
        if failure:
            return failure
    return None


def files(base):
    out = {}
    for tree in TREES:
        top = base / tree
        if top.is_dir():
            for p in top.rglob("*"):
                if p.is_file():
                    out[p.relative_to(base).as_posix()] = p
    return out


def stamp(base):
    return {rel: (p.stat().st_size, p.stat().st_mtime_ns) for rel, p in files(base).items()}


def png_pixels(data):
    """The header and the inflated image data, which say what a PNG shows."""
    pos, header, idat = 8, b"", b""
    while pos + 8 <= len(data):
        n = int.from_bytes(data[pos:pos + 4], "big")
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    try:
        return header, zlib.decompress(idat)
    except zlib.error:
        return header, None


def how_they_differ(rel, committed, made):
    if rel.endswith(".png"):
        same = png_pixels(committed) == png_pixels(made) and png_pixels(made)[1] is not None
        return "same pixels, encoded differently" if same else "the pixels differ"
    try:
        old, new = committed.decode("utf-8").splitlines(), made.decode("utf-8").splitlines()
    except UnicodeDecodeError:
        at = next((i for i, (a, b) in enumerate(zip(committed, made)) if a != b), min(len(committed), len(made)))
        return f"first at byte {at} ({len(committed)} bytes committed, {len(made)} made)"
    for i, (a, b) in enumerate(zip(old, new), 1):
        if a != b:
            # Scene lines hold a whole object: show them from just before the change.
            at = next((c for c, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
            start = max(0, at - 60)

            def near(s):
                return ("..." if start else "") + s[start:start + 160]
            return f"line {i}:\n    committed: {near(a)}\n    generated: {near(b)}"
    return f"the committed file has {len(old)} lines, the generated one {len(new)}"


def compare(source, made):
    """Every difference, in path order, as (path, what)."""
    old, new = files(source), files(made)
    out = []
    for rel in sorted(old.keys() | new.keys()):
        if rel not in old:
            out.append((rel, "made by the generators but not in the repository"))
        elif rel not in new:
            out.append((rel, "in the repository but no longer made"))
        else:
            a, b = old[rel].read_bytes(), new[rel].read_bytes()
            if a != b:
                out.append((rel, how_they_differ(rel, a, b)))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--source", type=pathlib.Path, default=REPO)
    ap.add_argument("--only", nargs="+", metavar="SCRIPT")
    args = ap.parse_args()
    source = args.source.resolve()
    if not (source / "content").is_dir():
        sys.exit(f"content drift: {source} has no content/ folder")
    groups = [CHAIN] + [[g] for g in ALONE]
    if args.only:
        unknown = set(args.only) - {g[0] for g in CHAIN + ALONE}
        if unknown:
            sys.exit(f"content drift: no generator {', '.join(sorted(unknown))}")
        groups = [[c for c in g if c[0] in args.only] for g in groups]
        groups = [g for g in groups if g]
    else:
        check_every_generator_runs()

    with tempfile.TemporaryDirectory(prefix="ts-drift-") as tmp:
        root = pathlib.Path(tmp)
        for tree in TREES:
            if (source / tree).is_dir():
                shutil.copytree(source / tree, root / tree, symlinks=True)
        before = stamp(REPO)
        with concurrent.futures.ThreadPoolExecutor(len(groups)) as pool:
            failures = [f for f in pool.map(lambda g: run_group(g, root), groups) if f]
        if failures:
            print("\n".join(failures))
            return 1
        after = stamp(REPO)
        touched = sorted(rel for rel in before.keys() | after.keys() if before.get(rel) != after.get(rel))
        if touched:
            print(f"content drift: a generator wrote into the repository instead of TS_OUT_ROOT: {touched[0]}"
                  + (f" (and {len(touched) - 1} more)" if len(touched) > 1 else ""))
            return 1
        diffs = compare(source, root)
    if not diffs:
        ran = [c[0] for g in groups for c in g]
        print(f"content drift: none; {', '.join(ran)} make what the repository holds")
        return 0
    first, what = diffs[0]
    print(f"{first}: {what}")
    for rel, what in diffs[1:1 + SHOWN]:
        print(f"  also {rel}: {what.splitlines()[0]}")
    if len(diffs) > 1 + SHOWN:
        print(f"  and {len(diffs) - 1 - SHOWN} more")
    print("content drift: a generated file no longer matches its generator; run the generators (README, Levels)\n"
          "and commit what they write, or change the generator if the file was edited on purpose")
    return 1


if __name__ == "__main__":
    sys.exit(main())
