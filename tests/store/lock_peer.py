#!/usr/bin/env python3
"""The platform side holding the store's write lock while the game plays menu -> hub -> level 1.

Two runs of the level 1 scenario start from copies of one store: one alone, one while another
connection (this script, with Python's sqlite3) holds the write lock for the first HOLD seconds
and commits a key of its own at the end. The locked run must pass its scenario as the free run
does, log nothing about the store (nothing dropped, nothing given up), observe exactly what the
free run observes apart from when its settings land (the same events at the same frames; for each
key, the values it announces are some of the free run's values in their order, ending with the
same last one), and leave the store the free run leaves, plus the peer's key.

No wall time is asserted. The run cannot end before the lock goes: every frame with writes held
back waits a few milliseconds for it, and the scenario has thousands of frames; should it end
first anyway, the script says so, and the store's line about writes given up fails the run too.
"""
import argparse
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

from store_copy import STORE, store_rows

PEER_KEY = ("platformAsked", "bool", 1)  # the peer's own write, committed as it lets go


def play(args, scenario, folder):
    """Runs a scenario on folder; returns the process, started (the caller waits for it)."""
    return subprocess.Popen(
        [args.atelier, "--headless", "--scenario", scenario, "--data", folder,
         "--events", os.path.join(folder, "events.jsonl")],
        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, cwd=args.root)


def finish(proc):
    err = proc.communicate()[1].decode("utf-8", "replace")
    return proc.returncode, err


def events(folder):
    """The run's observations as (frame, kind, name, detail), the folder's path made neutral."""
    out = []
    with open(os.path.join(folder, "events.jsonl")) as f:
        for line in f:
            e = json.loads(line)
            name = e["name"].replace(folder, "DATA")
            out.append((e["frame"], e["kind"], name, e["detail"]))
    return out


def values_by_key(evs):
    by_key = {}
    for frame, kind, key, value in evs:
        if kind == "setting":
            by_key.setdefault(key, []).append(value)
    return by_key


def is_subsequence(part, whole):
    it = iter(whole)
    return all(any(v == w for w in it) for v in part)


def locked_run(args, scenario, folder):
    """Plays while a peer holds the write lock for args.hold seconds. Returns the run's exit code,
    stderr, and whether the run was still going when the lock went."""
    # Let go from a thread of its own while this one collects the run.
    peer = sqlite3.connect(os.path.join(folder, STORE), isolation_level=None,
                           check_same_thread=False)
    peer.execute("BEGIN EXCLUSIVE")
    peer.execute("UPDATE settings SET value = value")
    peer.execute("INSERT OR REPLACE INTO settings VALUES (?, ?, ?)", PEER_KEY)
    proc = play(args, scenario, folder)
    state = {}

    def let_go():
        time.sleep(args.hold)
        state["running"] = proc.poll() is None
        peer.execute("COMMIT")
        peer.close()

    releaser = threading.Thread(target=let_go)
    releaser.start()
    rc, err = finish(proc)
    releaser.join()
    return rc, err, state["running"]


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("atelier")
    parser.add_argument("root", help="the source tree (scenarios and working folder)")
    parser.add_argument("--hold", type=float, default=3.0, help="seconds the peer holds the lock")
    args = parser.parse_args()
    args.atelier = os.path.abspath(args.atelier)
    args.root = os.path.abspath(args.root)
    scenario = os.path.join(args.root, "tests", "scenarios", "level1_room_cleaning.scn")
    writer = os.path.join(args.root, "tests", "store", "sound_toggles.scn")

    work = tempfile.mkdtemp(prefix="atelier-lock-")
    problems = []
    try:
        seed, free, locked = (os.path.join(work, n) for n in ("seed", "free", "locked"))
        os.makedirs(seed)
        rc, err = finish(play(args, writer, seed))  # a store for the peer to lock
        if rc != 0:
            sys.exit("FAIL the run that makes the store ended with %d:\n%s" % (rc, err[-2000:]))
        for folder in (free, locked):
            os.makedirs(folder)
            for suffix in ("", "-wal"):
                if os.path.exists(os.path.join(seed, STORE + suffix)):
                    shutil.copyfile(os.path.join(seed, STORE + suffix),
                                    os.path.join(folder, STORE + suffix))

        free_rc, free_err = finish(play(args, scenario, free))
        locked_rc, locked_err, overlapped = locked_run(args, scenario, locked)
        for name, rc, err in (("free", free_rc, free_err), ("locked", locked_rc, locked_err)):
            if rc != 0:
                problems.append("the %s run ended with %d:\n%s" % (name, rc, err[-2000:]))
            said = [l for l in err.splitlines() if l.startswith("settings:")]
            if said:
                problems.append("the %s run's store spoke:\n%s" % (name, "\n".join(said)))
        if not overlapped:
            problems.append("the locked run ended before the lock went: nothing was tested")

        free_ev, locked_ev = events(free), events(locked)
        others = [e for e in free_ev if e[1] != "setting"]
        locked_others = [e for e in locked_ev if e[1] != "setting"]
        if others != locked_others:
            first = next(i for i, (a, b) in enumerate(zip(others + [None], locked_others + [None]))
                         if a != b)
            problems.append("the runs observe differently from event %d: free %r, locked %r" % (
                first, (others + [None])[first], (locked_others + [None])[first]))
        free_vals, locked_vals = values_by_key(free_ev), values_by_key(locked_ev)
        if set(free_vals) != set(locked_vals):
            problems.append("keys written differ: only free %s, only locked %s" % (
                sorted(set(free_vals) - set(locked_vals)),
                sorted(set(locked_vals) - set(free_vals))))
        for key in sorted(set(free_vals) & set(locked_vals)):
            f, l = free_vals[key], locked_vals[key]
            if f[-1] != l[-1] or not is_subsequence(l, f):
                problems.append("%s: free run announced %s, locked run %s" % (key, f, l))
        # The lock was there from the start: the launch's writes cannot have landed at frame 0.
        landed = [e[0] for e in locked_ev if e[1] == "setting"]
        if not any(e[0] == 0 and e[1] == "setting" for e in free_ev) or (landed and landed[0] == 0):
            problems.append("the launch's writes were not held back (first landed at frame %s)" % (
                landed[0] if landed else "-"))

        free_check, free_rows = store_rows(free, os.path.join(work, "copy"))
        locked_check, locked_rows = store_rows(locked, os.path.join(work, "copy"))
        expected = dict(free_rows or {})
        expected[PEER_KEY[0]] = "true"
        if (free_check, locked_check) != ("ok", "ok"):
            problems.append("integrity_check: free %s, locked %s" % (free_check, locked_check))
        if locked_rows != expected:
            diff = sorted(k for k in set(expected) | set(locked_rows or {})
                          if expected.get(k) != (locked_rows or {}).get(k))
            problems.append("the stores differ (key, free run + peer, locked run): %s" % [
                (k, expected.get(k), (locked_rows or {}).get(k)) for k in diff])
        print("free run: %d settings announced; locked run (peer held the lock %.1f s): %d, the "
              "first at frame %s" % (sum(map(len, free_vals.values())), args.hold,
                                     sum(map(len, locked_vals.values())),
                                     landed[0] if landed else "-"))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for p in problems:
        print("FAIL " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
