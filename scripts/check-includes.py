#!/usr/bin/env python3
"""Fails when an include points up: from a library to one built above it, or
between the folders of kivo-sim or qx-util against their order. Each
library and each of those folders may include only its own headers and
those of the ones listed before it.

What is judged is what the compiler follows: its own dependency output
(g++ -MM) for each file under src/, however an include is spelled (a macro,
a comment inside the directive, a digraph, a link to another folder). With
a build folder, each file is read with its target's include folders and
definitions (the build's compile_commands.json); without one, with src/ as
the include folder, so the check runs on a source tree alone.

usage: check-includes.py [ROOT [BUILD]]
"""

import concurrent.futures
import json
import os
import pathlib
import re
import shlex
import subprocess
import sys

# Lowest first: the order the code builds on.
LIBRARIES = [
    "qx-base", "qx-vfs", "qx-util", "qx-gfx", "platform", "kivo-core", "kivo-sim", "kivo-util",
    "kivo-http-client", "kivo-audio", "kivo-audiosampler", "game", "kivo-iphone", "kivo-app", "kivo-cli",
]
# The libraries kept in a folder per area, each folder's lowest first.
FOLDERS = {
    "kivo-sim": [
        "nodes", "actions", "input", "gfx", "anim", "decks", "scene", "text", "particles", "sim",
    ],
    "qx-util": [
        "containers", "maths", "color", "streams", "codecs", "files", "text", "system",
    ],
}

# the files read as C or C++, each judged on its own as well as where included
SOURCES = (".h", ".hh", ".hpp", ".hxx", ".c", ".cc", ".cpp", ".cxx", ".inl", ".ipp", ".inc", ".tcc", ".tpp")
# the flags of a compile command that change what the preprocessor includes,
# with whether each takes the next word as its value
INCLUDE_FLAGS = {"-I": True, "-isystem": True, "-iquote": True, "-idirafter": True, "-include": True,
                 "-imacros": True, "-D": True, "-U": True}
PATH_FLAGS = {"-I", "-isystem", "-iquote", "-idirafter", "-include", "-imacros"}
BATCH = 24


def rank_of(order, name):
    return order.index(name) if name in order else None


def place(src, path):
    """The library of a file under src/, and its area folder if the library
    has them."""
    parts = path.relative_to(src).parts
    folder = parts[1] if parts[0] in FOLDERS and len(parts) > 2 else None
    return parts[0], folder


def preprocessor_flags(entry):
    """The flags of a compile_commands.json entry that decide what is included,
    with their folders made absolute."""
    words = entry.get("arguments") or shlex.split(entry["command"])
    directory = pathlib.Path(entry.get("directory", "."))
    flags = []
    index = 0
    while index < len(words):
        word = words[index]
        name = next((flag for flag in INCLUDE_FLAGS if word == flag or
                     (word.startswith(flag) and flag in ("-I", "-D", "-U"))), None)
        if word.startswith("-std="):
            flags.append(word)
        elif name:
            value = word[len(name):] if word != name else (words[index + 1] if index + 1 < len(words) else "")
            index += 0 if word != name else 1
            if name in PATH_FLAGS:
                value = str(directory / value)
            flags += [name, value]
        index += 1
    return tuple(flags)


def build_flags(build):
    """{source file: its flags} from a build's compile commands; a unity
    batch's flags go to each source it includes."""
    commands = json.loads((build / "compile_commands.json").read_text(encoding="utf-8"))
    flags = {}
    for entry in commands:
        directory = pathlib.Path(entry.get("directory", "."))
        compiled = (directory / entry["file"]).resolve()
        sources = [compiled]
        if "Unity" in compiled.parts and compiled.is_file():
            sources = [pathlib.Path(name).resolve() for name in
                       re.findall(r'^#include "([^"]+)"', compiled.read_text(encoding="utf-8"), re.M)]
        for source in sources:
            flags[source] = preprocessor_flags(entry)
    return flags


def flags_of(path, known, folders, fallback):
    """A file's flags: its own command's, else those of a source in its folder
    or the nearest folder above with one (a header is read as its target's
    sources are)."""
    if path in known:
        return known[path]
    for folder in path.parents:
        if folder in folders:
            return folders[folder]
    return fallback


def dependencies(root, files, flags):
    """{file: the files it includes, directly or not} as g++ -MM reads them.
    System headers are not read (-nostdinc): they never include the engine's,
    and reading them takes most of the time; a header that cannot be found
    counts as generated (-MG), and errors it leads to are not the check's."""
    command = ["g++", "-MM", "-MG", "-nostdinc", "-nostdinc++", *flags]
    for path in files:
        # given before each file: after two headers the driver takes what
        # follows for linker input
        command += ["-x", "c++", str(path)]
    output = subprocess.run(command, cwd=root, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            text=True, errors="replace").stdout
    found = {}
    for rule in output.replace("\\\n", " ").splitlines():
        if ":" not in rule:
            continue
        # each rule names its input first; a space in a name is escaped
        names = [name.replace("\0", " ") for name in rule.split(":", 1)[1].replace("\\ ", "\0").split()]
        if not names:
            continue
        paths = [pathlib.Path(os.path.realpath(root / name)) for name in names]
        found[paths[0]] = {path for path in paths[1:] if path.is_file()}
    return found


def line_naming(path, target):
    """The first line of `path` that names `target`'s file, for the message."""
    text = path.read_text(encoding="utf-8", errors="replace")
    for number, line in enumerate(text.splitlines(), 1):
        if target.name in line:
            return number
    return None


def fault_of(src, path, target):
    """Why `path` may not include `target`, or None."""
    library, folder = place(src, path)
    target_library, target_folder = place(src, target)
    own, rank = rank_of(LIBRARIES, library), rank_of(LIBRARIES, target_library)
    if rank is None:
        return None  # a generated header or one of no library
    if rank > own:
        return f"{library} includes {target_library}, which stands above it"
    if folder and target_library == library and target_folder:
        order = FOLDERS[library]
        if rank_of(order, folder) is None:
            return f"{library}/{folder} is in no known place"
        if rank_of(order, target_folder) is None:
            return f"{library}/{target_folder} is in no known place"
        if rank_of(order, target_folder) > rank_of(order, folder):
            return f"{library}/{folder} includes {library}/{target_folder}, which stands above it"
    return None


def check(root, build=None):
    faults = []
    src = (root / "src").resolve()
    files = set()
    for path in sorted(src.rglob("*")):
        # a link is judged as the file it leads to, where that lies
        if path.suffix not in SOURCES or path.is_symlink() or not path.is_file():
            continue
        if rank_of(LIBRARIES, place(src, path)[0]) is None:
            faults.append(f"{path.relative_to(src.parent)}: in no known library")
            continue
        files.add(path.resolve())
    files = sorted(files)
    known = build_flags(build) if build else {}
    folders = {}
    for source, flags in sorted(known.items()):
        folders.setdefault(source.parent, flags)
    batches = {}
    for path in files:
        batches.setdefault(flags_of(path, known, folders, ("-I", str(src))), []).append(path)
    jobs = []
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 1) as pool:
        for flags, group in batches.items():
            for start in range(0, len(group), BATCH):
                jobs.append(pool.submit(dependencies, root, group[start:start + BATCH], flags))
        included = {}
        for job in jobs:
            included.update(job.result())
    for path in files:
        reached = {target for target in included.get(path, ()) if target.is_relative_to(src) and target != path}
        # Blamed where it is included directly: a header reached through
        # another that includes it is that one's to answer for.
        through = set()
        for other in reached:
            through |= included.get(other, set()) - {other}
        for target in sorted(reached - through):
            why = fault_of(src, path, target)
            if why:
                number = line_naming(path, target)
                where = f"{path.relative_to(src.parent)}:{number}" if number else f"{path.relative_to(src.parent)}"
                faults.append(f"{where}: {target.relative_to(src)}: {why}")
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent).resolve()
    build = pathlib.Path(sys.argv[2]).resolve() if len(sys.argv) > 2 else None
    faults = check(root, build)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"{len(faults)} include(s) against the layer order", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
