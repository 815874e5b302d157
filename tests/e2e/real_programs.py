"""What the end-to-end runs share: starting the real server on free loopback
ports, taking a seat through the lobby API, a private X display, and reading
the packets a client wrote to its diagnostic log."""
import json
import os
import re
import subprocess
import sys
import time
import urllib.error
import urllib.request

RECEIVED, SENT = "接收指令", "发送指令"


def missing_program(bin_dir, *programs):
    """The first of PROGRAMS not built in BIN_DIR, or None."""
    return next((p for p in programs if not os.access(os.path.join(bin_dir, p), os.X_OK)), None)


def start_server(bin_dir, work, *options):
    """velmora-server on loopback, its data in WORK/data and its log in
    WORK/server.log; returns (process, game port, "host:port" of the lobby
    API), the ports None when it did not come up within ten seconds."""
    log_path = os.path.join(work, "server.log")
    with open(log_path, "w") as log:
        process = subprocess.Popen(
            [os.path.join(bin_dir, "velmora-server"), "--listen", "127.0.0.1:0", "--lobby-api", "127.0.0.1:0",
             "--data", os.path.join(work, "data"), *options], stdout=log, stderr=subprocess.STDOUT)
    for _ in range(100):
        with open(log_path, encoding="utf-8", errors="replace") as log:
            m = re.search(r"listening on [0-9.]+:([0-9]+), lobby api on ([0-9.]+:[0-9]+)", log.read())
        if m:
            return process, int(m.group(1)), m.group(2)
        if process.poll() is not None:
            break
        time.sleep(0.1)
    return process, None, None


def create_account(api, account, password):
    """Creates ACCOUNT through the lobby API; one that exists already (409)
    is fine."""
    body = json.dumps({"account": account, "password": password}).encode()
    request = urllib.request.Request(f"http://{api}/api/account", data=body, method="POST",
                                     headers={"Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(request, timeout=30):
            pass
    except urllib.error.HTTPError as refusal:
        if refusal.code != 409:
            raise


def seat(api, account, password):
    """A seat for ACCOUNT from the lobby API (created first if need be): the
    code, host, port and caption."""
    create_account(api, account, password)
    body = json.dumps({"account": account, "password": password}).encode()
    request = urllib.request.Request(f"http://{api}/api/seat", data=body, method="POST",
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=10) as answer:
        return json.load(answer)


def launch_line(account, s, port=None):
    """The table client's launch line for a seat, optionally through another port."""
    return f"{account}${s['code']}${s['host']}${port or s['port']}${s['caption']}$0$$0$$$"


def start_xvfb(log):
    """An Xvfb on a free display; returns (process, ':N'), or raises OSError."""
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
        raise OSError("Xvfb did not start")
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


def final_amounts(p):
    """(seat mask, signed final amount) of the three lines of a settlement."""
    out = []
    for k in range(3):
        magnitude = int.from_bytes(bytes(p[220 + 8 * k:228 + 8 * k]), "little")
        out.append((p[184 + k] & 15, magnitude if p[216 + k] != 0 else -magnitude))
    return out


def stop_all(processes):
    """Terminates the processes still running, newest first."""
    for p in reversed(processes):
        if p.poll() is None:
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()


def fail(msg, work, *logs, lines=30):
    """Prints why the run failed and the tail of each log in WORK; exits 1."""
    print("FAILED:", msg)
    for name in logs:
        path = os.path.join(work, name)
        if os.path.exists(path):
            print("---", name)
            with open(path, encoding="utf-8", errors="replace") as f:
                print("".join(f.readlines()[-lines:]))
    sys.exit(1)
