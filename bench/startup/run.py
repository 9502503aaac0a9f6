#!/usr/bin/env python3
"""The start-up pair: how long the whole process takes from start to exit,
the engine's against LÖVE's and stock Lua's. `kivo --version` against
`love --version`, and a headless game of one frame (bench/startup/game)
against the same and against `lua5.1 -e ''`, the floor of any process that
loads Lua. Each command runs alternately with its reference, round by round;
prints the median wall seconds of each side and their ratio.

usage: python3 bench/startup/run.py path/to/kivo [rounds]
Pin it to one CPU (taskset -c 2 python3 ...): the children inherit it."""

import os
import statistics
import subprocess
import sys
import time


def seconds(command):
    start = time.perf_counter()
    run = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if run.returncode != 0:
        sys.exit(" ".join(command) + " failed:\n" + run.stderr.decode(errors="replace"))
    return elapsed


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    kivo = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 21
    game = os.path.join(os.path.dirname(os.path.abspath(__file__)), "game")
    version = [kivo, "--version"]
    frame = [kivo, "--headless", "--frames", "1", game]
    pairs = [
        ("kivo --version", version, "love --version", ["love", "--version"]),
        ("one-frame game", frame, "love --version", ["love", "--version"]),
        ("one-frame game", frame, "lua5.1 -e ''", ["lua5.1", "-e", ""]),
    ]
    for name, engine, reference_name, reference in pairs:
        times = {"engine": [], "reference": []}
        # one of each first, unmeasured: files in the page cache for both
        seconds(engine)
        seconds(reference)
        for r in range(rounds):
            # alternate which side goes first, so drift hits both alike
            order = [("engine", engine), ("reference", reference)]
            if r % 2:
                order.reverse()
            for side, command in order:
                times[side].append(seconds(command))
        e, f = statistics.median(times["engine"]), statistics.median(times["reference"])
        print(f"{name}: {e * 1000:.1f} ms, {reference_name}: {f * 1000:.1f} ms, ratio {e / f:.2f}")


if __name__ == "__main__":
    main()
