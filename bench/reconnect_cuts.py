#!/usr/bin/env python3
"""Measures reconnection under cuts (by hand, not in `make test`).

Starts velmora-server on loopback and PLAYERS players, each at its own table
with two bots, all connected through a relay. In every round each player asks
the relay to cut its connection at a random moment, then logs in again at once
with a reconnect login carrying the ServerTag of the last packet it handled,
and plays on (it gives up every call and passes; the server leads for it).
Reported: cuts, reconnections accepted, rounds finished (settled) after a cut,
and packets lost or doubled as judged by the ServerTags of everything each
player received.

Where the cut falls (--cut-at):
  turn    (default) at a random one (1..6) of the player's own turns to call
          or play, before it answers; it answers once reconnected. The bots
          think 0 ms, so the server runs a round to its end within
          microseconds once it needs nothing more from the player: only while
          the round waits on the player is it certain to still be running
          when the connection goes.
  packet  after a random number (1..40) of the round's packets. Some of these
          cuts come after the server has already ended the round (the
          settlement on its way, or lost with the cut): such a player has seen
          the end of its round and connects again, or, if the settlement was
          lost, its reconnect login is refused (the round has ended) and it
          takes a fresh seat; both are counted apart.

    bench/reconnect_cuts.py BIN_DIR [--cuts 100] [--players 10] [--seed 5] [--cut-at turn|packet]
"""
import argparse
import json
import os
import random
import re
import signal
import socket
import sqlite3
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from relay import Relay  # noqa: E402

PACKET = 272


def packet(command, seat=0, sub=0):
    p = bytearray(PACKET)
    p[3], p[6], p[15] = command, seat, sub
    return p


def login_packet(account, code, tag=None):
    p = packet(18)
    p[16:16 + len(account)] = account.encode()
    p[32:32 + len(code)] = code.encode()
    if tag is not None:
        p[4] = 28
        p[261], p[262] = tag & 0xFF, tag >> 8
    return bytes(p)


def seat_code(api, account):
    body = json.dumps({"account": account, "password": "password-of-" + account}).encode()
    try:  # the account first; one that exists already is fine
        urllib.request.urlopen(urllib.request.Request(f"http://{api}/api/account", data=body, method="POST",
                                                      headers={"Content-Type": "application/json"}), timeout=30)
    except urllib.error.HTTPError as refusal:
        if refusal.code != 409:
            raise
    request = urllib.request.Request(f"http://{api}/api/seat", data=body, method="POST",
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=30) as answer:
        return json.loads(answer.read())["code"]


class Player(threading.Thread):
    def __init__(self, name, api, relay, cuts, rng, cut_at):
        super().__init__(daemon=True)
        self.name, self.api, self.relay, self.cuts_wanted, self.rng = name, api, relay, cuts, rng
        self.cut_at = cut_at
        self.turns_into_round = 0
        self.pending_answer = None  # the answer to the turn the cut came at
        self.code = seat_code(api, name)
        self.round_over = 0
        self.sock = None
        self.own_mask = 0
        self.seats = 0
        self.last_tag = None
        self.lost = self.doubled = 0
        self.cuts = self.accepted = self.refused = 0
        self.connected_again = self.connect_again_refused = 0
        self.ever_reconnected = False
        self.rounds = self.rounds_after_cut = 0
        self.in_round = False
        self.cut_in_round = False
        self.into_round = 0
        self.cut_after = 0
        self.error = None

    def connect(self):
        self.sock = socket.create_connection(("127.0.0.1", self.relay.port))
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.sock.settimeout(60)

    def recv_packet(self):
        data = b""
        while len(data) < PACKET:
            chunk = self.sock.recv(PACKET - len(data))
            if not chunk:
                return None
            data += chunk
        return data

    def send(self, p):
        try:
            self.sock.sendall(bytes(p))
        except OSError:
            pass  # cut: the reconnection takes over

    def reconnect(self):
        self.sock.close()
        self.connect()
        self.sock.sendall(login_packet(self.name, self.code, self.last_tag))
        answer = self.recv_packet()
        if answer is None or answer[3] != 29:
            self.refused += 1
            self.error = f"no reconnection status: {None if answer is None else answer[3]}"
            return False
        if answer[15] == 2:
            # The round ended before the reconnect login came: the seat was
            # given up. A fresh seat from the lobby API, as a user would.
            self.round_over += 1
            self.pending_answer = None
            self.fresh_seat()
            return True
        if answer[15] != 1:
            self.refused += 1
            self.error = f"reconnection refused with {answer[15]}"
            return False
        self.accepted += 1
        self.ever_reconnected = True
        if self.pending_answer is not None:
            self.send(self.pending_answer)
            self.pending_answer = None
        return True

    def fresh_seat(self):
        """A new seat code from the lobby API and a first login with it."""
        self.sock.close()
        self.code = seat_code(self.api, self.name)
        self.connect()
        self.sock.sendall(login_packet(self.name, self.code))
        self.own_mask = self.seats = 0
        self.in_round = False
        self.ever_reconnected = False

    def connect_again(self):
        """The cut came after the round had ended for this player (its
        settlement was already on the way): as the lobby's "connect again"
        does, log in once more with the same login packet. The server lets a
        code serve one connect-again only: refused, the player asks the lobby
        for a new seat, as a user would. Answers the first packet of the new
        connection, or None when it was refused."""
        self.sock.close()
        self.connect()
        self.sock.sendall(login_packet(self.name, self.code, self.last_tag if self.ever_reconnected else None))
        self.own_mask = self.seats = 0
        answer = self.recv_packet()
        if answer is not None and answer[3] == 18 and answer[15] == 1:
            self.connected_again += 1
            return answer
        self.connect_again_refused += 1
        self.fresh_seat()
        return None

    def count_tag(self, p):
        tag = p[260] | (p[261] << 8)
        if self.last_tag is not None:
            step = (tag - self.last_tag) % 65536
            if step == 0 or step > 32768:
                self.doubled += 1
            else:
                self.lost += step - 1
        self.last_tag = tag

    def cut(self):
        port = self.sock.getsockname()[1]
        if self.relay.cut_client(port):
            self.cuts += 1
            self.cut_in_round = True
            return True
        return False

    def wants_cut(self):
        return self.in_round and not self.cut_in_round and self.cuts < self.cuts_wanted

    def answer_turn(self, answer):
        """Answers a call or play turn, or, at the turn chosen for the cut,
        cuts first and keeps the answer for the reconnection."""
        self.turns_into_round += 1
        if self.cut_at == "turn" and self.wants_cut() and self.turns_into_round >= self.cut_after and self.cut():
            self.pending_answer = answer
            return
        self.send(answer)

    def handle(self, p):
        command = p[3]
        if self.in_round:
            self.into_round += 1
        if command == 20:
            if self.own_mask == 0:
                self.own_mask = p[6] & 7
            self.seats += 1
            if self.seats == 3:
                self.send(packet(16, self.own_mask, 1))
        elif command == 1:
            # A deal while the round still runs is its redeal (everybody gave
            # up): a cut made before it belongs to the round dealt again.
            redeal = self.in_round
            self.in_round, self.into_round, self.turns_into_round = True, 0, 0
            self.cut_in_round = self.cut_in_round and redeal
            self.cut_after = self.rng.randint(1, 6 if self.cut_at == "turn" else 40)
        elif command == 3 and p[15] == 16 and (p[6] & 7) == self.own_mask:
            self.answer_turn(packet(3, self.own_mask, 1))
        elif command == 6 and p[11] == self.own_mask:
            self.answer_turn(packet(7, self.own_mask, 1))
        elif command in (16, 21) and p[15] in (0, 1) and command == 21 or (command == 16 and p[15] == 1):
            self.in_round = False  # another player left: the round is over
        elif command == 9:
            self.in_round = False
            self.rounds += 1
            self.rounds_after_cut += self.cut_in_round
            if self.cuts < self.cuts_wanted:
                self.send(packet(16, self.own_mask, 1))
            else:
                return False
        if self.cut_at == "packet" and self.wants_cut() and self.into_round >= self.cut_after:
            self.cut()
        return True

    def run(self):
        try:
            self.connect()
            self.sock.sendall(login_packet(self.name, self.code))
            while True:
                p = self.recv_packet()
                if p is None:
                    if self.in_round:
                        if not self.reconnect():
                            return
                        continue
                    elif self.cuts < self.cuts_wanted:
                        p = self.connect_again()
                        if p is None:
                            continue
                    else:
                        return
                if p[3] == 18:
                    if p[15] != 1:
                        self.error = "login refused"
                        return
                    self.last_tag = None  # a new connection's stream
                self.count_tag(p)
                if not self.handle(p):
                    return
        except Exception as e:  # noqa: BLE001 - reported, the run goes on
            self.error = repr(e)
        finally:
            if self.sock:
                self.sock.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin_dir")
    parser.add_argument("--cuts", type=int, default=100)
    parser.add_argument("--players", type=int, default=10)
    parser.add_argument("--seed", type=int, default=5)
    parser.add_argument("--cut-at", choices=("turn", "packet"), default="turn")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="velmora-cuts-")
    log_path = os.path.join(work, "server.log")
    server = subprocess.Popen(
        [os.path.join(args.bin_dir, "velmora-server"), "--listen", "127.0.0.1:0", "--lobby-api", "127.0.0.1:0",
         "--data", work, "--bot-fill-ms", "0", "--bot-think-ms", "0", "--password-cost", "low",
         "--new-accounts-per-hour", "100000", "--new-accounts-per-minute", "100000", "--seed", str(args.seed)],
        stdout=open(log_path, "w"), stderr=subprocess.STDOUT)
    try:
        game = api = None
        for _ in range(100):
            m = re.search(r"listening on [0-9.]+:([0-9]+), lobby api on ([0-9.]+:[0-9]+)", open(log_path).read())
            if m:
                game, api = int(m.group(1)), m.group(2)
                break
            time.sleep(0.1)
        relay = Relay(game)
        rng = random.Random(args.seed)
        per_player = [args.cuts // args.players + (1 if k < args.cuts % args.players else 0)
                      for k in range(args.players)]
        players = [Player(f"cut{k}", api, relay, per_player[k], random.Random(rng.random()), args.cut_at)
                   for k in range(args.players)]
        started = time.time()
        for p in players:
            p.start()
            time.sleep(0.3)  # each sits at its own table with two bots
        for p in players:
            p.join(600)
        elapsed = time.time() - started
        db = sqlite3.connect(os.path.join(work, "accounts.sqlite3"))
        recorded = sum(db.execute("SELECT wins + losses FROM accounts WHERE name = ?", (p.name,)).fetchone()[0]
                       for p in players)
        cuts = sum(p.cuts for p in players)
        print(f"players {args.players}, cuts at {args.cut_at}, seconds {elapsed:.1f}, server log {log_path}")
        print(f"cuts {cuts}, reconnections accepted {sum(p.accepted for p in players)}, "
              f"refused {sum(p.refused for p in players)}, refused because the round had ended meanwhile "
              f"{sum(p.round_over for p in players)}; connected again after a cut that came with the "
              f"settlement {sum(p.connected_again for p in players)} (refused, so seated afresh: "
              f"{sum(p.connect_again_refused for p in players)})")
        print(f"rounds finished after a cut {sum(p.rounds_after_cut for p in players)} of {cuts}; "
              f"rounds settled {sum(p.rounds for p in players)} (database: {recorded})")
        print(f"packets lost {sum(p.lost for p in players)}, doubled {sum(p.doubled for p in players)}")
        replayed = [int(n) for n in re.findall(r"; (\d+) packets sent again", open(log_path).read())]
        if replayed:
            print(f"packets sent again per reconnection: min {min(replayed)}, max {max(replayed)}, "
                  f"mean {sum(replayed) / len(replayed):.1f}")
        for p in players:
            if p.error or p.cuts < p.cuts_wanted:
                print(f"{p.name}: {p.cuts} cuts of {p.cuts_wanted}, {p.rounds} rounds, error {p.error}, "
                      f"last tag {p.last_tag}, in round {p.in_round}")
        return 0
    finally:
        server.send_signal(signal.SIGINT)  # stop now; SIGTERM would let rounds play on
        server.wait(10)


if __name__ == "__main__":
    sys.exit(main())
