#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A D-Bus client of the monitor for tests (GLib's Gio, as desktop programs talk to it): connects
# to the bus at --address, reads the connector's Interface property unless --no-connector, then
# prints each signal of io.ostrel.Ostrel.Interface it receives until --seconds pass or stdin
# closes. Output lines: "READ <path>" or "REFUSED <error>" for the connector read, "READY" once
# listening, then "SIGNAL <name> <arguments as JSON>".
import argparse
import json
import sys

from gi.repository import Gio, GLib

SERVICE = "io.ostrel.Ostrel"
CONNECTOR = "/io/ostrel/Ostrel/OstrelConnector"
INTERFACE = "io.ostrel.Ostrel.Interface"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--address", required=True)
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--no-connector", action="store_true")
    args = parser.parse_args()

    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    bus = Gio.DBusConnection.new_for_address_sync(args.address, flags, None, None)
    loop = GLib.MainLoop()

    def on_signal(connection, sender, path, interface, name, parameters):
        print("SIGNAL %s %s" % (name, json.dumps(parameters.unpack())), flush=True)

    # No sender filter: a signal addressed to this connection arrives whatever its match rules,
    # and a broadcast one is matched by interface.
    bus.signal_subscribe(None, INTERFACE, None, None, None, Gio.DBusSignalFlags.NONE, on_signal)
    if not args.no_connector:
        try:
            reply = bus.call_sync(SERVICE, CONNECTOR, "org.freedesktop.DBus.Properties", "Get",
                                  GLib.Variant("(ss)", ("io.ostrel.Ostrel.OstrelConnector", "Interface")),
                                  GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, 10000, None)
            print("READ %s" % reply.unpack()[0], flush=True)
        except GLib.Error as error:
            print("REFUSED %s" % error.message, flush=True)
    print("READY", flush=True)

    GLib.timeout_add(int(args.seconds * 1000), loop.quit)
    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_HUP | GLib.IO_IN, lambda *a: loop.quit() or False)
    loop.run()


if __name__ == "__main__":
    main()
