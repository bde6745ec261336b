#!/usr/bin/env python3
"""Times two commands as whole processes, in turn (A B A B ...), from the
kernel's own accounting of each finished child (wait4: microseconds of user
and system time), and prints the median CPU time of each and their ratio
A / B. (For peak memory use /usr/bin/time -f %M: a child started from here
counts this interpreter's pages in its peak.) Alternating keeps a drift in the machine's speed from
favouring either; medians keep a stray slow run out.

    scripts/compare.py [-n RUNS] 'COMMAND A' 'COMMAND B'

For example, the reference design as a program against the program:
    cmake --build build --target selvek_reference
    scripts/compare.py -n 21 'build/selvek_reference -s 150' 'build/selvek -s 150'

--wall times the elapsed (wall-clock) time instead, for a run on several
threads against one, for example a multiple run on every processor against
the same run held to one processor:
    scripts/compare.py --wall -n 21 'taskset -c 3 build/selvek -am 199' 'build/selvek -am 199'

Each command is split into words as a shell splits them (no shell runs it);
its output goes to /dev/null.
"""
import argparse
import os
import shlex
import statistics
import sys
import time


def run(argv, wall=False):
    """CPU seconds of one run of argv, or elapsed seconds when wall is set."""
    with open(os.devnull, "wb") as null:
        start = time.monotonic()
        pid = os.posix_spawnp(argv[0], argv, os.environ,
                              file_actions=[(os.POSIX_SPAWN_DUP2, null.fileno(), 1),
                                            (os.POSIX_SPAWN_DUP2, null.fileno(), 2)])
        _, _, usage = os.wait4(pid, 0)
        elapsed = time.monotonic() - start
    return elapsed if wall else usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser(description="Time two commands side by side.")
    parser.add_argument("-n", type=int, default=11, help="runs of each (default 11)")
    parser.add_argument("--wall", action="store_true", help="time elapsed time, not CPU time")
    parser.add_argument("a", help="command A, one string")
    parser.add_argument("b", help="command B, one string")
    args = parser.parse_args()
    commands = [shlex.split(args.a), shlex.split(args.b)]
    for argv in commands:
        run(argv)  # a warm-up each, not counted
    times = [[], []]
    for _ in range(args.n):
        for side, argv in enumerate(commands):
            times[side].append(run(argv, args.wall))
    what = "elapsed" if args.wall else "CPU"
    for side, name in enumerate(("A", "B")):
        print(f"{name}: {' '.join(commands[side])}")
        print(f"   median {what} {statistics.median(times[side]) * 1000:.3f} ms")
    a, b = statistics.median(times[0]), statistics.median(times[1])
    if b > 0:
        print(f"A / B: {a / b:.2f}")
    else:
        print("A / B: B too fast to time; give it more work")
    return 0


if __name__ == "__main__":
    sys.exit(main())
