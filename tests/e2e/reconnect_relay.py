#!/usr/bin/env python3
"""The real table client reconnects in the middle of a round: velmora-server
with two bots, velmora connected through a loopback relay this test controls,
and a stand-in for the lobby window. Once the round is under way the relay
cuts the connection; the client must log in again by itself, be sent what it
missed, and finish the round. Its packet log is the record: every packet it
received carries the next ServerTag (none lost, none twice), the round's
cards are all accounted for, and the score sheet's final amount is the
change of our coins in the server's database.

    reconnect_relay.py BIN_DIR WORK_DIR
Exits 77 (skipped) while a program is not built yet.
"""
import os
import re
import secrets
import shutil
import sqlite3
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import real_programs  # noqa: E402
from full_rounds import check_round  # noqa: E402
from real_programs import RECEIVED, final_amounts, launch_line, packets, seat, start_server, stop_all  # noqa: E402
from relay import FakeLobby, Relay  # noqa: E402

ACCOUNT = "relayed"
START_COINS = 10000
DEADLINE_S = 240


def fail(msg, work):
    real_programs.fail(msg, work, "server.log", "velmora.log")


def tag_faults(received):
    """(lost, doubled) packets judged by the ServerTag of every received
    packet but command 29."""
    lost = doubled = 0
    previous = None
    for p in received:
        if p[3] == 29:
            continue
        tag = p[260] | (p[261] << 8)
        if previous is not None:
            step = (tag - previous) % 65536
            if step == 0 or step > 32768:
                doubled += 1
            else:
                lost += step - 1
        previous = tag
    return lost, doubled


def main():
    bin_dir, work = sys.argv[1], sys.argv[2]
    missing = real_programs.missing_program(bin_dir, "velmora-server", "velmora")
    if missing:
        print(f"skipped: {missing} is not built yet")
        return 77
    shutil.rmtree(work, ignore_errors=True)
    table = os.path.join(work, "table")
    os.makedirs(table)
    data = os.path.join(work, "data")
    server, game, api = start_server(bin_dir, work, "--bot-fill-ms", "0", "--bot-think-ms", "0", "--seed", "11",
                                     "--missed-turn-limit", "1", "--start-coins", str(START_COINS),
                                     "--password-cost", "low")
    processes = [server]
    relay = lobby = None
    try:
        if game is None:
            fail("the server did not start", work)
        relay = Relay(game)
        lobby = FakeLobby(os.path.join(work, "link"))
        line = launch_line(ACCOUNT, seat(api, ACCOUNT, secrets.token_urlsafe(18)), port=relay.port)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", VELMORA_LOBBY_SOCKET=lobby.path,
                   VELMORA_PROGRAM_DIR=table, VELMORA_PACKET_LOG="1")
        client = subprocess.Popen([os.path.join(bin_dir, "velmora"), line], env=env,
                                  stdout=open(os.path.join(work, "velmora.log"), "w"), stderr=subprocess.STDOUT)
        processes.append(client)

        log = os.path.join(table, "log.txt")
        deadline = time.time() + DEADLINE_S

        def received():
            return [p for d, p in packets(log) if d == RECEIVED]

        def wait_for(what, test):
            while time.time() < deadline:
                if test(received()):
                    return
                if client.poll() is not None or server.poll() is not None:
                    fail(f"a program ended while waiting for {what}", work)
                time.sleep(0.2)
            fail(f"no {what} within {DEADLINE_S} s", work)

        # Into the round: the deal and three plays or passes after it.
        def under_way(seen):
            deals = [k for k, p in enumerate(seen) if p[3] == 1]
            return deals and sum(1 for p in seen[deals[0]:] if p[3] == 6) >= 3
        wait_for("round under way", under_way)
        if relay.cut() == 0:
            fail("nothing to cut", work)
        cut_at = time.time()
        wait_for("reconnection", lambda seen: any(p[3] == 29 for p in seen))
        back = next(p for p in received() if p[3] == 29)
        if back[15] != 1:
            fail(f"the server refused the reconnection with result {back[15]}", work)
        reconnected_after = time.time() - cut_at
        wait_for("settlement", lambda seen: any(p[3] == 9 for p in seen))
        time.sleep(0.5)

        everything = packets(log)
        seen = [p for d, p in everything if d == RECEIVED]
        lost, doubled = tag_faults(seen)
        if lost or doubled:
            fail(f"{lost} packets lost and {doubled} doubled by the ServerTag", work)
        own_mask = next(p for p in seen if p[3] == 20)[6] & 15
        start = next(k for k, (d, p) in enumerate(everything) if d == RECEIVED and p[3] == 1)
        end = next(k for k, (d, p) in enumerate(everything) if d == RECEIVED and p[3] == 9) + 1
        check_round(everything[start:end], own_mask, work)
        settlement = everything[end - 1][1]
        final = sum(a for mask, a in final_amounts(settlement) if mask == own_mask)
        coins = sqlite3.connect(os.path.join(data, "accounts.sqlite3")).execute(
            "SELECT coins FROM accounts WHERE name = ?", (ACCOUNT,)).fetchone()[0]
        if coins - START_COINS != final:
            fail(f"coins changed by {coins - START_COINS}, the sheet says {final}", work)
        server_text = open(os.path.join(work, "server.log"), encoding="utf-8", errors="replace").read()
        replayed = re.search(r"reconnected on connection \d+ at table \d+; (\d+) packets sent again", server_text)
        if not replayed:
            fail("the server did not log the reconnection", work)
        if relay.accepted < 2:
            fail("the client did not connect again through the relay", work)
        if "velmora: end:" in open(os.path.join(work, "velmora.log"), encoding="utf-8", errors="replace").read():
            fail("velmora ended", work)
        print(f"cut after the deal and 3 plays; reconnected {reconnected_after:.1f} s later; "
              f"{replayed.group(1)} packets sent again; {len(seen)} packets received, none lost or doubled; "
              f"the round settled with our coins changed by {final} as the sheet says")
        return 0
    finally:
        stop_all(processes)
        if relay:
            relay.close()
        if lobby:
            lobby.close()


if __name__ == "__main__":
    sys.exit(main())
