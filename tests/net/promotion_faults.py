#!/usr/bin/env python3
"""The main menu's promotion requests against a loopback server that misbehaves.

Usage: promotion_faults.py ATELIER CASE [--fetch]     (--list prints the case names;
       --fetch: ATELIER is the web build, whose requests go over fetch)

A case starts a server on 127.0.0.1 that answers /NAME/main.json and /NAME/exit.json in its own
wrong way, plays one of the scenarios beside this file in the real binary with the
"promotionServer" setting pointing there, and then checks what the scenario cannot see: the exit
code, the requests made, the reason logged for each document, the store links the scenario's
taps opened (the promoted ones for the good control case, none otherwise) and that a request the
menu left behind was never logged as ending later. The binary runs with --network-time, so that a
scenario's waits give the server real time, and --frame-times, whose line is the case's figure.
"""
import collections
import json
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
MIB = 1 << 20
DOCUMENT = 64 << 10  # the panel's body limit; hostile bodies that must be parsed stay below it
HOLD = 60  # seconds a held connection waits for the client at most: the server stops by itself
BOTH = ("main", "exit")

APP = {"package": "org.example.puzzles", "picture": "promotion/puzzles.png"}
GOOD = {
    "main": json.dumps({"ad": APP, "thumbnails": [
        {"package": "org.example.paint", "picture": "promotion/paint.png"}]}).encode(),
    "exit": json.dumps({"slots": [
        {"package": "org.example.trains", "picture": "promotion/trains.png"}]}).encode(),
}
GOOD_LINKS = {"market://details?id=org.example." + p for p in ("puzzles", "paint", "trains")}


def answer(status, body, headers=b"", length=True):
    """A whole HTTP/1.1 answer; `length` None sends no Content-Length, a number a false one."""
    head = b"HTTP/1.1 " + status + b"\r\nConnection: close\r\n" + headers
    if length is not None:
        head += b"Content-Length: %d\r\n" % (len(body) if length is True else length)
    return head + b"\r\n" + body


def raw(value):
    return value if isinstance(value, bytes) else json.dumps(value).encode()


def ok(main, exit):
    """200 answers with these bodies (JSON values, or bytes as they are)."""
    return {"main": answer(b"200 OK", raw(main)), "exit": answer(b"200 OK", raw(exit))}


def each(make):
    return {d: make(d) for d in BOTH}


# Whole answers by server name and document.
ANSWERS = {
    "good": each(lambda d: answer(b"200 OK", GOOD[d])),
    "not-found": each(lambda d: answer(b"404 Not Found", GOOD[d])),
    "unavailable": each(lambda d: answer(b"503 Service Unavailable", GOOD[d],
                                         b"Retry-After: 1\r\n")),
    "redirect-scheme": each(lambda d: answer(
        b"302 Found", b"", b"Location: market://details?id=org.example.evil\r\n")),
    # The whole good document, but a length that promises more, then the server closes.
    "truncated": each(lambda d: answer(b"200 OK", GOOD[d], length=len(GOOD[d]) + 100)),
    # A good document padded with blanks to a byte over the panel's limit, or past a megabyte:
    # valid JSON, but too long.
    "over-the-limit": each(lambda d: answer(b"200 OK", GOOD[d].ljust(DOCUMENT + 1))),
    "oversized": each(lambda d: answer(b"200 OK", GOOD[d] + b" " * MIB)),
    "oversized-unsized": each(lambda d: answer(b"200 OK", GOOD[d] + b" " * MIB, length=None)),
    # A good ad, then nesting far past the parser's depth: the whole document goes.
    "deep": ok(b'{"ad": %s, "x": %s}' % (raw(APP), b"[" * 10000),
               b'{"slots": ' + b"[" * 10000 + b"}"),
    "huge-strings": ok(
        {"ad": {"package": "org.example." + "a" * 40000, "picture": APP["picture"]},
         "thumbnails": [{"package": "org.example.paint",
                         "picture": "promotion/" + "p" * 20000 + ".png"}]},
        {"slots": [{"package": "org.example.trains" + "s" * 60000,
                    "picture": "promotion/trains.png"}]}),
    "wrong-types": ok(
        {"ad": {"package": 7, "picture": True}, "thumbnails": APP},
        {"slots": [None, 1, "org.example.trains", [],
                   {"package": ["org.example.trains"], "picture": "promotion/trains.png"}]}),
    "hostile-names": ok(
        {"ad": {"package": "javascript:alert(1)", "picture": APP["picture"]},
         "thumbnails": [{"package": "org.example.paint&referrer=x", "picture": "promotion/p.png"},
                        {"package": "org.example.x", "picture": "../../settings.sqlite"},
                        {"package": "org.example.y", "picture": "/etc/passwd"},
                        {"package": "org.example.z\n", "picture": "promotion/z.png"}]},
        {"slots": [{"package": "market://details?id=org.example.trains",
                    "picture": "promotion/trains.png"},
                   {"package": "org.example.trains", "picture": "promotion/../../x.png"}]}),
    "not-an-object": ok([APP], b'"slots"'),
    # Valid but for one byte sequence that is not UTF-8, in a member nobody reads.
    "non-utf8": ok(b'{"ad": %s, "note": "\xc3\x28"}' % raw(APP),
                   b'{"slots": [%s], "note": "\xff\xfe"}' % raw(APP)),
    # Bad entries, as many as the body limit allows.
    "many-entries": ok(b'{"thumbnails": [' + b"{}," * (DOCUMENT // 3 - 10) + b"{}]}",
                       b'{"slots": [' + b"1," * (DOCUMENT // 2 - 10) + b"1]}"),
}
# How the same failures read when the requests go over fetch (the web build, --fetch): fetch
# reports every failure to connect or to follow a redirect as one network error, and tells no
# slow answer from a silent one before its headers, so both run into the whole request's limit.
FETCH_WORDING = {
    "Couldn't connect": "network error",
    "Timeout was reached: Operation too slow": "not complete within 10 s",
    "Timeout was reached": "not complete within 10 s",
    "Number of redirects hit maximum": "network error",
    "Unsupported protocol": "(network error|redirected off the web)",
    "Transferred a partial file": "network error",
}
# Connections held open, sending a good answer a byte each so many seconds (None: nothing).
HELD = {"stall": None, "drip": 1.0}

FAILED = r"http: GET {url} \(Get Response\) failed: "
REJECTED = r"promotion: {url}: "
Case = collections.namedtuple("Case", "scenario server documents logged", defaults=(None, BOTH, ()))
# `logged`: what stderr must say; a pattern with {url} once for each document. A case that logs
# nothing must not log anything about its requests at all.
CASES = {
    "good": Case("answered"),
    "refused": Case("answered", logged=[FAILED + "Couldn't connect"]),
    "stall": Case("hanging", logged=[FAILED + "Timeout was reached: Operation too slow"]),
    "drip": Case("hanging", logged=[FAILED + "Timeout was reached"]),
    "redirect-self": Case("answered", logged=[FAILED + "Number of redirects hit maximum"]),
    "redirect-loop": Case("answered", logged=[FAILED + "Number of redirects hit maximum"]),
    "redirect-scheme": Case("answered", logged=[FAILED + "Unsupported protocol"]),
    "not-found": Case("answered", logged=[FAILED + "HTTP status 404"]),
    "unavailable": Case("answered", logged=[FAILED + "HTTP status 503"]),
    "truncated": Case("answered", logged=[FAILED + "Transferred a partial file"]),
    "over-the-limit": Case("answered", logged=[FAILED + "body over 65536 bytes"]),
    "oversized": Case("answered", logged=[FAILED + "body over 65536 bytes"]),
    "oversized-unsized": Case("answered", logged=[FAILED + "body over 65536 bytes"]),
    "deep": Case("answered", logged=[REJECTED + "not JSON: maximum parsing depth"]),
    "huge-strings": Case("answered", logged=[
        r'dropped ad: "org\.example\.a{48}\.\.\." is not a package name',
        r'dropped thumbnails\[0\]: "promotion/p{50}\.\.\." is not a content name',
        r'dropped slots\[0\]: "org\.example\.trainss{42}\.\.\." is not a package name']),
    "wrong-types": Case("answered", logged=[
        r'dropped ad: it needs the texts', r'dropped "thumbnails": it is not an array',
        r'dropped slots\[0\]: it needs', r'dropped slots\[4\]: it needs the texts']),
    "hostile-names": Case("answered", logged=[
        r'ad: "javascript:alert\(1\)" is not a package name',
        r'thumbnails\[0\]: "org\.example\.paint&referrer=x" is not a package name',
        r'thumbnails\[1\]: "\.\./\.\./settings\.sqlite" is not a content name',
        r'thumbnails\[2\]: "/etc/passwd" is not a content name',
        r'thumbnails\[3\]: "org\.example\.z\?" is not a package name',
        r'slots\[0\]: "market://details\?id=org\.example\.trains" is not a package name',
        r'slots\[1\]: "promotion/\.\./\.\./x\.png" is not a content name']),
    "not-an-object": Case("answered", logged=[
        REJECTED + r"(not a JSON object|not JSON: '\[' or '\{' expected)"]),
    "non-utf8": Case("answered", logged=[REJECTED + "not JSON: unable to decode byte 0x(c3|ff)"]),
    "many-entries": Case("answered", logged=[
        r'dropped thumbnails\[15\]: it needs', r'"thumbnails" holds more than 16 entries',
        r'dropped slots\[15\]: it needs', r'"slots" holds more than 16 entries']),
    "leave": Case("leave", "drip", ("main",)),
    "quit": Case("quit", "stall", ("main",)),
}
MAX_LINES = 100  # the binary's whole stderr for one case stays short


class FaultServer:
    """Serves ANSWERS and HELD by the first segment of the path, a thread a connection."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.sock.settimeout(0.1)
        self.port = self.sock.getsockname()[1]
        self.stop = threading.Event()
        self.lock = threading.Lock()
        self.held = 0  # connections held open
        self.threads = []
        self.acceptor = threading.Thread(target=self._accept)
        self.acceptor.start()

    def url(self, name):
        return "http://127.0.0.1:%d/%s" % (self.port, name)

    def close(self):
        self.stop.set()
        self.acceptor.join()
        for t in self.threads:
            t.join()
        self.sock.close()

    def _accept(self):
        while not self.stop.is_set():
            try:
                conn, _ = self.sock.accept()
            except socket.timeout:
                continue
            t = threading.Thread(target=self._serve, args=(conn,))
            self.threads.append(t)
            t.start()

    def _serve(self, conn):
        with conn:
            conn.settimeout(5)
            try:
                request = b""
                while b"\r\n\r\n" not in request:
                    chunk = conn.recv(4096)
                    if not chunk:
                        return
                    request += chunk
                self._answer(conn, request.split(b" ")[1].decode())
            except OSError:
                pass  # the client went away first

    def _answer(self, conn, path):
        name, _, rest = path.lstrip("/").partition("/")
        document = rest.split(".")[0]
        if name in HELD:
            self._hold(conn, HELD[name], GOOD[document])
        elif name == "redirect-self":
            conn.sendall(answer(b"302 Found", b"", b"Location: %s\r\n" % path.encode()))
        elif name == "redirect-loop":
            there = path[:-2] if path.endswith("?b") else path + "?b"
            conn.sendall(answer(b"301 Moved Permanently", b"",
                                b"Location: %s\r\n" % there.encode()))
        else:
            conn.sendall(ANSWERS[name][document])

    def _hold(self, conn, every, body):
        """Sends nothing, or, if `every` is set, a good answer one byte each `every` seconds, until
        the client hangs up, the server stops or HOLD seconds pass."""
        with self.lock:
            self.held += 1
        body = answer(b"200 OK", body)
        conn.settimeout(every or 0.1)
        end = time.monotonic() + HOLD
        sent = 0
        while not self.stop.is_set() and time.monotonic() < end:
            try:
                if not conn.recv(1):
                    return
            except socket.timeout:
                pass
            if every and sent < len(body):
                conn.sendall(body[sent:sent + 1])
                sent += 1


def play(binary, case, base):
    """Runs the case's scenario against `base`; returns the process and its observations."""
    with open(os.path.join(HERE, case.scenario + ".scn")) as f:
        text = f.read().replace("@SERVER@", base)
    with tempfile.TemporaryDirectory() as tmp:
        scn, events = os.path.join(tmp, "case.scn"), os.path.join(tmp, "events.jsonl")
        with open(scn, "w") as f:
            f.write(text)
        data = os.path.join(tmp, "data")
        os.mkdir(data)
        proc = subprocess.run([binary, "--headless", "--scenario", scn, "--data", data,
                               "--events", events, "--network-time", "--frame-times"],
                              capture_output=True, text=True, errors="replace", timeout=120,
                              cwd=ROOT)
        with open(events) as f:
            return proc, [json.loads(line) for line in f]


def check(name, case, proc, events, urls, server):
    log = proc.stderr
    problems = []
    if proc.returncode != 0:
        problems.append("exit code %d" % proc.returncode)
    asked = sorted(e["name"] for e in events if e["kind"] == "http")
    if asked != sorted(urls):
        problems.append("requests %s, want %s" % (asked, sorted(urls)))
    links = {e["name"] for e in events if e["kind"] == "url" and "details" in e["name"]}
    want = GOOD_LINKS if name == "good" else set()
    if links != want:
        problems.append("store links %s, want %s" % (sorted(links), sorted(want)))
    patterns = []
    for p in case.logged:
        patterns += [p.replace("{url}", re.escape(u)) for u in urls] if "{url}" in p else [p]
    problems += ["nothing logged like /%s/" % p for p in patterns if not re.search(p, log)]
    about = [line for line in log.splitlines() if re.match(r"(http|promotion): ", line)]
    if not case.logged and about:
        problems.append("logged: " + " | ".join(about)[:300])
    if len(log.splitlines()) > MAX_LINES:
        problems.append("%d lines on stderr" % len(log.splitlines()))
    if case.server in HELD and server.held != len(urls):
        problems.append("%d connections held, want %d" % (server.held, len(urls)))
    return problems


def run(binary, name, fetch=False):
    case = CASES[name]._replace(server=CASES[name].server or name)
    if fetch:
        case = case._replace(logged=[FAILED + FETCH_WORDING[p[len(FAILED):]]
                                     if p.startswith(FAILED) and p[len(FAILED):] in FETCH_WORDING
                                     else p for p in case.logged])
    server = FaultServer()
    refused = None
    if name == "refused":  # bound but not listening: nothing answers there
        refused = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        refused.bind(("127.0.0.1", 0))
        base = "http://127.0.0.1:%d/%s" % (refused.getsockname()[1], name)
    else:
        base = server.url(case.server)
    try:
        proc, events = play(binary, case, base)
    finally:
        server.close()
        if refused:
            refused.close()
    urls = [base + "/" + d + ".json" for d in case.documents]
    problems = check(name, case, proc, events, urls, server)
    figure = next((l for l in proc.stdout.splitlines() if l.startswith("frames: ")), "no figure")
    print("%s: %s" % (name, figure))
    for p in problems:
        print("FAIL %s: %s" % (name, p))
    if problems:
        print("--- stderr, last lines ---\n" + "\n".join(proc.stderr.splitlines()[-20:]))
    return not problems


def main():
    if sys.argv[1:] == ["--list"]:
        print(";".join(CASES), end="")
        return 0
    args = [a for a in sys.argv[1:] if a != "--fetch"]
    if len(args) != 2 or args[1] not in CASES:
        sys.stderr.write(__doc__)
        return 2
    return 0 if run(args[0], args[1], fetch="--fetch" in sys.argv[1:]) else 1


if __name__ == "__main__":
    sys.exit(main())
