#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Loopback SMTP peer for tests (aiosmtpd). Listens on a free port of 127.0.0.1 and prints
# "PORT <n>". Every accepted message is written to --dir as <n>.eml (the DATA bytes exactly as
# received), <n>.env (lines "FROM <addr>", "RCPT <addr>", and "AUTH <login>" after a login) and
# <n>.json, the message as Python's e-mail parser reads it: headers, decoded subject, each leaf
# part with its type, disposition, file name and decoded content, and the parser's defects.
#   --auth USER:PASSWORD   require AUTH (PLAIN or LOGIN) with these credentials
#   --tls CERT KEY         offer STARTTLS and require it before any mail
#   --refuse ADDRESS       answer RCPT for this mailbox with 550 (may be given more than once)
#   --defer ADDRESS        answer RCPT for this mailbox with 451, try again later (repeatable)
#   --port N               listen on this port instead of a free one
import argparse
import asyncio
import base64
import email
import email.policy
import json
import os
import ssl

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def parse(data):
    message = email.message_from_bytes(data.replace(b"\r\n", b"\n"), policy=email.policy.default)
    parts = []
    defects = [str(d) for d in message.defects]
    for part in message.walk():
        defects += [str(d) for d in part.defects]
        if part.is_multipart():
            continue
        content = part.get_content()
        binary = isinstance(content, bytes)
        parts.append({
            "type": part.get_content_type(),
            "disposition": part.get_content_disposition() or "",
            "filename": part.get_filename() or "",
            "content": base64.b64encode(content).decode() if binary else content,
            "binary": binary,
        })
    headers = {}
    for name, value in message.items():
        headers.setdefault(name, str(value))
    return {"headers": headers, "subject": str(message["subject"] or ""), "parts": parts, "defects": defects}


class Store:
    def __init__(self, folder, refused, deferred):
        self.folder = folder
        self.refused = set(a.lower() for a in refused)
        self.deferred = set(a.lower() for a in deferred)
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.refused:
            return "550 5.1.1 No such user here"
        if address.lower() in self.deferred:
            return "451 4.2.1 Mailbox busy, try again later"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, "%03d" % self.count)
        lines = ["FROM " + envelope.mail_from]
        lines += ["RCPT " + r for r in envelope.rcpt_tos]
        if session.authenticated and isinstance(session.auth_data, LoginPassword):
            lines.append("AUTH " + session.auth_data.login.decode())
        with open(base + ".tmp", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".env", "w") as f:
            f.write("\n".join(lines) + "\n")
        with open(base + ".json", "w") as f:
            json.dump(parse(envelope.original_content), f)
        os.rename(base + ".tmp", base + ".eml")
        return "250 Message accepted"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--auth")
    parser.add_argument("--tls", nargs=2)
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--defer", action="append", default=[])
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()

    authenticator = None
    if args.auth:
        user, password = args.auth.split(":", 1)

        def authenticator(server, session, envelope, mechanism, data):
            if isinstance(data, LoginPassword) and data.login == user.encode() and data.password == password.encode():
                return AuthResult(success=True, auth_data=data)
            return AuthResult(success=False, handled=False)  # aiosmtpd then answers 535

    context = None
    if args.tls:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.tls[0], args.tls[1])

    store = Store(args.dir, args.refuse, args.defer)

    def factory():
        return SMTP(store, hostname="peer.test", authenticator=authenticator, auth_required=bool(args.auth),
                    auth_require_tls=False, tls_context=context, require_starttls=bool(args.tls))

    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", args.port))
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    loop.run_forever()


if __name__ == "__main__":
    main()
