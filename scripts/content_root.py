"""Where the generators read and write. Normally that is this repository.
TS_OUT_ROOT may name another tree laid out like it (content/ and
tools/levels/routes/); the generators then read and update that tree and
leave the repository alone. scripts/make_sounds.sh follows the same rule.
The drift test (tests/scripts/content_drift.py) points it at a copy of the
committed files."""

import os
import pathlib

REPO = pathlib.Path(__file__).resolve().parent.parent


def _root():
    value = os.environ.get("TS_OUT_ROOT", "")
    if not value:
        return REPO
    root = pathlib.Path(value).resolve()
    # The generators edit some files in place, so they need a whole copy.
    if not (root / "content").is_dir():
        raise SystemExit(f"TS_OUT_ROOT={value}: no content/ folder there (copy the repository's content/ first)")
    return root


ROOT = _root()
CONTENT = ROOT / "content"
LEVELS = CONTENT / "levels"
SPRITES = CONTENT / "sprites"
ROUTES = ROOT / "tools" / "levels" / "routes"
