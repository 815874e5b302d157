#!/usr/bin/env python3
"""The table client's start-up time, measured from outside: from the launch
of velmora (as the lobby starts it, against a real velmora-server) to its
table window mapped on an Xvfb screen, and to the first seat packet shown
(the table with the player on it). Repeated RUNS times; prints each figure's
median and range.

    startup_time.py BIN_DIR [RUNS]
"""
import os
import secrets
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from real_programs import launch_line, packets, seat, start_server, start_xvfb  # noqa: E402
from relay import FakeLobby  # noqa: E402


def window_shown(display):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], capture_output=True, text=True,
                           env=dict(os.environ, DISPLAY=display))
    return found.returncode == 0 and found.stdout.strip() != ""


def main():
    bin_dir = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    work = tempfile.mkdtemp(prefix="velmora-startup-")
    server, _, api = start_server(bin_dir, work, "--password-cost", "low", "--bot-fill-ms", "3600000",
                                 "--new-accounts-per-hour", "100000")
    log = open(os.path.join(work, "clients.log"), "w")
    shown, seated = [], []
    try:
        xvfb, display = start_xvfb(log)
        for run in range(runs):
            folder = os.path.join(work, f"table{run}")
            os.makedirs(folder)
            lobby = FakeLobby(os.path.join(work, f"link{run}"))
            line = launch_line(f"start{run}", seat(api, f"start{run}", secrets.token_urlsafe(18)))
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
