#!/usr/bin/env python3
"""Plays the game on broken content and checks that it copes.

Every file under assets/ (node files, particle files, pictures, sounds) is the content the game
names: each is broken in a scratch copy (missing, cut short, random bytes, a file of another kind) and
the real binary plays the level scenarios on that copy. A run passes when

  - the binary neither crashes nor hangs and prints no sanitizer report;
  - a broken picture or particle file leaves the scenario passing (it changes nothing a child
    can touch), and the home button still leads from the level back to the main menu;
  - a broken node file may stop the level's scenario, but the home button still leads back;
  - each broken file that the game opened gives exactly one log line, a missing picture none,
    a missing node or particle file one; no file (sounds included) is logged twice, and no
    line appears that names no broken file.

Which files a scenario uses is learnt from the runs themselves: inotify reports every file the
binary opens in its scratch copy.

Plans: "ci" breaks each class at once per mode and every node and particle file on its own, one
mode each, rotating; "asan" is a smaller set for the sanitizer build; "full" breaks every file
in every mode and plays every scenario that uses it.
"""

import argparse
import concurrent.futures
import ctypes
import json
import os
import random
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
SCENARIOS = os.path.join(REPO, "tests", "scenarios")

# The order in which the game looks names up (host/session.cpp, game/app/AppDelegate.cpp).
SEARCH_PATHS = ["", "Armature/", "misc/", "scenes/", "sounds/", "starsPop/", "promotion/", "res/"]

LEVELS = [
    # scenario, the hub area that opens the level, the level's home button
    ("level1_room_cleaning", (165, 690), (604.83, 901.05)),
    ("level2_measurement", (475, 690), (604.83, 901.05)),
    ("level3_dresscleaning", (165, 510), (604.83, 901.05)),
    ("level4_boy", (475, 510), (604.83, 901.05)),
    ("level5_truck", (165, 330), (604.83, 901.05)),
    ("level6_treatment", (475, 330), (604.83, 901.05)),
    ("level7_cat", (320, 150), (450, 893)),
]
PLAY_BUTTON = (320, 230)
HUB_HOME = (33, 886)
FRONT_SCENES = {"Policy", "Splash", "MainMenu", "GamePlaySceneSelection"}

MODES = ["missing", "cut0", "cut1", "cuthalf", "cutlast", "garbage", "wrongkind"]
CLASS_MODES = ["missing", "cut", "garbage", "wrongkind"]  # "cut" rotates the four offsets

SANITIZER = re.compile(r"AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|runtime error:")
FILE_LINE = [
    re.compile(r"^texture: cannot (?:read|convert) (.+?)(?: textureImageData)?: "),
    re.compile(r"^(?:nodefile|timeline|particles): (.+?): "),
    re.compile(r"^audio: cannot play (?:music|effect) (.+?): "),
]
# The platform side's messages and the host's start-up and frame figures.
CHATTER = re.compile(r"^(platform: |native init: |headless: )")


# --- content ---------------------------------------------------------------------------------


def inventory(source):
    """Every content file, relative to the root, sorted: the files the game names."""
    files = []
    for d, _, names in os.walk(source):
        for n in names:
            rel = os.path.relpath(os.path.join(d, n), source)
            if kind_of(rel):
                files.append(rel)
    return sorted(files)


# Pictures (PNG or SVG) may be missing without a log line: they draw as greyboxes. Binary files
# are cut anywhere; text files are cut inside their content, past trailing blanks.
PICTURES = {"png", "svg"}
BINARY = {"png", "sound"}


def kind_of(rel):
    for ext, kind in ((".csb", "csb"), (".plist", "plist"), (".png", "png"), (".svg", "svg"),
                      (".mp3", "sound"), (".wav", "sound")):
        if rel.endswith(ext):
            return kind
    return None


def resolve(name, source, root):
    """The content file a log line's name stands for, as the engine finds it; None outside."""
    if name.startswith(root + "/"):
        return name[len(root) + 1 :]
    if name.startswith("/"):
        return None
    for p in SEARCH_PATHS:
        if os.path.isfile(os.path.join(source, p + name)):
            return p + name
    return name  # a sound, or a file that is not shipped


def cut_length(mode, data, rel):
    n = len(data)
    if mode == "cut0":
        return 0
    if mode == "cut1":
        return min(1, n - 1)
    if mode == "cuthalf":
        return n // 2
    # A text file that lost only its trailing newline is still whole: cut into the content.
    body = data.rstrip() if kind_of(rel) not in BINARY else data
    return len(body) - 1


class Breaker:
    """Makes the broken bytes of a file for a mode; None means the file is removed."""

    def __init__(self, source, files):
        self.source = source
        by_kind = {}
        for rel in files:
            by_kind.setdefault(kind_of(rel), []).append(rel)
        # A small valid file of each kind stands in where another kind is expected.
        self.donor = {k: min(v, key=lambda r: os.path.getsize(os.path.join(source, r)))
                      for k, v in by_kind.items()}

    def read(self, rel):
        with open(os.path.join(self.source, rel), "rb") as f:
            return f.read()

    def bytes_for(self, rel, mode):
        if mode == "missing":
            return None
        data = self.read(rel)
        if mode == "garbage":
            return random.Random(rel + mode).randbytes(len(data))
        if mode == "wrongkind":
            others = sorted(k for k in self.donor if k != kind_of(rel))
            pick = others[sum(rel.encode()) % len(others)]
            return self.read(self.donor[pick])
        return data[: cut_length(mode, data, rel)]


def class_mode(mode, index):
    """A class run's mode for its index-th file: "cut" rotates through the four offsets."""
    if mode == "cut":
        return ["cut0", "cut1", "cuthalf", "cutlast"][index % 4]
    if mode == "mixed":
        return MODES[index % len(MODES)]
    return mode


# --- scenarios -------------------------------------------------------------------------------


def escape_script(level):
    """From the menu into the level by position only (the names may be gone), the back key, then
    home taps until the menu: a level may hold its touches through its intro."""
    _, area, home = next(x for x in LEVELS if x[0] == level)
    lines = ["wait 4.5", "tap %g %g" % PLAY_BUTTON, "wait 2.2", "tap %g %g" % area, "wait 1.5",
             "back", "wait 0.5"]
    for _ in range(3):
        lines += ["tap %g %g" % home, "wait 1.5", "tap %g %g" % HUB_HOME, "wait 1.5"]
    return "\n".join(lines) + "\n"


def playthrough_script(name):
    """The scenario's touches and waits without its expectations: it goes on where the content
    has changed, up to the first node that is no longer there."""
    with open(os.path.join(SCENARIOS, name + ".scn")) as f:
        kept = [l for l in f if l.split()[:1] not in (["expect"], ["refute"])]
    return "".join(kept)


class Scripts:
    def __init__(self, work):
        self.dir = os.path.join(work, "scripts")
        os.makedirs(self.dir)

    def path(self, variant, name):
        if variant == "real":
            return os.path.join(SCENARIOS, name + ".scn")
        p = os.path.join(self.dir, "%s_%s.scn" % (variant, name))
        if not os.path.exists(p):
            text = escape_script(name) if variant == "escape" else playthrough_script(name)
            with open(p, "w") as f:
                f.write(text)
        return p


# --- watching the files a run opens ----------------------------------------------------------

IN_OPEN, IN_Q_OVERFLOW = 0x20, 0x4000
IN_NONBLOCK, IN_CLOEXEC = 0o4000, 0o2000000
_libc = ctypes.CDLL(None, use_errno=True)


class OpenWatch:
    def __init__(self, root):
        self.fd = _libc.inotify_init1(IN_NONBLOCK | IN_CLOEXEC)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        self.dirs = {}
        for d, _, _ in os.walk(root):
            wd = _libc.inotify_add_watch(self.fd, os.fsencode(d), IN_OPEN)
            if wd < 0:
                raise OSError(ctypes.get_errno(), "inotify_add_watch " + d)
            rel = os.path.relpath(d, root)
            self.dirs[wd] = "" if rel == "." else rel + "/"
        self.opened = set()
        self.overflow = False

    def drain(self, wait):
        if not select.select([self.fd], [], [], wait)[0]:
            return
        while True:
            try:
                buf = os.read(self.fd, 1 << 16)
            except BlockingIOError:
                return
            at = 0
            while at < len(buf):
                wd, mask, _, size = struct.unpack_from("iIII", buf, at)
                name = buf[at + 16 : at + 16 + size].rstrip(b"\0").decode()
                at += 16 + size
                if mask & IN_Q_OVERFLOW:
                    self.overflow = True
                elif name and wd in self.dirs:
                    self.opened.add(self.dirs[wd] + name)

    def close(self):
        os.close(self.fd)


# --- one run ---------------------------------------------------------------------------------


class Job:
    """One run of the binary: a scenario variant on a copy with these files broken."""

    def __init__(self, label, variant, scenario, faults, single=False, draw=True):
        self.label = label
        self.draw = draw  # every frame, so that broken pictures meet the renderer
        self.variant = variant  # real, play (expectations dropped) or escape
        self.scenario = scenario
        self.faults = faults  # rel -> mode
        self.single = single  # only one file broken: the run is the pristine one up to it
        self.expect_pass = all(kind_of(r) != "csb" for r in faults)
        self.problems = []
        self.opened = set()
        self.seconds = 0.0
        self.rc = None


def run_job(job, ctx):
    work = tempfile.mkdtemp(dir=ctx.work)
    root = os.path.join(work, "assets")
    shutil.copytree(ctx.source, root)
    for rel, mode in job.faults.items():
        data = ctx.breaker.bytes_for(rel, mode)
        path = os.path.join(root, rel)
        os.remove(path)
        if data is not None:
            with open(path, "wb") as f:
                f.write(data)
    events = os.path.join(work, "events.jsonl")
    script = ctx.scripts.path(job.variant, job.scenario)
    cmd = [ctx.atelier, "--headless", "--assets", root, "--data", os.path.join(work, "data"),
           "--events", events, "--scenario", script] + (["--draw-every-frame"] if job.draw else [])
    watch = OpenWatch(root)
    err_path = os.path.join(work, "stderr")
    start = time.monotonic()
    with open(err_path, "wb") as err:
        proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=err)
        hung = False
        while proc.poll() is None:
            watch.drain(0.1)
            if time.monotonic() - start > ctx.timeout:
                proc.kill()
                hung = True
        proc.wait()
    watch.drain(0)
    watch.close()
    job.seconds = time.monotonic() - start
    job.opened = watch.opened
    with open(err_path, "rb") as f:
        stderr = f.read().decode("utf-8", "replace")
    scenes = read_scenes(events)
    check(job, ctx, proc.returncode, hung, stderr, script, root, scenes, watch.overflow)
    if not job.problems or not ctx.keep:
        shutil.rmtree(work, ignore_errors=True)
    else:
        job.problems.append("kept in " + work)
    return job


def read_scenes(path):
    scenes = []
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                try:
                    e = json.loads(line)
                except ValueError:
                    break  # the last line of a run that was killed
                if e.get("kind") == "scene":
                    scenes.append(e["name"])
    return scenes


def check(job, ctx, rc, hung, stderr, script, root, scenes, overflow):
    p = job.problems
    job.rc = rc
    if hung:
        p.append("hung (killed after %d s)" % ctx.timeout)
    elif rc < 0:
        p.append("crashed (signal %d)" % -rc)
    elif rc not in allowed_codes(job):
        p.append("exit %d" % rc)
    if SANITIZER.search(stderr):
        p.append("sanitizer report")
    if overflow:
        p.append("inotify queue overflowed: the opened files are not known")
    if "the game did not start" in stderr:
        p.append("the game did not start")
    check_log(job, ctx, stderr, script, root)
    if job.variant == "escape":
        check_escape(job, scenes)
    if p:
        tail = [l for l in stderr.splitlines() if not CHATTER.match(l)][-6:]
        p.extend("  | " + l for l in tail)


def allowed_codes(job):
    """A broken node file may stop a scenario at an expectation (1) or at a node that is gone
    (2); anything else must pass, and an escape, which names no node, always does."""
    if job.variant == "escape" or job.expect_pass:
        return (0,)
    return (0, 1, 2)


def check_log(job, ctx, stderr, script, root):
    counts = {}
    for line in stderr.splitlines():
        if CHATTER.match(line) or line.startswith(script + ":") or SANITIZER.search(line):
            continue
        if line.startswith(("==", "    #", "SUMMARY:", "atelier: ")) or not line.strip():
            continue  # sanitizer frames and the host's own messages are judged above
        rel = None
        for pattern in FILE_LINE:
            m = pattern.match(line)
            if m:
                rel = resolve(m.group(1), ctx.source, root)
                break
        if rel is None or (kind_of(rel) and rel not in job.faults):
            job.problems.append("log line that names no broken file: " + line)
            continue
        counts[rel] = counts.get(rel, 0) + 1
    for rel, n in sorted(counts.items()):
        if n > 1:
            job.problems.append("%s logged %d times" % (rel, n))
    used = ctx.used.get(job.scenario if job.variant != "escape" else "escape:" + job.scenario)
    for rel, mode in sorted(job.faults.items()):
        n = counts.get(rel, 0)
        if mode == "missing" and kind_of(rel) in PICTURES:
            want = 0  # a greybox, by design
        elif mode == "missing":
            # Known only where this file alone is broken: up to it, the run is the pristine one.
            want = 1 if job.single and used and rel in used else None
        else:
            want = 1 if rel in job.opened else None
        if want is not None and n != want:
            job.problems.append("%s (%s) logged %d times, want %d" % (rel, mode, n, want))


def check_escape(job, scenes):
    if not scenes:
        job.problems.append("no scene at all")
        return
    if "MainMenu" not in scenes:
        # The menu itself could not be built: the splash stays, which is all that is left.
        if scenes[-1] != "Splash":
            job.problems.append("ended in %s without a menu" % scenes[-1])
        return
    if len(scenes) == scenes.index("MainMenu") + 1:
        job.problems.append("play led nowhere: the first menu was the last scene")
    if scenes[-1] != "MainMenu":
        job.problems.append("home did not lead back to the menu: ended in " + scenes[-1])
    if job.expect_pass and not set(scenes) - FRONT_SCENES:
        job.problems.append("the level did not open: " + " > ".join(scenes))


# --- plans -----------------------------------------------------------------------------------


class Context:
    pass


def run_all(jobs, ctx):
    done = []
    with concurrent.futures.ThreadPoolExecutor(ctx.jobs) as pool:
        for job in pool.map(lambda j: run_job(j, ctx), jobs):
            done.append(job)
            status = "FAIL" if job.problems else "ok  "
            print("%s %-60s %5.1fs" % (status, job.label, job.seconds), flush=True)
            for line in job.problems:
                print("     " + line, flush=True)
    return done


def scenario_names():
    return [l[0] for l in LEVELS] + ["main_menu"]


def class_jobs(files, modes, kinds, scenarios, escapes, rotate_escapes=False):
    """Every file of these kinds broken at once, one run per mode and scenario. With
    rotate_escapes the modes share the escapes out, each level's once."""
    jobs = []
    chosen = [r for r in files if kind_of(r) in kinds]
    for m, mode in enumerate(modes):
        faults = {r: class_mode(mode, i) for i, r in enumerate(chosen)}
        label = "every %s %s" % ("+".join(sorted(kinds)), mode)
        jobs += [Job("%s: %s" % (label, s), "real", s, faults) for s in scenarios]
        mine = escapes[m :: len(modes)] if rotate_escapes else escapes
        jobs += [Job("%s: escape %s" % (label, s), "escape", s, faults) for s in mine]
    return jobs


def survey_jobs():
    """The pristine content, undrawn (pictures are decoded when a sprite takes them, not when it
    is drawn): which files each scenario opens, and how long it takes."""
    names = scenario_names()
    jobs = [Job("pristine: %s" % s, "real", s, {}, draw=False) for s in names]
    jobs += [Job("pristine: escape %s" % l[0], "escape", l[0], {}, draw=False) for l in LEVELS]
    return jobs


def learn_use(done, ctx):
    for job in done:
        if job.faults:
            continue
        key = job.scenario if job.variant != "escape" else "escape:" + job.scenario
        ctx.used[key] = job.opened
        ctx.cost[key] = job.seconds


def users(rel, ctx, escape, every):
    keys = [k for k, files in ctx.used.items()
            if rel in files and k.startswith("escape:") == escape]
    keys.sort(key=lambda k: ctx.cost[k])
    names = [k.split(":", 1)[-1] for k in keys]
    return names if every else names[:1]


def single_jobs(files, ctx, kinds, modes_of, every, escapes=True):
    """Each file on its own, in the modes modes_of(its index) gives, played by the scenario that
    opens it most cheaply (every: by each that opens it). A node file plays the scenario without
    its expectations, and the escape of its level."""
    jobs = []
    chosen = [r for r in files if kind_of(r) in kinds]
    for i, rel in enumerate(chosen):
        real = users(rel, ctx, False, every and kind_of(rel) not in PICTURES)
        mine = users(rel, ctx, True, every) if kind_of(rel) == "csb" and escapes else []
        if not real and not mine:
            ctx.unused.add(rel)
            continue
        variant = "play" if kind_of(rel) == "csb" else "real"
        # Every picture in every mode is the bulk of the full plan: those runs are not drawn
        # (a sprite decodes its picture when it takes it; the class runs draw broken ones).
        draw = not (every and kind_of(rel) in PICTURES)
        for mode in modes_of(i):
            faults = {rel: mode}
            jobs += [Job("%s %s: %s" % (rel, mode, s), variant, s, faults, True, draw)
                     for s in real]
            jobs += [Job("%s %s: escape %s" % (rel, mode, s), "escape", s, faults, True)
                     for s in mine]
    return jobs


def plan_jobs(plan, files, ctx):
    """Yields batches: the survey first, as the later ones choose their scenarios from it."""
    yield survey_jobs()
    levels = [l[0] for l in LEVELS]
    menu = ["main_menu"]
    if plan == "asan":
        # The decoders on every offset, and each node file's own faults, where the game's code
        # meets missing nodes.
        yield (class_jobs(files, ["cut"], PICTURES | {"plist", "sound"}, menu + levels[::3], [])
               + class_jobs(files, ["mixed"], {"csb"}, menu, levels[:1])
               + single_jobs(files, ctx, {"csb"}, lambda i: [MODES[(i * 3) % len(MODES)]], False,
                             escapes=False))
        return
    every = plan == "full"
    if every:
        yield (class_jobs(files, MODES, PICTURES | {"plist", "sound"}, scenario_names(), levels)
               + class_jobs(files, MODES, {"csb"}, menu, levels[:1])
               + single_jobs(files, ctx, {"csb", "plist"} | PICTURES, lambda i: MODES, True))
        return
    yield (class_jobs(files, CLASS_MODES, PICTURES | {"plist", "sound"}, scenario_names(), levels,
                      True)
           + class_jobs(files, ["mixed"], {"csb"}, menu, levels[:1])
           + single_jobs(files, ctx, {"csb", "plist"}, lambda i: [MODES[i % len(MODES)]], False))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--atelier", required=True, help="the binary")
    ap.add_argument("--assets", default=os.path.join(REPO, "assets"), help="pristine content")
    ap.add_argument("--plan", choices=["ci", "asan", "full"], default="ci")
    ap.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)))
    ap.add_argument("--timeout", type=int, default=120, help="seconds before a run counts as hung")
    ap.add_argument("--keep", action="store_true", help="keep the copies of failed runs")
    ap.add_argument("--verbose", action="store_true", help="list every file no scenario opens")
    args = ap.parse_args()

    ctx = Context()
    ctx.atelier = os.path.abspath(args.atelier)
    ctx.source = os.path.abspath(args.assets)
    ctx.jobs, ctx.timeout, ctx.keep, ctx.verbose = args.jobs, args.timeout, args.keep, args.verbose
    ctx.used, ctx.cost, ctx.unused = {}, {}, set()
    # A test runner's timeout ends the driver with SIGTERM: the scratch copies go all the same.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    ctx.work = tempfile.mkdtemp(prefix="asset-faults-")
    ctx.scripts = Scripts(ctx.work)
    files = inventory(ctx.source)
    ctx.breaker = Breaker(ctx.source, files)
    start = time.monotonic()
    done = []
    try:
        for batch in plan_jobs(args.plan, files, ctx):
            finished = run_all(batch, ctx)
            learn_use(finished, ctx)
            done += finished
    finally:
        shutil.rmtree(ctx.work, ignore_errors=True)
    report(done, files, ctx, time.monotonic() - start)
    return 1 if any(j.problems for j in done) else 0


def report(done, files, ctx, seconds):
    failed = [j for j in done if j.problems]
    cases = {(tuple(sorted(j.faults.items()))) for j in done}
    print("files: %d (%s)" % (len(files), ", ".join(
        "%d %s" % (sum(kind_of(r) == k for r in files), k) for k in ("csb", "plist", "png", "svg", "sound"))))
    never = sorted(set(files) - set().union(*ctx.used.values())) if ctx.used else []
    print("opened by no scenario: %d%s" % (len(never), (": " + " ".join(never)) if
                                            len(never) <= 12 or ctx.verbose else ""))
    if ctx.unused - set(never):
        print("not broken on their own: " + " ".join(sorted(ctx.unused - set(never))))
    singles = {}
    for j in done:
        if j.single:
            (rel, mode), = j.faults.items()
            singles.setdefault(kind_of(rel), set()).add((rel, mode))
    print("files broken on their own: %s" % (", ".join(
        "%s %d files in %d cases" % (k, len({r for r, _ in v}), len(v))
        for k, v in sorted(singles.items())) or "none"))
    print("fault sets: %d, runs: %d, %.0f s of runs in %.0f s" % (
        len(cases), len(done), sum(j.seconds for j in done), seconds))
    print("asset faults: %d passed, %d failed" % (len(done) - len(failed), len(failed)))


if __name__ == "__main__":
    sys.exit(main())
