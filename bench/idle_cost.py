#!/usr/bin/env python3
"""Idle cost of the table client, measured from outside.

Starts Xvfb, a lobby on the lobby link and a game server that accepts the
login and then says nothing, runs velmora at the table with its pump going,
and samples /proc/PID/stat (user + system time) and VmRSS over the window.

    bench/idle_cost.py build/bin/velmora [seconds]
"""
import os, socket, struct, subprocess, sys, tempfile, threading, time

def lobby(path):
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(4)
    def serve(conn):
        buf = b""
        while True:
            data = conn.recv(64)
            if not data:
                return
            buf += data
            while len(buf) >= 16:
                kind, msg, w, l = struct.unpack("<4I", buf[:16])
                buf = buf[16:]
                if kind == 2:  # a system command: answer once done
                    conn.sendall(struct.pack("<4I", 3, msg, w, l))
    def accept():
        while True:
            conn, _ = server.accept()
            threading.Thread(target=serve, args=(conn,), daemon=True).start()
    threading.Thread(target=accept, daemon=True).start()

def game_server():
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    def serve():
        conn, _ = server.accept()
        got = b""
        while len(got) < 272:
            got += conn.recv(272)
        result = bytearray(272)
        result[3], result[9], result[11], result[15] = 18, 3, 20, 1  # login accepted
        conn.sendall(bytes(result))
        while conn.recv(4096):  # keep-alives; nothing more is said
            pass
    threading.Thread(target=serve, daemon=True).start()
    return server.getsockname()[1]

def cpu_ticks(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime

def rss_kib(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0

def main():
    binary = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 30
    folder = tempfile.mkdtemp(prefix="velmora-idle-")
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    display = ":" + xvfb.stdout.readline().decode().strip()
    lobby(os.path.join(folder, "lobby"))
    port = game_server()
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", VELMORA_PROGRAM_DIR=folder,
               VELMORA_LOBBY_SOCKET=os.path.join(folder, "lobby"))
    velmora = subprocess.Popen([binary, f"alice$code$127.0.0.1${port}$Table 1$0$$0$$$"], env=env,
                               stderr=subprocess.DEVNULL)
    try:
        time.sleep(5)  # logged in, painted, settled
        hz = os.sysconf("SC_CLK_TCK")
        start, t0 = cpu_ticks(velmora.pid), time.monotonic()
        time.sleep(seconds)
        used, elapsed = cpu_ticks(velmora.pid) - start, time.monotonic() - t0
        print(f"{binary}: {100.0 * used / hz / elapsed:.2f} % of a core over {elapsed:.0f} s, "
              f"resident {rss_kib(velmora.pid) / 1024:.0f} MB")
    finally:
        velmora.terminate()
        velmora.wait()
        xvfb.terminate()
        xvfb.wait()

if __name__ == "__main__":
    main()
