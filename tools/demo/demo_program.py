#!/usr/bin/env python3
"""A harmless stand-in for every program the demo profile lets the system
start: the reservation programs, the browser that opens the bridge page and
the default address handler. The profile links it under each program's name;
it writes the name and the arguments to the demo journal and ends at once.
"""
import os
import re
import sys

import standin


def main():
    name = os.path.basename(sys.argv[0])
    # Sign-on answers carry a password or a hash; the journal shows only that one was given.
    args = [re.sub(r"^(pass\w*=|bistroportal://webstart\|[^|]*\|).+", r"\1***", arg) for arg in sys.argv[1:]]
    standin.record("programs", "started " + name, args=args)


if __name__ == "__main__":
    main()
