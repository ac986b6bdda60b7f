#!/usr/bin/env python3
"""Keeps the layers of src/ depending only downward, and each folder in its own namespace.

Every *.h and *.cpp under src/ belongs to its top folder (src/<layer>/...). A
quoted include names a file relative to src/; its first folder is the layer it
reaches. A file may include its own layer or a lower one; tests (*_test.cpp,
*_fuzz.cpp and test_*.h fixtures) may also include the shared fakes under support/ and GoogleTest.

The code of a file lives in namespace halvane::<folder>, named after the file's
own folder (src/targets/ostra_client/x.h: halvane::ostra_client). Another
halvane namespace may be opened only to forward-declare (`class X;`). Only the
program's entry points stay global: main.cpp and the fuzzers' *_fuzz.cpp.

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

# What the namespace check reads past: comments, literals and preprocessor lines.
NOISE = re.compile(r'(//[^\n]*|/\*.*?\*/|^\s*#[^\n]*)|R"([^(\s]*)\(.*?\)\2"|"(?:\\.|[^"\\\n])*"|(?<![0-9A-Fa-f])\'(?:\\.|[^\'\\\n])*\'',
                   re.MULTILINE | re.DOTALL)
NAMESPACE_OPEN = re.compile(r'\bnamespace\s+([A-Za-z_][\w:]*)?\s*\{')
FORWARD_DECLARATION = re.compile(r'(class|struct)\s+[A-Za-z_]\w*\s*;')
ALIAS = re.compile(r'namespace\s+\w+\s*=\s*[\w:]+\s*;')
# A function with C linkage: what a loader or a fuzzer calls by name.
C_LINKAGE = re.compile(r'\bextern\s*""[^{;]*')


def is_test(path):
    return path.name.endswith(("_test.cpp", "_fuzz.cpp")) or path.name.startswith("test_")


def matching_brace(text, start):
    """The index of the brace that closes the one at text[start]."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return i
    return len(text) - 1


def namespace_offences(rel, path, text):
    """Yields one message per namespace a file may not hold code in."""
    own = "halvane::" + path.parent.name
    entry_point = path.name == "main.cpp" or path.name.endswith("_fuzz.cpp")
    code = NOISE.sub(lambda m: " " if m.group(1) else '""', text)
    outside = []
    pos = 0
    while (found := NAMESPACE_OPEN.search(code, pos)) is not None:
        outside.append(code[pos:found.start()])
        close = matching_brace(code, found.end() - 1)
        name = found.group(1)
        body = code[found.end():close]
        if name is None:
            # An unnamed namespace at file scope is still outside halvane::<folder>.
            outside.append(body)
        elif name != own and FORWARD_DECLARATION.sub("", body).strip():
            yield f"{rel}: declares more than forward declarations in {name}; its code belongs in {own}"
        pos = close + 1
    outside.append(code[pos:])
    rest = ALIAS.sub("", "".join(outside))
    while (found := C_LINKAGE.search(rest)) is not None:
        end = found.end()
        if end < len(rest) and rest[end] == "{":
            end = matching_brace(rest, end) + 1
        rest = rest[:found.start()] + rest[end:]
    if not entry_point and rest.strip():
        yield f"{rel}: declares outside namespace {own}"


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
        yield from namespace_offences(rel, path, text)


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
