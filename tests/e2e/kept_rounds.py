#!/usr/bin/env python3
"""Every round kept, as a player's own lobby hands it back: for each calling
protocol, a real velmora-server without bots and three real velmora clients
with auto-play (each under its own Xvfb) play at least ROUNDS rounds; then,
the clients stopped and the server's lists holding still:

  - each account's POST /api/rounds lists at least the rounds its client saw
    settled, the three accounts the same rounds, of that protocol;
  - POST /api/round hands each record to a player of it and refuses an
    account that did not sit there;
  - every record (kept in WORK_DIR/PROTOCOL/round-ID.json) adds up: 54 distinct cards in the three hands and the
    bottom, every play made of cards its player held at that moment and
    legal by the rules engine (velmora-rules: the cards read as the type and
    the wild readings the record names, and beating the play before unless
    it leads), no pass on a lead, the last play empties a hand;
  - the record's coin deltas are the ledger rows of that settlement in the
    server's database, the list's deltas are the record's, and each
    account's coins changed by what its listed rounds say.

    kept_rounds.py BIN_DIR WORK_DIR
Exits 77 (skipped) while a program is not built or Xvfb is missing.
"""
import json
import os
import secrets
import shutil
import signal
import sqlite3
import subprocess
import sys
import threading
import time
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import real_programs  # noqa: E402
from autoplay_tables import Client, Failure, settled, wait_for_rounds  # noqa: E402
from real_programs import start_server  # noqa: E402

ROUNDS = 3
START_COINS = 10000
DEADLINE_S = 90
ACCOUNTS = ("kept-a", "kept-b", "kept-c")


def post(api, path, body):
    """(status, answer) of a POST to the lobby API."""
    request = urllib.request.Request(f"http://{api}{path}", data=json.dumps(body).encode(), method="POST",
                                     headers={"Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(request, timeout=15) as answer:
            return answer.status, json.load(answer)
    except urllib.error.HTTPError as refusal:
        return refusal.code, json.loads(refusal.read() or b"{}")


class Rules:
    """velmora-rules behind a pipe: one query, one answer."""

    def __init__(self, bin_dir):
        self.process = subprocess.Popen([os.path.join(bin_dir, "velmora-rules")], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        self.lock = threading.Lock()

    def ask(self, query):
        with self.lock:
            self.process.stdin.write(json.dumps(query) + "\n")
            self.process.stdin.flush()
            answer = json.loads(self.process.stdout.readline())
        if "error" in answer:
            raise Failure(f"velmora-rules refused {query}: {answer['error']}")
        return answer

    def close(self):
        self.process.stdin.close()
        self.process.wait(5)


def face(card):
    """A card's rank and suit, without its id and wild marks."""
    return card & 0xFFFF


def check_record(record, rules, protocol):
    """Raises Failure naming the first thing in RECORD that does not add up."""
    rid = record.get("id")
    where = f"{protocol} round {rid}"
    if record.get("protocol") != protocol:
        raise Failure(f"{where}: protocol {record.get('protocol')!r}")
    hands = [list(s["hand"]) for s in record["seats"]]
    dealt = [c for h in hands for c in h] + list(record["bottom"])
    if [len(h) for h in hands] != [17, 17, 17] or len(record["bottom"]) != 3:
        raise Failure(f"{where}: hands of {[len(h) for h in hands]} and a bottom of {len(record['bottom'])}")
    if len({c >> 24 for c in dealt}) != 54 or len({face(c) for c in dealt}) != 54:
        raise Failure(f"{where}: the deal does not hold 54 distinct cards")
    if record.get("abandoned"):
        return
    landlord = record["landlord"]
    hands[landlord] += record["bottom"]
    wild = {"wild_rank": record["wild_rank"], "wild_count": len(record["wild_cards"])}
    last = None  # (type, ranks, owner) of the play to beat
    plays = record["plays"]
    if not plays or plays[0]["seat"] != landlord:
        raise Failure(f"{where}: the landlord (seat {landlord}) does not lead")
    for n, play in enumerate(plays):
        seat, cards = play["seat"], play["cards"]
        if last is not None and last[2] == seat:
            last = None  # the other two passed: a new lead
        if not cards:
            if last is None:
                raise Failure(f"{where}: play {n} passes on its own lead")
            continue
        hand = hands[seat]
        for c in cards:
            if c not in hand:
                raise Failure(f"{where}: play {n} by seat {seat} holds card {c} that is not in its hand")
            hand.remove(c)
        readings = rules.ask(dict(wild, op="classify", wanted=play["type"], cards=cards))["readings"]
        reading = next((r for r in readings if r["type"] == play["type"] and sorted(r["wild"]) == sorted(play["wild_as"])), None)
        if reading is None:
            raise Failure(f"{where}: play {n} {cards} is not type {play['type']} with wild cards as "
                          f"{play['wild_as']} (the engine reads {readings})")
        if last is not None:
            mine = {"type": play["type"], "ranks": reading["ranks"]}
            if not rules.ask({"op": "beats", "mine": mine, "last": {"type": last[0], "ranks": last[1]}})["beats"]:
                raise Failure(f"{where}: play {n} {mine} does not beat {last[:2]}")
        last = (play["type"], reading["ranks"], seat)
        if not hand and n != len(plays) - 1:
            raise Failure(f"{where}: seat {seat} played its last card at play {n} of {len(plays)}")
    if hands[plays[-1]["seat"]]:
        raise Failure(f"{where}: the last play leaves seat {plays[-1]['seat']} with {hands[plays[-1]['seat']]}")


def check_ledger(record, db):
    """The settlement's coin deltas are the ledger rows of that round."""
    rows = db.execute("SELECT account, SUM(delta), MAX(coins_after) FROM coin_ledger WHERE reason = ? "
                      "GROUP BY account", (f"round {record['id']}",)).fetchall()
    ledger = {account: (delta, after) for account, delta, after in rows}
    for seat, line in zip(record["seats"], record["settlement"]):
        delta, after = ledger.pop(seat["account"], (0, None))
        if delta != line["coins_delta"] or (after is not None and after != line["coins_after"]):
            raise Failure(f"round {record['id']}: {seat['account']} has {line['coins_delta']} "
                          f"(after {line['coins_after']}) in the record, {delta} (after {after}) in the ledger")
    if ledger:
        raise Failure(f"round {record['id']}: ledger rows of accounts not at the table: {ledger}")


def listed_rounds(api, clients):
    lists = {}
    for c in clients:
        status, answer = post(api, "/api/rounds", {"account": c.account, "password": c.password, "limit": 100})
        if status != 200:
            raise Failure(f"/api/rounds for {c.account}: {status} {answer}")
        lists[c.account] = answer["rounds"]
    return lists


def play_protocol(bin_dir, work, protocol, rules, report):
    work = os.path.join(work, protocol)
    os.makedirs(work)
    server, _, api = start_server(bin_dir, work, "--calling", protocol, "--bot-fill-ms", "3600000",
                                  "--password-cost", "low", "--start-coins", str(START_COINS), "--redeal-ms", "500")
    clients, stopped = [], []
    try:
        if api is None:
            raise Failure(f"{protocol}: the server did not start")
        started = time.time()
        for name in ACCOUNTS:
            clients.append(Client(bin_dir, work, name, api, password=secrets.token_urlsafe(18)))
        wait_for_rounds(clients, server, ROUNDS, started + DEADLINE_S, protocol)
        took = time.time() - started
        seen = {c.account: settled(c.log()) for c in clients}
        for c in clients:
            c.stop()
        stopped = list(clients)
        # A round cut short by the clients leaving may still end: wait until the lists hold still.
        lists = listed_rounds(api, clients)
        for _ in range(20):
            time.sleep(0.5)
            again = listed_rounds(api, clients)
            if again == lists:
                break
            lists = again

        ids = {account: [r["id"] for r in rounds if not r.get("abandoned")] for account, rounds in lists.items()}
        for c in clients:
            if len(ids[c.account]) < seen[c.account]:
                raise Failure(f"{protocol}: {c.account} saw {seen[c.account]} rounds settled, "
                              f"/api/rounds lists {len(ids[c.account])}")
            if any(r["protocol"] != protocol for r in lists[c.account]):
                raise Failure(f"{protocol}: {c.account}'s list holds another protocol: {lists[c.account]}")
        if len({tuple(v) for v in ids.values()}) != 1:
            raise Failure(f"{protocol}: the three accounts list different rounds: {ids}")

        records = {}
        for n, c in enumerate(clients):
            for entry in lists[c.account]:
                # Each record from another of its players than the last one asked.
                asker = clients[(n + entry["id"]) % 3]
                status, record = post(api, "/api/round", {"account": asker.account, "password": asker.password,
                                                          "id": entry["id"]})
                if status != 200:
                    raise Failure(f"{protocol}: /api/round {entry['id']} for {asker.account}: {status} {record}")
                records[entry["id"]] = record
                with open(os.path.join(work, f"round-{entry['id']}.json"), "w") as f:
                    json.dump(record, f, indent=1)
        real_programs.create_account(api, "kept-stranger", "stranger-password-1")
        status, stranger = post(api, "/api/round", {"account": "kept-stranger", "password": "stranger-password-1",
                                                     "id": ids[ACCOUNTS[0]][0]})
        if status != 403 or "seats" in stranger:
            raise Failure(f"{protocol}: an account that did not play got {status} {stranger}")

        server.send_signal(signal.SIGINT)  # stop now; SIGTERM would let rounds play on
        server.wait(10)
        db = sqlite3.connect(os.path.join(work, "data", "accounts.sqlite3"))
        sizes = []
        for rid, record in records.items():
            check_record(record, rules, protocol)
            if not record.get("abandoned"):
                check_ledger(record, db)
                sizes.append(len(json.dumps(record, separators=(",", ":"))))
        for c in clients:
            own = sum(r["coins_delta"] for r in lists[c.account] if not r.get("abandoned"))
            for r in lists[c.account]:
                if r.get("abandoned"):
                    continue
                record = records[r["id"]]
                seat = next(i for i, s in enumerate(record["seats"]) if s["account"] == c.account)
                if r["coins_delta"] != record["settlement"][seat]["coins_delta"]:
                    raise Failure(f"round {r['id']}: {c.account}'s list says {r['coins_delta']}, the record "
                                  f"{record['settlement'][seat]['coins_delta']}")
                if r["role"] != ("landlord" if seat == record["landlord"] else "farmer"):
                    raise Failure(f"round {r['id']}: {c.account} listed as {r['role']} at seat {seat}")
            coins = db.execute("SELECT coins FROM accounts WHERE name = ?", (c.account,)).fetchone()[0]
            if coins - START_COINS != own:
                raise Failure(f"{protocol}: {c.account}'s coins changed by {coins - START_COINS}, "
                              f"its listed rounds say {own}")
        abandoned = sum(1 for r in lists[ACCOUNTS[0]] if r.get("abandoned"))
        sizes.sort()
        report.append(f"{protocol}: {len(ids[ACCOUNTS[0]])} rounds settled (+{abandoned} given up) in {took:.1f} s, "
                      f"all records add up; record size median {sizes[len(sizes) // 2]} B, max {sizes[-1]} B")
    except Failure:
        report.append("--- server.log (tail)")
        with open(os.path.join(work, "server.log"), encoding="utf-8", errors="replace") as f:
            report.append("".join(f.readlines()[-20:]))
        raise
    finally:
        for c in clients:
            if c not in stopped:
                c.stop()
        if server.poll() is None:
            server.send_signal(signal.SIGINT)
            try:
                server.wait(10)
            except subprocess.TimeoutExpired:
                server.kill()


def main():
    bin_dir, work = sys.argv[1], sys.argv[2]
    missing = real_programs.missing_program(bin_dir, "velmora-server", "velmora", "velmora-rules")
    if missing:
        print(f"skipped: {missing} is not built yet")
        return 77
    if shutil.which("Xvfb") is None:
        print("skipped: Xvfb is not installed")
        return 77
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    rules = Rules(bin_dir)
    protocols = ("call", "bid", "grab")
    reports = {p: [] for p in protocols}
    failed = []

    def play(protocol):
        try:
            play_protocol(bin_dir, work, protocol, rules, reports[protocol])
        except Exception as error:  # one protocol's failure must not hide the others'
            reports[protocol].insert(0, f"FAILED: {protocol}: {error}")
            failed.append(protocol)

    threads = [threading.Thread(target=play, args=(p,)) for p in protocols]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    rules.close()
    for protocol in protocols:
        print("\n".join(reports[protocol]))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
