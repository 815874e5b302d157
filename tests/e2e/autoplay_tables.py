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
import json
import os
import re
import secrets
import shutil
import socket
import sqlite3
import struct
import subprocess
import sys
import threading
import time
import urllib.request

ROUNDS = 5
START_COINS = 10000
DEADLINE_S = 105  # the protocols play at the same time, each at its own server
PAUSE_MS = "20"   # auto-play's pause before each answer: short, the test is not a player
TAX = 0.03

POST, SEND, REPLY = 1, 2, 3
SYS_COMMAND = 274
RECEIVED, SENT = "接收指令", "发送指令"


class Failure(Exception):
    pass


class Lobby:
    """The lobby link socket of one client: answers restore and minimise."""

    def __init__(self, path):
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(path)
        self.server.listen(4)
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                conn, _ = self.server.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(conn,), daemon=True).start()

    @staticmethod
    def _serve(conn):
        pending = b""
        with conn:
            while True:
                try:
                    data = conn.recv(4096)
                except OSError:
                    return
                if not data:
                    return
                pending += data
                while len(pending) >= 16:
                    kind, message, wparam, _ = struct.unpack("<4I", pending[:16])
                    pending = pending[16:]
                    if kind == SEND and message == SYS_COMMAND:
                        conn.sendall(struct.pack("<4I", REPLY, SYS_COMMAND, wparam, 0))

    def close(self):
        self.server.close()


def start_xvfb(log):
    """An Xvfb on a free display; returns (process, ':N')."""
    read_end, write_end = os.pipe()
    process = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                                "-nolisten", "tcp"], pass_fds=(write_end,), stdout=log, stderr=log)
    os.close(write_end)
    number = b""
    deadline = time.time() + 10
    while not number.endswith(b"\n") and time.time() < deadline:
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        process.kill()
        raise Failure("Xvfb did not start")
    return process, ":" + number.decode().strip()


def packets(log_path):
    """(direction, bytes) of every packet in a client's diagnostic log."""
    out = []
    if not os.path.exists(log_path):
        return out
    with open(log_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = re.match(r"^(接收指令|发送指令)：([0-9 ]+)$", line.strip())
            if m:
                data = [int(x) for x in m.group(2).split()]
                if len(data) == 272:
                    out.append((m.group(1), data))
    return out


def settled(log):
    return sum(1 for d, p in log if d == RECEIVED and p[3] == 9)


def final_amounts(p):
    """(seat mask, signed final amount) of the three lines of a settlement."""
    out = []
    for k in range(3):
        magnitude = int.from_bytes(bytes(p[220 + 8 * k:228 + 8 * k]), "little")
        out.append((p[184 + k] & 15, magnitude if p[216 + k] != 0 else -magnitude))
    return out


def given_up(p):
    """Everybody gave up (call-landlord's code, also closing a bidding of passes)."""
    return p[3] == 3 and p[11] == 1 and p[15] == 250


def seat(api, account, password):
    body = json.dumps({"account": account, "password": password}).encode()
    request = urllib.request.Request(f"http://{api}/api/seat", data=body,
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=10) as answer:
        return json.load(answer)


class Client:
    def __init__(self, bin_dir, work, account, api):
        self.account = account
        self.folder = os.path.join(work, account, "table")
        os.makedirs(self.folder)
        self.stderr_path = os.path.join(work, account, "stderr.log")
        self.stderr = open(self.stderr_path, "w")
        self.lobby = Lobby(os.path.join(work, account, "link"))
        self.xvfb, display = start_xvfb(self.stderr)
        password = secrets.token_urlsafe(18)
        s = seat(api, account, password)
        line = f"{account}${s['code']}${s['host']}${s['port']}${s['caption']}$0$$0$$$"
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
        for p in (self.process, self.xvfb):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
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


def play_protocol(bin_dir, work, protocol, report):
    work = os.path.join(work, protocol)
    os.makedirs(work)
    data = os.path.join(work, "data")
    server_log_path = os.path.join(work, "server.log")
    server_log = open(server_log_path, "w")
    server = subprocess.Popen(
        [os.path.join(bin_dir, "velmora-server"), "--listen", "127.0.0.1:0", "--lobby-api", "127.0.0.1:0",
         "--data", data, "--calling", protocol, "--bot-fill-ms", "3600000", "--password-cost", "low",
         "--start-coins", str(START_COINS), "--redeal-ms", "1000"],
        stdout=server_log, stderr=subprocess.STDOUT)
    clients = []
    try:
        api = None
        for _ in range(100):
            m = re.search(r"lobby api on ([0-9.]+:[0-9]+)", open(server_log_path, encoding="utf-8").read())
            if m:
                api = m.group(1)
                break
            time.sleep(0.1)
        if api is None:
            raise Failure(f"{protocol}: the server did not start")
        started = time.time()
        for name in ("auto-a", "auto-b", "auto-c"):
            clients.append(Client(bin_dir, work, name, api))

        deadline = started + DEADLINE_S
        while min(settled(c.log()) for c in clients) < ROUNDS:
            if time.time() > deadline:
                counts = [settled(c.log()) for c in clients]
                raise Failure(f"{protocol}: rounds settled {counts} after {DEADLINE_S} s")
            for c in clients:
                if not c.alive():
                    raise Failure(f"{protocol}: {c.account} ended early")
            if server.poll() is not None:
                raise Failure(f"{protocol}: the server ended")
            time.sleep(0.5)
        took = time.time() - started
        for c in clients:
            if not c.alive():
                raise Failure(f"{protocol}: {c.account} is not running after the rounds")
        # No more settlements from here on: the database and the logs hold still.
        server.terminate()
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
        server_log.close()


def main():
    bin_dir, work = sys.argv[1], sys.argv[2]
    for program in ("velmora-server", "velmora"):
        if not os.access(os.path.join(bin_dir, program), os.X_OK):
            print(f"skipped: {program} is not built yet")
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
