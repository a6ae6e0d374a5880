#!/usr/bin/env python3
"""A full disk and a read-only data folder, made for real, under the real binary.

Each case plays fault_play.scn, which expects a failed photograph and play going on after it, on
a data folder that is broken before the run or in the middle of a level, while the game is held
in a screenshot the scenario writes into a FIFO (the game waits there until the driver reads). The
run must pass its scenario, log the store's failure once rather than once a write, announce no
write that failed, and leave a store that holds exactly what was announced; once the fault is
lifted the next run must start without a word from the store.

The faults, in the first way this machine allows:
  mount      a small tmpfs, filled up or remounted read-only. Linux will not make a mount
             read-only while a file on it is open for writing, as the store's is, so the folder
             that turns read-only during play is an ext4 image on a loop device, switched
             read-only with ext4's abort (what a storage error does to a phone's folder).
  userns     the same inside a user and mount namespace (unshare -Urm); no loop devices there,
             so during play a read-only mount is laid over the folder: files opened after it
             fail, the store keeps the descriptors it has.
  limits     no mounts at all: RLIMIT_FSIZE with SIGXFSZ ignored for the full disk (set on the
             running process for the mid-play case), a chmod 555 folder under uid 65534 for the
             read-only one (mid-play, only files opened after it fail).
When none works, or a fault cannot be confirmed, the test fails saying so.
"""
import argparse
import errno
import fcntl
import json
import os
import resource
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading

from store_copy import STORE, store_rows

HERE = os.path.dirname(os.path.abspath(__file__))
SCENARIO = os.path.join(HERE, "fault_play.scn")
WRITER = os.path.join(HERE, "sound_toggles.scn")  # leaves a store, and starts on one
HELD = "held.png"  # the scenario's screenshot the game is held in
NOBODY = 65534
REFUSALS = (errno.ENOSPC, errno.EROFS, errno.EACCES, errno.EPERM, errno.EFBIG, errno.EIO)

# name, fault, when, whether a store from an earlier run is there at the start
CASES = [
    ("full disk, no store yet", "full", "start", False),
    ("full disk, a store from before", "full", "start", True),
    ("disk fills during play", "full", "play", True),
    ("read-only folder, no store yet", "readonly", "start", False),
    ("read-only folder, a store from before", "readonly", "start", True),
    ("folder turns read-only during play", "readonly", "play", True),
]


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **kw)


def works(cmd):
    """Whether the command is there and succeeds."""
    return shutil.which(cmd[0]) is not None and run(cmd).returncode == 0


def refused(action):
    """True when the action fails the way a full or read-only folder fails it."""
    try:
        action()
    except OSError as e:
        return e.errno in REFUSALS
    return False


def write_probe(folder):
    """True when a new file of a few pages cannot be written into the folder."""
    probe = os.path.join(folder, "probe")

    def attempt():
        fd = os.open(probe, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        try:
            while os.write(fd, b"x" * 8192) < 8192:
                pass
            os.fsync(fd)
        finally:
            os.close(fd)
    broken = refused(attempt)
    refused(lambda: os.remove(probe))
    return broken


def fill(folder, limit=64 << 20):
    """Writes a filler file until the folder takes no more, or limit bytes (confirm() then says
    the disk is not full)."""
    fd = os.open(os.path.join(folder, "filler"), os.O_WRONLY | os.O_CREAT, 0o644)
    for chunk in (1 << 16, 4096, 1):
        while os.lseek(fd, 0, os.SEEK_CUR) < limit and not refused(
                lambda: os.write(fd, b"\0" * chunk)):
            pass
    os.close(fd)


def tail(text, lines=12):
    return "\n".join(text.splitlines()[-lines:])


class MountWay:
    """Faults made with mounts: real root, or root of a user namespace (no loop devices)."""

    def __init__(self, work, userns):
        self.name = "userns" if userns else "mount"
        self.work = work
        self.loop = not userns and self.loop_works()
        self.mounted = []

    def mount(self, *args):
        r = run(["mount"] + list(args))
        if r.returncode != 0:
            sys.exit("FAIL mount %s: %s" % (" ".join(args), r.stdout.decode().strip()))
        if args[-1] not in self.mounted:
            self.mounted.append(args[-1])

    def loop_works(self):
        image = os.path.join(self.work, "probe.img")
        folder = tempfile.mkdtemp(dir=self.work)
        ok = self.make_ext4(image) and works(["mount", "-o", "loop", image, folder])
        if ok:
            run(["umount", folder])
        return ok

    @staticmethod
    def make_ext4(image):
        with open(image, "wb") as f:
            f.truncate(16 << 20)
        return works(["mkfs.ext4", "-q", "-F", image])

    def folder(self, case):
        folder = tempfile.mkdtemp(dir=self.work)
        if case[1] == "readonly" and case[2] == "play" and self.loop:
            self.image = os.path.join(self.work, "data.img")
            self.make_ext4(self.image)
            self.mount("-o", "loop,errors=remount-ro", self.image, folder)
        else:
            self.mount("-t", "tmpfs", "-o", "size=2m,mode=0755", "tmpfs", folder)
        return folder

    def game(self, case):
        return []

    def limits_files(self, case):
        return False

    def break_folder(self, case, folder, pid):
        if case[1] == "full":
            fill(folder)
            return "the tmpfs filled up"
        if pid is None:
            self.mount("-o", "remount,ro", folder)
            return "the tmpfs remounted read-only"
        if self.loop:
            self.mount("-o", "remount,abort", folder)
            return "ext4 aborted to read-only under the open store"
        self.mount("--bind", folder, folder)
        self.mount("-o", "remount,bind,ro", folder)
        return "a read-only mount laid over the folder (the open store keeps its descriptors)"

    def confirm(self, case, folder, pid):
        return write_probe(folder)

    def store_fails(self, case):
        return case[1] == "full" or case[2] == "start" or self.loop

    def lift(self, case, folder):
        if case[1] == "full":
            os.remove(os.path.join(folder, "filler"))
        elif case[2] == "start":
            self.mount("-o", "remount,rw", folder)
        elif self.loop:
            run(["umount", folder])
            self.mount("-o", "loop", self.image, folder)
        else:
            run(["umount", folder])

    def cleanup(self):
        for folder in reversed(self.mounted):
            while run(["umount", folder]).returncode == 0:
                pass


class LimitWay:
    """No mounts: a file size limit for the full disk, permissions under uid 65534 for read-only."""
    name = "limits"

    def __init__(self, work):
        self.work = work
        os.chmod(work, 0o755)

    def folder(self, case):
        folder = tempfile.mkdtemp(dir=self.work)
        os.chown(folder, NOBODY, NOBODY)
        return folder

    def game(self, case):
        # Root ignores permissions; a limit on a running process needs the same user (the
        # machine may not grant CAP_SYS_RESOURCE), so only the read-only folder gets uid 65534.
        if case[1] == "full":
            return []
        return ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups"]

    def limits_files(self, case):
        """Whether the game starts with a file size limit of 0: the full disk from the start."""
        return case[1] == "full" and case[2] == "start"

    def break_folder(self, case, folder, pid):
        if case[1] == "full":
            if pid is None:
                return "RLIMIT_FSIZE 0 from the start"
            resource.prlimit(pid, resource.RLIMIT_FSIZE, (0, 0))
            return "RLIMIT_FSIZE 0 set on the running game"
        if pid is None:
            for name in os.listdir(folder):
                os.chmod(os.path.join(folder, name), 0o444)
        os.chmod(folder, 0o555)
        return "folder chmod 555 under uid %d" % NOBODY

    def confirm(self, case, folder, pid):
        if case[1] == "full":
            if pid is None:
                return True  # checked on the game's process once it runs
            return resource.prlimit(pid, resource.RLIMIT_FSIZE)[0] == 0
        probe = os.path.join(folder, "probe")
        r = run(self.game(case) + ["sh", "-c", "echo x > '%s'" % probe])
        return r.returncode != 0 and not os.path.exists(probe)

    def store_fails(self, case):
        return case[1] == "full" or case[2] == "start"

    def lift(self, case, folder):
        os.chmod(folder, 0o755)
        for name in os.listdir(folder):
            if os.path.isfile(os.path.join(folder, name)):
                os.chmod(os.path.join(folder, name), 0o644)

    def cleanup(self):
        pass


def choose_way(work, only):
    """The first way this machine allows (or the one asked for); None: run again in a user
    namespace."""
    inside = os.environ.get("ATELIER_FAULT_NS") == "1"
    probe = tempfile.mkdtemp(dir=work)
    mounts = works(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", probe])
    if mounts:
        run(["umount", probe])
    if mounts and only in (None, "userns" if inside else "mount"):
        return MountWay(work, userns=inside)
    if not inside and only in (None, "userns") and works(["unshare", "-Urm", "true"]):
        return None
    if only in (None, "limits") and os.geteuid() == 0 and works(
            ["setpriv", "--reuid=%d" % NOBODY, "true"]):
        return LimitWay(work)
    sys.exit("FAIL cannot make a full disk or a read-only folder here: %s refused" % (
        only or "mount, unshare -Urm and setpriv (as root)"))


class Game:
    """One run of the binary. Its events come on a pipe, which no file size limit touches; the
    pipe is opened to every user because the game reopens it by name, maybe as uid 65534."""

    running = []

    def __init__(self, args, way, case, folder, scenario, limit_files, shots=None):
        def before():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            if limit_files:
                resource.setrlimit(resource.RLIMIT_FSIZE, (0, 0))

        self.fd, write_end = os.pipe()
        os.fchmod(write_end, 0o666)
        self.proc = subprocess.Popen(
            way.game(case) + [args.atelier, "--headless", "--scenario", scenario, "--data", folder,
                              "--events", "/dev/stdout"] + (["--shots", shots] if shots else []),
            stdout=write_end, stderr=subprocess.PIPE, cwd=args.root, preexec_fn=before)
        os.close(write_end)
        Game.running.append(self.proc)
        self.events = []
        self.pending = b""
        self.err = []
        self.drain = threading.Thread(target=lambda: self.err.append(self.proc.stderr.read()),
                                      daemon=True)
        self.drain.start()

    def read(self, block):
        """Takes in what the pipe holds, waiting for something when block: bytes read, or None
        at the end."""
        if not block and not select.select([self.fd], [], [], 0)[0]:
            return 0
        data = os.read(self.fd, 65536)
        if not data:
            return None
        lines = (self.pending + data).split(b"\n")
        self.pending = lines.pop()
        for line in lines:
            e = json.loads(line)
            self.events.append((e["kind"], e["name"], e["detail"]))
        return len(data)

    def holds(self, path):
        """Whether the game has this file open."""
        fds = "/proc/%d/fd" % self.proc.pid
        return path in [os.readlink(os.path.join(fds, n)) for n in os.listdir(fds)]

    def stop(self):
        """Stops the game and takes in every event it wrote before it stopped."""
        self.proc.send_signal(signal.SIGSTOP)
        while True:
            with open("/proc/%d/stat" % self.proc.pid) as f:
                if f.read().rsplit(")", 1)[1].split()[0] in ("T", "t"):
                    break
        while self.read(False):
            pass

    def file_limit_is_zero(self):
        with open("/proc/%d/limits" % self.proc.pid) as f:
            return any(l.startswith("Max file size") and l.split()[3] == "0" for l in f)

    def finish(self):
        while self.read(True) is not None:
            pass
        os.close(self.fd)
        rc = self.proc.wait()
        self.drain.join()
        return rc, b"".join(self.err).decode("utf-8", "replace")


def start_broken(args, way, case, folder):
    """Runs the fault scenario on a folder broken before it, or while the game is held in its
    screenshot. Returns the run, how the fault was made, how many events came before it, and
    what went wrong if the fault could not be made."""
    how = None
    if case[2] == "start":
        how = way.break_folder(case, folder, None)
        if not way.confirm(case, folder, None):
            return None, how, 0, "could not make the fault (%s)" % how
    # The screenshot is written to NAME.tmp first: as a FIFO with a one-page buffer, it holds
    # the game in the middle of writing it until the driver reads (and no file limit applies).
    shots = tempfile.mkdtemp(dir=way.work)
    os.chmod(shots, 0o777)
    fifo = os.path.join(shots, HELD + ".tmp")
    os.mkfifo(fifo)
    os.chmod(fifo, 0o666)
    held = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    fcntl.fcntl(held, fcntl.F_SETPIPE_SZ, 4096)
    game = Game(args, way, case, folder, SCENARIO, way.limits_files(case), shots)
    while game.proc.poll() is None and held not in select.select([held, game.fd], [], [])[0]:
        game.read(False)
    problem = None
    if game.proc.poll() is not None:
        problem = "the run ended before the screenshot it is held in"
    elif case[2] == "start":
        if way.limits_files(case) and not game.file_limit_is_zero():
            problem = "could not make the fault (%s)" % how
    else:
        game.stop()
        if not game.holds(fifo):
            problem = "the game got past the screenshot before it could be held"
        else:
            how = way.break_folder(case, folder, game.proc.pid)
            if not way.confirm(case, folder, game.proc.pid):
                problem = "could not make the fault (%s)" % how
        game.proc.send_signal(signal.SIGCONT)
    before = len(game.events) if case[2] == "play" else 0
    os.set_blocking(held, True)
    while os.read(held, 65536):
        pass
    os.close(held)
    return game, how, before, problem


def judge_run(way, case, rc, err, after_fault):
    """The run on the broken folder: its scenario passed (the failed photograph included), the
    photograph failed once, and the store said so once."""
    problems = []
    if rc != 0:
        problems.append("the run ended with %d:\n%s" % (rc, tail(err)))
    lines = err.splitlines()
    captures = [l for l in lines if l.startswith("capture: cannot write")]
    if len(captures) != 1:
        problems.append("%d failed-capture lines, not 1" % len(captures))
    failures = [l for l in lines
                if l.startswith("settings: could not write") or
                l.startswith("settings: dropped write")]
    if way.store_fails(case) and len(failures) != 1:
        # Writes that store a key's value again succeed anyway (they touch no page); they must
        # not make the store log the next failure once more.
        problems.append("%d lines for failed writes, not 1:\n%s" % (len(failures),
                                                                   tail("\n".join(failures))))
    if not way.store_fails(case) and failures:
        problems.append("the store failed with its descriptors still good:\n" + tail(
            "\n".join(failures)))
    landed = [e for e in after_fault if e[0] == "setting"]
    print("    %d writes announced after the fault, %d store lines, photograph: %s" % (
        len(landed), len(failures), captures[0].split(": ", 2)[-1] if captures else "-"))
    return problems


def judge_store(args, way, case, folder, scratch, expected):
    """With the fault lifted: the store holds what was announced, and the next start finds a
    store it can use, or none, without a word."""
    problems = []
    check, rows = store_rows(folder, scratch)
    rows = rows or {}
    if check != "ok":
        problems.append("integrity_check after the fault: " + check)
    if rows != expected:
        diff = sorted(k for k in set(rows) | set(expected) if rows.get(k) != expected.get(k))
        problems.append("the store does not hold what was announced (key, stored, announced): "
                        "%s" % [(k, rows.get(k), expected.get(k)) for k in diff])
    rc, err = Game(args, way, case, folder, WRITER, False).finish()
    said = [l for l in err.splitlines() if l.startswith("settings:")]
    kept = [n for n in os.listdir(folder) if n.startswith(STORE + ".corrupt")]
    if rc != 0 or said or kept:
        problems.append("the next start after the fault (%d):\n%s" % (rc, tail("\n".join(said))))
    return problems


def play_case(args, way, case):
    folder = way.folder(case)
    scratch = os.path.join(way.work, "copy")
    if case[3]:
        rc, err = Game(args, way, case, folder, WRITER, False).finish()
        if rc != 0:
            return ["the run that writes the store beforehand failed (%d):\n%s" % (rc, tail(err))]
    expected = store_rows(folder, scratch)[1] or {}

    game, how, before, problem = start_broken(args, way, case, folder)
    if problem:
        if game:
            game.proc.send_signal(signal.SIGCONT)
            problem += "\n" + tail(game.finish()[1])
        return [problem]
    rc, err = game.finish()
    print("  %-40s %s" % (case[0], how))
    problems = judge_run(way, case, rc, err, game.events[before:])
    for kind, key, value in game.events:
        if kind == "setting":
            expected[key] = value
    way.lift(case, folder)
    return problems + judge_store(args, way, case, folder, scratch, expected)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("atelier")
    parser.add_argument("root", help="the source tree (scenarios and working folder)")
    parser.add_argument("--way", choices=("mount", "userns", "limits"),
                        help="make the faults this way only (to try the fallbacks)")
    args = parser.parse_args()
    args.atelier = os.path.abspath(args.atelier)
    args.root = os.path.abspath(args.root)

    work = tempfile.mkdtemp(prefix="atelier-faults-")
    way = choose_way(work, args.way)
    if way is None:
        shutil.rmtree(work)
        env = dict(os.environ, ATELIER_FAULT_NS="1")
        return subprocess.call(["unshare", "-Urm", sys.executable] + sys.argv, env=env)
    print("faults made with: " + way.name)
    failed = 0
    try:
        for case in CASES:
            problems = play_case(args, way, case)
            for p in problems:
                print("FAIL %s: %s" % (case[0], p))
            failed += bool(problems)
    finally:
        for proc in Game.running:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        way.cleanup()
        shutil.rmtree(work, ignore_errors=True)
    print("%d of %d cases passed" % (len(CASES) - failed, len(CASES)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
