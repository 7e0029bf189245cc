#!/usr/bin/python3
"""A mail server for tests, on 127.0.0.1 and a free port (Debian's python3-aiosmtpd).

Every received mail is written as mail-N.eml into the output folder, and every AUTH, MAIL, RCPT
and DATA the client sends is one line of events.txt there ("AUTH <mechanism> <user> tls=<0|1>"),
so a test can see whether a password ever arrived and whether it arrived over TLS. The chosen
port is written to the ready file once the server listens.

  --tls none       no TLS offered
  --tls starttls   STARTTLS offered and required before any other command
  --tls implicit   TLS from the first byte (port-465 style)
  --auth USER:PASS AUTH offered (also without TLS, so a client that would send a password in
                   the clear shows up in events.txt) and required
  --silent         accepts connections and never says a word
  --port N         listen on N instead of a free port
  --refuse ADDRESS answers 550 to RCPT of this address (repeatable; "REFUSED <address>" in
                   events.txt)
  --drop-at-data   drops the connection without a word once the message has come, as a server
                   that dies mid-conversation ("DROPPED" in events.txt; no mail file)
"""
import argparse
import asyncio
import os
import socket
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--ready", required=True)
    parser.add_argument("--tls", choices=["none", "starttls", "implicit"], default="none")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--auth")
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--drop-at-data", action="store_true")
    args = parser.parse_args()

    events_path = os.path.join(args.dir, "events.txt")

    def event(text):
        with open(events_path, "a", encoding="utf-8") as f:
            f.write(text + "\n")

    class Handler:
        count = 0

        async def handle_MAIL(self, server, session, envelope, address, options):
            event("MAIL " + address)
            envelope.mail_from = address
            envelope.mail_options.extend(options)
            return "250 OK"

        async def handle_RCPT(self, server, session, envelope, address, options):
            if address in args.refuse:
                event("REFUSED " + address)
                return "550 5.1.1 No such mailbox here"
            event("RCPT " + address)
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            if args.drop_at_data:
                event("DROPPED")
                server.transport.abort()
                return "421 gone"
            Handler.count += 1
            name = os.path.join(args.dir, "mail-%d.eml" % Handler.count)
            with open(name + ".part", "wb") as f:
                f.write(envelope.original_content)
            os.rename(name + ".part", name)
            event("DATA %d" % Handler.count)
            return "250 Message accepted"

    def authenticator(server, session, envelope, mechanism, auth_data):
        user = auth_data.login.decode() if isinstance(auth_data, LoginPassword) else "?"
        event("AUTH %s %s tls=%d" % (mechanism, user, 1 if session.ssl is not None or args.tls == "implicit" else 0))
        wanted_user, _, wanted_password = (args.auth or "").partition(":")
        ok = isinstance(auth_data, LoginPassword) and auth_data.login.decode() == wanted_user \
            and auth_data.password.decode() == wanted_password
        return AuthResult(success=ok)

    context = None
    if args.tls != "none":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    def factory():
        kwargs = dict(hostname="localhost", decode_data=False)
        if args.tls == "starttls":
            kwargs.update(tls_context=context, require_starttls=True)
        if args.auth:
            kwargs.update(authenticator=authenticator, auth_required=True,
                          auth_require_tls=args.tls == "starttls")
        return SMTP(Handler(), **kwargs)

    async def silent(reader, writer):
        await asyncio.sleep(3600)

    async def serve():
        if args.silent:
            server = await asyncio.start_server(silent, "127.0.0.1", args.port)
        else:
            server = await asyncio.get_running_loop().create_server(
                factory, "127.0.0.1", args.port, ssl=context if args.tls == "implicit" else None)
        port = server.sockets[0].getsockname()[1]
        with open(args.ready + ".part", "w") as f:
            f.write(str(port))
        os.rename(args.ready + ".part", args.ready)
        async with server:
            await server.serve_forever()

    asyncio.run(serve())


if __name__ == "__main__":
    main()
