#!/usr/bin/env python3
"""Fails when an include points up: from a library to one built above it, or
between kivo-sim's folders against their order. Each library and each of
kivo-sim's folders may include only its own headers and those of the ones
listed before it."""

import pathlib
import re
import sys

# Lowest first: the order the code builds on.
LIBRARIES = [
    "qx-base", "qx-vfs", "qx-util", "qx-gfx", "platform", "kivo-core", "kivo-sim", "kivo-util",
    "kivo-http-client", "kivo-audio", "kivo-audiosampler", "game", "kivo-iphone", "kivo-app", "kivo-cli",
]
SIM_FOLDERS = [
    "nodes", "actions", "input", "gfx", "anim", "decks", "scene", "text", "particles", "sim",
]

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')


def rank_of(order, name):
    return order.index(name) if name in order else None


def check(root):
    faults = []
    src = root / "src"
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".hpp", ".c", ".cpp") or not path.is_file():
            continue
        parts = path.relative_to(src).parts
        library = parts[0]
        own = rank_of(LIBRARIES, library)
        if own is None:
            faults.append(f"{path.relative_to(root)}: in no known library")
            continue
        folder = parts[1] if library == "kivo-sim" and len(parts) > 2 else None
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1).split("/")
            where = f"{path.relative_to(root)}:{number}: {match.group(1)}"
            rank = rank_of(LIBRARIES, target[0])
            if rank is None:
                continue  # a system or generated header
            if rank > own:
                faults.append(f"{where}: {library} includes {target[0]}, which stands above it")
            elif folder and target[0] == "kivo-sim" and len(target) > 2:
                if rank_of(SIM_FOLDERS, folder) is None:
                    faults.append(f"{where}: kivo-sim/{folder} is in no known place")
                elif rank_of(SIM_FOLDERS, target[1]) is None:
                    faults.append(f"{where}: kivo-sim/{target[1]} is in no known place")
                elif rank_of(SIM_FOLDERS, target[1]) > rank_of(SIM_FOLDERS, folder):
                    faults.append(f"{where}: kivo-sim/{folder} includes kivo-sim/{target[1]}, which stands above it")
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    faults = check(root)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"{len(faults)} include(s) against the layer order", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
