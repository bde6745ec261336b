#!/usr/bin/env bash
# Writes docs/scaling.md: how the multiple runs -sm 199 and -am 199 scale with
# the processors, as whole processes held to 1, 2, 4, 8 and every processor
# with taskset, timed by hyperfine (wall clock). The table, the speedups and
# every sentence that reads them come from this one run
# (bench/scaling_report.py), with the load average before and after it.
#
#   bench/scaling.sh [PROGRAM]
#
# PROGRAM is the built selvek (default: build/selvek of this checkout); the
# script builds nothing. Environment: RUNS_SM and RUNS_AM (hyperfine's runs
# for each, default 40 and 10), OUT (the report's path, default
# docs/scaling.md; - for standard output). It needs hyperfine (the package
# hyperfine), taskset (util-linux) and python3, and stops before timing when
# one is missing. A figure is only as good as the machine is quiet: the
# report gives the load average so that a reader can tell.
set -euo pipefail

bench=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$bench")
prog=${1:-$root/build/selvek}
out=${OUT:-$root/docs/scaling.md}

if [ ! -x "$prog" ]; then
  echo "scaling.sh: no program at $prog (build it first, or pass its path)" >&2
  exit 1
fi
script=scaling.sh
# shellcheck source=bench/measure.sh
. "$bench/measure.sh"
need hyperfine taskset python3

cpus=$(nproc)
sets=()
for n in 1 2 4 8; do
  if [ "$n" -lt "$cpus" ]; then sets+=("$([ "$n" = 1 ] && echo 0 || echo "0-$((n - 1))")"); fi
done
sets+=("$([ "$cpus" = 1 ] && echo 0 || echo "0-$((cpus - 1))")")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
read -r before _ < /proc/loadavg
for run in "sm ${RUNS_SM:-40} 5" "am ${RUNS_AM:-10} 2"; do
  read -r mode runs warmup <<< "$run"
  commands=()
  for set in "${sets[@]}"; do commands+=("taskset -c $set $prog -$mode 199"); done
  hyperfine -N --style none -w "$warmup" -r "$runs" \
    --export-json "$work/$mode.json" "${commands[@]}" > /dev/null
done
read -r after _ < /proc/loadavg

report=$(python3 "$bench/scaling_report.py" "$work/sm.json" "$work/am.json" \
  "$(commit)" "$cpus" "$before" "$after" "${RUNS_SM:-40}" "${RUNS_AM:-10}")
if [ "$out" = - ]; then
  printf '%s\n' "$report"
else
  printf '%s\n' "$report" > "$out"
fi
