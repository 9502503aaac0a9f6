#!/usr/bin/env python3
"""Compiles each source of the engine's libraries and tests on its own,
without output (-fsyntax-only), as the compile commands of a build configured
without unity batches give them: a source that builds only inside its batch
(an include it leaves to a neighbour) fails here. The sources that the
build of the named targets compiles are left to it.

usage: compile-alone.py BUILD_DIR JOBS [TARGET...]
"""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys


def sources_built_by(build, targets):
    if not targets:
        return set()
    commands = subprocess.run(["ninja", "-C", build, "-t", "commands", *targets],
                              check=True, capture_output=True, text=True).stdout
    built = set()
    for line in commands.splitlines():
        words = shlex.split(line)
        if "-c" in words:
            built.add(words[words.index("-c") + 1])
    return built


def syntax_only(entry):
    words = shlex.split(entry["command"])
    if "-o" in words:
        at = words.index("-o")
        del words[at:at + 2]
    words.append("-fsyntax-only")
    done = subprocess.run(words, cwd=entry["directory"], capture_output=True, text=True)
    return done.returncode, done.stderr


def main():
    build, jobs, targets = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    top = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
    roots = tuple(os.path.join(top, folder) + os.sep for folder in ("src", "tests"))
    built = sources_built_by(build, targets)
    with open(os.path.join(build, "compile_commands.json")) as commands:
        entries = [entry for entry in json.load(commands)
                   if entry["file"].startswith(roots) and entry["file"] not in built]
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for status, messages in pool.map(syntax_only, entries):
            failed += status != 0
            sys.stderr.write(messages)
    print(f"compile-alone: {len(entries)} more library and test sources compiled on their own, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
