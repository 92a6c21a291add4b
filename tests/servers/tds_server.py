#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Loopback SQL Server login peer for tests: enough of TDS 7.x (MS-TDS) for a client to log in and
# out. Listens on a free port of 127.0.0.1 and prints "PORT <n>". Each login is appended to
# --dir/logins.txt as "LOGIN <user> <accepted|refused>" (the password is checked, never written).
# Modes:
#   ok       PRELOGIN answered (no encryption), LOGIN7 accepted when user and password match
#            --user/--password (refused with error 18456 otherwise); SQL batches get DONE
#   refuse   every LOGIN7 refused with error 18456
#   silent   accepts the connection and reads, never answers
# --port N listens on that port instead of a free one.
import argparse
import asyncio
import os
import struct

PRELOGIN, LOGIN7, SQLBATCH, ATTENTION, REPLY = 0x12, 0x10, 0x01, 0x06, 0x04
LOGIN_FAILED = 18456


def packet(kind, payload):
    # MS-TDS 2.2.3.1: type, status (EOM), big-endian length with the header, SPID, packet id, window
    return struct.pack(">BBHHBB", kind, 0x01, len(payload) + 8, 0, 1, 0) + payload


def ucs2(text):
    return text.encode("utf-16-le")


def b_varchar(text):
    return struct.pack("<B", len(text)) + ucs2(text)


def us_varchar(text):
    return struct.pack("<H", len(text)) + ucs2(text)


def prelogin_reply():
    # MS-TDS 2.2.6.5: option tokens with offsets, 0xFF, then the data
    options = [(0x00, struct.pack(">BBHH", 15, 0, 2000, 0)),  # VERSION
               (0x01, b"\x02"),                                # ENCRYPTION: not supported
               (0x02, b"\x00"),                                # INSTOPT
               (0x03, b""),                                    # THREADID
               (0x04, b"\x00")]                                # MARS off
    offset = len(options) * 5 + 1
    head, data = b"", b""
    for token, value in options:
        head += struct.pack(">BHH", token, offset + len(data), len(value))
        data += value
    return head + b"\xff" + data


def login_fields(payload):
    # MS-TDS 2.2.6.4: fixed part of 36 bytes, then offset/length pairs of UCS-2 strings
    version = payload[4:8]
    pairs = struct.unpack_from("<" + "HH" * 3, payload, 36)
    user = payload[pairs[2]:pairs[2] + 2 * pairs[3]].decode("utf-16-le", "replace")
    raw = bytearray(payload[pairs[4]:pairs[4] + 2 * pairs[5]])
    for i, b in enumerate(raw):  # 2.2.6.4: each byte XOR 0xA5, then its nibbles swapped
        b ^= 0xA5
        raw[i] = ((b << 4) & 0xF0) | (b >> 4)
    return version, user, raw.decode("utf-16-le", "replace")


def done(version, status=0):
    wide = version[::-1] >= b"\x72\x09\x00\x02"  # TDS 7.2 and later count rows in 8 bytes
    return struct.pack("<BHH", 0xFD, status, 0) + (b"\x00" * (8 if wide else 4))


def env_change(kind, new, old):
    body = struct.pack("<B", kind) + b_varchar(new) + b_varchar(old)
    return struct.pack("<BH", 0xE3, len(body)) + body


def login_ack(version):
    body = struct.pack("<B", 1) + version[::-1] + b_varchar("Ostrel test peer") + bytes([15, 0, 7, 208])
    return struct.pack("<BH", 0xAD, len(body)) + body


def login_error(version, user):
    text = "Login failed for user '%s'." % user
    wide = version[::-1] >= b"\x72\x09\x00\x02"
    body = (struct.pack("<iBB", LOGIN_FAILED, 1, 14) + us_varchar(text) + b_varchar("TESTPEER")
            + b_varchar("") + struct.pack("<i" if wide else "<h", 1))
    return struct.pack("<BH", 0xAA, len(body)) + body


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--mode", default="ok", choices=["ok", "refuse", "silent"])
    parser.add_argument("--user", default="sa")
    parser.add_argument("--password", default="")
    args = parser.parse_args()

    def note(line):
        with open(os.path.join(args.dir, "logins.txt"), "a") as f:
            f.write(line + "\n")

    async def serve(reader, writer):
        version = b"\x04\x00\x00\x74"
        message = b""
        try:
            while True:
                header = await reader.readexactly(8)
                kind, status, length = struct.unpack(">BBH", header[:4])
                message += await reader.readexactly(length - 8)
                if not status & 0x01:
                    continue
                payload, message = message, b""
                if args.mode == "silent":
                    continue
                if kind == PRELOGIN:
                    writer.write(packet(REPLY, prelogin_reply()))
                elif kind == LOGIN7:
                    version, user, password = login_fields(payload)
                    accepted = args.mode == "ok" and user == args.user and password == args.password
                    note("LOGIN %s %s" % (user, "accepted" if accepted else "refused"))
                    if accepted:
                        body = (env_change(1, "master", "") + env_change(4, "4096", "4096")
                                + login_ack(version) + done(version))
                    else:
                        body = login_error(version, user) + done(version, 0x0002)
                    writer.write(packet(REPLY, body))
                elif kind == ATTENTION:
                    writer.write(packet(REPLY, done(version, 0x0020)))
                else:
                    writer.write(packet(REPLY, done(version)))
                await writer.drain()
        except (asyncio.IncompleteReadError, ConnectionError):
            pass
        writer.close()

    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(asyncio.start_server(serve, "127.0.0.1", args.port))
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    loop.run_forever()


if __name__ == "__main__":
    main()
