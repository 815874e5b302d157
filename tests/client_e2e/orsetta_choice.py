#!/usr/bin/env python3
"""Choosing a table in orsetta, by hand (not part of `make test`): the real
velmora-server with tables of every calling protocol, two real orsetta
windows on one Xvfb desktop with openbox, clicked with xdotool. The first
(dana) sits at a chosen table, the second (erin) watches that table; every
step is kept as a screenshot in OUT_DIR to be looked at.

    tests/client_e2e/orsetta_choice.py BIN_DIR OUT_DIR [--row N]

Each orsetta signs in with Return (its fields are filled from the command
line). Places in orsetta's window (720 x 560, from the corner xdotool
reports) are the window's own: the list's rows and the two buttons under it.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import real_programs as rp  # noqa: E402

# Within orsetta's window (from the corner xdotool reports): the middle of
# the list's first row, the height of a row, and the middles of the "Sit at
# this table" and "Watch this table" buttons.
FIRST_ROW = (107, 142)
ROW_HEIGHT = 30
SIT = (534, 486)
WATCH = (642, 486)


def x(env, *args):
    return subprocess.run(list(args), env=env, capture_output=True, text=True, timeout=20).stdout


def window(env, name):
    """(id, x, y, width, height) of the visible window called NAME, or None."""
    ids = x(env, "xdotool", "search", "--onlyvisible", "--name", f"^{name}$").split()
    return geometry(env, ids[-1]) if ids else None


def geometry(env, window_id):
    shell = x(env, "xdotool", "getwindowgeometry", "--shell", window_id)
    values = dict(line.split("=", 1) for line in shell.split() if "=" in line)
    return window_id, int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def wait_for(what, timeout=20):
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = what()
        if found:
            return found
        time.sleep(0.2)
    return None


def shoot(env, out, name):
    time.sleep(0.8)
    path = os.path.join(out, name + ".png")
    subprocess.run(["import", "-window", "root", path], env=env, timeout=20, check=True)
    print("screenshot", path)


def click(env, at):
    x(env, "xdotool", "mousemove", str(at[0]), str(at[1]), "click", "1")
    time.sleep(0.4)


def start_orsetta(bin_dir, work, env, account, api, password_file):
    lobby_env = dict(env)
    lobby_env["VELMORA_LOBBY_SOCKET"] = os.path.join(work, account + ".lobby")
    lobby_env["ORSETTA_VELMORA"] = os.path.join(bin_dir, "velmora")
    folder = os.path.join(work, account)
    os.makedirs(folder, exist_ok=True)
    lobby_env["VELMORA_PROGRAM_DIR"] = folder
    log = open(os.path.join(work, account + ".log"), "w")
    return subprocess.Popen([os.path.join(bin_dir, "orsetta"), "--api", api, "--account", account,
                             "--password-file", password_file], env=lobby_env, stdout=log, stderr=subprocess.STDOUT)


def sign_in(env, orsetta, work, account):
    """Presses Return in orsetta's sign-in page and waits for its lobby."""
    x(env, "xdotool", "windowactivate", orsetta[0])
    time.sleep(0.5)
    x(env, "xdotool", "key", "Return")
    return wait_for(lambda: f"signed in as {account}" in open(os.path.join(work, account + ".log")).read(), 15)


def choose(env, orsetta, row, button):
    """Clicks ROW of orsetta's list, then BUTTON."""
    _, wx, wy, _, _ = orsetta
    click(env, (wx + FIRST_ROW[0], wy + FIRST_ROW[1] + row * ROW_HEIGHT))
    click(env, (wx + button[0], wy + button[1]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin_dir")
    parser.add_argument("out_dir")
    parser.add_argument("--row", type=int, default=1)
    parser.add_argument("--look-only", action="store_true", help="screenshot orsetta's list and stop")
    args = parser.parse_args()
    bin_dir = os.path.abspath(args.bin_dir)
    os.makedirs(args.out_dir, exist_ok=True)
    work = tempfile.mkdtemp(prefix="velmora-orsetta-choice-")
    processes = []
    try:
        with open(os.path.join(work, "x.log"), "w") as xlog:
            xvfb, display = rp.start_xvfb(xlog)
        processes.append(xvfb)
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb")
        env.pop("VELMORA_SCREEN", None)
        processes.append(subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(1)
        server, game, api = rp.start_server(bin_dir, work, "--calling", "mixed", "--bot-fill-ms", "0",
                                            "--bot-think-ms", "600", "--password-cost", "low")
        processes.append(server)
        if not game:
            rp.fail("the server did not start", work, "server.log")
        password_file = os.path.join(work, "password")
        with open(password_file, "w") as f:
            f.write("a-local-password\n")
        os.chmod(password_file, 0o600)

        dana = start_orsetta(bin_dir, work, env, "dana", api, password_file)
        processes.append(dana)
        found = wait_for(lambda: window(env, "Orsetta"))
        if not found:
            rp.fail("orsetta's window did not show", work, "dana.log")
        print("orsetta", found)
        if not sign_in(env, found, work, "dana"):
            rp.fail("dana could not sign in", work, "dana.log")
        time.sleep(1)
        shoot(env, args.out_dir, "orsetta-1-table-list")
        if args.look_only:
            return 0
        # Sit at the chosen row: velmora starts seated there.
        choose(env, found, args.row, SIT)
        table = wait_for(lambda: window(env, "Velmora"), 30)
        if not table:
            rp.fail("no table window after choosing a table", work, "dana.log", "server.log")
        shoot(env, args.out_dir, "orsetta-2-table-reached")
        x(env, "xdotool", "windowminimize", table[0])

        erin = start_orsetta(bin_dir, work, env, "erin", api, password_file)
        processes.append(erin)
        second = wait_for(lambda: [w for w in x(env, "xdotool", "search", "--onlyvisible", "--name", "^Orsetta$").split()
                                   if w != found[0]] or None)
        if not second:
            rp.fail("the second orsetta did not show", work, "erin.log")
        erin_window = geometry(env, second[0])
        if not sign_in(env, erin_window, work, "erin"):
            rp.fail("erin could not sign in", work, "erin.log")
        time.sleep(1)
        shoot(env, args.out_dir, "orsetta-3-second-list")
        choose(env, erin_window, args.row, WATCH)
        watched = wait_for(lambda: len(x(env, "xdotool", "search", "--onlyvisible", "--name", "^Velmora$").split()) >= 1
                           and "watches table" in open(os.path.join(work, "server.log")).read(), 30)
        if not watched:
            rp.fail("erin did not come to watch", work, "erin.log", "server.log")
        time.sleep(6)  # a deal or a few plays
        shoot(env, args.out_dir, "orsetta-4-watching")
        with open(os.path.join(work, "server.log")) as log:
            for line in log:
                if any(word in line for word in ("seat code", "watch code", "watches", "login dana", "round")):
                    print("server:", line.rstrip())
        return 0
    finally:
        rp.stop_all(processes)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
