#!/usr/bin/env python3
"""Fails when an include points up: from a library to one built above it, or
between kivo-sim's folders against their order. Each library and each of
kivo-sim's folders may include only its own headers and those of the ones
listed before it."""

import os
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

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


SOURCES = (".h", ".hpp", ".c", ".cpp", ".inl", ".ipp")


def rank_of(order, name):
    return order.index(name) if name in order else None


def resolve(src, path, name, quoted):
    """The file an include names, as the compiler finds it: a quoted name
    beside the including file first (a relative path such as "../scene/x.h"
    always counts from there), then under src/, the include folder. None for
    what lies outside src/ (system and generated headers)."""
    if quoted:
        beside = pathlib.Path(os.path.normpath(path.parent / name))
        if beside.exists() or name.startswith(("./", "../")):
            return beside if beside.is_relative_to(src) else None
    under = pathlib.Path(os.path.normpath(src / name))
    if under.is_relative_to(src) and len(under.relative_to(src).parts) > 1:
        return under
    return None


def place(src, path):
    """The library of a file under src/, and its kivo-sim folder if any."""
    parts = path.relative_to(src).parts
    folder = parts[1] if parts[0] == "kivo-sim" and len(parts) > 2 else None
    return parts[0], folder


def check(root):
    faults = []
    src = (root / "src").resolve()
    for path in sorted(src.rglob("*")):
        if path.suffix not in SOURCES or not path.is_file():
            continue
        library, folder = place(src, path)
        own = rank_of(LIBRARIES, library)
        if own is None:
            faults.append(f"{path.relative_to(src.parent)}: in no known library")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = resolve(src, path, match.group(2), match.group(1) == '"')
            if target is None:
                continue
            where = f"{path.relative_to(src.parent)}:{number}: {match.group(2)}"
            target_library, target_folder = place(src, target)
            rank = rank_of(LIBRARIES, target_library)
            if rank is None:
                continue  # a generated header or one of no library
            if rank > own:
                faults.append(f"{where}: {library} includes {target_library}, which stands above it")
            elif folder and target_library == "kivo-sim" and target_folder:
                if rank_of(SIM_FOLDERS, folder) is None:
                    faults.append(f"{where}: kivo-sim/{folder} is in no known place")
                elif rank_of(SIM_FOLDERS, target_folder) is None:
                    faults.append(f"{where}: kivo-sim/{target_folder} is in no known place")
                elif rank_of(SIM_FOLDERS, target_folder) > rank_of(SIM_FOLDERS, folder):
                    faults.append(f"{where}: kivo-sim/{folder} includes kivo-sim/{target_folder}, which stands above it")
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent).resolve()
    faults = check(root)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"{len(faults)} include(s) against the layer order", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
