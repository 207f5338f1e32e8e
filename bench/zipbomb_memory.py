#!/usr/bin/env python3
"""Peak memory of the app while a content server offers a zip bomb.

Publishes the login page's package as built, and next to it a version 2 whose scene lives in an archive of
about half a megabyte that inflates to 500 MB; starts a static file server on a free loopback port, runs the
app headless against it until the update failure dialog shows, and prints the app's peak resident memory
(VmHWM). The same run against the good package alone is the baseline.

    bench/zipbomb_memory.py [build folder, default build/debug] [runs, default 3]

Under the debug build the sanitizers add their own shadow memory to both figures: compare the two.
"""
import http.server
import io
import json
import os
import shutil
import socketserver
import subprocess
import sys
import tempfile
import threading
import time
import zipfile
import zlib
import hashlib

KEY = 0x5A
SCENE = "Assets/HotUpdateResources/Tervane/LoginRegister.scene.json"


def scramble(data):
    table = bytes(b ^ KEY for b in range(256))
    return data.translate(table)


def bomb_archive():
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        with z.open(SCENE, "w", force_zip64=True) as entry:
            block = b"{" + b" " * (1 << 20 - 1)
            for _ in range(500):
                entry.write(block)
    return out.getvalue()


def publish(root, build):
    src = os.path.join(build, "publish")
    shutil.copytree(src, os.path.join(root, "publish"))
    login = os.path.join(root, "publish", "Tervane", "Android", "100", "LoginRegister")
    version = open(os.path.join(login, "LoginRegister.version")).read().strip()
    manifest = json.load(open(os.path.join(login, "LoginRegister_%s.manifest.json" % version)))
    plain = bomb_archive()
    stored = scramble(plain)
    name = hashlib.sha256(stored).hexdigest() + ".bundle"
    open(os.path.join(login, name), "wb").write(stored)
    manifest["version"] = "bomb"
    manifest["archives"].append({"name": name, "size": len(stored), "sha256": hashlib.sha256(stored).hexdigest(),
                                 "crc32": str(zlib.crc32(plain))})
    manifest["scenes"][SCENE] = name
    json.dump(manifest, open(os.path.join(login, "LoginRegister_bomb.manifest.json"), "w"), indent=2)
    return login, version, len(stored)


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def run_app(build, url, wait_for_dialog):
    data = tempfile.mkdtemp(prefix="tervane-bomb-data-")
    env = dict(os.environ, TERVANE_CONTENT_URL=url)
    app = subprocess.Popen([os.path.join(build, "tervane"), "--headless", "--automation", "--data-dir", data],
                           stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env,
                           text=True)

    def send(command):
        app.stdin.write(json.dumps(command) + "\n")
        app.stdin.flush()
        while True:
            line = app.stdout.readline()
            if not line:
                return {}
            try:
                return json.loads(line)
            except ValueError:
                continue

    start = time.time()
    reached = False
    while time.time() - start < 60:
        send({"cmd": "tick", "seconds": 0.05})
        if wait_for_dialog:
            shown = send({"cmd": "get", "component": "HotUpdateCanvas", "field": "HotUpdateMessage"})
            reached = shown.get("value", {}).get("active") is True
        else:
            reached = send({"cmd": "scene"}).get("active") == "LoginRegister"
        if reached:
            break
    elapsed = time.time() - start
    for _ in range(10):
        send({"cmd": "tick", "seconds": 0.05})
    peak = 0
    for line in open("/proc/%d/status" % app.pid):
        if line.startswith("VmHWM:"):
            peak = int(line.split()[1]) // 1024
    send({"cmd": "quit"})
    app.wait(timeout=20)
    shutil.rmtree(data, ignore_errors=True)
    return reached, peak, elapsed


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/debug")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    root = tempfile.mkdtemp(prefix="tervane-bomb-")
    try:
        login, version, size = publish(root, build)
        os.chdir(os.path.join(root, "publish", ".."))
        handler = lambda *a, **k: Quiet(*a, directory=os.path.join(root, "publish"), **k)
        server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        url = "http://127.0.0.1:%d" % server.server_address[1]
        version_file = os.path.join(login, "LoginRegister.version")
        for label, offered, dialog in (("baseline (good package)", version, False),
                                       ("zip bomb (%d KB archive, 500 MB scene)" % (size // 1024), "bomb", True)):
            open(version_file, "w").write(offered + "\n")
            figures = [run_app(build, url, dialog) for _ in range(runs)]
            peaks = sorted(p for _, p, _ in figures)
            print("%-42s reached %s  peak VmHWM MB min/median/max %d/%d/%d  seconds %s" % (
                label, all(r for r, _, _ in figures), peaks[0], peaks[len(peaks) // 2], peaks[-1],
                "/".join("%.1f" % e for _, _, e in figures)))
        server.shutdown()
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
