"""The server stopped as a service manager stops it, with its bots playing:
SIGTERM during a round lets that round settle while the lobby API answers
503 with Retry-After, then the server exits 0 and the coins in the database
are what the settled rounds' sheets (the log's final amounts) say. SIGHUP
reopens the log file after it was moved away; a second SIGTERM stops at once."""
import json
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import time
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(__file__))
import real_programs  # noqa: E402

START_COINS = 10000


def fail(msg, work):
    real_programs.fail(msg, work, "server.log", "server.log.1", "second.log", "stdout.log")


def start(bin_dir, work, log_name, *options):
    """The server on loopback with a table of bots, logging to WORK/LOG_NAME."""
    stdout = open(os.path.join(work, "stdout.log"), "w")
    process = subprocess.Popen(
        [os.path.join(bin_dir, "velmora-server"), "--listen", "127.0.0.1:0", "--lobby-api", "127.0.0.1:0",
         "--data", os.path.join(work, "data"), "--log-file", os.path.join(work, log_name), "--bot-tables", "1",
         "--start-coins", str(START_COINS), "--password-cost", "low", *options],
        stdout=stdout, stderr=subprocess.STDOUT)
    for _ in range(100):
        with open(os.path.join(work, "stdout.log")) as f:
            m = re.search(r"lobby api on ([0-9.]+:[0-9]+)", f.read())
        if m:
            return process, m.group(1)
        if process.poll() is not None:
            break
        time.sleep(0.1)
    fail("the server did not start", work)


def read(path):
    if not os.path.exists(path):
        return ""
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def wait_for(condition, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return False


def seat_answer(api):
    body = json.dumps({"account": "latecomer", "password": "a late password"}).encode()
    request = urllib.request.Request(f"http://{api}/api/seat", data=body, method="POST",
                                     headers={"Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(request, timeout=10) as answer:
            return answer.status, dict(answer.headers), answer.read().decode()
    except urllib.error.HTTPError as e:
        return e.code, dict(e.headers), e.read().decode()


def main():
    bin_dir, work = sys.argv[1], sys.argv[2]
    if real_programs.missing_program(bin_dir, "velmora-server"):
        print("skipped: velmora-server is not built yet")
        return 77
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    log_path = os.path.join(work, "server.log")

    # A round of bots thinking 150 ms a move lasts several seconds.
    server, api = start(bin_dir, work, "server.log", "--bot-think-ms", "150", "--drain-seconds", "60")
    try:
        if not wait_for(lambda: "round 1 starts" in read(log_path), 10):
            fail("the bots did not start a round", work)
        # SIGHUP after a rotation: the log goes on in a new file of the old name.
        os.rename(log_path, log_path + ".1")
        server.send_signal(signal.SIGHUP)
        if not wait_for(lambda: "log file reopened" in read(log_path), 5):
            fail("SIGHUP did not reopen the log file", work)

        # Wait for a round that has just started, so it runs when SIGTERM comes.
        seen = len(re.findall(r"round \d+ starts", read(log_path)))
        if not wait_for(lambda: len(re.findall(r"round \d+ starts", read(log_path))) > seen, 30):
            fail("no further round started", work)
        server.send_signal(signal.SIGTERM)
        if not wait_for(lambda: "shutting down: no new seats" in read(log_path), 5):
            fail("SIGTERM did not start the drain", work)
        if "shutting down: no new seats or rounds; 1 round(s) may play on" not in read(log_path):
            fail("the round was not running when SIGTERM came", work)
        status, headers, body = seat_answer(api)
        if status != 503 or "Retry-After" not in headers or "maintenance" not in body:
            fail(f"the lobby API answered {status} {headers} {body} while draining", work)
        try:
            code = server.wait(60)
        except subprocess.TimeoutExpired:
            fail("the server did not stop after its round", work)
        if code != 0:
            fail(f"the server exited {code}", work)
        log = read(log_path)
        after = log[log.index("shutting down: no new seats"):]
        if not re.search(r"table 0 landlord .* ends", after):
            fail("the running round did not settle after SIGTERM", work)
        if "cut short" in after or "shutting down: no round is running" not in after:
            fail("the drain did not end with the round", work)

        # The sheets of every settled round against the database.
        finals = {}
        for line in (read(log_path + ".1") + log).splitlines():
            if re.search(r"table \d+ landlord .* ends$", line):
                for name, final in re.findall(r" (bot-\d+):-?\d+/(-?\d+)", line):
                    finals[name] = finals.get(name, 0) + int(final)
        if "coins again" in log or not finals:
            fail("no settled rounds to compare, or a bot was refilled", work)
        db = sqlite3.connect(os.path.join(work, "data", "accounts.sqlite3"))
        for name, total in finals.items():
            coins = db.execute("SELECT coins FROM accounts WHERE name = ?", (name,)).fetchone()[0]
            if coins != START_COINS + total:
                fail(f"{name} holds {coins} coins, the sheets say {START_COINS + total}", work)
        db.close()

        # A second SIGTERM does not wait for the round.
        log_path = os.path.join(work, "second.log")
        server, api = start(bin_dir, work, "second.log", "--bot-think-ms", "1000", "--drain-seconds", "60")
        if not wait_for(lambda: "round 1 starts" in read(log_path), 10):
            fail("the bots did not start a round", work)
        began = time.time()
        server.send_signal(signal.SIGTERM)
        wait_for(lambda: "shutting down: no new seats" in read(log_path), 5)
        server.send_signal(signal.SIGTERM)
        try:
            code = server.wait(10)
        except subprocess.TimeoutExpired:
            fail("a second SIGTERM did not stop the server", work)
        if code != 0 or "cut short by the shutdown; no coins moved" not in read(log_path):
            fail(f"the second SIGTERM: exit {code}, no note of the round cut short", work)
        print(f"stopped: drained after the round settled; a second SIGTERM stopped in {time.time() - began:.1f} s; "
              f"{len(finals)} bots' coins match the sheets")
    finally:
        real_programs.stop_all([server])
    return 0


if __name__ == "__main__":
    sys.exit(main())
