#!/usr/bin/env python3
"""SIGKILL at random moments of real play, then the store the killed run left, checked.

Each chain keeps one data folder across its rounds, so every run opens the store a killed run
left behind. A round plays a level scenario (or the sound-button one) with the real binary, kills
it after a seeded random delay, and then checks a copy of the store files with SQLite:
integrity_check is ok, and every key holds the last value the run acknowledged for it. The
acknowledgement is the run's "setting" event, which the game records after the write commits;
the one write in flight at the kill may have committed without it, so at most one key may hold a
value that no event announced. A run that ends before its kill must pass its scenario.
"""
import argparse
import json
import os
import platform
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from store_copy import STORE, store_rows

# x86-64 numbers of the calls a kill can interrupt in the middle of a commit.
SYSCALLS = {"1": "write", "18": "pwrite64", "74": "fsync", "75": "fdatasync"}


def acknowledged(events_path):
    """Settings the run acknowledged, in order; a line cut short by the kill acknowledges nothing."""
    if not os.path.exists(events_path):
        return []
    with open(events_path, "rb") as f:
        text = f.read().decode("utf-8", "replace")
    writes = []
    for line in text.split("\n")[:-1]:
        event = json.loads(line)
        if event["kind"] == "setting":
            writes.append((event["name"], event["detail"]))
    return writes


def syscall_at(pid):
    """What the process was doing just before the kill, as far as /proc tells."""
    try:
        with open("/proc/%d/syscall" % pid) as f:
            first = f.read().split()
    except OSError:
        return "unknown"
    if not first:
        return "unknown"
    if first[0] == "running":
        return "running"
    if platform.machine() == "x86_64":
        return SYSCALLS.get(first[0], "other call")
    return "call " + first[0]


class Chain:
    def __init__(self, args, index, work):
        self.args = args
        self.rng = random.Random("%d/%d" % (args.seed, index))
        self.dir = os.path.join(work, "chain%d" % index)
        self.data = os.path.join(self.dir, "data")
        self.scratch = os.path.join(self.dir, "copy")
        os.makedirs(self.data)
        self.expected = {}  # key -> value the store must hold
        self.durations = {}
        self.stats = {"rounds": 0, "killed": 0, "finished": 0, "unacknowledged landed": 0,
                      "acknowledged writes": 0}
        self.at_kill = {}
        self.failures = []

    def run(self, scenario, delay):
        n = self.stats["rounds"]
        events = os.path.join(self.dir, "events.jsonl")
        if os.path.exists(events):
            os.remove(events)  # a run killed before it opens the file must not leave the last one
        with open(os.path.join(self.dir, "stderr.txt"), "wb") as err:
            started = time.monotonic()
            proc = subprocess.Popen(
                [self.args.atelier, "--headless", "--scenario", scenario, "--data", self.data,
                 "--events", events, "--seed", str(n)],
                stdout=subprocess.DEVNULL, stderr=err, cwd=self.args.root)
            state = None
            if delay is not None:
                time.sleep(delay)
                if proc.poll() is None:
                    state = syscall_at(proc.pid)
                    proc.send_signal(signal.SIGKILL)
            rc = proc.wait()
            elapsed = time.monotonic() - started
        with open(os.path.join(self.dir, "stderr.txt"), "rb") as f:
            stderr = f.read().decode("utf-8", "replace")
        return rc, state, elapsed, events, stderr

    def round(self, scenario, delay):
        name = os.path.basename(scenario)
        n = self.stats["rounds"]
        self.stats["rounds"] += 1
        rc, state, elapsed, events, stderr = self.run(scenario, delay)
        where = "round %d (%s, kill after %s s, seed %d)" % (
            n, name, "-" if delay is None else "%.4f" % delay, self.args.seed)
        if rc >= 0:
            state = None  # it ended on its own just before the signal was sent
        if state is not None:
            if rc != -signal.SIGKILL:
                return self.fail(where, "died of signal %d instead of the kill" % -rc, stderr)
            self.stats["killed"] += 1
            self.at_kill[state] = self.at_kill.get(state, 0) + 1
        else:
            self.stats["finished"] += 1
            if rc != 0:
                return self.fail(where, "the scenario ended with %d before the kill" % rc, stderr)
        store_lines = [line for line in stderr.splitlines() if line.startswith("settings:")]
        if store_lines:
            # A run killed while creating the store leaves an empty file; moving it aside loses
            # nothing only while nothing was ever acknowledged.
            fresh = not self.expected and all("the file is empty" in l for l in store_lines)
            if not fresh:
                return self.fail(where, "the store complained", "\n".join(store_lines))

        writes = acknowledged(events)
        self.stats["acknowledged writes"] += len(writes)
        for key, value in writes:
            self.expected[key] = value
        check, rows = store_rows(self.data, self.scratch)
        rows = rows or {}
        if check != "ok":
            return self.fail(where, "integrity_check: " + check, "")
        lost = sorted(k for k in self.expected if k not in rows)
        if lost:
            return self.fail(where, "acknowledged keys missing: %s" % lost, "")
        differ = sorted(k for k in rows if self.expected.get(k) != rows[k])
        if len(differ) > 1 or (differ and state is None):
            detail = ", ".join("%s: store %r, acknowledged %r" % (k, rows[k], self.expected.get(k))
                               for k in differ)
            return self.fail(where, "store differs from the acknowledged writes", detail)
        if differ:
            self.stats["unacknowledged landed"] += 1
        self.expected = rows
        self.durations.setdefault(scenario, elapsed)
        return True

    def fail(self, where, what, detail):
        self.failures.append("%s: %s\n%s" % (where, what, detail.strip()[-2000:]))
        return False

    def play(self, scenarios, rounds):
        # One whole run of each first: it must pass on the store the others leave, and its length
        # bounds the kill delays.
        for scenario in scenarios:
            if not self.round(scenario, None):
                return
        while self.stats["rounds"] < rounds:
            scenario = self.rng.choice(scenarios)
            delay = self.rng.uniform(0, self.durations[scenario] * 1.05)
            if not self.round(scenario, delay):
                return


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("atelier")
    parser.add_argument("root", help="the source tree (scenarios and working folder)")
    parser.add_argument("--rounds", type=int, default=1000, help="rounds over all chains")
    parser.add_argument("--chains", type=int, default=2, help="data folders played at once")
    parser.add_argument("--seed", type=int, default=None)
    args = parser.parse_args()
    if args.seed is None:
        args.seed = random.SystemRandom().randrange(1 << 31)
    args.atelier = os.path.abspath(args.atelier)
    levels = sorted(os.path.join(args.root, "tests", "scenarios", f)
                    for f in os.listdir(os.path.join(args.root, "tests", "scenarios"))
                    if f.startswith("level") and f.endswith(".scn"))
    scenarios = levels + [os.path.join(args.root, "tests", "store", "sound_toggles.scn")]

    started = time.monotonic()
    work = tempfile.mkdtemp(prefix="atelier-kill-")
    chains = [Chain(args, i, work) for i in range(args.chains)]
    share = [args.rounds // args.chains + (i < args.rounds % args.chains) for i in range(args.chains)]
    threads = [threading.Thread(target=c.play, args=(scenarios, n)) for c, n in zip(chains, share)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    shutil.rmtree(work)

    total = {k: sum(c.stats[k] for c in chains) for k in chains[0].stats}
    at_kill = {}
    for c in chains:
        for k, v in c.at_kill.items():
            at_kill[k] = at_kill.get(k, 0) + v
    print("seed %d: %d rounds in %.1f s over %d chains: %d killed, %d ran to the end" % (
        args.seed, total["rounds"], time.monotonic() - started, args.chains, total["killed"],
        total["finished"]))
    print("at the kill: " + ", ".join("%s %d" % kv for kv in sorted(at_kill.items())))
    print("%d acknowledged writes checked; %d kills left a committed write unacknowledged" % (
        total["acknowledged writes"], total["unacknowledged landed"]))
    failures = [f for c in chains for f in c.failures]
    failures += ["chain %d stopped after %d of its %d rounds (see above)" % (i, c.stats["rounds"], n)
                 for i, (c, n) in enumerate(zip(chains, share))
                 if not c.failures and c.stats["rounds"] < n]
    for f in failures:
        print("FAIL " + f)
    if total["killed"] == 0:
        print("FAIL no round was killed")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
