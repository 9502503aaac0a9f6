#!/usr/bin/env python3
"""The bench pairs of a bench build against the bounds of bench/bounds.tsv
(scripts/bench-pairs.sh runs it; see there for the options).

Each pair runs at two sizes, N and 8N operations: its cost per operation
over N..8N against that of the first N is its growth. Instructions come
from callgrind (runs of N, 2N and 8N operations: the set-up, the same in
each, falls out of the differences); CPU time is the median of pinned
rounds at N and at 8N, alternated with the peer's, printed with its spread.
A pair fails when a figure passes its bound, when it cannot run, or when
the table has no row for it; each failure prints the command that replays
it."""

import argparse
import json
import os
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SECTIONS = ("io", "frame", "standing")
USAGE = ("bench-pairs.sh [--build DIR] [--before DIR] [--only REGEX] [--skip SECTION]... "
         "[--check-table] [io] [frame] [standing]")
STEP = "0.016666"
# the iterations of a Google Benchmark pair's N: a count no benchmark fixes itself
COUNTED = 23


class Unrunnable(Exception):
    """A pair or section that cannot run in this build."""


def read_table(path):
    """{pair: row} of the bounds table; ValueError naming the line of a row that does not parse."""
    rows = {}
    with open(path) as table:
        for number, line in enumerate(table, 1):
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split(None, 7)
            where = f"{path}:{number}"
            if len(fields) < 7:
                raise ValueError(f"{where}: {len(fields)} fields, 7 or 8 wanted")
            section, pair, peer, unit, growth, ratio, before = fields[:7]
            why = fields[7].strip() if len(fields) > 7 else ""
            if section not in SECTIONS:
                raise ValueError(f"{where}: no section {section!r} ({', '.join(SECTIONS)})")
            if unit not in ("instr", "cpu"):
                raise ValueError(f"{where}: unit {unit!r} is neither instr nor cpu")
            if (unit == "cpu") != bool(why):
                raise ValueError(f"{where}: a cpu pair says why it is one; an instr pair says nothing")
            if pair in rows:
                raise ValueError(f"{where}: {pair} twice")
            bounds = {}
            for name, text in (("growth", growth), ("ratio", ratio), ("before", before)):
                if text == "-":
                    bounds[name] = None
                    continue
                try:
                    bounds[name] = float(text)
                except ValueError:
                    raise ValueError(f"{where}: {name} bound {text!r} is no number") from None
                if bounds[name] <= 0:
                    raise ValueError(f"{where}: {name} bound {text} is not above 0")
            if peer == "-" and bounds["ratio"] is not None:
                raise ValueError(f"{where}: a peer bound without a peer")
            rows[pair] = dict(section=section, pair=pair, peer=None if peer == "-" else peer, unit=unit,
                              why=why, **bounds)
    return rows


def progress(text):
    print(f"  .. {text}", file=sys.stderr, flush=True)


def run(command, env=None, what=None):
    done = subprocess.run(command, capture_output=True, text=True, env=dict(os.environ, **(env or {})))
    if done.returncode != 0:
        raise Unrunnable(f"{what or shlex.join(command)} failed ({done.returncode}): "
                         f"{(done.stderr or done.stdout).strip()[-600:]}")
    return done


def instructions(command, env=None):
    done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + command,
                          capture_output=True, text=True, env=dict(os.environ, **(env or {})))
    found = re.search(r"Collected : (\d+)", done.stderr)
    if done.returncode != 0 or not found or "Failed to match" in done.stderr:
        raise Unrunnable(f"{shlex.join(command)} under callgrind failed: {done.stderr.strip()[-600:]}")
    return int(found.group(1))


def counted(label, command_of, n, env_of=None):
    """(instructions an operation over the first N, over N..8N) of the command
    of a count of operations"""
    costs = {}
    for times in (1, 2, 8):
        progress(f"{label}: {times * n} operations under callgrind")
        costs[times] = instructions(command_of(times * n), env_of(times * n) if env_of else None)
    first = (costs[2] - costs[1]) / n
    return first, (costs[8] - costs[1]) / (7 * n)


def pinned(command):
    return ["taskset", "-c", os.environ.get("KIVO_BENCH_CPU", "2")] + command


def spread(values):
    middle = statistics.median(values)
    return middle, (max(values) - min(values)) / middle if middle else 0.0


def timed_rounds(label, sides, rounds):
    """{side: (median, spread)} of commands that print their seconds an
    operation last, run pinned, alternately, round by round"""
    times = {side: [] for side in sides}
    for r in range(rounds):
        progress(f"{label}: round {r + 1} of {rounds}")
        order = list(sides.items())
        if r % 2:
            order.reverse()
        for side, command in order:
            times[side].append(float(run(pinned(command)).stdout.strip().splitlines()[-1]))
    return {side: spread(values) for side, values in times.items()}


def child_seconds(command):
    """the CPU seconds (user and system) of a command and all it started"""
    with tempfile.TemporaryFile() as errors:
        child = subprocess.Popen(pinned(command), stdout=subprocess.DEVNULL, stderr=errors)
        _, status, usage = os.wait4(child.pid, 0)
        if os.waitstatus_to_exitcode(status) != 0:
            errors.seek(0)
            raise Unrunnable(f"{shlex.join(command)} failed: {errors.read().decode(errors='replace')[-600:]}")
    return usage.ru_utime + usage.ru_stime


class Build:
    def __init__(self, path, scratch):
        self.path = path
        self.kivo = os.path.join(path, "src", "kivo-cli", "kivo")
        self.scratch = scratch

    def program(self, name):
        path = os.path.join(self.path, "bench", name)
        return path if os.access(path, os.X_OK) else None


class Figure:
    """One side's cost an operation: the value, its unit, the growth from N
    to 8N (None without sizes) and the spread of a CPU time"""

    def __init__(self, value, unit, growth=None, spread=None):
        self.value, self.unit, self.growth, self.spread = value, unit, growth, spread

    def __str__(self):
        if self.unit == "instr":
            return f"{self.value:,.1f} instr"
        return f"{self.value * 1e6:,.2f} us ±{self.spread * 100:.0f}%"


# ---- the pairs of each section: a function of (build, row) giving the
# engine's figure and the peer's (None when it has none)

def lua_side(build, name):
    if not os.access(build.kivo, os.X_OK):
        raise Unrunnable(f"no runner {build.kivo}")
    if not shutil.which("lua5.1"):
        raise Unrunnable("no lua5.1 (bash scripts/install-deps.sh --bench)")


def io_ops(build, row, with_peer):
    """bench/lua/IoOps.lua: one kind of io operation, N = 4000 of them"""
    lua_side(build, row["pair"])
    kind = row["pair"].split(":")[1]
    script = os.path.join(HERE, "lua", "IoOps.lua")
    n = 4000
    sides = {"kivo": lambda count: [build.kivo, "--no-gl", script, kind, str(count)]}
    if with_peer:
        sides["lua5.1"] = lambda count: ["lua5.1", script, kind, str(count)]
    figures = {}
    for side, command_of in sides.items():
        first, later = counted(f"{row['pair']} {side}", command_of, n)
        figures[side] = Figure(first, "instr", later / first if first > 0 else None)
    return figures["kivo"], figures.get("lua5.1")


def lua_frames(build, row, with_peer):
    """a script pair of bench/lua run for N = 10 frames (the first 5 warm up)"""
    lua_side(build, row["pair"])
    name = row["pair"].split(":")[1]
    engine = os.path.join(HERE, "lua", name + ".kivo.lua")
    reference = os.path.join(HERE, "lua", name + ".lua51.lua")
    sides = {"kivo": lambda frames: [build.kivo, "--no-gl", "--frames", str(frames), "--step", STEP, engine,
                                     str(frames)]}
    if with_peer:
        sides["lua5.1"] = lambda frames: ["lua5.1", reference, str(frames), STEP]
    figures = {}
    for side, command_of in sides.items():
        first, later = counted(f"{row['pair']} {side}", command_of, 10)
        figures[side] = Figure(first, "instr", later / first if first > 0 else None)
    return figures["kivo"], figures.get("lua5.1")


def file_seeks(build, row, with_peer):
    """bench/lua/FileSeeks: 10,000 seeks a frame, 21 frames and 168 (5 warm
    up), CPU seconds a frame"""
    lua_side(build, row["pair"])
    kind = row["pair"].split(":")[1]
    engine = os.path.join(HERE, "lua", "FileSeeks.kivo.lua")
    reference = os.path.join(HERE, "lua", "FileSeeks.lua51.lua")
    result = {}
    for frames in (21, 168):
        sides = {"kivo": [build.kivo, "--no-gl", "--frames", str(frames), "--step", STEP, engine, str(frames), kind]}
        if with_peer:
            sides["lua5.1"] = ["lua5.1", reference, str(frames), STEP, kind]
        result[frames] = timed_rounds(f"{row['pair']} at {frames} frames", sides, 5)
    figures = {}
    for side in result[21]:
        (first, scatter), (later, _) = result[21][side], result[168][side]
        figures[side] = Figure(first, "cpu", later / first if first > 0 else None, scatter)
    return figures["kivo"], figures.get("lua5.1")


def game_start(build, row, with_peer):
    """a headless game of one frame, its whole process's instructions"""
    lua_side(build, row["pair"])
    options = ["--headless", "--frames", "1"] + (["--no-gl"] if row["pair"] == "frame:start" else [])
    progress(f"{row['pair']} under callgrind")
    # one thread for the software renderer, so its work is counted alike each run
    ours = instructions([build.kivo] + options + [os.path.join(HERE, "startup", "game")], {"LP_NUM_THREADS": "0"})
    peer = Figure(instructions(["lua5.1", "-e", ""]), "instr") if with_peer else None
    return Figure(ours, "instr"), peer


def empty_frame(build, row, with_peer):
    """a stepped frame of a script that makes nothing, N = 200 frames"""
    lua_side(build, row["pair"])
    folder = os.path.join(build.scratch, "empty")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "main.lua"), "w") as script:
        script.write("function onFinish() end\n")
    first, later = counted(row["pair"], lambda frames: [build.kivo, "--no-gl", "--step", STEP, "--frames",
                                                         str(frames), os.path.join(folder, "main.lua")], 200)
    return Figure(first, "instr", later / first), None


def start_up(build, row, with_peer):
    """the CPU time of a whole process: `kivo --version`, a one-frame game"""
    lua_side(build, row["pair"])
    command = [build.kivo, "--version"] if row["pair"] == "startup:version" else \
        [build.kivo, "--headless", "--frames", "1", os.path.join(HERE, "startup", "game")]
    child_seconds(command)  # its files in the page cache first
    times = []
    for r in range(21):
        if r % 7 == 0:
            progress(f"{row['pair']}: round {r + 1} of 21")
        times.append(child_seconds(command))
    middle, scatter = spread(times)
    return Figure(middle, "cpu", None, scatter), None


PAIRS = {"io": io_ops, "lua": lua_frames, "seeks": file_seeks, "frame": None, "startup": start_up}


def measure_row(build, row, with_peer):
    kind, name = row["pair"].split(":", 1)
    if kind == "frame":
        return (empty_frame if name == "empty" else game_start)(build, row, with_peer)
    return PAIRS[kind](build, row, with_peer)


# ---- the Google Benchmark programs of bench/CMakeLists.txt

def bench_programs():
    with open(os.path.join(HERE, "CMakeLists.txt")) as listing:
        return re.findall(r"^kivo_bench\((\S+)", listing.read(), re.MULTILINE)


def split_name(name):
    """BM_Name/1/2/iterations:5/manual_time -> ("Name", "/1/2")"""
    parts = name.split("/")
    args = [p for p in parts[1:] if ":" not in p and not p.endswith("_time")]
    return parts[0].removeprefix("BM_"), "".join("/" + a for a in args)


def benchmark_names(program):
    """{full name at N: {times: iterations at times N}} of the benchmarks whose
    count KIVO_BENCH_ITERATIONS sets (a heavy one runs a share of it), and
    None for the others"""
    listed = {}
    for times in (1, 2, 8):
        names = run([program, "--benchmark_list_tests"],
                    {"KIVO_BENCH_ITERATIONS": str(times * COUNTED)}).stdout.split()
        listed[times] = {re.sub(r"/iterations:\d+", "", name): name for name in names}
    result = {}
    for key, name in listed[1].items():
        counts = {times: re.search(r"/iterations:(\d+)", listed[times][key]) for times in listed}
        # a count of its own stays the same whatever the variable says
        fixed = counts[1] and listed[2][key] != name and not name.endswith("manual_time")
        result[name] = {times: int(count.group(1)) for times, count in counts.items()} if fixed else None
    return result


def benchmark_runs(program, label, names, iterations, scratch):
    """[instructions] of each named benchmark, in order, in one run under
    callgrind: a profile is dumped as each benchmark's function is entered,
    so each part holds the run before it (and what the library does between
    runs, the same whatever the count, which falls out of the differences)"""
    folder = tempfile.mkdtemp(dir=scratch)
    # any count where the name has one (before a /process_time, say)
    pattern = "^(" + "|".join("(/iterations:[0-9]+)?".join(map(re.escape, re.split(r"/iterations:\d+", name)))
                              for name in names) + ")$"
    progress(f"{label}: {len(names)} benchmarks at KIVO_BENCH_ITERATIONS={iterations} under callgrind")
    done = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={folder}/out", "--dump-before=*BM_*(benchmark::State&)",
                           program, "--benchmark_filter=" + pattern], capture_output=True, text=True,
                          env=dict(os.environ, KIVO_BENCH_ITERATIONS=str(iterations)))
    if done.returncode != 0:
        raise Unrunnable(f"{program} under callgrind failed: {done.stderr.strip()[-600:]}")
    parts = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name)) as dump:
            number = re.search(r"^part: (\d+)", dump.read(4096), re.M)
            dump.seek(0)
            total = re.search(r"^(?:summary|totals): (\d+)", dump.read(), re.M)
        parts[int(number.group(1)) if number else 0] = int(total.group(1))
    costs = [parts[k] for k in sorted(parts)]
    # the set-up before the first, then one part for each benchmark
    if len(costs) != len(names) + 1:
        raise Unrunnable(f"{program}: {len(costs)} profiles for {len(names)} benchmarks")
    return costs[1:]


def benchmark_figures(program, label, wanted, scratch):
    """{(name, args): Figure} of the program's benchmarks that wanted(name) accepts"""
    figures = {}
    timed, fixed = [], []
    for full, counts in benchmark_names(program).items():
        key = split_name(full)
        if not wanted(f"{label}:{key[0]}"):
            continue
        if counts:
            fixed.append((full, counts))
        else:
            timed.append(full)
    if fixed:
        costs = {times: benchmark_runs(program, label, [full for full, _ in fixed], times * COUNTED, scratch)
                 for times in (1, 2, 8)}
        for i, (full, n) in enumerate(fixed):
            first = (costs[2][i] - costs[1][i]) / (n[2] - n[1])
            later = (costs[8][i] - costs[1][i]) / (n[8] - n[1])
            figures[split_name(full)] = Figure(first, "instr", later / first if first > 0 else None)
    if timed:
        progress(f"{label}: {len(timed)} benchmarks in CPU time, pinned, 7 repetitions")
        names = "|".join(re.escape(full) for full in timed)
        report = run(pinned([program, "--benchmark_format=json", "--benchmark_repetitions=7",
                             f"--benchmark_filter=^({names})$"])).stdout
        seconds = {}
        for entry in json.loads(report)["benchmarks"]:
            if entry.get("run_type") != "iteration":
                continue
            manual = entry["run_name"].endswith("manual_time")
            value = (entry["real_time"] if manual else entry["cpu_time"]) * {
                "ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry["time_unit"]]
            seconds.setdefault(split_name(entry["run_name"]), []).append(value)
        for key, values in seconds.items():
            middle, scatter = spread(values)
            figures[key] = Figure(middle, "cpu", None, scatter)
    return figures


# ---- checking and reporting

class Verdict:
    def __init__(self, options):
        self.options = options
        self.failures = []

    def replay(self, pair):
        command = ["bash", os.path.join(ROOT, "scripts", "bench-pairs.sh"), "--build", self.options.build]
        if self.options.before:
            command += ["--before", self.options.before]
        return shlex.join(command + ["--only", "^" + re.escape(pair) + "$"])

    def fail(self, pair, why):
        self.failures.append(pair)
        print(f"FAIL {pair}: {why}\n  replay: {self.replay(pair)}", flush=True)

    def check(self, row, label, ours, peer, before):
        """prints the pair's line and fails it on each bound passed"""
        line = f"{label:52} {str(ours):>22}"
        passed = []
        if ours.unit != row["unit"]:
            passed.append(f"counted in {ours.unit}, the table says {row['unit']}")
        if ours.growth is not None:
            line += f"  growth {ours.growth:.3f}"
            if row["growth"] is not None and ours.growth > row["growth"]:
                passed.append(f"its cost an operation grows {ours.growth:.3f}x from N to 8N, past {row['growth']}")
        if peer is not None:
            ratio = ours.value / peer.value if peer.value > 0 else float("inf")
            line += f"  {row['peer']} {peer}, ratio {ratio:.3f}"
            if row["peer"] == "lua5.1" and peer.growth is not None:
                line += f" (its growth {peer.growth:.3f})"
            if row["peer"] is not None and row["peer"] != "lua5.1" and row["unit"] != peer.unit:
                passed.append(f"its peer is counted in {peer.unit}")
            elif row["ratio"] is not None and ratio > row["ratio"]:
                passed.append(f"{ratio:.3f}x its peer, past {row['ratio']}")
        if before is not None:
            ratio = ours.value / before.value if before.value > 0 else float("inf")
            line += f"  before {before}, ratio {ratio:.3f}"
            if row["before"] is not None and ratio > row["before"]:
                passed.append(f"{ratio:.3f}x the build before, past {row['before']}")
        print(line, flush=True)
        for why in passed:
            self.fail(label, why)


def main():
    parser = argparse.ArgumentParser(usage=USAGE, description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "bench"))
    parser.add_argument("--before")
    parser.add_argument("--only", default=".")
    parser.add_argument("--skip", action="append", default=[], choices=SECTIONS)
    parser.add_argument("--check-table", action="store_true")
    parser.add_argument("sections", nargs="*")
    options = parser.parse_args()
    try:
        table = read_table(os.path.join(HERE, "bounds.tsv"))
    except ValueError as error:
        sys.exit(f"bench-pairs.sh: {error}")
    if options.check_table:
        print(f"{len(table)} pairs in bench/bounds.tsv")
        return 0
    for section in options.sections:
        if section not in SECTIONS:
            print(f"bench-pairs.sh: no section {section!r}\nusage: {USAGE}", file=sys.stderr)
            return 2
    options.build = os.path.abspath(options.build)
    configure = f"cmake -S {ROOT} -B {options.build} -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIVO_BENCH=ON"
    if not os.path.exists(os.path.join(options.build, "CMakeCache.txt")):
        print(f"bench-pairs.sh: no build at {options.build} (run: {configure} && cmake --build {options.build})",
              file=sys.stderr)
        return 2
    if options.before:
        options.before = os.path.abspath(options.before)
        if not os.path.isdir(options.before):
            print(f"bench-pairs.sh: no build before at {options.before}", file=sys.stderr)
            return 2
    if not shutil.which("valgrind"):
        print("bench-pairs.sh: no valgrind (run: bash scripts/install-deps.sh --bench)", file=sys.stderr)
        return 2
    sections = [s for s in (options.sections or SECTIONS) if s not in options.skip]
    verdict = Verdict(options)
    with tempfile.TemporaryDirectory() as scratch:
        os.environ.update(XDG_DATA_HOME=os.path.join(scratch, "data"), XDG_CACHE_HOME=os.path.join(scratch, "cache"))
        ours = Build(options.build, scratch)
        before = Build(options.before, scratch) if options.before else None
        for section in sections:
            print(f"== {section}", flush=True)
            if section == "standing":
                standing(table, ours, before, options, verdict)
                continue
            for row in table.values():
                if row["section"] != section or not re.search(options.only, row["pair"]):
                    continue
                try:
                    figure, peer = measure_row(ours, row, True)
                    old = measure_row(before, row, False)[0] if before else None
                except Unrunnable as error:
                    verdict.fail(row["pair"], f"cannot run: {error}")
                    continue
                verdict.check(row, row["pair"], figure, peer, old)
    whys = {}
    for row in table.values():
        if row["unit"] == "cpu" and row["section"] in sections:
            whys.setdefault(row["why"], []).append(row["pair"])
    print("In CPU time, not instructions (callgrind counts neither the kernel's work nor a child's):")
    for why, pairs in whys.items():
        print(f"  {', '.join(pairs)}: {why}")
    if verdict.failures:
        print(f"{len(verdict.failures)} pairs failed: {', '.join(verdict.failures)}")
        return 1
    print("every pair within its bounds")
    return 0


def standing(table, ours, before, options, verdict):
    chosen = {pair for pair in table if re.search(options.only, pair)}
    # a chosen pair's peer is measured with it
    chosen |= {pair.split(":")[0] + ":" + table[pair]["peer"] for pair in chosen
               if table[pair]["section"] == "standing" and table[pair]["peer"]}
    for name in bench_programs():
        wanted = lambda pair: pair in chosen or (pair not in table and re.search(options.only, pair))
        if not any(pair.startswith(name + ":") for pair in chosen) and options.only != ".":
            continue
        print(f"-- {name}", flush=True)
        program = ours.program(name)
        if program is None:
            verdict.fail(name, f"cannot run: no {name} in {ours.path} (configured without -DKIVO_BENCH=ON?)")
            continue
        try:
            figures = benchmark_figures(program, name, wanted, ours.scratch)
            old_program = before.program(name) if before else None
            old = {}
            if old_program:
                old = benchmark_figures(old_program, name, lambda pair: re.search(options.only, pair), ours.scratch)
        except Unrunnable as error:
            verdict.fail(name, f"cannot run: {error}")
            continue
        if before and old_program is None:
            print(f"no {name} in the build before: left out of the comparison")
        for (bench, args), figure in figures.items():
            pair = f"{name}:{bench}"
            if not re.search(options.only, pair):
                continue
            row = table.get(pair)
            if row is None:
                verdict.fail(pair + args, "no row in bench/bounds.tsv: give it its bounds")
                continue
            peer = figures.get((row["peer"], args)) if row["peer"] else None
            if row["peer"] and peer is None:
                verdict.fail(pair + args, f"its peer {row['peer']}{args} is not in this build")
                continue
            verdict.check(row, pair + args, figure, peer, old.get((bench, args)))


if __name__ == "__main__":
    sys.exit(main())
