#!/usr/bin/env python3
"""Frame rates of every level, the menu and the garage, windowed, as a
low-end phone would see them: Mesa's software renderer at two threads
(LP_NUM_THREADS=2) under Xvfb, no vsync.

    bench/tools/level_fps.py [--size 1280x720 --size 2400x1080] [--jobs N]
        [--only classic:1,challenge:7,menu] [--markdown FILE]
        NAME=TIGHTSPOT [NAME=TIGHTSPOT ...]

For example `before=/work/base/build/release/bin/tightspot
after=build/release/bin/tightspot` times both builds in one run, each level
of one build right after the same level of the other, so a busier machine
costs both alike. Each level is a fresh process: the level loads and the
start camera flies to the car (8 s), the car stands (5 s), then it drives
forward and back (6 s). The menu and the garage stand for 5 s.

Every shown frame is timed by swap_clock.c, preloaded, so a build that knows
nothing of this benchmark is timed the same way; the frames of each part are
counted back from the end of the run, which the scenario fixes. Prints the
median and the 5th-percentile frame rate (one frame in twenty is that slow
or slower) of each part and the peak resident memory of each run, each
marked against the goals:
    1280x720    median at least 60 fps, 5th percentile at least 50
    2400x1080   median at least 40 fps
    peak memory at most 150 MiB
"""

import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile
import threading

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
FPS = 60  # the scenario's frames are 1/60 s of game time
STAND = 5 * FPS
# Forward and back twice: 2 * (0.8 + 0.7 + 0.8 + 0.7) s.
DRIVE_STEPS = ["hold gas 0.8", "hold brake 0.7", "gear 1", "hold gas 0.8", "hold brake 0.7", "gear 0"] * 2
DRIVE = 2 * round((0.8 + 0.7 + 0.8 + 0.7) * FPS)
GOALS = {"1280x720": (60, 50), "2400x1080": (40, None)}
MEMORY_GOAL_MIB = 150
MODES = [("classic", "Classic"), ("challenge", "Challenge"), ("steering", "Steering")]


def level_targets(only):
    levels = os.path.join(ROOT, "content", "levels")
    files = os.listdir(levels)
    targets = [("menu", 0), ("garage", 0)]
    for mode, prefix in MODES:
        # Every file of the mode is one level (the tutorial is steering level 1).
        count = sum(1 for f in files if f.startswith(prefix) and f.endswith(".json"))
        targets += [(mode, n) for n in range(1, count + 1)]
    if only:
        wanted = set()
        for item in only.split(","):
            mode, _, n = item.partition(":")
            wanted.add((mode, int(n) if n else 0))
        targets = [t for t in targets if t in wanted]
    return targets


def scenario(mode):
    if mode in ("menu", "garage"):
        lines = ["set-int PolicyCheckDB 1", "set-int GraphicDB 1", "start 1", "wait 3"]
        if mode == "garage":
            lines += ["click /Canvas/UI/MenuPanel/ModeRow/ClassicBtn", "wait 3"]
        return lines + [f"frames {STAND}"], {"stand": STAND}
    lines = ["start 2", "wait 8", f"frames {STAND}"] + DRIVE_STEPS
    return lines, {"stand": STAND, "drive": DRIVE}


def stats(times):
    """Median and 5th-percentile frame rate of frame times in seconds."""
    if not times:
        return None
    s = sorted(times)
    median = s[len(s) // 2]
    slow = s[min(len(s) - 1, int(len(s) * 0.95))]
    return 1 / median, 1 / slow


def run_one(build, binary, shim, display, target, size, work):
    mode, level = target
    lines, parts = scenario(mode)
    run_dir = tempfile.mkdtemp(dir=work)
    scn = os.path.join(run_dir, "run.scn")
    with open(scn, "w") as f:
        f.write("\n".join(lines) + "\n")
    log = os.path.join(run_dir, "swaps")
    cmd = [binary, "--window", size, "--no-vsync", "--data-dir", os.path.join(run_dir, "data"), "--scenario", scn]
    if mode not in ("menu", "garage"):
        cmd[1:1] = ["--mode", mode, "--level", str(level)]
    env = dict(os.environ, DISPLAY=display, LP_NUM_THREADS="2", LD_PRELOAD=shim, TS_SWAP_LOG=log)
    result = {"build": build, "target": target, "size": size}
    try:
        done = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
        if done.returncode != 0:
            tail = done.stdout.decode(errors="replace").strip().splitlines()[-3:]
            result["error"] = "exit %d: %s" % (done.returncode, " / ".join(tail))
        stamps, cpu, peak = [], [], None
        with open(log) as f:
            for line in f:
                if line.startswith("peak_kb"):
                    peak = int(line.split()[1])
                else:
                    wall, used = line.split()
                    stamps.append(int(wall))
                    cpu.append(int(used))
        result["peak_mib"] = peak / 1024 if peak and peak > 0 else None
        times = [(b - a) / 1e9 for a, b in zip(stamps, stamps[1:])]
        # The parts end the run: driving last, standing before it.
        end = len(times)
        for name in reversed(list(parts)):
            n = parts[name]
            result[name] = stats(times[max(0, end - n):end]) if end >= n else None
            if end >= n:
                result[name + "_cpu_ms"] = (cpu[end] - cpu[end - n]) / 1e6 / n
            end -= n
    except (OSError, subprocess.TimeoutExpired, ValueError) as e:
        result["error"] = str(e)
    finally:
        shutil.rmtree(run_dir, ignore_errors=True)
    return result


def build_shim(work):
    shim = os.path.join(work, "swap_clock.so")
    src = os.path.join(ROOT, "bench", "tools", "swap_clock.c")
    subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", shim, src, "-ldl"], check=True)
    return shim


def start_xvfb(screen):
    """An X server of our own; its display and process."""
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp"],
                            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        proc.kill()
        raise RuntimeError("Xvfb did not start")
    return ":" + number, proc


def mark(value, goal):
    if value is None:
        return "   -  "
    return "%5.1f%s" % (value, " " if goal is None or value >= goal else "!")


def name_of(target):
    mode, level = target
    return mode if level == 0 else f"{mode} {level}"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("builds", nargs="+", metavar="NAME=TIGHTSPOT")
    ap.add_argument("--size", action="append", help="window size (default 1280x720 and 2400x1080)")
    ap.add_argument("--jobs", type=int, default=1, help="games run at once, each on its own X server (default 1)")
    ap.add_argument("--only", help="comma-separated MODE:LEVEL, menu, garage")
    ap.add_argument("--markdown", help="also write the table as Markdown to this file")
    ap.add_argument("--cpu", action="store_true",
                    help="also the CPU time per frame, all threads (steadier than the clock on a busy machine)")
    args = ap.parse_args()
    sizes = args.size or ["1280x720", "2400x1080"]
    builds = []
    for b in args.builds:
        name, sep, path = b.partition("=")
        if not sep or not os.access(path, os.X_OK):
            sys.exit(f"level_fps: expected NAME=EXECUTABLE, got '{b}'")
        builds.append((name, os.path.abspath(path)))
    targets = level_targets(args.only)
    if not targets:
        sys.exit("level_fps: --only matches nothing")
    work = tempfile.mkdtemp(prefix="tightspot-fps-")
    servers = []
    try:
        shim = build_shim(work)
        servers = [start_xvfb("2400x1300x24") for _ in range(max(1, args.jobs))]
        free = [d for d, _ in servers]
        # Builds side by side within each level and size.
        runs = [(b, t, s) for t in targets for s in sizes for b in builds]
        results = {}
        lock = threading.Lock()

        def job(run):
            (name, path), target, size = run
            with lock:
                display = free.pop()
            try:
                return run_one(name, path, shim, display, target, size, work)
            finally:
                with lock:
                    free.append(display)

        with concurrent.futures.ThreadPoolExecutor(max_workers=len(servers)) as pool:
            for r in pool.map(job, runs):
                results[(r["build"], r["target"], r["size"])] = r
                if "error" in r:
                    print(f"{r['build']} {name_of(r['target'])} {r['size']}: {r['error']}", file=sys.stderr)
        report(builds, targets, sizes, results, args.markdown, args.cpu)
    finally:
        for _, proc in servers:
            proc.terminate()
            proc.wait()
        shutil.rmtree(work, ignore_errors=True)


def report(builds, targets, sizes, results, markdown, cpu=False):
    # One column group per size and build: standing median/p5, driving median/p5.
    head = ["level"]
    for s in sizes:
        for b, _ in builds:
            head += [f"{b} {s} stand", "p5", "drive", "p5"] + (["cpu ms", "cpu ms"] if cpu else [])
    head += [f"{b} {s} MiB" for s in sizes for b, _ in builds]
    rows, misses = [], 0
    for t in targets:
        row = [name_of(t)]
        for s in sizes:
            goal_median, goal_low = GOALS.get(s, (None, None))
            for b, _ in builds:
                r = results.get((b, t, s), {})
                for part in ("stand", "drive"):
                    v = r.get(part)
                    row += [mark(v and v[0], goal_median), mark(v and v[1], goal_low)]
                    if b == builds[-1][0] and v and (
                            (goal_median and v[0] < goal_median) or (goal_low and v[1] < goal_low)):
                        misses += 1
                if cpu:
                    row += [mark(r.get(part + "_cpu_ms"), None) for part in ("stand", "drive")]
        for s in sizes:
            for b, _ in builds:
                peak = results.get((b, t, s), {}).get("peak_mib")
                row.append(mark(peak, None) if peak is None or peak <= MEMORY_GOAL_MIB else "%5.1f!" % peak)
        rows.append(row)
    widths = [max(len(str(x)) for x in col) for col in zip(head, *rows)]
    for line in [head] + rows:
        print("  ".join(str(x).rjust(w) if i else str(x).ljust(w) for i, (x, w) in enumerate(zip(line, widths))))
    print(f"\nfps: median and 5th percentile; '!' misses its goal "
          f"(1280x720: {GOALS['1280x720'][0]} median, {GOALS['1280x720'][1]} p5; 2400x1080: {GOALS['2400x1080'][0]} "
          f"median; memory {MEMORY_GOAL_MIB} MiB). Parts of '{builds[-1][0]}' missing a goal: {misses}")
    if markdown:
        with open(markdown, "w") as f:
            f.write("| " + " | ".join(head) + " |\n")
            f.write("|" + "|".join(["---"] + ["---:"] * (len(head) - 1)) + "|\n")
            for row in rows:
                f.write("| " + " | ".join(str(x).strip() for x in row) + " |\n")


if __name__ == "__main__":
    main()
