#!/usr/bin/env python3
"""Runs the script pairs of this folder: each engine script under the kivo
runner and its reference under stock lua5.1, alternated round by round,
and prints the median seconds per frame of each side and their ratio.

usage: python3 bench/lua/pairs.py path/to/kivo [rounds] [frames]
Pin it to one CPU (taskset -c 2 python3 ...): the children inherit it."""

import os
import statistics
import subprocess
import sys

STEP = 1.0 / 60.0
# a script name and the arguments both sides get after the frames
PAIRS = [("EaseDrivers", []), ("Coroutines", []), ("FileSeeks", ["away"]), ("FileSeeks", ["elsewhere"]),
         ("FileSeeks", ["inside"]), ("FileSeeks", ["skip"]), ("FileSeeks", ["zipskip"])]


def seconds_per_frame(command):
    run = subprocess.run(command, capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(" ".join(command) + " failed:\n" + run.stdout + run.stderr)
    return float(run.stdout.strip().splitlines()[-1])


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    kivo = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    frames = int(sys.argv[3]) if len(sys.argv) > 3 else 105
    here = os.path.dirname(os.path.abspath(__file__))
    for name, extra in PAIRS:
        engine = [kivo, "--no-gl", "--frames", str(frames), "--step", repr(STEP),
                  os.path.join(here, name + ".kivo.lua"), str(frames)] + extra
        reference = ["lua5.1", os.path.join(here, name + ".lua51.lua"), str(frames), repr(STEP)] + extra
        times = {"engine": [], "lua5.1": []}
        for r in range(rounds):
            # alternate which side goes first, so drift hits both alike
            order = [("engine", engine), ("lua5.1", reference)]
            if r % 2:
                order.reverse()
            for side, command in order:
                times[side].append(seconds_per_frame(command))
        e = statistics.median(times["engine"])
        l = statistics.median(times["lua5.1"])
        print(f"{' '.join([name] + extra)}: engine {e * 1000:.3f} ms/frame, lua5.1 {l * 1000:.3f} ms/frame, ratio {e / l:.2f}")


if __name__ == "__main__":
    main()
