#!/usr/bin/env python3
"""redtrace-hill serve over real sockets on 127.0.0.1, each part a CTest test:

    serve_test.py PART --hill build/.../redtrace-hill --warriors examples/source

api        every route and status of the JSON API: 200, 202, 400, 401, 404, 413 and 429 with
           Retry-After (the hill's hourly rate and the queue's limit); a source shown only to its
           author on a closed hill; a failed challenge with the assembler's messages; the access
           log without the token
malformed  garbage, a header line too large, a target too long, a body shorter than its length
           and one above 64 KiB on raw sockets, after each of which the server still answers
load       200 reads and 30 submissions at once: each submission played exactly once, the
           standings those of redtrace-hill run on the same challenges; read latency idle and
           while challenges play printed
kill       kill -9 during the burst and a restart: nothing accepted lost or doubled
signal     SIGTERM while a challenge commits: exit 0, the challenge done; SIGINT when idle: exit 0
"""
import argparse
import concurrent.futures
import http.client
import json
import os
import re
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

from redtrace_test.checks import FAILURES, check


def run(args, check_status=0, env=None):
    p = subprocess.run(args, capture_output=True, text=True, env=env, timeout=600)
    if check_status is not None and p.returncode != check_status:
        raise SystemExit("%r exited %d, not %d:\n%s%s" % (args, p.returncode, check_status, p.stdout, p.stderr))
    return p


class Server:
    """redtrace-hill serve on a port of 127.0.0.1 the system chose; its standard error kept."""

    def __init__(self, binary, db, *options, env=None):
        self.process = subprocess.Popen([binary, "serve", db, "--listen", "127.0.0.1:0"] + list(options),
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
        self.lines = []
        self.changed = threading.Condition()
        first = self.process.stderr.readline()
        found = re.search(r"listening on http://127\.0\.0\.1:(\d+)$", first.strip())
        if not found:
            self.process.kill()
            raise SystemExit("the server did not start: %r %s" % (first, self.process.stderr.read()))
        self.port = int(found.group(1))
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stderr:
            with self.changed:
                self.lines.append(line.rstrip("\n"))
                self.changed.notify_all()

    def wait_line(self, pattern, seconds):
        end = time.time() + seconds
        with self.changed:
            while True:
                for line in self.lines:
                    if re.search(pattern, line):
                        return line
                if time.time() > end:
                    check(False, "waited %d s for a line %r" % (seconds, pattern))
                    return None
                self.changed.wait(0.2)

    def request(self, method, path, body=None, token=None, headers=None):
        """(status, headers, JSON) of one request on a connection of its own."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        sent = dict(headers or {})
        if token is not None:
            sent["Authorization"] = "Bearer " + token
        connection.request(method, path, body=body, headers=sent)
        response = connection.getresponse()
        data = response.read()
        connection.close()
        try:
            parsed = json.loads(data)
        except ValueError:
            parsed = None
        return response.status, dict(response.getheaders()), parsed

    def get(self, path, token=None):
        return self.request("GET", path, token=token)

    def stop(self, sig=signal.SIGTERM):
        self.process.send_signal(sig)
        status = self.process.wait(timeout=300)
        self.reader.join(timeout=10)
        return status

    def kill(self):
        self.process.kill()
        self.process.wait()
        self.reader.join(timeout=10)


def raw(port, data, seconds=20):
    """Sends bytes on a raw socket and reads what comes back until the server closes."""
    s = socket.create_connection(("127.0.0.1", port), timeout=seconds)
    try:
        s.sendall(data)
    except OSError:
        pass
    received = b""
    try:
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            received += chunk
    except OSError:
        pass
    s.close()
    return received


def variant(source, k):
    """A source of its own: the name marked and a DAT with the number k before END."""
    source = re.sub(r"^;name (.*)$", lambda m: ";name %s v%d" % (m.group(1), k), source, count=1, flags=re.M)
    line = "        dat     #%d, #%d\n" % (k, k)
    end = re.search(r"^\s*end\b", source, flags=re.M | re.I)
    return source[:end.start()] + line + source[end.start():] if end else source + line


def examples(folder):
    return [open(os.path.join(folder, f)).read() for f in sorted(os.listdir(folder)) if f.endswith(".red")]


def hill_cli(args, db, *words):
    return run([args.hill, words[0], db] + list(words[1:]))


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))] if ordered else 0.0


def api_test(args, work):
    db = os.path.join(work, "api.db")
    hill_cli(args, db, "create", "closed", "--rounds", "2", "--size", "4", "--challenges-per-hour", "2")
    hill_cli(args, db, "create", "open", "--rounds", "2", "--size", "4", "--open")
    ann = hill_cli(args, db, "player", "ann").stdout.strip()
    bob = hill_cli(args, db, "player", "bob").stdout.strip()
    sources = examples(args.warriors)
    server = Server(args.hill, db, "--workers", "1")

    status, _, body = server.get("/api/hills")
    check(status == 200 and [h["name"] for h in body["hills"]] == ["closed", "open"], "the hills: %r" % body)
    check(body["hills"][0]["settings"]["challenges_per_hour"] == 2 and body["hills"][1]["settings"]["open"],
          "each hill's settings: %r" % body)

    # Submissions and their refusals.
    cases = [
        ("no token", "closed", None, sources[0], {}, 401),
        ("an unknown token", "closed", "0" * 64, sources[0], {}, 401),
        ("not a bearer token", "closed", None, sources[0], {"Authorization": "Basic YW5uOng="}, 401),
        ("an unknown hill", "nowhere", ann, sources[0], {}, 404),
        ("an empty body", "closed", ann, "", {}, 400),
    ]
    for what, hill, token, source, headers, expected in cases:
        status, headers_back, body = server.request("POST", "/api/hills/%s/challenges" % hill, source, token, headers)
        check(status == expected and body["status"] == expected and body["message"],
              "%s: %d %r, not %d" % (what, status, body, expected))
        if expected == 401:
            check(headers_back.get("WWW-Authenticate") == "Bearer", what + ": WWW-Authenticate")
    status, headers, body = server.request("POST", "/api/hills/closed/challenges", sources[1], ann)
    check(status == 202 and body["status"] == "queued" and body["place"] >= 1, "a challenge queued: %r" % body)
    check(headers.get("Location") == "/api/challenges/%d" % body["id"], "its Location: %r" % headers)
    first = body["id"]
    status, _, body = server.request("POST", "/api/hills/closed/challenges", sources[2], bob)
    check(status == 202, "bob's challenge queued: %r" % body)
    status, _, body = server.request("POST", "/api/hills/closed/challenges", "this is not redcode !!!\n", ann)
    check(status == 202, "a challenge that will fail is queued: %r" % body)
    broken = body["id"]
    status, headers, body = server.request("POST", "/api/hills/closed/challenges", sources[3], ann)
    check(status == 429 and body["status"] == 429, "ann's third challenge in an hour: %d %r" % (status, body))
    retry = int(headers.get("Retry-After", "0"))
    check(0 < retry <= 3600, "Retry-After of the hourly rate: %r" % headers)
    status, _, body = server.request("POST", "/api/hills/open/challenges", sources[3], ann)
    check(status == 202, "the open hill has no rate: %r" % body)

    def settled(challenge):
        return server.get("/api/challenges/%d" % challenge)[2]["status"] in ("done", "failed")

    end = time.time() + 120
    while time.time() < end and not all(settled(c) for c in (first, broken, body["id"])):
        time.sleep(0.1)
    status, _, done = server.get("/api/challenges/%d" % first)
    check(status == 200 and done["status"] == "done" and done["hill"] == "closed" and done["warrior"] > 0,
          "a challenge done: %r" % done)
    status, _, failed = server.get("/api/challenges/%d" % broken)
    check(failed["status"] == "failed" and "submission.red" in failed["messages"],
          "a failed challenge with the assembler's messages: %r" % failed)
    status, _, second = server.get("/api/challenges/%d" % (first + 1))
    check(second["status"] == "done" and len(second["results"]) == 1 and second["results"][0]["id"] == done["warrior"],
          "the second challenge's results against the first: %r" % second)
    played = second["results"][0]
    check(played["wins"] + played["losses"] + played["ties"] == 2, "two rounds a pairing: %r" % played)

    status, _, standings = server.get("/api/hills/closed")
    cli = json.loads(hill_cli(args, db, "standings", "closed", "--json").stdout)
    check(status == 200 and standings["warriors"] == cli["warriors"] and standings["settings"]["size"] == 4,
          "the hill's standings are those of standings --json: %r %r" % (standings, cli))
    for w in standings["warriors"]:
        check(abs(w["wins"] + w["losses"] + w["ties"] - 100) < 1e-9, "per cents sum to 100: %r" % w)
    status, _, history = server.get("/api/hills/closed/history")
    cli = json.loads(hill_cli(args, db, "history", "closed", "--json").stdout)
    check(status == 200 and history["challenges"] == cli["challenges"] and history["hill"] == "closed",
          "the history is that of history --json: %r" % history)

    # The source of a warrior on a closed hill: its author's alone; on an open hill everyone's.
    path = "/api/hills/closed/warriors/%d" % done["warrior"]
    for what, token, shown in (("no token", None, False), ("another player", bob, False), ("its author", ann, True)):
        status, _, warrior = server.get(path, token)
        check(status == 200 and ("source" in warrior) == shown and len(warrior["results"]) == 1,
              "a closed hill's warrior seen with %s: %r" % (what, warrior))
        if shown:
            check(warrior["source"] == sources[1] and warrior["load_file"], "the author's source: %r" % warrior)
    # The profile of a warrior that entered against another: a count for each of its instructions.
    status, _, entered = server.get("/api/hills/closed/warriors/%d" % second["warrior"], bob)
    instructions = [line for line in entered.get("load_file", "").splitlines()
                    if line and not line.startswith(";") and line.split()[0] not in ("ORG", "PIN", "END")]
    profile = entered.get("profile", {"own": [], "elsewhere": 0})
    check(len(profile["own"]) == len(instructions) and sum(profile["own"]) > 0,
          "its profile over its entry challenge: %r" % entered)
    check("profile" not in server.get(path, ann)[2], "no profile for a warrior that entered unopposed")
    status, _, opened = server.get("/api/hills/open/warriors/%d" % (done["warrior"] + 2))
    check(status == 200 and opened["source"] == sources[3], "an open hill's source for all: %r" % opened)
    status, _, body = server.get(path, "f" * 64)
    check(status == 401, "a warrior asked for with an unknown token: %r" % body)

    for path in ("/api/hills/nowhere", "/api/hills/nowhere/history", "/api/hills/closed/warriors/999",
                 "/api/hills/open/warriors/%d" % done["warrior"], "/api/hills/closed/warriors/x",
                 "/api/challenges/999", "/api/challenges/0", "/api/challenges/99999999999999999999", "/api/nothing"):
        status, _, body = server.get(path)
        check(status == 404 and body["status"] == 404 and body["message"], "%s: %d %r" % (path, status, body))
    status, _, body = server.request("POST", "/api/hills/closed/challenges", "x" * (64 * 1024 + 1), ann)
    check(status == 413 and body["status"] == 413, "a body above 64 KiB: %d %r" % (status, body))
    status, _, body = server.request("POST", "/api/hills/open/challenges", "x" * (64 * 1024), ann,
                                     {"Content-Type": "text/plain"})
    check(status == 202, "a body of 64 KiB is taken: %d %r" % (status, body))
    form = {"Content-Type": "application/x-www-form-urlencoded"}
    status, _, body = server.request("POST", "/api/hills/open/challenges", "y" * (8 * 1024 + 1), ann, form)
    check(status == 413 and "8 KiB" in body["message"], "a URL-encoded body above 8 KiB: %d %r" % (status, body))
    multipart = {"Content-Type": "multipart/form-data; boundary=XX"}
    status, _, body = server.request("POST", "/api/hills/open/challenges",
                                     "--XX\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\nz\r\n--XX--\r\n",
                                     ann, multipart)
    check(status == 400 and "multipart" in body["message"], "a multipart body: %d %r" % (status, body))
    # A hill's name percent-encoded in the path.
    hill_cli(args, db, "create", "two words", "--rounds", "2")
    status, _, body = server.get("/api/hills/two%20words")
    check(status == 200 and body["hill"] == "two words", "a percent-encoded hill's name: %r" % body)

    check(server.stop() == 0, "stopped by SIGTERM with exit 0")
    log = "\n".join(server.lines)
    check(ann not in log and bob not in log, "no token in the log")
    check(re.search(r"^redtrace-hill: POST /api/hills/closed/challenges 202 \d+\.\d ms$", log, re.M),
          "an access-log line: method, path, status, milliseconds")
    check(re.search(r"^redtrace-hill: GET /api/challenges/999 404 \d+\.\d ms$", log, re.M), "a 404 logged")

    # A full queue: no worker plays, two challenges may wait.
    server = Server(args.hill, db, "--workers", "0", "--queue-limit", "2")
    answers = [server.request("POST", "/api/hills/open/challenges", variant(sources[4], k), bob) for k in range(3)]
    check([a[0] for a in answers] == [202, 202, 429], "the queue's limit: %r" % answers)
    check(answers[1][2]["place"] == 2, "the second waits second: %r" % answers[1][2])
    check(int(answers[2][1].get("Retry-After", "0")) > 0, "Retry-After of a full queue: %r" % answers[2][1])
    status, _, queued = server.get("/api/challenges/%d" % answers[1][2]["id"])
    check(queued["status"] == "queued" and queued["place"] == 2, "a queued challenge's place: %r" % queued)
    check(server.stop(signal.SIGINT) == 0, "stopped by SIGINT with exit 0")


def malformed_test(args, work):
    db = os.path.join(work, "malformed.db")
    hill_cli(args, db, "create", "h", "--rounds", "2")
    token = hill_cli(args, db, "player", "ann").stdout.strip()
    server = Server(args.hill, db, "--workers", "0")
    auth = b"Authorization: Bearer " + token.encode() + b"\r\n"
    cases = [
        ("garbage", b"\x00\x01\xffnot http at all\r\n\r\n", b"HTTP/1.1 400 "),
        ("a header line too large", b"GET /api/hills HTTP/1.1\r\nHost: a\r\nX-Big: " + b"a" * 20000 + b"\r\n\r\n",
         b"HTTP/1.1 400 "),
        ("a target too long", b"GET /" + b"a" * 10000 + b" HTTP/1.1\r\nHost: a\r\n\r\n", b"HTTP/1.1 414 "),
        ("a body shorter than its length", b"POST /api/hills/h/challenges HTTP/1.1\r\nHost: a\r\n" + auth +
         b"Content-Length: 1000\r\n\r\n;redcode-94\r\n", b"HTTP/1.1 400 "),
        ("a body above 64 KiB", b"POST /api/hills/h/challenges HTTP/1.1\r\nHost: a\r\n" + auth +
         b"Content-Length: 70000\r\n\r\n" + b"a" * 70000, b"HTTP/1.1 413 "),
        ("a length that is no number", b"POST /api/hills/h/challenges HTTP/1.1\r\nHost: a\r\n" + auth +
         b"Content-Length: lots\r\n\r\nabc", b"HTTP/1.1 "),
        ("half a request line", b"GET /api/hi", b""),
    ]
    for what, data, expected in cases:
        answer = raw(server.port, data)
        check(answer.startswith(expected), "%s: %r" % (what, answer[:80]))
        status, _, body = server.get("/api/hills")
        check(status == 200 and body["hills"][0]["name"] == "h", "the server answers after %s" % what)
    with sqlite3.connect(db) as connection:
        count = connection.execute("SELECT count(*) FROM challenges").fetchone()[0]
    check(count == 0, "no malformed submission queued: %d" % count)
    check(server.stop() == 0, "stopped with exit 0")


def burst(server, sources, tokens, hill_names, reads):
    """Submissions and reads sent at once: the accepted ids and the reads' latencies in ms."""
    paths = ["/api/hills", "/api/hills/%s" % hill_names[0], "/api/hills/%s/history" % hill_names[-1]]
    jobs = [("GET", paths[k % len(paths)], None, None) for k in range(reads)]
    # Submissions spread among the reads.
    for k, source in enumerate(sources):
        job = ("POST", "/api/hills/%s/challenges" % hill_names[k % len(hill_names)], source, tokens[k % len(tokens)])
        jobs.insert(k * (len(jobs) + 1) // (len(sources) + 1) + k, job)

    def one(job):
        method, path, body, token = job
        start = time.perf_counter()
        try:
            status, _, answer = server.request(method, path, body, token)
        except (OSError, http.client.HTTPException) as error:
            return method, None, None, 0.0, repr(error)
        return method, status, answer, (time.perf_counter() - start) * 1000, None

    with concurrent.futures.ThreadPoolExecutor(max_workers=48) as pool:
        results = list(pool.map(one, jobs))
    accepted = [answer["id"] for method, status, answer, _, _ in results if method == "POST" and status == 202]
    latencies = [ms for method, status, _, ms, _ in results if method == "GET" and status == 200]
    failures = [(m, s, e) for m, s, _, _, e in results if s not in (200, 202)]
    return accepted, latencies, failures


def load_setup(args, work, name):
    db = os.path.join(work, name)
    for hill in ("red", "blue"):
        hill_cli(args, db, "create", hill, "--rounds", "3", "--size", "8", "--max-length", "100")
    tokens = [hill_cli(args, db, "player", p).stdout.strip() for p in ("ann", "bob", "cy")]
    base = examples(args.warriors)
    sources = [variant(base[k % len(base)], k) for k in range(30)]
    return db, tokens, sources


def replayed_standings(args, db, work, hills):
    """The same challenges, with their seeds, played again from an empty hill by redtrace-hill run."""
    copy = os.path.join(work, "replay-" + os.path.basename(db))
    hill_cli(args, db, "backup", copy)
    with sqlite3.connect(copy) as c:
        for table in ("leavers", "pairings", "challenge_opponents", "warriors"):
            c.execute("DELETE FROM " + table)
        c.execute("UPDATE challenges SET status = 'queued', claim_pid = NULL, claim_start = NULL, claims = 0, "
                  "played = NULL, finished = NULL, messages = ''")
    hill_cli(args, copy, "run", "--threads", "1")
    return {h: json.loads(hill_cli(args, copy, "standings", h, "--json").stdout) for h in hills}


def without_ids(standings):
    """Standings apart from the warriors' ids, which number the warriors of every hill in the order
    they were committed, and so depend on how two hills' challenges interleaved."""
    return [{k: v for k, v in w.items() if k != "id"} for w in standings["warriors"]]


def played_once(db, accepted, what):
    with sqlite3.connect(db) as c:
        rows = c.execute("SELECT id, status FROM challenges ORDER BY id").fetchall()
        per_challenge = c.execute("SELECT count(*) FROM (SELECT challenge_id FROM warriors GROUP BY challenge_id "
                                  "HAVING count(*) > 1)").fetchone()[0]
        pairings = c.execute("SELECT count(*) FROM challenges c WHERE (SELECT count(*) FROM pairings p WHERE "
                             "p.challenge_id = c.id) != (SELECT count(*) FROM challenge_opponents o WHERE "
                             "o.challenge_id = c.id)").fetchone()[0]
    check(sorted(accepted) == [r[0] for r in rows], what + ": every accepted challenge kept once, no other: %r %r"
          % (sorted(accepted), rows))
    check(all(r[1] in ("done", "failed") for r in rows), what + ": every challenge played: %r" % rows)
    check(per_challenge == 0 and pairings == 0, what + ": each challenge committed once")


def pending(server):
    """Challenges queued or playing on every hill."""
    return sum(h["queued"] for h in server.get("/api/hills")[2]["hills"])


def wait_played(server, seconds):
    end = time.time() + seconds
    while time.time() < end:
        if pending(server) == 0:
            return True
        time.sleep(0.2)
    check(False, "waited %d s for the queue to empty" % seconds)
    return False


def load_test(args, work):
    db, tokens, sources = load_setup(args, work, "load.db")
    hills = ["blue", "red"]
    server = Server(args.hill, db, "--workers", "2")
    def one_read():
        start = time.perf_counter()
        status, _, _ = server.get("/api/hills/red")
        return (time.perf_counter() - start) * 1000 if status == 200 else None

    # Idle: reads one after another, then as many at once as in the burst.
    alone_idle = [one_read() for _ in range(100)]
    _, idle, failures = burst(server, [], tokens, hills, 200)
    check(not failures and len(idle) == 200, "idle reads answered: %r" % failures[:3])
    accepted, busy, failures = burst(server, sources, tokens, hills, 200)
    check(not failures, "the burst answered: %r" % failures[:5])
    check(len(accepted) == 30 and len(set(accepted)) == 30, "30 submissions accepted: %r" % accepted)
    # Reads one after another while the queue is played.
    alone_busy = []
    while pending(server) > 0:
        alone_busy.append(one_read())
    wait_played(server, 600)
    with sqlite3.connect(db) as c:
        claims = c.execute("SELECT count(*) FROM challenges WHERE claims != 1").fetchone()[0]
    check(claims == 0, "each challenge claimed once")
    played_once(db, accepted, "the burst")
    got = {h: server.get("/api/hills/" + h)[2] for h in hills}
    check(server.stop() == 0, "stopped with exit 0")
    expected = replayed_standings(args, db, work, hills)
    for h in hills:
        check(without_ids(got[h]) == without_ids(expected[h]),
              "hill %s: the standings of redtrace-hill run:\n%r\n%r" % (h, got[h], expected[h]))
    for what, quiet, playing in (("one client", alone_idle, alone_busy), ("48 clients at once", idle, busy)):
        quiet = [ms for ms in quiet if ms is not None]
        playing = [ms for ms in playing if ms is not None]
        p50_idle, p99_idle = percentile(quiet, 50), percentile(quiet, 99)
        p50_busy, p99_busy = percentile(playing, 50), percentile(playing, 99)
        print("reads, %s: idle p50 %.1f ms, p99 %.1f ms (%d); while playing p50 %.1f ms, p99 %.1f ms (%d); "
              "ratio p50 x%.2f, p99 x%.2f" % (what, p50_idle, p99_idle, len(quiet), p50_busy, p99_busy, len(playing),
                                             p50_busy / max(p50_idle, 1e-3), p99_busy / max(p99_idle, 1e-3)))


def kill_test(args, work):
    db, tokens, sources = load_setup(args, work, "kill.db")
    hills = ["blue", "red"]
    # Each commit held a while, so that the kill finds challenges queued, and may find one committing.
    env = dict(os.environ, REDTRACE_HILL_TEST_PAUSE_BEFORE_COMMIT="200")
    server = Server(args.hill, db, "--workers", "2", env=env)
    outcome = {}
    sender = threading.Thread(target=lambda: outcome.update(
        zip(("accepted", "latencies", "failures"), burst(server, sources, tokens, hills, 200))))
    sender.start()

    def counts():
        with sqlite3.connect(db, timeout=30) as c:
            return dict(c.execute("SELECT status, count(*) FROM challenges GROUP BY status").fetchall())

    end = time.time() + 300
    # Killed once some challenges are played and more are queued.
    while time.time() < end and not (counts().get("done", 0) >= 2 and counts().get("queued", 0) >= 4):
        time.sleep(0.02)
    before = counts()
    server.kill()
    sender.join()
    check(before.get("queued", 0) > 0, "killed during the burst with challenges queued: %r" % before)
    accepted = outcome["accepted"]
    server = Server(args.hill, db, "--workers", "2")
    # The submissions the kill cut off are sent again, as a player would.
    with sqlite3.connect(db) as c:
        kept = {bytes(row[0]).decode() for row in c.execute("SELECT source FROM challenges")}
    again = [source for source in sources if source not in kept]
    print("killed with %r; %d submissions answered 202 before, %d sent again" % (before, len(accepted), len(again)))
    for k, source in enumerate(again):
        status, _, body = server.request("POST", "/api/hills/%s/challenges" % hills[k % 2], source, tokens[k % 3])
        check(status == 202, "sent again after the restart: %r" % body)
    wait_played(server, 600)
    check(server.stop() == 0, "the restarted server stopped with exit 0")
    with sqlite3.connect(db) as c:
        ids = {row[0] for row in c.execute("SELECT id FROM challenges")}
        per_source = c.execute("SELECT count(*) FROM challenges GROUP BY source HAVING count(*) > 1").fetchall()
    check(set(accepted) <= ids, "every challenge accepted before the kill kept: %r %r" % (sorted(accepted), ids))
    check(len(ids) == 30 and not per_source, "each of the 30 sources queued once: %d %r" % (len(ids), per_source))
    played_once(db, sorted(ids), "killed and restarted")
    got = {h: json.loads(hill_cli(args, db, "standings", h, "--json").stdout) for h in hills}
    expected = replayed_standings(args, db, work, hills)
    for h in hills:
        check(without_ids(got[h]) == without_ids(expected[h]),
              "hill %s after the kill: the standings of redtrace-hill run:\n%r\n%r" % (h, got[h], expected[h]))


def signal_test(args, work):
    db = os.path.join(work, "signal.db")
    hill_cli(args, db, "create", "h", "--rounds", "2")
    token = hill_cli(args, db, "player", "ann").stdout.strip()
    env = dict(os.environ, REDTRACE_HILL_TEST_PAUSE_BEFORE_COMMIT="1500")
    server = Server(args.hill, db, "--workers", "1", env=env)
    status, _, body = server.request("POST", "/api/hills/h/challenges", examples(args.warriors)[0], token)
    check(status == 202, "queued: %r" % body)
    server.wait_line(r"committing challenge %d$" % body["id"], 120)
    check(server.stop(signal.SIGTERM) == 0, "SIGTERM while committing: exit 0")
    check(any(line.endswith("challenge %d on h: done" % body["id"]) for line in server.lines),
          "the challenge under way finished: %r" % server.lines)
    with sqlite3.connect(db) as c:
        check(c.execute("SELECT status FROM challenges").fetchall() == [("done",)], "the challenge is done")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("part", choices=["api", "malformed", "load", "kill", "signal"])
    parser.add_argument("--hill", required=True)
    parser.add_argument("--warriors", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        globals()[args.part + "_test"](args, work)
    if FAILURES:
        print("%d checks failed" % len(FAILURES), file=sys.stderr)
        return 1
    print("all serve %s checks passed" % args.part)
    return 0


if __name__ == "__main__":
    sys.exit(main())
