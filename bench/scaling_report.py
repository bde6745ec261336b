#!/usr/bin/env python3
"""Writes docs/scaling.md from hyperfine's JSON for -sm 199 and -am 199 on
1, 2, 4, 8 and every processor: the table and every sentence with a figure
made from the timings.

    scaling_report.py SM_JSON AM_JSON COMMIT CPUS LOAD_BEFORE LOAD_AFTER RUNS_SM RUNS_AM

The commands are hyperfine's, `taskset -c SET PROGRAM -MODE 199`, in
increasing processors.
"""

import json
import statistics
import sys
import textwrap


def timings(path):
    """[(processor set, count, median, fastest, slowest)] in seconds."""
    rows = []
    for result in json.load(open(path))["results"]:
        cpu_set = result["command"].split()[2]
        low, _, high = cpu_set.partition("-")
        count = int(high or low) - int(low) + 1
        times = result["times"]
        rows.append((cpu_set, count, statistics.median(times), min(times), max(times)))
    return rows


def shown(seconds):
    return f"{seconds * 1000:.1f} ms" if seconds < 1 else f"{seconds:.3f} s"


def slower_steps(rows):
    """The steps to more processors whose median took longer."""
    return [(a[1], b[1]) for a, b in zip(rows, rows[1:]) if b[2] > a[2]]


def main():
    sm_path, am_path, commit, cpus, before, after, runs_sm, runs_am = sys.argv[1:]
    sm, am = timings(sm_path), timings(am_path)
    print("# How the multiple runs scale with the processors")
    print()
    print(textwrap.fill(
        "Written whole by `bench/scaling.sh` from one run of it; do not edit by hand. "
        f"The program at commit `{commit}`, on a machine with {cpus} processors whose "
        f"load average was {before} before the run and {after} after it. Each figure is "
        "the wall-clock median of a whole process, `hyperfine -N` "
        f"(`-w 5 -r {runs_sm}` for `-sm 199`, `-w 2 -r {runs_am}` for `-am 199`) of "
        "`taskset -c SET build/selvek -sm 199` (or `-am 199`), with the fastest and the "
        "slowest run; the speedup is over one processor.", 100))
    print()
    print("| processors (`taskset -c`) | `-sm 199` | speedup | `-am 199` | speedup |")
    print("|---|---:|---:|---:|---:|")
    for s, a in zip(sm, am):
        print(f"| {s[1]} (`{s[0]}`) | {shown(s[2])} ({shown(s[3])}–{shown(s[4])}) | "
              f"{sm[0][2] / s[2]:.2f}x | {shown(a[2])} ({shown(a[3])}–{shown(a[4])}) | "
              f"{am[0][2] / a[2]:.2f}x |")
    print()
    sentences = [
        f"On {sm[-1][1]} processors `-sm 199` ran {sm[0][2] / sm[-1][2]:.1f} times as fast as "
        f"on one and `-am 199` {am[0][2] / am[-1][2]:.1f} times."
    ]
    steady = []
    for mode, rows in (("-sm 199", sm), ("-am 199", am)):
        steps = slower_steps(rows)
        if steps:
            named = ", ".join(f"{b} than on {a}" for a, b in steps)
            sentences.append(f"`{mode}` took longer on more processors: on {named}.")
        else:
            steady.append(f"`{mode}`")
    if steady:
        sentences.append(f"{' and '.join(steady)} never took longer on more processors than on "
                         "fewer.")
    print(textwrap.fill(" ".join(sentences), 100))


if __name__ == "__main__":
    main()
