#!/usr/bin/env python3
"""The table client's start-up time, measured from outside: from the launch
of velmora (as the lobby starts it, against a real velmora-server) to its
table window mapped on an Xvfb screen, and to the first seat packet shown
(the table with the player on it). Repeated RUNS times; prints each figure's
median and range.

    startup_time.py BIN_DIR [RUNS]
"""
import json
import os
import re
import secrets
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from autoplay_tables import Lobby, packets, start_xvfb  # noqa: E402


def seat(api, account, password):
    body = json.dumps({"account": account, "password": password}).encode()
    request = urllib.request.Request(f"http://{api}/api/seat", data=body, headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=10) as answer:
        return json.load(answer)


def window_shown(display):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], capture_output=True, text=True,
                           env=dict(os.environ, DISPLAY=display))
    return found.returncode == 0 and found.stdout.strip() != ""


def main():
    bin_dir = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    work = tempfile.mkdtemp(prefix="velmora-startup-")
    log = open(os.path.join(work, "server.log"), "w")
    server = subprocess.Popen([os.path.join(bin_dir, "velmora-server"), "--listen", "127.0.0.1:0", "--lobby-api",
                               "127.0.0.1:0", "--data", os.path.join(work, "data"), "--password-cost", "low",
                               "--bot-fill-ms", "3600000"], stdout=log, stderr=subprocess.STDOUT)
    shown, seated = [], []
    try:
        api = None
        for _ in range(100):
            m = re.search(r"lobby api on ([0-9.]+:[0-9]+)", open(os.path.join(work, "server.log")).read())
            if m:
                api = m.group(1)
                break
            time.sleep(0.1)
        xvfb, display = start_xvfb(log)
        for run in range(runs):
            folder = os.path.join(work, f"table{run}")
            os.makedirs(folder)
            lobby = Lobby(os.path.join(work, f"link{run}"))
            s = seat(api, f"start{run}", secrets.token_urlsafe(18))
            line = f"start{run}${s['code']}${s['host']}${s['port']}${s['caption']}$0$$0$$$"
            env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
                       VELMORA_LOBBY_SOCKET=os.path.join(work, f"link{run}"), VELMORA_PROGRAM_DIR=folder,
                       VELMORA_PACKET_LOG="1")
            began = time.monotonic()
            client = subprocess.Popen([os.path.join(bin_dir, "velmora"), line], env=env, stdout=log, stderr=log)
            on_screen = None
            while time.monotonic() - began < 30:
                if on_screen is None and window_shown(display):
                    on_screen = time.monotonic() - began
                if any(d == "接收指令" and p[3] == 20 for d, p in packets(os.path.join(folder, "log.txt"))):
                    seated.append(time.monotonic() - began)
                    break
                time.sleep(0.01)
            if on_screen is not None:
                shown.append(on_screen)
            client.terminate()
            client.wait(5)
            lobby.close()
            time.sleep(0.5)
        xvfb.terminate()
    finally:
        server.terminate()
    for name, values in (("launch to table window on screen", shown), ("launch to own seat shown", seated)):
        if values:
            print(f"{name}: median {1000 * statistics.median(values):.0f} ms "
                  f"(min {1000 * min(values):.0f}, max {1000 * max(values):.0f}, {len(values)} runs)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
