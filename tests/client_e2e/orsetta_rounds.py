#!/usr/bin/env python3
"""orsetta's "My rounds" and leaderboard pages, by hand (not part of `make
test`): the real velmora-server with tables of bots, two players' real
velmora clients with auto-play sitting with the bots for a few rounds, then
orsetta on an Xvfb desktop with openbox, signed in as the first player and
clicked with xdotool: the rounds page, a round chosen, Replay (velmora
--replay on the fetched record), Save... through the file dialog, and the
leaderboard by coins, by wins and over the last seven days. Every step is
kept as a screenshot in OUT_DIR to be looked at; the saved record is
checked against the server's.

    tests/client_e2e/orsetta_rounds.py BIN_DIR OUT_DIR

Places are the window's own (720 x 560), from the corner xdotool reports.
"""
import json
import os
import secrets
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import real_programs as rp  # noqa: E402
from relay import FakeLobby  # noqa: E402
from orsetta_choice import click, shoot, start_orsetta, wait_for, window, x  # noqa: E402

# Within orsetta's window: the tabs, the first row of a page's list, and the
# buttons under the rounds list and above the leaderboard.
TABS = {"tables": (40, 31), "rounds": (112, 31), "leaderboard": (200, 31)}
FIRST_ROW = (107, 80)
REPLAY = (570, 486)
SAVE = (656, 486)
BY_WINS = (147, 64)
DAYS = (644, 64)
ROUNDS = 3


def post(api, path, body):
    request = urllib.request.Request(f"http://{api}{path}", data=json.dumps(body).encode(), method="POST",
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=10) as answer:
        return json.load(answer)


def play_rounds(bin_dir, work, env, api, accounts):
    """Each account's velmora with auto-play until every one saw ROUNDS sheets."""
    clients, lobbies = [], []
    for account, password in accounts.items():
        lobbies.append(FakeLobby(os.path.join(work, account + ".link")))
        folder = os.path.join(work, account + "-table")
        os.makedirs(folder)
        line = rp.launch_line(account, rp.seat(api, account, password))
        client_env = dict(env, VELMORA_PROGRAM_DIR=folder, VELMORA_PACKET_LOG="1", VELMORA_AUTOPLAY="1",
                          VELMORA_AUTOPLAY_PAUSE_MS="20", VELMORA_LOBBY_SOCKET=os.path.join(work, account + ".link"))
        log = open(os.path.join(work, account + "-table.log"), "w")
        clients.append((folder, subprocess.Popen([os.path.join(bin_dir, "velmora"), line], env=client_env,
                                                 stdout=log, stderr=subprocess.STDOUT)))

    def sheets(folder):
        return sum(1 for d, p in rp.packets(os.path.join(folder, "log.txt")) if d == rp.RECEIVED and p[3] == 9)

    done = wait_for(lambda: all(sheets(f) >= ROUNDS for f, _ in clients), 120)
    rp.stop_all([p for _, p in clients])
    for lobby in lobbies:
        lobby.close()
    return done


def main():
    bin_dir, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="velmora-orsetta-rounds-")
    processes = []
    try:
        with open(os.path.join(work, "x.log"), "w") as xlog:
            xvfb, display = rp.start_xvfb(xlog)
        processes.append(xvfb)
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", LANG="en_US.UTF-8", LC_ALL="en_US.UTF-8",
                   XDG_CONFIG_HOME=os.path.join(work, "config"))
        env.pop("VELMORA_SCREEN", None)
        processes.append(subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(1)
        server, game, api = rp.start_server(bin_dir, work, "--calling", "mixed", "--bot-fill-ms", "0",
                                            "--bot-think-ms", "30", "--password-cost", "low")
        processes.append(server)
        if not game:
            rp.fail("the server did not start", work, "server.log")
        accounts = {"lena": secrets.token_urlsafe(12), "omar": secrets.token_urlsafe(12)}
        if not play_rounds(bin_dir, work, env, api, accounts):
            rp.fail("the players did not finish their rounds", work, "server.log", "lena-table.log")
        listed = post(api, "/api/rounds", {"account": "lena", "password": accounts["lena"]})["rounds"]
        print("lena's rounds:", [(r["id"], r["protocol"], r["role"], r["coins_delta"]) for r in listed])

        password_file = os.path.join(work, "lena.password")
        with open(password_file, "w") as f:
            f.write(accounts["lena"] + "\n")
        processes.append(start_orsetta(bin_dir, work, env, "lena", f"http://{api}", password_file))
        found = wait_for(lambda: window(env, "Orsetta"))
        if not found:
            rp.fail("orsetta's window did not show", work, "lena.log")
        wid, wx, wy, _, _ = found
        x(env, "xdotool", "windowactivate", wid)
        time.sleep(0.5)
        x(env, "xdotool", "key", "Return")
        if not wait_for(lambda: "signed in as lena" in open(os.path.join(work, "lena.log")).read(), 15):
            rp.fail("orsetta did not sign in", work, "lena.log")
        time.sleep(1)

        click(env, (wx + TABS["rounds"][0], wy + TABS["rounds"][1]))
        time.sleep(1)
        shoot(env, out, "orsetta-rounds-1-list")
        click(env, (wx + FIRST_ROW[0], wy + FIRST_ROW[1]))
        shoot(env, out, "orsetta-rounds-2-chosen")

        click(env, (wx + REPLAY[0], wy + REPLAY[1]))
        replay = wait_for(lambda: window(env, "Velmora"), 20)
        time.sleep(3)
        shoot(env, out, "orsetta-rounds-3-replay")
        if replay:
            x(env, "xdotool", "windowclose", replay[0])
            x(env, "xdotool", "windowkill", replay[0])
        time.sleep(1)
        x(env, "xdotool", "windowactivate", wid)

        click(env, (wx + SAVE[0], wy + SAVE[1]))
        dialog = wait_for(lambda: window(env, "Save the round"), 10)
        if not dialog:
            shoot(env, out, "orsetta-rounds-x-no-dialog")
            rp.fail("no file dialog after Save...", work, "lena.log")
        saved = os.path.join(work, "lenas-round")  # without .json: orsetta adds it
        x(env, "xdotool", "key", "ctrl+a")
        x(env, "xdotool", "type", "--delay", "20", saved)
        shoot(env, out, "orsetta-rounds-4-save-dialog")
        x(env, "xdotool", "key", "Return")
        if not wait_for(lambda: os.path.exists(saved + ".json"), 10):
            shoot(env, out, "orsetta-rounds-x-not-saved")
            rp.fail("the round was not saved", work, "lena.log")
        time.sleep(0.5)
        shoot(env, out, "orsetta-rounds-5-saved")
        with open(saved + ".json") as f:
            record = json.load(f)
        server_record = post(api, "/api/round", {"account": "lena", "password": accounts["lena"],
                                                 "id": record["id"]})
        print("saved record", record["id"], "as the server has it:", record == server_record,
              f"({os.path.getsize(saved + '.json')} bytes)")

        click(env, (wx + TABS["leaderboard"][0], wy + TABS["leaderboard"][1]))
        time.sleep(1)
        shoot(env, out, "orsetta-leaderboard-1-coins")
        click(env, (wx + BY_WINS[0], wy + BY_WINS[1]))
        time.sleep(1)
        shoot(env, out, "orsetta-leaderboard-2-wins")
        click(env, (wx + DAYS[0], wy + DAYS[1]))
        x(env, "xdotool", "key", "Down", "Down", "Return")
        time.sleep(1.5)
        shoot(env, out, "orsetta-leaderboard-3-wins-7-days")
        with open(os.path.join(work, "lena.log"), encoding="utf-8", errors="replace") as f:
            print("".join(f.readlines()[-15:]))
        return 0 if record == server_record else 1
    finally:
        for p in processes:
            if p.poll() is None and p is not processes[0]:
                p.send_signal(signal.SIGINT)
        time.sleep(0.5)
        rp.stop_all(processes)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
