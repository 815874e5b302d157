"""Loopback helpers for the reconnection tests: a TCP relay the test can cut,
and a stand-in for the lobby window's link socket."""
import os
import socket
import struct
import threading


class Relay:
    """Forwards every connection made to its port to the target port. cut()
    closes every forwarded pair at once, as a pulled network cable would end
    them; new connections are still forwarded afterwards. `watch` sees every
    chunk the server sends, with the pair's number."""

    def __init__(self, target_port, watch=None):
        self.target_port = target_port
        self.watch = watch
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(64)
        self.port = self.listener.getsockname()[1]
        self.lock = threading.Lock()
        self.pairs = {}
        self.accepted = 0
        self.closed = False
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while not self.closed:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            try:
                upstream = socket.create_connection(("127.0.0.1", self.target_port))
            except OSError:
                client.close()
                continue
            for s in (client, upstream):
                s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            with self.lock:
                self.accepted += 1
                number = self.accepted
                self.pairs[number] = (client, upstream)
            threading.Thread(target=self._pump, args=(number, client, upstream, False), daemon=True).start()
            threading.Thread(target=self._pump, args=(number, upstream, client, True), daemon=True).start()

    def _pump(self, number, source, sink, from_server):
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                if from_server and self.watch:
                    self.watch(number, data)
                sink.sendall(data)
        except OSError:
            pass
        self._close(number)

    def _close(self, number):
        with self.lock:
            pair = self.pairs.pop(number, None)
        if pair:
            for s in pair:
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                s.close()

    def cut(self, number=None):
        """Ends pair `number`, or every pair; returns how many were cut."""
        with self.lock:
            numbers = [number] if number is not None else list(self.pairs)
        cut = 0
        for n in numbers:
            if n in self.pairs:
                self._close(n)
                cut += 1
        return cut

    def cut_client(self, port):
        """Ends the pair whose client connected from `port`."""
        with self.lock:
            numbers = [n for n, (client, _) in self.pairs.items() if _peer_port(client) == port]
        return sum(self.cut(n) for n in numbers)

    def close(self):
        self.closed = True
        self.listener.close()
        self.cut()


def _peer_port(s):
    try:
        return s.getpeername()[1]
    except OSError:
        return None


class FakeLobby:
    """The lobby window's side of the link socket: answers every restore or
    minimise (a send of message 274) with its reply frame and keeps the
    numbered messages posted to it."""

    def __init__(self, path):
        self.path = path
        if os.path.exists(path):
            os.unlink(path)
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(path)
        self.listener.listen(8)
        self.posts = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(conn,), daemon=True).start()

    def _serve(self, conn):
        buffer = b""
        try:
            while True:
                data = conn.recv(4096)
                if not data:
                    return
                buffer += data
                while len(buffer) >= 16:
                    kind, message, wparam, lparam = struct.unpack("<4I", buffer[:16])
                    buffer = buffer[16:]
                    if kind == 2:
                        conn.sendall(struct.pack("<4I", 3, message, wparam, lparam))
                    elif kind == 1:
                        self.posts.append(message)
        except OSError:
            return

    def close(self):
        self.listener.close()
