#!/usr/bin/env python3
"""A stand-in for the Shopholidays program of the demo profile.

Listens on 127.0.0.1 for plain TCP, reads each connection to its end, answers
nothing, and writes what it got to the demo journal.

usage: shopholidays_standin.py [PORT]   (0 or none: a free port)
"""
import socketserver
import sys

import standin


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        data = self.rfile.read()
        standin.record("Shopholidays", "booking data over TCP", bytes=len(data),
                       data=standin.shorten(data.decode("utf-8", "replace")))


def main():
    port = int(sys.argv[1]) if len(sys.argv) > 1 else 0
    server = socketserver.ThreadingTCPServer(("127.0.0.1", port), Handler)
    server.daemon_threads = True
    standin.announce(shopholidays=server.server_address[1])
    standin.serve_until_interrupted(server.serve_forever)


if __name__ == "__main__":
    main()
