#!/usr/bin/env python3
"""The start-up pair: the CPU time the whole process takes from start to
exit (user and system: the kernel's share of loading and mapping counts),
the engine's against LÖVE's and stock Lua's. `kivo --version` against
`love --version`, and a headless game of one frame (bench/startup/game)
against the same and against `lua5.1 -e ''`, the floor of any process that
loads Lua. Each command runs alternately with its reference, round by round;
prints the median CPU seconds of each side and their ratio (the LÖVE pairs
only where love is installed). Then a
module's first use: the same game starting a movie against the game without
it (the difference is the movie layer's loading, its check and GStreamer's
set-up), and which of the layers' libraries each game mapped ("none" for a
game that uses none of them: no libcurl, no TLS library).

usage: python3 bench/startup/run.py path/to/kivo [rounds]
Pin it to one CPU (taskset -c 2 python3 ...): the children inherit it."""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile


def seconds(command, env=None):
    """The CPU seconds of the command and all it started, which other work
    on a loaded machine leaves alone, as wall time it does not."""
    with tempfile.TemporaryFile() as errors:
        child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=errors, env=env)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        if child.returncode != 0:
            errors.seek(0)
            sys.exit(" ".join(command) + " failed:\n" + errors.read().decode(errors="replace"))
    return usage.ru_utime + usage.ru_stime


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    kivo = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 21
    game = os.path.join(os.path.dirname(os.path.abspath(__file__)), "game")
    version = [kivo, "--version"]
    frame = [kivo, "--headless", "--frames", "1", game]
    movie = dict(os.environ, KIVO_BENCH_MOVIE="1")
    # name, command, environment, and the same for the reference
    pairs = [
        ("kivo --version", version, None, "love --version", ["love", "--version"], None),
        ("one-frame game", frame, None, "love --version", ["love", "--version"], None),
        ("one-frame game", frame, None, "lua5.1 -e ''", ["lua5.1", "-e", ""], None),
        ("one-frame game with a movie", frame, movie, "without", frame, None),
    ]
    for name, engine, engine_env, reference_name, reference, reference_env in pairs:
        if not shutil.which(reference[0]):
            print(f"{name}: {reference_name} left out, {reference[0]} is not installed")
            continue
        times = {"engine": [], "reference": []}
        # one of each first, unmeasured: files in the page cache for both
        seconds(engine, engine_env)
        seconds(reference, reference_env)
        for r in range(rounds):
            # alternate which side goes first, so drift hits both alike
            order = [("engine", engine, engine_env), ("reference", reference, reference_env)]
            if r % 2:
                order.reverse()
            for side, command, env in order:
                times[side].append(seconds(command, env))
        e, f = statistics.median(times["engine"]), statistics.median(times["reference"])
        print(f"{name}: {e * 1000:.1f} ms, {reference_name}: {f * 1000:.1f} ms, ratio {e / f:.2f}, "
              f"difference {(e - f) * 1000:.1f} ms")
    for name, env in (("one-frame game", dict(os.environ)), ("one-frame game with a movie", movie)):
        env = dict(env, KIVO_BENCH_MAPPED="1")
        mapped = subprocess.run(frame, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
        said = [line for line in mapped.stdout.decode(errors="replace").splitlines() if line.startswith("mapped: ")]
        print(f"{name} {said[-1] if said else 'said nothing'}")


if __name__ == "__main__":
    main()
