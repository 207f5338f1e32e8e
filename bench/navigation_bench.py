#!/usr/bin/env python3
"""The navigation to an up-to-date package as a parent meets it: logout -> login page, paced at 60 frames
a second, against its floor.

The `tervane` binary runs headless under the automation driver against the reference server
(`tervane-server --dev`, SQLite, content from the build's publish tree) on a free loopback port. It logs
in with an SMS code, then, `rounds` times: logs out from the user tab and runs one paced tick (real time,
work handed on between frames, as the app runs alone) until the login page is loaded, and logs in again. A
navigation is the time from the start of the login page's package update (the log's "平台Android" line)
to "scene loaded: LoginRegister", to the millisecond (the log's clock). Its floor: the package's version
and manifest requests one after the other on one connection (curl, against the same server) and the scene
file's parse (tervane_bench's BM_SceneFileParse); the ratio to the requests and the whole scene load
(BM_SceneFileLoad) is printed beside it. The app keeps its paced frames' log (TERVANE_FRAME_LOG), and the
main thread's work inside each navigation is printed from it: the frames' rendering, the rest of the frames
(updates, coroutines), and the polls between frames, where the replies and the scene load are handled; what
is left of a navigation's time is the main thread waiting for the network.

    bench/navigation_bench.py [build/release] [rounds]
"""
import datetime
import json
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/release")
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 7


def fail(message):
    print("navigation_bench: " + message, file=sys.stderr)
    sys.exit(1)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class App:
    def __init__(self, data, env):
        self.proc = subprocess.Popen(
            [os.path.join(BUILD, "tervane"), "--headless", "--automation", "--data-dir", data],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True)

    def send(self, check=True, **command):
        self.proc.stdin.write(json.dumps(command, ensure_ascii=False) + "\n")
        self.proc.stdin.flush()
        line = self.proc.stdout.readline()
        if not line:
            fail("the app ended while driven (%s)" % command)
        answer = json.loads(line)
        if check and answer.get("ok") is False:
            fail("%s: %s" % (command, answer.get("error")))
        return answer

    def scene(self):
        return self.send(cmd="scene").get("active")

    def tick_until(self, done, seconds=20, paced=False):
        end = time.monotonic() + seconds
        while not done():
            if time.monotonic() > end:
                return False
            self.send(cmd="tick", frames=6, paced=paced)
        return True

    def wait_for_scene(self, name, paced=False):
        if not self.tick_until(lambda: self.scene() == name, paced=paced):
            fail("the scene %s did not open" % name)
        self.send(cmd="tick", frames=3)

    def tap(self, path):
        self.send(cmd="click", path=path)
        self.send(cmd="tick", frames=2)

    def close(self):
        try:
            self.proc.stdin.write(json.dumps({"cmd": "quit"}) + "\n")
            self.proc.stdin.close()
            self.proc.wait(timeout=20)
        except Exception:
            self.proc.kill()


def dev_code(port, phone):
    """The newest code the development server sent; empty before the first (answered 404)."""
    try:
        with urllib.request.urlopen("http://127.0.0.1:%d/dev/sms?phone=%s" % (port, phone), timeout=5) as r:
            return json.loads(r.read().decode()).get("code", "")
    except urllib.error.HTTPError:
        return ""


def log_in(app, port, phone):
    """A parent's login with an SMS code; a number of its own each time, as the server limits the codes
    sent to one number."""
    app.wait_for_scene("LoginRegister")
    # The statement shows a few frames after the page.
    app.send(cmd="tick", frames=20)
    if app.send(check=False, cmd="text", path="Canvas/LoginStatement/ButtonYes/Label").get("active"):
        app.tap("Canvas/LoginStatement/ButtonYes")
    app.send(cmd="type", path="Canvas/LoginRegister/ValidatePanel/Phone", text=phone, replace=True)
    app.tap("Canvas/LoginRegister/ValidatePanel/ButtonCode")
    code = [""]

    def arrived():
        code[0] = dev_code(port, phone)
        return bool(code[0])

    if not app.tick_until(arrived, 10):
        fail("no SMS code arrived")
    app.send(cmd="toggle", path="Canvas/LoginRegister/ToggleProtocolPolicy", on=True)
    app.send(cmd="type", path="Canvas/LoginRegister/ValidatePanel/Code", text=code[0], replace=True)
    app.tap("Canvas/LoginRegister/ValidatePanel/ButtonLogin")
    app.wait_for_scene("HomePage")


def utc_ms(stamp):
    return datetime.datetime.strptime(stamp, "%Y-%m-%dT%H:%M:%S.%fZ").replace(
        tzinfo=datetime.timezone.utc).timestamp() * 1000


def log_times(log, after):
    """(start, stop) in ms of the first navigation to the login page logged after line `after`."""
    start = stop = None
    with open(log, encoding="utf-8") as f:
        lines = f.read().split("\n")[after:]
    for line in lines:
        stamp = line.split(" ", 1)[0]
        if not re.match(r"\d{4}-\d\d-\d\dT", stamp):
            continue
        ms = utc_ms(stamp)
        if start is None and "平台Android" in line and "LoginRegister" in line:
            start = ms
        elif start is not None and "scene loaded: LoginRegister" in line:
            stop = ms
            break
    return start, stop


def window_work(frames_file, windows):
    """For each (start, stop) window in the log's UTC ms, the main thread's work inside it from the paced
    ticks' frame log (µs rows: start, total, poll, updates, coroutines, loads, render, kind; kind 1 is a
    poll between frames), as (render, updates and the rest of the frames, polls between frames) in ms."""
    rows = []
    with open(frames_file, encoding="utf-8") as f:
        for line in f:
            fields = line.split()
            if len(fields) == 8:
                rows.append([int(v) for v in fields])
    out = []
    for start, stop in windows:
        a, b = start * 1000, (stop + 1) * 1000  # the log's times are cut to the millisecond
        render = frame = polls = 0.0
        for t, total, _poll, _upd, _co, _load, rend, kind in rows:
            share = max(0, min(t + total, b) - max(t, a))
            if share <= 0:
                continue
            if kind == 1:
                polls += share
            else:
                r = share * (rend / total if total else 0)
                render += r
                frame += share - r
        out.append((render / 1000, frame / 1000, polls / 1000))
    return out


def line_count(log):
    with open(log, encoding="utf-8") as f:
        return f.read().count("\n")


def floor_requests(port):
    base = "http://127.0.0.1:%d/Tervane/Android/100/LoginRegister" % port
    with urllib.request.urlopen(base + "/LoginRegister.version", timeout=5) as r:
        version = r.read().decode().strip()
    out = subprocess.run(
        ["curl", "--silent", "--show-error", "--fail", "-w", "%{time_total}\n",
         "-o", "/dev/null", base + "/LoginRegister.version",
         "-o", "/dev/null", "%s/LoginRegister_%s.manifest.json" % (base, version)],
        check=True, capture_output=True, text=True).stdout
    return sum(float(t) for t in out.split()) * 1000


def scene_benchmarks():
    """The parse of the login page's text, and its whole load as a logout meets it: the page was built
    before in this process, so from the document kept parsed (BM_SceneFileLoad/parsed:0)."""
    out = subprocess.run(
        [os.path.join(BUILD, "bench", "tervane_bench"), "--benchmark_filter=BM_SceneFile(Parse$|Load/parsed:0)",
         "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    times = {b["name"]: b["real_time"] / 1000 for b in json.loads(out)["benchmarks"]}
    return times["BM_SceneFileParse"], times["BM_SceneFileLoad/parsed:0"]


def stats(values):
    values = sorted(values)
    return "%.2f / %.2f / %.2f" % (values[0], statistics.median_low(values), values[-1])


def main():
    for binary in ("tervane", "server/tervane-server", "bench/tervane_bench"):
        if not os.access(os.path.join(BUILD, binary), os.X_OK):
            fail("no %s/%s (cmake --preset release && cmake --build --preset release)" % (BUILD, binary))
    work = tempfile.mkdtemp(prefix="tervane-navigation-bench.")
    port = free_port()
    server = subprocess.Popen(
        [os.path.join(BUILD, "server", "tervane-server"), "--listen", "127.0.0.1:%d" % port, "--dev",
         "--db", os.path.join(work, "server.db"), "--content", os.path.join(BUILD, "publish")],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    app = None
    try:
        for _ in range(200):
            try:
                socket.create_connection(("127.0.0.1", port), timeout=0.1).close()
                break
            except OSError:
                time.sleep(0.02)
        else:
            fail("tervane-server did not start")
        frames_file = os.path.join(work, "frames")
        env = dict(os.environ, TERVANE_CONTENT_URL="http://127.0.0.1:%d" % port,
                   TERVANE_API_URL="http://127.0.0.1:%d/app" % port, TERVANE_FRAME_LOG=frames_file)
        data = os.path.join(work, "app")
        log = os.path.join(data, "logs", "tervane.log")
        app = App(data, env)
        app.send(cmd="setpref", key="MyUserAmblyopiaSelection", value=1)
        log_in(app, port, "13800130000")
        navs = []
        windows = []
        for round in range(1, ROUNDS + 1):
            app.tap("Canvas/PopupToday/Body/ButtonClose")
            app.tap("Canvas/BottomBar/ToggleUser")
            after = line_count(log)
            app.send(cmd="click", path="Canvas/Pages/HomeUser/ButtonLoginOut")
            # One paced tick from the click to the login page, so no pause of the driver's falls inside it.
            if not app.send(cmd="tick", frames=1200, paced=True, until_scene="LoginRegister").get("reached"):
                fail("the login page did not open")
            app.send(cmd="tick", frames=3)
            start, stop = log_times(log, after)
            if start is None or stop is None:
                fail("the navigation's log lines are missing")
            navs.append(stop - start)
            windows.append((start, stop))
            log_in(app, port, "1380013%04d" % round)
        app.close()  # writes the frame log
        app = None
        requests = statistics.median_low([floor_requests(port) for _ in range(ROUNDS)])
        parse, load = scene_benchmarks()
        floor = requests + parse
        print("navigation logout -> login page, %d rounds, paced: %s ms" % (ROUNDS, stats(navs)))
        print("floor %.3f ms (two requests %.3f ms + the scene file's parse %.3f ms): ratio %s;"
              " to the requests + the whole scene load (%.3f ms): %s"
              % (floor, requests, parse, stats([n / floor for n in navs]), load,
                 stats([n / (requests + load) for n in navs])))
        if os.path.exists(frames_file):
            work_ms = window_work(frames_file, windows)
            print("main-thread work inside each navigation (ms): %s; median render %.2f, rest of the frames"
                  " %.2f, polls between frames (replies, the scene load) %.2f"
                  % (stats([sum(w) for w in work_ms]), statistics.median([w[0] for w in work_ms]),
                     statistics.median([w[1] for w in work_ms]), statistics.median([w[2] for w in work_ms])))
    finally:
        if app:
            app.close()
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
