#!/usr/bin/env python3
"""Runs the attacks the reference server must hold against, on loopback, and prints each figure.

    scripts/server_attacks.py [--server build/debug/server/tervane-server] [--quick]

Starts tervane-server itself (a free port, a temp folder for the database and the content, removed at the
end) as often as the attacks need, and prints one line per figure with what it shows. The debug build runs
under AddressSanitizer; ASAN_OPTIONS keeps its quarantine empty so that memory figures show the server's
own use. Nothing here asserts a time: the figures are for a person to read and compare with the goals.
"""
import argparse
import http.client
import json
import os
import select
import shutil
import socket
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    """One tervane-server process on a free loopback port."""

    def __init__(self, binary, folder, extra=(), db=None, port=None, user=None):
        self.port = port or free_port()
        self.db = db or os.path.join(folder, "data", "accounts.db")
        self.log = open(os.path.join(folder, "server-%d.log" % self.port), "ab")
        command = [binary, "--listen", "127.0.0.1:%d" % self.port, "--db", self.db,
                   "--content", os.path.join(folder, "content"), "--dev", *extra]
        if user:
            command = ["setpriv", "--reuid=%d" % user, "--regid=%d" % user, "--clear-groups"] + command
        env = dict(os.environ, ASAN_OPTIONS="quarantine_size_mb=0:detect_leaks=0")
        self.process = subprocess.Popen(command, stdout=self.log, stderr=self.log, env=env)

    def wait_ready(self, seconds=20):
        end = time.time() + seconds
        while time.time() < end:
            if self.process.poll() is not None:
                return False
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=0.2):
                    return True
            except OSError:
                time.sleep(0.05)
        return False

    def peak_rss_mb(self):
        with open("/proc/%d/status" % self.process.pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
        return 0

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


def request(port, method, path, body=None, headers=None, timeout=10):
    """One request on a fresh connection: (status, parsed JSON or text, seconds)."""
    start = time.perf_counter()
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    try:
        data = json.dumps(body, separators=(",", ":")).encode() if body is not None else None
        all_headers = {"Content-Type": "application/json"} if data else {}
        all_headers.update(headers or {})
        connection.request(method, path, body=data, headers=all_headers)
        response = connection.getresponse()
        text = response.read().decode("utf-8", "replace")
        seconds = time.perf_counter() - start
        try:
            return response.status, json.loads(text), seconds
        except ValueError:
            return response.status, text, seconds
    except OSError as error:
        return 0, str(error), time.perf_counter() - start
    finally:
        connection.close()


def api(port, path, body, client=None):
    headers = {"X-Real-IP": client} if client else None
    return request(port, "POST", "/app" + path, body, headers)


def percentiles(values):
    values = sorted(values)
    if not values:
        return "none"
    pick = lambda q: values[min(len(values) - 1, int(q * len(values)))]
    return "p50 %.1f ms, p95 %.1f ms, max %.1f ms" % (pick(0.5) * 1000, pick(0.95) * 1000, values[-1] * 1000)


def probe_while(port, attack, seconds):
    """Latencies of probes (a static file on a fresh connection, every 0.2 s) while `attack` runs."""
    stop = threading.Event()
    attacker = threading.Thread(target=attack, args=(stop,))
    attacker.start()
    time.sleep(1.0)  # let the attackers settle in
    latencies, failures = [], 0
    end = time.time() + seconds
    while time.time() < end:
        status, _, took = request(port, "GET", "/probe.txt", timeout=15)
        if status == 200:
            latencies.append(took)
        else:
            failures += 1
        time.sleep(0.2)
    stop.set()
    attacker.join()
    return latencies, failures


def slow_headers(port, count):
    """`count` connections that send one header line every 2 s, and reconnect when they are cut."""
    cut = [0]

    def attack(stop):
        def connect():
            s = socket.socket()
            s.settimeout(2)
            try:
                s.connect(("127.0.0.1", port))
                s.sendall(b"GET /probe.txt HTTP/1.1\r\nHost: x\r\n")
            except OSError:
                pass
            return s

        sockets = [connect() for _ in range(count)]
        while not stop.wait(2.0):
            for i, s in enumerate(sockets):
                try:
                    s.sendall(b"X-Slow: 1\r\n")
                except OSError:
                    cut[0] += 1
                    s.close()
                    sockets[i] = connect()
        for s in sockets:
            s.close()

    return attack, cut


def big_bodies(port, count):
    """`count` clients that each claim a 1 GiB body and send none of it, again and again."""
    answers = {}
    lock = threading.Lock()

    def attack(stop):
        def one():
            while not stop.is_set():
                s = socket.socket()
                s.settimeout(5)
                try:
                    s.connect(("127.0.0.1", port))
                    s.sendall(b"POST /app/send_code HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                              b"Content-Length: 1073741824\r\n\r\n")
                    head = s.recv(64).split(b" ")
                    status = head[1].decode() if len(head) > 1 else "closed"
                except OSError as error:
                    status = type(error).__name__
                finally:
                    s.close()
                with lock:
                    answers[status] = answers.get(status, 0) + 1

        threads = [threading.Thread(target=one) for _ in range(count)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()

    return attack, answers


def dev_code(port, phone):
    return request(port, "GET", "/dev/sms?phone=" + phone)[1]["code"]


def register(port, phone, client):
    api(port, "/send_code", {"phone": phone, "type": "1"}, client)
    api(port, "/code_register_login",
        {"phone": phone, "code": dev_code(port, phone), "userType": "1", "deviceType": "{}"}, client)


def set_password(port, phone, client, password):
    """Needs the number's last code to be a minute old."""
    api(port, "/send_code", {"phone": phone, "type": "2"}, client)
    api(port, "/forget_password", {"code": dev_code(port, phone), "phone": phone, "password": password}, client)


def median_ms(values):
    return statistics.median(values) * 1000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", default=os.path.join(ROOT, "build/debug/server/tervane-server"))
    parser.add_argument("--quick", action="store_true", help="fewer samples, shorter attacks")
    args = parser.parse_args()
    samples = 40 if args.quick else 120
    attack_seconds = 5 if args.quick else 10

    folder = tempfile.mkdtemp(prefix="tervane-attacks-")
    os.makedirs(os.path.join(folder, "content/.git"))
    with open(os.path.join(folder, "content/probe.txt"), "w") as f:
        f.write("probe\n")
    with open(os.path.join(folder, "content/.env"), "w") as f:
        f.write("SECRET=1\n")
    with open(os.path.join(folder, "content/.git/config"), "w") as f:
        f.write("[core]\n")
    trusted = ["--trusted-proxy", "127.0.0.1"]
    servers = []

    def start(extra=(), **kw):
        server = Server(args.server, folder, extra, **kw)
        servers.append(server)
        if not server.wait_ready():
            print("server did not start; see", server.log.name)
            sys.exit(1)
        return server

    try:
        main_server = start(trusted)
        port = main_server.port
        crowd = start(trusted, db=os.path.join(folder, "crowd", "d.db"))
        print("tervane-server %s on 127.0.0.1:%d" % (args.server, port))

        # Accounts for the figures below: numbers without a password, numbers with one (a reset code needs the
        # first code to be a minute old), and one on the server for the crowd of logins. Every request names
        # its own client address (the front header the server trusts here), so that the address limits stay
        # out of the figures that are not about them; numbers are fresh so that the number limits do too.
        logins = max(10, samples // 4)
        known = ["1380000%04d" % i for i in range(samples)]
        with_password = ["1370000%04d" % i for i in range(logins)]
        for i, phone in enumerate(known + with_password):
            register(port, phone, "10.1.%d.%d" % (i // 200, i % 200))
        register(crowd.port, "13400000001", "10.9.0.1")
        print("(waiting out the 60-second resend interval before setting passwords)")
        time.sleep(61)
        for i, phone in enumerate(with_password):
            set_password(port, phone, "10.3.%d.%d" % (i // 200, i % 200), "right-password")
        set_password(crowd.port, "13400000001", "10.9.0.1", "right-password")

        # Second response on a kept-alive connection (Nagle and delayed ACKs would add ~40 ms).
        connection = http.client.HTTPConnection("127.0.0.1", port)
        kept = []
        for _ in range(samples):
            start_time = time.perf_counter()
            connection.request("GET", "/probe.txt")
            connection.getresponse().read()
            kept.append(time.perf_counter() - start_time)
        connection.close()
        print("keep-alive: later responses on one connection: %s" % percentiles(kept[1:]))
        backlog = subprocess.run(["ss", "-ltnH", "sport = :%d" % port], capture_output=True, text=True).stdout
        print("listen backlog (ss Send-Q): %s" % (backlog.split()[2] if backlog.split() else "?"))

        for count in (100, 300):
            attack, cut = slow_headers(port, count)
            latencies, failures = probe_while(port, attack, attack_seconds)
            print("slow headers, %d attackers (a line every 2 s): probes %s, %d failed; attackers cut %d times"
                  % (count, percentiles(latencies), failures, cut[0]))
        attack, answers = big_bodies(port, 100)
        latencies, failures = probe_while(port, attack, attack_seconds)
        print("1 GiB bodies never sent, 100 attackers: probes %s, %d failed; attackers answered %s"
              % (percentiles(latencies), failures, dict(sorted(answers.items()))))

        second = Server(args.server, folder, db=os.path.join(folder, "other", "b.db"), port=port)
        code = second.process.wait(20)
        second.log.close()
        with open(second.log.name, "rb") as f:
            message = f.read().decode().strip().splitlines()[-1]
        print("second server on the same port: exit %d, %r" % (code, message))

        # Enumeration: a reset code and a password login for known and unknown numbers, interleaved.
        answers = {"known": set(), "unknown": set()}
        times = {"known": [], "unknown": []}
        for i in range(samples):
            for kind, phone in (("known", known[i]), ("unknown", "1390000%04d" % i)):
                status, answer, took = api(port, "/send_code", {"phone": phone, "type": "2"},
                                           "10.2.%d.%d" % (i // 200, i % 200))
                answers[kind].add((answer["code"], answer["msg"]))
                times[kind].append(took)
        print("send_code type 2: known %s, unknown %s; medians %.2f / %.2f ms"
              % (sorted(answers["known"]), sorted(answers["unknown"]),
                 median_ms(times["known"]), median_ms(times["unknown"])))
        kinds = {"unknown number": ["1360000%04d" % i for i in range(logins)],
                 "no password": known[:logins],
                 "wrong password": with_password}
        times = {kind: [] for kind in kinds}
        answers = {kind: set() for kind in kinds}
        for i in range(logins):
            for kind, phones in kinds.items():
                status, answer, took = api(port, "/login", {"phone": phones[i], "password": "guess"},
                                           "10.4.%d.%d" % (i // 200, i % 200))
                answers[kind].add(answer["msg"])
                times[kind].append(took)
        medians = {kind: median_ms(values) for kind, values in times.items()}
        spread = (max(medians.values()) - min(medians.values())) / min(medians.values()) * 100
        print("login medians: %s (spread %.1f %%); answers %s" % (
            ", ".join("%s %.1f ms" % item for item in medians.items()), spread,
            {kind: sorted(a) for kind, a in answers.items()}))

        # Guessing one number's password from one address as fast as possible.
        victim = with_password[0]
        outcomes = {}
        end = time.time() + attack_seconds
        tries = 0
        while time.time() < end:
            status, answer, _ = api(port, "/login", {"phone": victim, "password": "guess%d" % tries}, "10.5.0.1")
            outcomes[answer["msg"]] = outcomes.get(answer["msg"], 0) + 1
            tries += 1
        print("password guessing, one number, %d tries in %d s: %s" % (tries, attack_seconds, outcomes))

        # SMS caps: one number, one address, then the day's cap on a server with a small one.
        sent = [api(port, "/send_code", {"phone": "13500000001", "type": "1"}, "10.6.0.%d" % i)[1]["msg"]
                for i in range(20)]
        print("one number, 20 sends from 20 addresses: %d sent; %s" % (sent.count("验证码已发送"), sorted(set(sent))))
        sent = [api(port, "/send_code", {"phone": "1350001%04d" % i, "type": "1"}, "10.7.0.1")[1]["msg"]
                for i in range(100)]
        print("one address, 100 numbers: %d sent; %s" % (sent.count("验证码已发送"), sorted(set(sent))))
        capped = start(trusted + ["--sms-daily-cap", "50"], db=os.path.join(folder, "capped", "c.db"))
        sent = [api(capped.port, "/send_code", {"phone": "1350002%04d" % i, "type": "1"}, "10.8.%d.1" % i)[1]["msg"]
                for i in range(100)]
        print("--sms-daily-cap 50, 100 numbers from 100 addresses: %d sent; %s"
              % (sent.count("验证码已发送"), sorted(set(sent))))
        capped.stop()

        # 100 wrong-password logins at once, against one number (most are told to wait once the first
        # failures are in) and against 100 numbers from 100 addresses (every one asks for a hash): peak
        # memory and how they were answered.
        def crowd_of_logins(phones, label):
            """All connections open first, then every request sent at once: a true crowd."""
            before = crowd.peak_rss_mb()
            sockets = [socket.create_connection(("127.0.0.1", crowd.port)) for _ in phones]
            start_time = time.perf_counter()
            for i, (s, phone) in enumerate(zip(sockets, phones)):
                body = json.dumps({"phone": phone, "password": "x%d" % i}).encode()
                s.sendall(b"POST /app/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                          b"X-Real-IP: 10.9.1.%d\r\nContent-Length: %d\r\n\r\n" % (i, len(body)) + body)
            answers, took = {}, {}
            buffers = {s: b"" for s in sockets}
            while len(took) < len(sockets):
                ready, _, _ = select.select([s for s in sockets if s not in took], [], [], 30)
                if not ready:
                    break
                for s in ready:
                    data = s.recv(65536)
                    buffers[s] += data
                    if not data or buffers[s].endswith(b"}}"):
                        took[s] = time.perf_counter() - start_time
            for s in sockets:
                text = buffers[s].decode("utf-8", "replace")
                msg = json.loads(text[text.index("{"):])["msg"] if "{" in text else "no answer"
                answers[msg] = answers.get(msg, 0) + 1
                s.close()
            print("100 concurrent wrong-password logins, %s: peak RSS %.0f MB (%.0f MB before); %s; answered %s"
                  % (label, crowd.peak_rss_mb(), before, percentiles(list(took.values())), answers))

        crowd_of_logins(["13400000001"] * 100, "one number")
        crowd_of_logins(["1340001%04d" % i for i in range(100)], "100 numbers")
        crowd.stop()

        # send_code speed with 200,000 old codes stored against an empty table.
        speeds = {}
        for label, rows in (("empty", 0), ("200,000 old codes", 200000)):
            db = os.path.join(folder, "codes-%d" % rows, "e.db")
            filled = start(trusted, db=db)
            filled.stop()
            with sqlite3.connect(db) as connection:
                now = int(time.time())
                connection.executemany(
                    "INSERT INTO sms_codes (phone, type, salt, code_hash, sent_at, expires_at) VALUES (?, '1', 's', 'h', ?, ?)",
                    (("1" + "%010d" % i, now - 2 * 86400 + i % 3600, now - 2 * 86400 + 300) for i in range(rows)))
            filled = start(trusted, db=db)
            took = []
            for i in range(samples * 2):
                _, answer, seconds = api(filled.port, "/send_code", {"phone": "1330000%04d" % i, "type": "1"},
                                         "10.10.%d.%d" % (i // 200, i % 200))
                took.append(seconds)
            speeds[label] = statistics.median(took)
            print("send_code with %s: %.0f req/s, %s" % (label, 1 / statistics.mean(took), percentiles(took)))
            filled.stop()
        print("send_code median, 200,000 old codes / empty: %.2f"
              % (speeds["200,000 old codes"] / speeds["empty"]))

        # A database the server cannot write: as an unprivileged user, on a file it may only read.
        os.chmod(folder, 0o755)  # the unprivileged server must reach its files
        readonly = os.path.join(folder, "readonly")
        made = start(db=os.path.join(readonly, "r.db"))
        made.stop()
        os.chmod(readonly, 0o755)
        os.chmod(os.path.join(readonly, "r.db"), 0o644)
        refused = Server(args.server, folder, db=os.path.join(readonly, "r.db"), user=65534)
        code = refused.process.wait(20)
        refused.log.close()
        with open(refused.log.name, "rb") as f:
            message = f.read().decode().strip().splitlines()[-1]
        print("read-only database (user nobody, file 0644 of root): exit %d, %r" % (code, message))

        data = os.path.dirname(main_server.db)
        print("file modes: folder %o, database %o" % (os.stat(data).st_mode & 0o777,
                                                       os.stat(main_server.db).st_mode & 0o777))
        for path in ("/.env", "/.git/config", "/%2eenv", "/probe.txt"):
            print("GET %s: %d" % (path, request(port, "GET", path)[0]))
    finally:
        for server in servers:
            server.stop()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
