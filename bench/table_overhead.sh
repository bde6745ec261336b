#!/usr/bin/env bash
# What selvek-table's machinery costs: the CPU time of a table against that of
# the same searches run alone by selvek, both held to one processor. The
# portfolio is one whose every search ends on its own (coefficients 0.5 and 1
# and the addition search, no budget), so that both do the same searches:
# the table's, with its watch thread, its checks and its rows, against
# `selvek -sm 199`, `selvek -sm 199 1` and `selvek -am 199`. The two are run
# in turn, RUNS times each (default 21), so that the load of a shared machine
# falls on both alike; printed are the median CPU time (user + system) of
# each and the median of the ratios of the pairs.
#
#   bench/table_overhead.sh [BUILD_DIR [CPU]]
#
# BUILD_DIR holds both programs (default build), CPU is the processor both
# run on (default 0).
set -euo pipefail
build=${1:-build}
cpu=${2:-0}
runs=${RUNS:-21}
table="taskset -c $cpu $build/selvek-table -q -j 1 -c 0.5,1 -b 0 3-199"
alone="taskset -c $cpu sh -ec '$build/selvek -sm 199; $build/selvek -sm 199 1; $build/selvek -am 199'"

# The command's own messages go to this script's standard error (3), apart
# from the times.
exec 3>&2

# The CPU seconds of a command and its children, to the millisecond; a
# failing command ends the script.
cpu() {
  local TIMEFORMAT='%3U %3S' times
  if ! times=$( { time sh -ec "$1" > /dev/null 2>&3; } 2>&1); then
    echo "table_overhead.sh: failed: $1" >&2
    exit 1
  fi
  awk '{ print $1 + $2 }' <<< "$times"
}

echo "A: $table"
echo "B: $alone"
pairs=""
for _ in $(seq "$runs"); do
  a=$(cpu "$table")
  b=$(cpu "$alone")
  pairs+="$a $b"$'\n'
done
printf '%s' "$pairs" | awk '
  function median(v, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  { a[NR] = $1; b[NR] = $2; r[NR] = $1 / $2 }
  END {
    printf "median CPU seconds: A %.3f, B %.3f over %d runs each\n", median(a, NR), median(b, NR), NR
    printf "median of the ratios A / B: %.3f\n", median(r, NR)
  }'
