#!/bin/sh
# What selvek-table's machinery costs: the CPU time of a table against that of
# the same searches run alone by selvek, both held to one processor, as the
# ratio of their mean CPU times (scripts/cpu_ratio.sh, with hyperfine and jq).
# The portfolio is one whose every search ends on its own (coefficients 0.5
# and 1 and the addition search, no budget), so that both do the same work:
# the table's searches, its watch thread, its checks and its rows, against
# `selvek -sm 199`, `selvek -sm 199 1` and `selvek -am 199`.
#
#   bench/table_overhead.sh [BUILD_DIR [CPU]]
#
# BUILD_DIR holds both programs (default build), CPU is the processor both
# run on (default 0); extra hyperfine options come from HYPERFINE (default
# "-N -w 2 -r 11").
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
cpu=${2:-0}
exec sh "$root/scripts/cpu_ratio.sh" ${HYPERFINE:--N -w 2 -r 11} \
  "taskset -c $cpu $build/selvek-table -q -j 1 -c 0.5,1 -b 0 3-199" \
  "taskset -c $cpu sh -c '$build/selvek -sm 199 > /dev/null; $build/selvek -sm 199 1 > /dev/null; $build/selvek -am 199 > /dev/null'"
