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

Each command is split into words as a shell splits them (no shell runs it);
its output goes to /dev/null.
"""
import argparse
import os
import shlex
import statistics
import sys


def run(argv):
    """CPU seconds of one run of argv."""
    with open(os.devnull, "wb") as null:
        pid = os.posix_spawnp(argv[0], argv, os.environ,
                              file_actions=[(os.POSIX_SPAWN_DUP2, null.fileno(), 1),
                                            (os.POSIX_SPAWN_DUP2, null.fileno(), 2)])
    _, _, usage = os.wait4(pid, 0)
    return usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser(description="Time two commands side by side.")
    parser.add_argument("-n", type=int, default=11, help="runs of each (default 11)")
    parser.add_argument("a", help="command A, one string")
    parser.add_argument("b", help="command B, one string")
    args = parser.parse_args()
    commands = [shlex.split(args.a), shlex.split(args.b)]
    for argv in commands:
        run(argv)  # a warm-up each, not counted
    times = [[], []]
    for _ in range(args.n):
        for side, argv in enumerate(commands):
            times[side].append(run(argv))
    for side, name in enumerate(("A", "B")):
        print(f"{name}: {' '.join(commands[side])}")
        print(f"   median CPU {statistics.median(times[side]) * 1000:.3f} ms")
    a, b = statistics.median(times[0]), statistics.median(times[1])
    if b > 0:
        print(f"A / B: {a / b:.2f}")
    else:
        print("A / B: B too fast to time; give it more work")
    return 0


if __name__ == "__main__":
    sys.exit(main())
