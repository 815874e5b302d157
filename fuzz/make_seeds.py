#!/usr/bin/env python3
"""Writes starting inputs for the fuzz targets from the table client's
diagnostic log of real rounds (VELMORA_PACKET_LOG=1, e.g. the one the
end-to-end round test leaves in build/tests/e2e/full_rounds/table/log.txt):
the server's packets in the order the client received them, cut at a few
points of the round, in each target's input format.

    make_seeds.py LOG.TXT OUT_DIR
writes OUT_DIR/<target>/seed-*.
"""
import os
import re
import sys

SERVER_COMMANDS = [1, 2, 3, 4, 6, 9, 16, 18, 19, 20, 21, 22, 23, 29]
CLIENT_COMMANDS = [2, 3, 7, 16, 18, 19, 24]


def received_packets(path):
    out = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = re.match(r"^接收指令：([0-9 ]+)$", line.strip())
            if m:
                data = [int(x) for x in m.group(1).split()]
                if len(data) == 272:
                    out.append(bytes(data))
    return out


def server_packet_op(p, op=0):
    """One packet in the client harness's format: op, command pick, a full body."""
    cmd = p[3]
    pick = bytes([SERVER_COMMANDS.index(cmd)]) if cmd in SERVER_COMMANDS else bytes([255, cmd])
    return bytes([op]) + pick + bytes([255]) + p[4:]


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def frame(kind, message, wparam=0, lparam=0):
    return b"".join(v.to_bytes(4, "little") for v in (kind, message, wparam, lparam))


def main(log, out):
    packets = received_packets(log)
    if not packets:
        sys.exit("no received packets in " + log)
    first_deal = next(i for i, p in enumerate(packets) if p[3] == 1)
    first_play = next(i for i, p in enumerate(packets) if p[3] == 6)
    settled = next(i for i, p in enumerate(packets) if p[3] == 9)

    # The client: launched, not logged in (the log has the login result);
    # two seconds pass after every packet, so the clocks move as in a round.
    def session(upto, tail=b""):
        body = bytes([2])
        for p in packets[:upto]:
            body += server_packet_op(p) + bytes([5, 8])
        return body + tail

    client = os.path.join(out, "client_dispatch")
    write(client, "seed-to-deal", session(first_deal + 1))
    write(client, "seed-to-first-play", session(first_play + 1))
    write(client, "seed-round-settled", session(settled + 1))
    write(client, "seed-two-rounds", session(len(packets)))
    # A lost connection in the middle of the play, and the lobby asking to leave.
    write(client, "seed-drop-mid-round", session(first_play + 4, bytes([7, 30, 6, 0])))
    write(client, "seed-lobby-leave-mid-round", session(first_play + 4, bytes([6, 2])))

    # The lobby link: the client in the middle of a round, then frames.
    def lobby_setup(upto):
        ops = b""
        for p in packets[:upto]:
            cmd = p[3]
            pick = bytes([SERVER_COMMANDS.index(cmd)]) if cmd in SERVER_COMMANDS else bytes([255, cmd])
            ops += pick + bytes([255]) + p[4:]
        return bytes([2 | (min(upto, 7) << 2)]) + ops

    lobby = os.path.join(out, "lobby_link")
    posts = [frame(1, n) for n in (1125, 771, 1024, 22)]
    for i, p in enumerate(posts):
        write(lobby, "seed-post-%d" % i, lobby_setup(min(first_deal + 1, 7)) + bytes([16]) + p)
    write(lobby, "seed-split-posts", lobby_setup(3) + b"".join(bytes([7]) + f[:7] + bytes([9]) + f[7:] for f in posts))
    write(lobby, "seed-send-and-reply", bytes([0]) + bytes([32]) + frame(2, 274, 0xF120) + frame(3, 274, 0xF020))
    write(lobby, "seed-unknown-kind", bytes([0]) + bytes([32]) + frame(1, 771) + frame(9, 771))

    # The server: one logged-in peer that presses start, passes and plays
    # cards of its hand; a second peer that never logs in; a peer that sends
    # a packet cut in two.
    server = os.path.join(out, "server_connection")
    start = bytes([6, 0])
    pass_ = bytes([6, 1])
    play_single = bytes([4, 1, 0, 0, 0, 1])  # the first card of the hand as a single
    write(server, "seed-login-start-pass", bytes([8]) + start + pass_ * 3 + play_single * 3)
    write(server, "seed-two-peers", bytes([1 | 8]) + start + bytes([0x10, 5, 20]) + bytes(20) + pass_)
    login = bytes([4]) + bytes(11) + b"x" * 16
    write(server, "seed-cut-login", bytes([0]) + bytes([3, 100]) + (bytes([0, 0, 0, 18]) + bytes(96)) + bytes([3, 172]) + bytes(172))
    write(server, "seed-chat", bytes([8]) + bytes([0, 5 * 32 + 5, 40]) + "hello table".encode().ljust(40, b"\0"))
    write(server, "seed-hang-up-mid-round", bytes([9]) + start + bytes([0x17]) + pass_ + bytes([0x16, 0]))
    write(server, "seed-reconnect-login", bytes([0, 4, 255]) + bytes([28]) + bytes(267))

    # The settings reader: a chat.txt and a round record as the client writes them.
    ini = os.path.join(out, "ini")
    chat = "[chat]\r\nnum=3\r\n1=这把牌真不错！\r\n2=合作愉快！\r\n3=再来一局\r\n".encode("gbk")
    record = ("[juNum:1]\r\ncount( 0 )=2\r\ncount( 0 )( 0 )=   alice  +20\r\ncount( 0 )( 1 )=   bob  -10\r\n"
              "[juNum:2]\r\ncount( 1 )=999999\r\n").encode("gbk")
    for name, text in (("seed-chat", chat), ("seed-record", record)):
        head = bytes([len(text) & 0xFF, len(text) >> 8])
        write(ini, name, head + text + bytes([2, 4]) + b"chat" + bytes([3]) + b"num" + bytes([2]) + b"40" + bytes([0, 1]))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
