#!/usr/bin/env python3
"""Keeps the layers of src/ depending only downward.

Every *.h and *.cpp under src/ belongs to its top folder (src/<layer>/...). A
quoted include names a file relative to src/; its first folder is the layer it
reaches. A file may include its own layer or a lower one; tests (*_test.cpp,
*_fuzz.cpp and test_*.h fixtures) may also include the shared fakes under support/ and GoogleTest.

  scripts/check_layers.py [--root DIR]   DIR holds src/ (default: this checkout)

Prints one line per offence and exits 1 when there is any.
"""

import argparse
import pathlib
import re
import sys

# Lowest layer first: a layer may include only itself and the layers above it in this list.
LAYERS = [
    "base",          # status values, text helpers, the blocking pool; depends on nothing of ours
    "platform",      # operating-system services behind one header each
    "net",           # the outgoing HTTP client
    "report",        # error reports to the report service
    "log",           # the program's log
    "http",          # requests, answers, handlers and form parsing
    "server",        # the HTTPS transport and the TCP intake, knowing no feature
    "config",        # settings, INI files and configuration sources
    "hosts",         # hosts-file entries
    "websocket",     # the browser channel
    "app_starter",   # starting the booking programs
    "targets",       # clients of the transfer targets
    "telephony",     # the call monitor and its webhooks
    "crs_transfer",  # watching and handing over booking files
    "update",        # the update check and self-update
    "systray",       # the notification-area icon and its menu
    "app",           # routes, wiring and main
]
RANK = {name: i for i, name in enumerate(LAYERS)}

# Folders that only unit tests may reach: the shared fakes and GoogleTest.
TEST_ONLY = {"support", "gtest", "gmock"}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def is_test(path):
    return path.name.endswith(("_test.cpp", "_fuzz.cpp")) or path.name.startswith("test_")


def offences(root):
    """Yields one message per include that reaches up or out of the known layers."""
    src = root / "src"
    files = sorted(p for p in src.rglob("*") if p.suffix in (".h", ".cpp") and p.is_file())
    for path in files:
        rel = path.relative_to(root).as_posix()
        parts = path.relative_to(src).parts
        layer = parts[0] if len(parts) > 1 else ""
        if layer not in RANK:
            yield f"{rel}: {layer or 'src'} is not a known layer"
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for target in INCLUDE.findall(text):
            top = target.split("/", 1)[0] if "/" in target else ""
            if top == layer:
                continue
            if top in RANK:
                if RANK[top] > RANK[layer]:
                    yield f"{rel} includes {target}: layer {layer} may not include the higher layer {top}"
                continue
            if top in TEST_ONLY and is_test(path):
                continue
            yield f"{rel} includes {target}: {top or 'a bare name'} is not a known layer"


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    default_root = pathlib.Path(__file__).resolve().parent.parent
    parser.add_argument("--root", type=pathlib.Path, default=default_root,
                        help="folder that holds src/ (default: %(default)s)")
    args = parser.parse_args(argv)
    if not (args.root / "src").is_dir():
        print(f"{args.root}: no src/ folder", file=sys.stderr)
        return 2
    found = list(offences(args.root))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
