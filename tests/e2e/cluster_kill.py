#!/usr/bin/env python3
"""Two servers over one PostgreSQL, players at both, and one server killed
with SIGKILL three times while its tables settle rounds (restarted each
time): afterwards the audit finds no fault, no round is paid twice, and
every player of the killed server can sit again within 20 s of the kill.

    cluster_kill.py BIN_DIR WORK_DIR [--players N] [--kills K]
Exits 77 (skipped) while a program is not built or PostgreSQL is not installed.
"""
import argparse
import glob
import json
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import time
import urllib.error
import urllib.request

SIT_AGAIN_S = 20


def fail(msg):
    print("cluster_kill: FAIL:", msg)
    sys.exit(1)


def post(api, path, body):
    request = urllib.request.Request(f"http://{api}{path}", data=json.dumps(body).encode(), method="POST",
                                     headers={"Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(request, timeout=10) as answer:
            return answer.status, json.load(answer)
    except urllib.error.HTTPError as refusal:
        return refusal.code, {}
    except OSError:
        return 0, {}


class Postgres:
    """A throwaway cluster in WORK/pg, on a Unix socket there, as `nobody` when root."""

    def __init__(self, work):
        bins = sorted(glob.glob("/usr/lib/postgresql/*/bin/initdb"), key=lambda p: int(p.split("/")[4]))
        if not bins:
            print("cluster_kill: PostgreSQL is not installed (scripts/install-deps.sh installs it); skipped")
            sys.exit(77)
        self.bin = os.path.dirname(bins[-1])
        self.folder = os.path.join(work, "pg")
        os.makedirs(self.folder)
        self.prefix = []
        if os.geteuid() == 0:
            shutil.chown(work, "nobody")
            shutil.chown(self.folder, "nobody")
            self.prefix = ["runuser", "-u", "nobody", "--"]
        self.run("initdb", "-D", f"{self.folder}/data", "-U", "velmora", "--auth=trust", "--no-sync", "--locale=C")
        self.run("pg_ctl", "-D", f"{self.folder}/data", "-l", f"{self.folder}/server.log", "-w", "-o",
                 f"-c listen_addresses='' -c unix_socket_directories={self.folder} -c fsync=off", "start")
        self.run("createdb", "-h", self.folder, "-U", "velmora", "velmora")
        self.url = f"postgresql:///velmora?host={self.folder}&user=velmora"

    def run(self, program, *args):
        subprocess.run(self.prefix + [os.path.join(self.bin, program), *args], check=True, cwd=self.folder,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def query(self, sql):
        out = subprocess.run(self.prefix + [os.path.join(self.bin, "psql"), "-h", self.folder, "-U", "velmora", "-At",
                                            "-c", sql, "velmora"], check=True, cwd=self.folder, capture_output=True)
        return out.stdout.decode().strip()

    def stop(self):
        subprocess.run(self.prefix + [os.path.join(self.bin, "pg_ctl"), "-D", f"{self.folder}/data", "-m", "immediate",
                                      "-w", "stop"], cwd=self.folder, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)


class Server:
    def __init__(self, bin_dir, work, name, database):
        self.bin_dir, self.work, self.name, self.database = bin_dir, work, name, database
        self.process = None
        self.runs = 0

    def start(self):
        self.runs += 1
        log = os.path.join(self.work, f"{self.name}.{self.runs}.log")
        with open(log, "w") as out:
            self.process = subprocess.Popen(
                [os.path.join(self.bin_dir, "velmora-server"), "--server-name", self.name, "--database", self.database,
                 "--data", os.path.join(self.work, self.name), "--listen", "127.0.0.1:0", "--lobby-api", "127.0.0.1:0",
                 "--bot-think-ms", "0", "--bot-fill-ms", "600000", "--redeal-ms", "0", "--password-cost", "low",
                 "--new-accounts-per-hour", "100000", "--new-accounts-per-minute", "100000"],
                stdout=out, stderr=subprocess.STDOUT)
        for _ in range(200):
            with open(log, errors="replace") as f:
                m = re.search(r"listening on [0-9.]+:([0-9]+), lobby api on ([0-9.]+:[0-9]+)", f.read())
            if m:
                self.game, self.api, self.log = int(m.group(1)), m.group(2), log
                return
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        fail(f"{self.name} did not start; see {log}")

    def settled(self):
        with open(self.log, errors="replace") as f:
            return len(re.findall(r" ends$", f.read(), re.M))


def login(port, account, code):
    """The result byte of a login with CODE (1: accepted), and the socket."""
    packet = bytearray(272)
    packet[3] = 18
    packet[16:16 + len(account)] = account.encode()
    packet[32:32 + len(code)] = code.encode()
    s = socket.create_connection(("127.0.0.1", port), timeout=5)
    s.sendall(packet)
    data = b""
    while len(data) < 272:
        chunk = s.recv(272 - len(data))
        if not chunk:
            return -1, s
        data += chunk
    return data[15] if data[3] == 18 else -1, s


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin_dir")
    parser.add_argument("work")
    parser.add_argument("--players", type=int, default=30)
    parser.add_argument("--kills", type=int, default=3)
    args = parser.parse_args()
    for program in ("velmora-server", "velmora-loadgen"):
        if not os.access(os.path.join(args.bin_dir, program), os.X_OK):
            print(f"cluster_kill: {program} is not built; skipped")
            return 77
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    pg = Postgres(args.work)
    servers = {name: Server(args.bin_dir, args.work, name, pg.url) for name in ("east", "west")}
    loads = {}
    half = args.players // 2
    first = {"east": 0, "west": half}

    def play(name, seconds=120):
        s = servers[name]
        loads[name] = subprocess.Popen(
            [os.path.join(args.bin_dir, "velmora-loadgen"), "--game", str(s.game), "--api", s.api.split(":")[1], "--connections",
             str(half), "--seconds", str(seconds), "--play", "--first-account", str(first[name]), "--server", name],
            stdout=open(os.path.join(args.work, f"load-{name}.log"), "a"), stderr=subprocess.STDOUT)

    sit_again = []
    try:
        for s in servers.values():
            s.start()
        for name in servers:
            play(name)
        victim = servers["east"]
        for kill in range(args.kills):
            # Let rounds settle, then kill while they go on settling.
            base = victim.settled()
            deadline = time.time() + 60
            while victim.settled() < base + 5:
                if time.time() > deadline:
                    fail(f"east settled no rounds before kill {kill + 1}; see {victim.log}")
                time.sleep(0.05)
            time.sleep(random.uniform(0, 0.3))
            victim.process.send_signal(signal.SIGKILL)
            killed_at = time.time()
            victim.process.wait()
            loads["east"].send_signal(signal.SIGINT)
            loads["east"].wait()
            victim.start()
            # Every one of east's players sits again (a seat and a login).
            waiting = [f"load{first['east'] + i}" for i in range(half)]
            sockets = []
            while waiting and time.time() - killed_at < SIT_AGAIN_S:
                account = waiting[0]
                status, seat = post(victim.api, "/api/seat",
                                    {"account": account, "password": "load-password-" + account[4:], "server": "east"})
                result = login(seat["port"], account, seat["code"])[0] if status == 200 else -1
                if result == 1:
                    waiting.pop(0)
                else:
                    time.sleep(0.2)
            if waiting:
                fail(f"after kill {kill + 1}, {len(waiting)} players could not sit again within {SIT_AGAIN_S} s")
            sit_again.append(time.time() - killed_at)
            time.sleep(0.5)
            play("east")
        time.sleep(2)
    finally:
        for p in loads.values():
            if p.poll() is None:
                p.send_signal(signal.SIGINT)
                p.wait()
        for s in servers.values():
            if s.process and s.process.poll() is None:
                s.process.send_signal(signal.SIGINT)
                s.process.wait()

    audit = subprocess.run([os.path.join(args.bin_dir, "velmora-server"), "--audit", "--database", pg.url],
                           capture_output=True, text=True)
    twice = pg.query("SELECT count(*) FROM (SELECT round_id, account FROM coin_ledger WHERE round_id IS NOT NULL "
                     "GROUP BY round_id, account HAVING count(*) > 1) x")
    # Each settled round's record goes in with its settlement, at most once.
    kept_twice = pg.query("SELECT greatest(0, (SELECT count(*) FROM rounds WHERE abandoned = 0) "
                          "- (SELECT count(*) FROM settlements WHERE round_id IS NOT NULL))")
    settled = pg.query("SELECT count(*) FROM settlements")
    pg.stop()
    print(audit.stdout.strip().splitlines()[-1] if audit.stdout.strip() else audit.stderr.strip())
    print(f"settlements {settled}; kills {args.kills}; sat again after "
          + ", ".join(f"{t:.1f} s" for t in sit_again) + f"; ledger rows paid twice {twice}; rounds kept twice {kept_twice}")
    if audit.returncode != 0:
        fail("the audit found faults:\n" + audit.stdout[-2000:] + audit.stderr[-500:])
    if twice != "0" or kept_twice != "0":
        fail("a round was paid twice")
    return 0


if __name__ == "__main__":
    sys.exit(main())
