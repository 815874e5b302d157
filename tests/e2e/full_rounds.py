#!/usr/bin/env python3
"""Two whole rounds with the real programs: velmora-server with two bots,
orsetta seating our account, and velmora playing the local seat by its own
clock (the start countdown, the calling and play time-outs). The server's
missed-turn limit of 1 makes the client hide its table after its first
missed turn, as a player who stepped away would; from then on its turns run
out at once, so the rounds go quickly. The client's
packet log is the record of what it saw: every card of each round must be
accounted for, and the final amounts of the score sheets must be exactly the
change of our coins in the server's database.

    full_rounds.py BIN_DIR WORK_DIR
Exits 77 (skipped) while one of the programs is not built yet.
"""
import os
import secrets
import shutil
import sqlite3
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import real_programs  # noqa: E402
from real_programs import RECEIVED, SENT, final_amounts, packets, start_server, stop_all  # noqa: E402

ACCOUNT = "rounds"
START_COINS = 10000
ROUNDS = 2
DEADLINE_S = 300


def fail(msg, work):
    real_programs.fail(msg, work, "server.log", "orsetta.log")


def check_round(rounds_packets, own_mask, work):
    """Every card of one round: the cards played by all three players, the
    two open hands of the settlement and what the local player still held."""
    deal = next(p for d, p in rounds_packets if d == RECEIVED and p[3] == 1)
    landlord_mask = None
    for d, p in rounds_packets:
        if d != RECEIVED:
            continue
        if p[3] == 3 and p[11] == 16:
            landlord_mask = p[9]
        if p[3] == 4 and p[15] == 1:
            landlord_mask = p[6] & 7
        if p[3] == 2 and p[11] == 32:
            landlord_mask = p[9] & 7
    if landlord_mask is None:
        fail("no landlord packet in a round", work)
    played = {1: 0, 2: 0, 4: 0}
    for d, p in rounds_packets:
        if d == RECEIVED and p[3] == 6 and p[17] > 0:
            played[p[6] & 7] += p[17]
    settlement = next(p for d, p in rounds_packets if d == RECEIVED and p[3] == 9)
    open_cards = 0
    for area in (16, 96):
        open_cards += sum(1 for j in range(20) if any(settlement[area + 4 * j:area + 4 * j + 4]))
    own_start = 20 if landlord_mask == own_mask else 17
    own_left = own_start - played[own_mask]
    total = sum(played.values()) + open_cards + own_left
    if any(deal[16 + 4 * k + 3] >= 128 for k in range(17)):
        fail("a dealt card out of range", work)
    if total != 54:
        fail(f"cards accounted for: {total} (played {played}, open {open_cards}, own left {own_left})", work)
    return landlord_mask


def main():
    bin_dir, work = sys.argv[1], sys.argv[2]
    missing = real_programs.missing_program(bin_dir, "velmora-server", "orsetta", "velmora")
    if missing:
        print(f"skipped: {missing} is not built yet")
        return 77
    shutil.rmtree(work, ignore_errors=True)
    table = os.path.join(work, "table")
    os.makedirs(table)
    data = os.path.join(work, "data")
    server, _, api = start_server(bin_dir, work, "--bot-fill-ms", "0", "--bot-think-ms", "0", "--seed", "11",
                                  "--missed-turn-limit", "1", "--start-coins", str(START_COINS))
    processes = [server]
    try:
        if api is None:
            fail("the server did not start", work)
        password = os.path.join(work, "password")
        with open(os.open(password, os.O_WRONLY | os.O_CREAT, 0o600), "w") as f:
            f.write(secrets.token_urlsafe(18))
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", VELMORA_LOBBY_SOCKET=os.path.join(work, "link"),
                   VELMORA_PROGRAM_DIR=table, VELMORA_PACKET_LOG="1", XDG_CONFIG_HOME=os.path.join(work, "config"))
        orsetta = subprocess.Popen(
            [os.path.join(bin_dir, "orsetta"), "--api", api, "--account", ACCOUNT, "--password-file", password,
             "--auto-start"],
            stdout=open(os.path.join(work, "orsetta.log"), "w"), stderr=subprocess.STDOUT, env=env)
        processes.append(orsetta)

        log = os.path.join(table, "log.txt")
        deadline = time.time() + DEADLINE_S
        while time.time() < deadline:
            settled = sum(1 for d, p in packets(log) if d == RECEIVED and p[3] == 9)
            if settled >= ROUNDS:
                break
            if orsetta.poll() is not None or server.poll() is not None:
                fail("a program ended early", work)
            time.sleep(0.5)
        else:
            fail(f"fewer than {ROUNDS} rounds settled in {DEADLINE_S} s", work)
        time.sleep(0.5)

        everything = packets(log)
        seat = next(p for d, p in everything if d == RECEIVED and p[3] == 20)
        own_mask = seat[6] & 15
        # Split the log into rounds at each deal.
        starts = [i for i, (d, p) in enumerate(everything) if d == RECEIVED and p[3] == 1]
        finals = 0
        checked = 0
        for n, start in enumerate(starts[:ROUNDS]):
            end = starts[n + 1] if n + 1 < len(starts) else len(everything)
            part = everything[start:end]
            if not any(d == RECEIVED and p[3] == 9 for d, p in part):
                continue
            check_round(part, own_mask, work)
            settlement = next(p for d, p in part if d == RECEIVED and p[3] == 9)
            finals += sum(a for mask, a in final_amounts(settlement) if mask == own_mask)
            checked += 1
        if checked < ROUNDS:
            fail(f"only {checked} complete rounds in the log", work)
        sent_plays = sum(1 for d, p in everything if d == SENT and p[3] == 7)
        if sent_plays == 0:
            fail("the local player never played or passed", work)

        db = sqlite3.connect(os.path.join(data, "accounts.sqlite3"))
        coins = db.execute("SELECT coins FROM accounts WHERE name = ?", (ACCOUNT,)).fetchone()[0]
        # Rounds settled after the log was read would change the coins too.
        if coins - START_COINS != finals:
            settled_now = sum(1 for d, p in packets(log) if d == RECEIVED and p[3] == 9)
            if settled_now == ROUNDS:
                fail(f"coins changed by {coins - START_COINS}, the sheets say {finals}", work)
        if orsetta.poll() is not None:
            fail("orsetta or velmora ended", work)
        if "velmora: end:" in open(os.path.join(work, "orsetta.log"), encoding="utf-8", errors="replace").read():
            fail("velmora ended during the rounds", work)
        print(f"{checked} rounds settled, every card accounted for; our coins changed by {finals} "
              f"as the sheets say; {sent_plays} plays and passes sent by the client")
        return 0
    finally:
        stop_all(processes)

if __name__ == "__main__":
    sys.exit(main())
