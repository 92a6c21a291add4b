#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Fake SMS gateway (the Textolan line protocol, every line ended by SOH) on a free port of
# 127.0.0.1; prints "PORT <n>". Each connection's received bytes are appended, exactly as they
# arrive, to --dir/conn-<k>.bin (k counts connections from 1). Modes:
#   ok      "OK" to an "IDRCU." line, "SENT" to a "SEND " line
#   error   "OK" to "IDRCU.", "ERROR no credit" to "SEND "
#   deny    "DENIED" to every line
#   silent  accepts and reads, never answers (also serves as a silent SMTP server)
#   close   closes the connection at the first line received
# --port N listens on that port instead of a free one.
import argparse
import asyncio
import os

SOH = b"\x01"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--mode", default="ok", choices=["ok", "error", "deny", "silent", "close"])
    args = parser.parse_args()
    connections = 0

    async def serve(reader, writer):
        nonlocal connections
        connections += 1
        path = os.path.join(args.dir, "conn-%d.bin" % connections)
        open(path, "wb").close()
        pending = b""
        while True:
            data = await reader.read(4096)
            if not data:
                break
            with open(path, "ab") as f:
                f.write(data)
            pending += data
            while SOH in pending:
                line, pending = pending.split(SOH, 1)
                if args.mode == "close":
                    writer.close()
                    return
                if args.mode == "silent":
                    continue
                if args.mode == "deny":
                    writer.write(b"DENIED" + SOH)
                elif line.startswith(b"IDRCU."):
                    writer.write(b"OK" + SOH)
                elif args.mode == "error":
                    writer.write(b"ERROR no credit" + SOH)
                else:
                    writer.write(b"SENT" + SOH)
                await writer.drain()
        writer.close()

    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(asyncio.start_server(serve, "127.0.0.1", args.port))
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    loop.run_forever()


if __name__ == "__main__":
    main()
