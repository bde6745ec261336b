#!/usr/bin/env bash
# Writes the quality report docs/quality.md and its plot docs/quality.svg from
# a table of selvek-table for every N from 3 to 199: the whole report, every
# sentence with a figure made from the table (docs/quality_report.py).
#
#   docs/quality.sh [PROGRAM]
#
# PROGRAM is the built selvek-table (default: build/selvek-table of this
# checkout); the script builds nothing. Environment: BUDGET (the seconds of
# each search, default selvek-table's) and JOBS (its workers, default every
# processor the process may run on) are handed to selvek-table; TABLE names a
# table selvek-table wrote before (any of its formats), to report on instead
# of searching, and COMMAND the command that wrote it, for the report to
# name. Either way the table is read back with --merge, which checks every
# ruler again; KEEP names a file to keep the table the report was made from.
# It needs python3 and gnuplot (the package gnuplot, or gnuplot-nox on
# Debian), and stops before searching when one is missing.
set -euo pipefail

docs=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$docs")
prog=${1:-$root/build/selvek-table}

if [ ! -x "$prog" ]; then
  echo "quality.sh: no program at $prog (build it first, or pass its path)" >&2
  exit 1
fi
for tool in python3 gnuplot; do
  if ! command -v "$tool" > /dev/null 2>&1; then
    echo "quality.sh: $tool not found: install the package $tool (gnuplot-nox for gnuplot on Debian)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
args=(-q)
[ -z "${BUDGET:-}" ] || args+=(--budget "$BUDGET")
[ -z "${JOBS:-}" ] || args+=(--jobs "$JOBS")
if [ -n "${TABLE:-}" ]; then
  cp "$TABLE" "$work/written"
  command=${COMMAND:-"selvek-table (the table $(basename "$TABLE"))"}
else
  "$prog" "${args[@]}" 3-199 > "$work/written"
  command="selvek-table ${args[*]} 3-199"
fi
# Read back, every ruler checked again, as tab-separated values.
"$prog" -q --merge --improve "$work/written" > "$work/table.tsv"
[ -z "${KEEP:-}" ] || cp "$work/table.tsv" "$KEEP"
version=$("$prog" --version)
python3 "$docs/quality_report.py" "$work/table.tsv" "$version" "$command" "$work/plot" \
  > "$work/quality.md"
mv "$work/quality.md" "$docs/quality.md"

gnuplot <<EOF
set terminal svg size 900,560 noenhanced font "sans,13" background rgb "white"
set output "$docs/quality.svg"
set title "Marks of the rulers found by selvek-table, N = 3 to 199"
set xlabel "N"
set ylabel "marks"
set key top left box opaque
set grid
set xrange [0:200]
set yrange [0:*]
plot "$work/plot" using 1:(\$2 + 1) with lines dashtype 2 linecolor rgb "#888888" title "bound + 1", \
     "" using 1:2 with lines linewidth 2 linecolor rgb "#000000" title "bound round(sqrt(3N + 9/4))", \
     "" using 1:3 with lines linewidth 1.5 linecolor rgb "#1f77b4" title "ruler of length N", \
     "" using 1:4 with points pointtype 7 pointsize 0.5 linecolor rgb "#d62728" title "ruler of any length measuring 1..N"
EOF
echo "quality.sh: wrote $docs/quality.md and $docs/quality.svg"
