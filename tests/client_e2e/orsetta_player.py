#!/usr/bin/env python3
"""orsetta as a new player meets it, by hand (not part of `make test`): the
real velmora-server (over https with a certificate authority made here with
openssl when the server serves https), orsetta started with no server
address on an Xvfb desktop with openbox, in the language asked for, clicked
and typed into with xdotool: a refused sign-in, a new account, the lobby
with the player and the tables, a seat at a chosen table, "My rounds" and
the leaderboard. Every step is kept as a screenshot in OUT_DIR to be looked
at.

    tests/client_e2e/orsetta_player.py BIN_DIR OUT_DIR [--lang zh_CN|en_US]

Places are the window's own (720 x 560), from the corner xdotool reports.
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
from orsetta_choice import click, geometry, shoot, wait_for, window, x  # noqa: E402

# Within orsetta's window: the tab bar's three tabs, the first row of the
# table list, the height of a row, and the "Sit at this table" button.
TABS = {"tables": (40, 31), "rounds": (112, 31), "leaderboard": (200, 31)}
FIRST_ROW = (107, 142)
ROW_HEIGHT = 30
SIT = (534, 486)


def server_options(bin_dir):
    text = subprocess.run([os.path.join(bin_dir, "velmora-server"), "--help"], capture_output=True,
                          text=True).stdout + ""
    return text


def make_certificates(work):
    """A certificate authority and a certificate for 127.0.0.1 signed by it."""
    script = f"""set -e; cd '{work}'
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem -days 2 -subj /CN=velmora-test-ca \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout lobby.key -out lobby.csr -subj /CN=127.0.0.1 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1\\nbasicConstraints=CA:FALSE\\nextendedKeyUsage=serverAuth\\n' > ext
openssl x509 -req -in lobby.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out lobby.pem -days 2 -extfile ext \
  2>/dev/null"""
    subprocess.run(["sh", "-c", script], check=True)
    return os.path.join(work, "ca.pem"), os.path.join(work, "lobby.pem"), os.path.join(work, "lobby.key")


def type_text(env, text):
    x(env, "xdotool", "type", "--delay", "30", text)
    time.sleep(0.3)


def key(env, *keys):
    x(env, "xdotool", "key", "--delay", "80", *keys)
    time.sleep(0.3)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin_dir")
    parser.add_argument("out_dir")
    parser.add_argument("--lang", default="en_US")
    parser.add_argument("--look-only", action="store_true", help="stop at the lobby")
    args = parser.parse_args()
    bin_dir = os.path.abspath(args.bin_dir)
    os.makedirs(args.out_dir, exist_ok=True)
    tag = "orsetta-" + args.lang.split("_")[0]
    work = tempfile.mkdtemp(prefix="velmora-orsetta-player-")
    processes = []
    try:
        with open(os.path.join(work, "x.log"), "w") as xlog:
            xvfb, display = rp.start_xvfb(xlog)
        processes.append(xvfb)
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", LANG=args.lang + ".UTF-8",
                   LANGUAGE=args.lang, LC_ALL=args.lang + ".UTF-8")
        env.pop("VELMORA_SCREEN", None)
        processes.append(subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(1)

        help_text = server_options(bin_dir)
        options = ["--calling", "mixed", "--bot-fill-ms", "0", "--bot-think-ms", "600", "--password-cost", "low"]
        if "--bot-levels" in help_text:
            options += ["--bot-levels", "easy,normal,hard"]
        lobby_env = dict(env)
        scheme = "http"
        if "--lobby-tls-cert" in help_text:
            ca, cert, key_file = make_certificates(work)
            options += ["--lobby-tls-cert", cert, "--lobby-tls-key", key_file]
            lobby_env["ORSETTA_CA_FILE"] = ca
            scheme = "https"
        server, game, api = rp.start_server(bin_dir, work, *options)
        processes.append(server)
        if not game:
            rp.fail("the server did not start", work, "server.log")
        address = f"{scheme}://{api}"
        print("server", address)

        folder = os.path.join(work, "table")
        os.makedirs(folder, exist_ok=True)
        lobby_env.update(VELMORA_LOBBY_SOCKET=os.path.join(work, "lobby"), ORSETTA_VELMORA=os.path.join(bin_dir, "velmora"),
                         VELMORA_PROGRAM_DIR=folder, XDG_CONFIG_HOME=os.path.join(work, "config"), USER="")
        log = open(os.path.join(work, "orsetta.log"), "w")
        orsetta = subprocess.Popen([os.path.join(bin_dir, "orsetta")], env=lobby_env, stdout=log,
                                   stderr=subprocess.STDOUT)
        processes.append(orsetta)
        found = wait_for(lambda: window(env, "Orsetta"))
        if not found:
            rp.fail("orsetta's window did not show", work, "orsetta.log")
        wid, wx, wy, _, _ = found
        x(env, "xdotool", "windowactivate", wid)
        time.sleep(0.5)
        shoot(env, args.out_dir, f"{tag}-1-sign-in")

        # The address field has the focus; the account field holds "player".
        # First an address that would send the password in clear text.
        type_text(env, "http://192.0.2.10:8001")
        key(env, "Tab", "ctrl+a")
        type_text(env, "mei")
        key(env, "Tab")
        type_text(env, "a-new-password")
        key(env, "Return")
        time.sleep(1)
        shoot(env, args.out_dir, f"{tag}-2-refused")
        # Then the server's own address, and a new account.
        key(env, "shift+Tab", "shift+Tab", "ctrl+a")
        type_text(env, address)
        key(env, "Tab", "Tab", "Tab", "Tab", "Tab")  # account, password, remember, sign in, create
        key(env, "space")
        if not wait_for(lambda: "signed in as mei" in open(os.path.join(work, "orsetta.log")).read(), 15):
            shoot(env, args.out_dir, f"{tag}-x-not-signed-in")
            rp.fail("orsetta did not sign in", work, "orsetta.log", "server.log")
        time.sleep(1.5)
        print("orsetta at", geometry(env, wid))
        shoot(env, args.out_dir, f"{tag}-3-lobby")
        if args.look_only:
            return 0

        # The first row, then the next one down (rows are taller in Chinese).
        click(env, (wx + FIRST_ROW[0], wy + FIRST_ROW[1]))
        key(env, "Down")
        shoot(env, args.out_dir, f"{tag}-4-table-chosen")
        click(env, (wx + SIT[0], wy + SIT[1]))
        table = wait_for(lambda: window(env, "Velmora"), 30)
        if not table:
            rp.fail("no table window after sitting down", work, "orsetta.log", "server.log")
        time.sleep(4)
        shoot(env, args.out_dir, f"{tag}-5-seated")
        x(env, "xdotool", "windowminimize", table[0])
        x(env, "xdotool", "windowactivate", wid)
        time.sleep(1)
        shoot(env, args.out_dir, f"{tag}-6-lobby-while-seated")
        click(env, (wx + TABS["rounds"][0], wy + TABS["rounds"][1]))
        time.sleep(1)
        shoot(env, args.out_dir, f"{tag}-7-my-rounds")
        click(env, (wx + TABS["leaderboard"][0], wy + TABS["leaderboard"][1]))
        time.sleep(1)
        shoot(env, args.out_dir, f"{tag}-8-leaderboard")
        with open(os.path.join(work, "orsetta.log"), encoding="utf-8", errors="replace") as f:
            print("".join(f.readlines()[-25:]))
        return 0
    finally:
        rp.stop_all(processes)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
