#!/usr/bin/env python3
"""The real velmora, started as the lobby starts it, against a fake lobby on the
lobby link socket and a fake game server on 127.0.0.1.

    velmora_launch.py VELMORA_BINARY SCENARIO

Scenarios:
  login       restore, post 22, LoginPacket, post 771; after the login result
              a KeepAlive every 5 s; a command 21 naming the player ends it.
  no-arguments  lobby listening, empty command line: the launch warning, end.
  no-lobby    nobody on the lobby link: the client ends without a message box.

Exit status 0 passes, 1 fails, 77 skips (velmora is not built).
"""

import os
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
PACKET_SIZE = 272
POST, SEND, REPLY = 1, 2, 3
SYS_COMMAND, RESTORE = 274, 0xF120
LOGIN, PLAYER_LEFT, KEEP_ALIVE = 18, 21, 24
LOGIN_LINE = "alice$code123$127.0.0.1${port}$Table 1$0$$0$$$"
LAUNCH_WARNING = "velmora: message box: 警告: 本游戏需从游戏大厅中启动！"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class FakeLobby:
    """Listens on the lobby link socket, records every frame it gets, and
    answers each restore or minimise send with a reply frame."""

    def __init__(self, path):
        self.frames = []  # (kind, message, wParam, lParam) in arrival order
        self._changed = threading.Condition()
        self._server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._server.bind(path)
        self._server.listen(4)
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                conn, _ = self._server.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(conn,), daemon=True).start()

    def _serve(self, conn):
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
                    frame = struct.unpack("<4I", pending[:16])
                    pending = pending[16:]
                    with self._changed:
                        self.frames.append(frame)
                        self._changed.notify_all()
                    if frame[0] == SEND and frame[1] == SYS_COMMAND:
                        conn.sendall(struct.pack("<4I", REPLY, SYS_COMMAND, frame[2], 0))

    def wait_for(self, predicate, seconds, what):
        with self._changed:
            if not self._changed.wait_for(lambda: predicate(self.frames), timeout=seconds):
                raise Failure(f"lobby: no {what} within {seconds} s; frames {self.frames}")
            return list(self.frames)

    def close(self):
        self._server.close()


def posts(frames, number):
    return [i for i, f in enumerate(frames) if f[:2] == (POST, number)]


class Velmora:
    """One velmora process with its own program folder; stderr is collected."""

    def __init__(self, binary, arguments, lobby_socket, program_dir):
        env = dict(os.environ)
        env.update(QT_QPA_PLATFORM="offscreen", VELMORA_LOBBY_SOCKET=lobby_socket,
                   VELMORA_PROGRAM_DIR=program_dir)
        env.pop("VELMORA_PACKET_LOG", None)
        self.lines = []
        self.process = subprocess.Popen([binary, *arguments], env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for raw in self.process.stderr:
            self.lines.append(raw.decode("utf-8", "replace").rstrip("\n"))

    def wait_end(self, seconds):
        try:
            self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            raise Failure(f"velmora still running after {seconds} s; stderr {self.lines}")
        self._reader.join(timeout=2)
        return self.lines

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def end_lines(lines):
    return [l for l in lines if l.startswith("velmora: end: ")]


def message_box_lines(lines):
    return [l for l in lines if l.startswith("velmora: message box: ")]


def recv_exact(conn, size, deadline, what):
    data = b""
    while len(data) < size:
        left = deadline - time.monotonic()
        if left <= 0:
            raise Failure(f"server: {what} incomplete ({len(data)} of {size} bytes) in time")
        conn.settimeout(left)
        try:
            chunk = conn.recv(size - len(data))
        except socket.timeout:
            continue
        if not chunk:
            raise Failure(f"server: connection closed while waiting for {what}")
        data += chunk
    return data


def server_packet(command, sub_command=0, text=b"", **fields):
    packet = bytearray(PACKET_SIZE)
    packet[3] = command
    packet[15] = sub_command
    packet[16:16 + len(text)] = text
    for offset, value in fields.items():
        packet[int(offset[1:])] = value
    return bytes(packet)


def scenario_login(binary, work):
    lobby = FakeLobby(os.path.join(work, "lobby"))
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    port = server.getsockname()[1]
    client = Velmora(binary, [LOGIN_LINE.format(port=port)], os.path.join(work, "lobby"),
                     os.path.join(work, "program"))
    try:
        server.settimeout(10)
        try:
            conn, _ = server.accept()
        except socket.timeout:
            raise Failure(f"server: velmora did not connect within 10 s; stderr {client.lines}")
        with conn:
            login = recv_exact(conn, PACKET_SIZE, time.monotonic() + 10, "LoginPacket")
            check(login[3] == LOGIN and login[4] == 0, f"login command/mark: {login[3]}, {login[4]}")
            check(login[16:21] == b"alice" and not any(login[21:32]), f"name field: {login[16:32]!r}")
            check(login[32:39] == b"code123" and not any(login[39:]), f"code field: {login[32:48]!r}")
            check(not any(login[:3]) and not any(login[5:16]), "header bytes besides the command")

            frames = lobby.wait_for(lambda f: posts(f, 771), 5, "post 771 after the login")
            check(frames[0] == (SEND, SYS_COMMAND, RESTORE, 0), f"first lobby frame {frames[0]}")
            check(posts(frames, 22) and posts(frames, 22)[0] < posts(frames, 771)[0],
                  f"post 22 before post 771: {frames}")

            conn.sendall(server_packet(LOGIN, 1, b"", b9=3, b11=20))
            accepted = time.monotonic()
            lobby.wait_for(lambda f: len(posts(f, 771)) >= 2, 5, "post 771 after the login result")

            arrivals = []
            for n in range(2):
                keep_alive = recv_exact(conn, PACKET_SIZE, time.monotonic() + 8, f"KeepAlive {n + 1}")
                arrivals.append(time.monotonic())
                check(keep_alive[3] == KEEP_ALIVE, f"packet {n + 1} after login: command {keep_alive[3]}")
                check(not any(keep_alive[7:]), f"KeepAlive {n + 1} carries payload")
            first, gap = arrivals[0] - accepted, arrivals[1] - arrivals[0]
            # About 5 s each; the margins absorb a loaded machine (a late
            # timeout makes the next one come a little sooner).
            check(3.5 <= first <= 8.0, f"first KeepAlive {first:.2f} s after the login result")
            check(3.0 <= gap <= 7.5, f"KeepAlives {gap:.2f} s apart")

            conn.sendall(server_packet(PLAYER_LEFT, 0, b"alice"))
            lines = client.wait_end(5)
        check(len(end_lines(lines)) == 1, f"one end line expected: {lines}")
        check(not message_box_lines(lines), f"no message box expected: {lines}")
        print(f"login: KeepAlives at {first:.2f} s and {gap:.2f} s later; {end_lines(lines)[0]}")
    finally:
        client.kill()
        server.close()
        lobby.close()


def scenario_no_arguments(binary, work):
    lobby = FakeLobby(os.path.join(work, "lobby"))
    client = Velmora(binary, [], os.path.join(work, "lobby"), os.path.join(work, "program"))
    try:
        lines = client.wait_end(10)
        check(LAUNCH_WARNING in lines, f"launch warning expected: {lines}")
        check(len(end_lines(lines)) == 1, f"one end line expected: {lines}")
        check(lines.index(LAUNCH_WARNING) < lines.index(end_lines(lines)[0]), "warning after the end line")
        check(lobby.frames and lobby.frames[0] == (SEND, SYS_COMMAND, RESTORE, 0),
              f"the lobby is asked to restore itself first: {lobby.frames}")
        print(f"no-arguments: {LAUNCH_WARNING}; {end_lines(lines)[0]}")
    finally:
        client.kill()
        lobby.close()


def scenario_no_lobby(binary, work):
    # Both a full launch line and an empty one end before anything is shown.
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    port = server.getsockname()[1]
    try:
        for name, arguments in (("launch line", [LOGIN_LINE.format(port=port)]), ("no arguments", [])):
            client = Velmora(binary, arguments, os.path.join(work, "nobody-listens"),
                             os.path.join(work, "program-" + name.replace(" ", "-")))
            try:
                lines = client.wait_end(10)
            finally:
                client.kill()
            check(not message_box_lines(lines), f"{name}: no message box expected: {lines}")
            check(len(end_lines(lines)) == 1, f"{name}: one end line expected: {lines}")
            print(f"no-lobby, {name}: {end_lines(lines)[0]}")
        server.settimeout(0)
        try:
            server.accept()
            raise Failure("velmora connected to the server without a lobby")
        except BlockingIOError:
            pass
    finally:
        server.close()


SCENARIOS = {"login": scenario_login, "no-arguments": scenario_no_arguments, "no-lobby": scenario_no_lobby}


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in SCENARIOS:
        print(__doc__, file=sys.stderr)
        return 2
    binary, scenario = sys.argv[1], sys.argv[2]
    if not os.access(binary, os.X_OK):
        print(f"{binary} is not built; skipping")
        return SKIP
    # A short folder: a unix socket path has a length limit.
    with tempfile.TemporaryDirectory(prefix="vme2e-") as work:
        os.mkdir(os.path.join(work, "program"))
        for name in ("launch-line", "no-arguments"):
            os.mkdir(os.path.join(work, "program-" + name))
        started = time.monotonic()
        try:
            SCENARIOS[scenario](binary, work)
        except Failure as failure:
            print(f"FAIL {scenario}: {failure}", file=sys.stderr)
            return 1
        print(f"{scenario} passed in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
