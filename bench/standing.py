#!/usr/bin/env python3
"""The standing pairs of bench/: every Google Benchmark program of a build,
each benchmark against its peer or floor in the same program (PEERS below;
one with none is printed alone, for a before/after against another build).

A benchmark that takes KIVO_BENCH_ITERATIONS is measured in instructions
under callgrind (the runs of N and 2N iterations apart, over N: the set-up
left out); the others in CPU time, the median of the repetitions (the
children's own time for those that time a child). Run it pinned to one CPU
(taskset -c 2 python3 ...): the programs inherit it.

usage: python3 bench/standing.py BUILD-DIR [--repetitions R] [--filter REGEX] [program-name ...]
(every program of bench/CMakeLists.txt when none is named; one the build
lacks, as an older build may, is said so and left out)"""

import argparse
import json
import os
import re
import subprocess
import sys

# a benchmark's name (less BM_ and its arguments) and its peer's or floor's;
# the arguments of both sides are the same
PEERS = {
    "LegsFromLua": "LegsBare",
    "ScriptCallsEngineMethod": "ScriptCallsBareMethod",
    "ScriptCallsBareMethodOnEngineTables": "ScriptCallsBareMethod",
    "ScriptCallsCheckedMethodOnEngineTables": "ScriptCallsBareMethodOnEngineTables",
    "ScriptCallsEngineFunction": "ScriptCallsLuaCFunction",
    "ScriptCallsEngineFunctionBesideLuaCFunction": "ScriptCallsLuaCFunction",
    "SmallTablesInEngineState": "SmallTablesInStockState",
    "GlyphCacheFill": "GlyphCacheFillBare",
    "ParticlesFromScript": "ParticlesPlain",
    "PartitionRectQueries": "PlainBucketGridRectQueries",
    "ScriptPropListForRect": "ScriptBareReturnsRectHits",
    "ScriptBareReturnsNumberedRectHits": "ScriptBareReturnsRectHits",
    "ScriptLuaBucketGridRect": "ScriptPropListForRect",
    "ScriptPropListForPoint": "ScriptBareReturnsPointHits",
    "ScriptBareReturnsNumberedPointHits": "ScriptBareReturnsPointHits",
    "ScriptPropForPoint": "ScriptBareReturnsBestProp",
    "PathFinderGridGraph": "PlainAStarPriorityQueue",
    "NodeGraphFan": "PlainGraphFan",
    "NodeGraphChain": "PlainGraphChain",
    "ActionTreeTimers": "PlainTreeTimers",
    "PlainTreeWideTimers": "PlainTreeTimers",
    "ScriptSetsTransformLoc": "ScriptSetsBareLoc",
    "ScriptSetsTransformRotAndScl": "ScriptSetsBareLoc",
    "LayoutCold": "LayoutColdBare",
    "LayoutWarm": "LayoutWarmBare",
    "JsonEncode": "JsonEncodeCjson",
    "JsonDecode": "JsonDecodeCjson",
    "XmlIntoLuaTables": "XmlIntoTinyXml",
    "MixerVoices": "OpenALLoopbackVoices",
    "Base64EncodeMemory": "Base64EncodeMemoryPlainLoop",
    "Base64DecodeMemory": "Base64DecodeMemoryPlainLoop",
    "Base64EncodeFile": "Base64EncodeFileCoreutils",
    "Base64DecodeFile": "Base64DecodeFileCoreutils",
    "CRC32Table": "CRC32Zlib",
    "Whirlpool": "WhirlpoolOpenSSL",
    "MemStreamWriteRecords": "VectorAppendRecords",
    "OpenEveryFile_Project": "OpenEveryFile_Python",
    "Mount_Project": "Mount_Python",
    "ReadStoredEntry_Project": "ReadStoredEntry_Python",
    "ReadDeflatedEntry_Project": "ReadDeflatedEntry_Python",
    "SeekDeflatedEntry_Project": "SeekDeflatedEntry_PlainFile",
}
# the iterations of the shorter callgrind run: a count no benchmark fixes itself
COUNTED = 23


def split(name):
    """BM_Name/1/2/iterations:5/manual_time -> ("Name", "/1/2")"""
    parts = name.split("/")
    args = [p for p in parts[1:] if ":" not in p and not p.endswith("_time")]
    return parts[0].removeprefix("BM_"), "".join("/" + a for a in args)


def run_json(program, extra, env=None):
    run = subprocess.run([program, "--benchmark_format=json"] + extra, capture_output=True, text=True,
                         env=dict(os.environ, **(env or {})))
    if run.returncode != 0:
        sys.exit(f"{program} {' '.join(extra)} failed:\n{run.stderr[-2000:]}")
    # a filter that finds nothing in this program leaves no report
    return json.loads(run.stdout)["benchmarks"] if run.stdout.strip() else []


def instructions(program, name, iterations):
    run = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", program,
                          "--benchmark_filter=^" + re.escape(name) + "(/iterations:[0-9]+)?$"],
                         capture_output=True, text=True, env=dict(os.environ, KIVO_BENCH_ITERATIONS=str(iterations)))
    found = re.search(r"Collected : (\d+)", run.stderr)
    if run.returncode != 0 or not found or "Failed to match" in run.stderr:
        sys.exit(f"{program} {name} under callgrind failed:\n{run.stderr[-2000:]}")
    return int(found.group(1))


def measure(program, repetitions, pattern):
    """{(name, args): (value, unit)} for every benchmark of the program that the pattern finds"""
    # the iterations each benchmark ran tell which ones take a fixed count
    runs = run_json(program, ["--benchmark_repetitions=" + str(repetitions), "--benchmark_filter=" + pattern],
                    {"KIVO_BENCH_ITERATIONS": str(COUNTED)})
    # (not those timing a child: its work is not this process's)
    fixed = {e["run_name"] for e in runs if e.get("run_type") == "iteration" and
             f"/iterations:{COUNTED}" in e["run_name"] and not e["run_name"].endswith("manual_time")}
    figures = {}
    for entry in runs:
        # the median of the repetitions, or the one run
        if entry.get("aggregate_name", "median" if repetitions == 1 else "") != "median":
            continue
        key = split(entry["run_name"])
        if entry["run_name"] in fixed:
            name = re.sub(r"/iterations:\d+", "", entry["run_name"])
            one = instructions(program, name, COUNTED)
            two = instructions(program, name, 2 * COUNTED)
            figures[key] = ((two - one) / COUNTED, "instructions an iteration")
        else:
            # a manual time is what the child said it spent; the others the process's CPU time
            manual = entry["run_name"].endswith("manual_time")
            seconds = (entry["real_time"] if manual else entry["cpu_time"]) * {
                "ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry["time_unit"]]
            figures[key] = (seconds * 1e6, "us an iteration")
    return figures


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("build")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--filter", default=".")
    parser.add_argument("programs", nargs="*")
    options = parser.parse_intermixed_args()
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "CMakeLists.txt")) as listing:
        programs = re.findall(r"^kivo_bench\((\S+)", listing.read(), re.MULTILINE)
    for name in options.programs or programs:
        program = os.path.join(options.build, "bench", name)
        print(f"== {name}", flush=True)
        if not os.access(program, os.X_OK):
            print(f"not in {options.build}: left out")
            continue
        figures = measure(program, options.repetitions, options.filter)
        for (name, args), (value, unit) in figures.items():
            line = f"{name + args:48} {value:14.2f} {unit}"
            peer = PEERS.get(name)
            if peer and (peer, args) in figures:
                other, other_unit = figures[(peer, args)]
                if other_unit == unit and other > 0:
                    line += f"  {peer + args}: {other:.2f}, ratio {value / other:.2f}"
                else:
                    line += f"  ({peer + args} in {other_unit})"
            elif peer:
                line += f"  ({peer + args} not in this build)"
            print(line, flush=True)


if __name__ == "__main__":
    main()
