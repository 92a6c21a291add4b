#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Loopback FTP peer for tests (pyftpdlib). Serves --dir to one user on a free port of 127.0.0.1
# and prints "PORT <n>". Passive and active mode both work; downloads are binary and resumable.
#   --user NAME --password PW   the one login (required)
#   --dos                       answer LIST with DOS-style lines instead of Unix ones
#   --tls CERT KEY              offer AUTH TLS (explicit FTPS); plain logins stay allowed
#   --split-at N                send a file's bytes up to offset N, pause, then the rest, so the
#                               client receives a chunk that ends exactly there
#   --drop-at N                 in the first download that passes offset N: send up to N, then
#                               cut both connections without a goodbye
#   --trickle-from N            from offset N on, send a download's bytes one at a time, one every
#                               --trickle-every seconds (default 1), as a server on a failing link
#   --port N                    listen on this port instead of a free one
import argparse
import os
import socket
import stat
import struct
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

ARGS = None
DROPPED = False


class PacedFile:
    """A file whose reads stop at the split or drop offset, as a slow or failing link would."""

    def __init__(self, raw, channel):
        self.raw = raw
        self.channel = channel
        self.name = raw.name
        self.closed = False

    def seek(self, offset, whence=0):
        return self.raw.seek(offset, whence)

    def tell(self):
        return self.raw.tell()

    def close(self):
        self.closed = True
        self.raw.close()

    def read(self, size=-1):
        global DROPPED
        at = self.raw.tell()
        if ARGS.trickle_from is not None and size != 0:
            if at < ARGS.trickle_from:
                return self.raw.read(ARGS.trickle_from - at if size < 0 else min(size, ARGS.trickle_from - at))
            time.sleep(ARGS.trickle_every)
            return self.raw.read(1)
        for limit, drop in ((ARGS.split_at, False), (ARGS.drop_at, True)):
            if limit is None or (drop and DROPPED):
                continue
            if at < limit and (size < 0 or at + size > limit):
                return self.raw.read(limit - at)
            if at == limit and at > 0 and not getattr(self, "paused_%d" % limit, False):
                setattr(self, "paused_%d" % limit, True)
                time.sleep(1.0)  # lets the bytes before the limit reach the client alone
                if drop:
                    DROPPED = True
                    self.cut()
                    return b""
        return self.raw.read(size)

    def cut(self):
        # SO_LINGER 0: the close sends a reset, as a crashed server or a broken link would.
        for channel in (getattr(self.channel, "data_channel", None), self.channel):
            sock = getattr(channel, "socket", None)
            if sock is None:
                continue
            try:
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


class PeerFS(AbstractedFS):
    def open(self, filename, mode):
        raw = super().open(filename, mode)
        if "r" in mode and (ARGS.split_at is not None or ARGS.drop_at is not None or ARGS.trickle_from is not None):
            return PacedFile(raw, self.cmd_channel)
        return raw

    def format_list(self, basedir, listing, ignore_err=True):
        if not ARGS.dos:
            yield from super().format_list(basedir, listing, ignore_err)
            return
        for name in listing:
            try:
                st = os.stat(os.path.join(basedir, name))
            except OSError:
                if ignore_err:
                    continue
                raise
            stamp = time.strftime("%m-%d-%y  %I:%M%p", time.gmtime(st.st_mtime))
            size = "<DIR>         " if stat.S_ISDIR(st.st_mode) else "%14d" % st.st_size
            yield ("%s       %s %s\r\n" % (stamp, size, name)).encode("utf8", self.cmd_channel.unicode_errors)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--dos", action="store_true")
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--split-at", type=int)
    parser.add_argument("--drop-at", type=int)
    parser.add_argument("--trickle-from", type=int)
    parser.add_argument("--trickle-every", type=float, default=1.0)
    parser.add_argument("--port", type=int, default=0)
    ARGS = parser.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user(ARGS.user, ARGS.password, ARGS.dir, perm="elr")
    if ARGS.tls:
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

        class DataHandler(TLS_DTPHandler):
            # pyftpdlib 1.5.7 takes a data connection that is readable before the transfer
            # command for a closed one, and so resets a client whose TLS handshake comes first
            # (libcurl's does); later releases keep it open while the handshake runs.
            def readable(self):
                return self._ssl_accepting or super().readable()

        class Handler(TLS_FTPHandler):
            dtp_handler = DataHandler

        Handler.certfile = ARGS.tls[0]
        Handler.keyfile = ARGS.tls[1]
        Handler.tls_control_required = False
        Handler.tls_data_required = False
    else:
        class Handler(FTPHandler):
            pass

    Handler.authorizer = authorizer
    Handler.abstracted_fs = PeerFS
    Handler.passive_ports = None
    Handler.permit_foreign_addresses = False
    import logging
    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    server = FTPServer(("127.0.0.1", ARGS.port), Handler)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
