#!/usr/bin/env python3
"""Three real table clients play each other with auto-play: velmora-server
without bots, and three velmora processes, each under its own Xvfb with its
own program folder and its own lobby link, seated as the lobby seats a player
(POST /api/seat, then the ten launch fields). For each calling protocol the
server offers, at the same time on a server of its own, the table plays at
least ROUNDS rounds; then:

  - every client is still running and none has ended;
  - each client's packet log shows every round it was dealt either settled or
    given up by everybody and dealt again (the last round may still be running);
  - each account's coins in the server's database changed by exactly the final
    amounts of its score sheets, and every sheet is zero-sum apart from the tax.

    autoplay_tables.py BIN_DIR WORK_DIR
Exits 77 (skipped) while a program is not built or Xvfb is missing.
"""
import os
import re
import secrets
import shutil
import signal
import sqlite3
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import real_programs  # noqa: E402
from real_programs import (RECEIVED, SENT, final_amounts, launch_line, packets, seat,  # noqa: E402
                           start_server, start_xvfb, stop_all)
from relay import FakeLobby  # noqa: E402

ROUNDS = 5
START_COINS = 10000
DEADLINE_S = 105  # the protocols play at the same time, each at its own server
PAUSE_MS = "20"   # auto-play's pause before each answer: short, the test is not a player
TAX = 0.03


class Failure(Exception):
    pass


def settled(log):
    return sum(1 for d, p in log if d == RECEIVED and p[3] == 9)


def given_up(p):
    """Everybody gave up (call-landlord's code, also closing a bidding of passes)."""
    return p[3] == 3 and p[11] == 1 and p[15] == 250


class Client:
    def __init__(self, bin_dir, work, account, api, password=None):
        self.account = account
        self.folder = os.path.join(work, account, "table")
        os.makedirs(self.folder)
        self.stderr_path = os.path.join(work, account, "stderr.log")
        self.stderr = open(self.stderr_path, "w")
        self.lobby = FakeLobby(os.path.join(work, account, "link"))
        try:
            self.xvfb, display = start_xvfb(self.stderr)
        except OSError as error:
            raise Failure(str(error))
        self.password = password or secrets.token_urlsafe(18)
        line = launch_line(account, seat(api, account, self.password))
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
                   VELMORA_LOBBY_SOCKET=os.path.join(work, account, "link"), VELMORA_PROGRAM_DIR=self.folder,
                   VELMORA_PACKET_LOG="1", VELMORA_AUTOPLAY="1", VELMORA_AUTOPLAY_PAUSE_MS=PAUSE_MS)
        env.pop("WAYLAND_DISPLAY", None)
        self.process = subprocess.Popen([os.path.join(bin_dir, "velmora"), line], env=env,
                                        stdin=subprocess.DEVNULL, stdout=self.stderr, stderr=self.stderr)

    def log(self):
        return packets(os.path.join(self.folder, "log.txt"))

    def alive(self):
        ended = "velmora: end:" in open(self.stderr_path, encoding="utf-8", errors="replace").read()
        return self.process.poll() is None and not ended

    def stop(self):
        stop_all([self.xvfb, self.process])
        self.lobby.close()
        self.stderr.close()


def check_rounds(client):
    """Every deal but the last is settled or given up before the next deal;
    returns the settlements."""
    log = client.log()
    deals = [i for i, (d, p) in enumerate(log) if d == RECEIVED and p[3] == 1]
    for n, start in enumerate(deals[:-1]):
        part = log[start:deals[n + 1]]
        if not any(d == RECEIVED and (p[3] == 9 or given_up(p)) for d, p in part):
            raise Failure(f"{client.account}: round {n + 1} was neither settled nor given up")
    return [p for d, p in log if d == RECEIVED and p[3] == 9]


def check_sheet(sheet, account):
    amounts = [a for _, a in final_amounts(sheet)]
    gains = sum(a for a in amounts if a > 0)
    lost_to_tax = -sum(amounts)
    # Each winner pays 3 % of its gain before tax, rounded down.
    if lost_to_tax < 0 or lost_to_tax > gains * TAX / (1 - TAX) + 2:
        raise Failure(f"{account}: a score sheet is not zero-sum apart from the tax: {amounts}")


def wait_for_rounds(clients, server, rounds, deadline, protocol):
    """Returns once every client has seen `rounds` rounds settled; a client or
    the server ending first, or the deadline (time.time()) passing, is a Failure."""
    while min(settled(c.log()) for c in clients) < rounds:
        if time.time() > deadline:
            counts = [settled(c.log()) for c in clients]
            raise Failure(f"{protocol}: rounds settled {counts} after the deadline")
        for c in clients:
            if not c.alive():
                raise Failure(f"{protocol}: {c.account} ended early")
        if server.poll() is not None:
            raise Failure(f"{protocol}: the server ended")
        time.sleep(0.5)


def play_protocol(bin_dir, work, protocol, report):
    work = os.path.join(work, protocol)
    os.makedirs(work)
    data = os.path.join(work, "data")
    server_log_path = os.path.join(work, "server.log")
    server, _, api = start_server(bin_dir, work, "--calling", protocol, "--bot-fill-ms", "3600000",
                                  "--password-cost", "low", "--start-coins", str(START_COINS), "--redeal-ms", "1000")
    clients = []
    try:
        if api is None:
            raise Failure(f"{protocol}: the server did not start")
        started = time.time()
        for name in ("auto-a", "auto-b", "auto-c"):
            clients.append(Client(bin_dir, work, name, api))

        wait_for_rounds(clients, server, ROUNDS, started + DEADLINE_S, protocol)
        took = time.time() - started
        for c in clients:
            if not c.alive():
                raise Failure(f"{protocol}: {c.account} is not running after the rounds")
        # No more settlements from here on: the database and the logs hold still.
        server.send_signal(signal.SIGINT)  # stop now; SIGTERM would let rounds play on
        server.wait(10)
        time.sleep(0.3)

        db = sqlite3.connect(os.path.join(data, "accounts.sqlite3"))
        total = 0
        for c in clients:
            sheets = check_rounds(c)
            own = None
            finals = 0
            for sheet in sheets:
                check_sheet(sheet, c.account)
            seat_packet = next(p for d, p in c.log() if d == RECEIVED and p[3] == 20)
            own = seat_packet[6] & 15
            for sheet in sheets:
                finals += sum(a for mask, a in final_amounts(sheet) if mask == own)
            coins = db.execute("SELECT coins FROM accounts WHERE name = ?", (c.account,)).fetchone()[0]
            if coins - START_COINS != finals:
                raise Failure(f"{protocol}: {c.account}'s coins changed by {coins - START_COINS}, "
                              f"its sheets say {finals}")
            total += coins - START_COINS
            sent = sum(1 for d, p in c.log() if d == SENT and p[3] == 7)
            report.append(f"{protocol}: {c.account} saw {len(sheets)} rounds settled, sent {sent} plays and passes, "
                  f"coins {coins - START_COINS:+d}")
        report.append(f"{protocol}: {min(settled(c.log()) for c in clients)}+ rounds in {took:.1f} s; "
              f"the three accounts together {total:+d} (the tax)")
        if total > 0:
            raise Failure(f"{protocol}: the accounts gained {total} coins together")
    except Failure as failure:
        report.append(f"FAILED: {failure}")
        report.append("--- server.log (tail)")
        report.append("".join(open(server_log_path, encoding="utf-8", errors="replace").readlines()[-20:]))
        for c in clients:
            report.append(f"--- {c.account} stderr (tail)")
            report.append("".join(open(c.stderr_path, encoding="utf-8", errors="replace").readlines()[-10:]))
        raise
    finally:
        for c in clients:
            c.stop()
        if server.poll() is None:
            server.kill()


def main():
    bin_dir, work = sys.argv[1], sys.argv[2]
    missing = real_programs.missing_program(bin_dir, "velmora-server", "velmora")
    if missing:
        print(f"skipped: {missing} is not built yet")
        return 77
    if shutil.which("Xvfb") is None:
        print("skipped: Xvfb is not installed")
        return 77
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    usage = subprocess.run([os.path.join(bin_dir, "velmora-server"), "--help"], capture_output=True, text=True).stdout
    protocols = [p for p in ("call", "bid", "grab") if re.search(rf"--calling [^\n]*\b{p}\b", usage)]
    if "call" not in protocols:
        protocols.insert(0, "call")
    reports = {p: [] for p in protocols}
    failed = []

    def play(protocol):
        try:
            play_protocol(bin_dir, work, protocol, reports[protocol])
        except Exception as error:  # a failure of one protocol must not hide the others'
            if not isinstance(error, Failure):
                reports[protocol].append(f"FAILED: {error!r}")
            failed.append(protocol)

    threads = [threading.Thread(target=play, args=(p,)) for p in protocols]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for protocol in protocols:
        print("\n".join(reports[protocol]))
    if failed:
        return 1
    print("protocols played:", ", ".join(protocols))
    return 0


if __name__ == "__main__":
    sys.exit(main())
