#!/usr/bin/env bash
# Writes the figures of the README's Performance section (between its
# "figures" markers): the instructions of whole processes, counted by
# callgrind, and the CPU time of the reference program over this one, timed
# by hyperfine (scripts/cpu_ratio.sh), for the default build and the static
# one, with the load average the timings ran at. Every figure and the text
# beside it come from this one run.
#
#   bench/figures.sh [BUILD] [STATIC_BUILD]
#
# BUILD and STATIC_BUILD default to build and build-static of this checkout
# (cmake --preset release and --preset static); the script builds the
# reference program in BUILD (target selvek_reference) and nothing else.
# Environment: RUNS (hyperfine's runs for each ratio, default 5, after one
# warm-up), README (the file to write, default README.md here; - prints the
# block). Needs valgrind, hyperfine and jq; stops before measuring when one
# is missing.
set -euo pipefail

bench=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$bench")
build=${1:-$root/build}
static=${2:-$root/build-static}
readme=${README:-$root/README.md}
runs=${RUNS:-5}
cases=("-s 3" "-s 150" "-a 199" "-s 22 2")

script=figures.sh
# shellcheck source=bench/measure.sh
. "$bench/measure.sh"
need valgrind hyperfine jq
for program in "$build/selvek" "$static/selvek"; do
  if [ ! -x "$program" ]; then
    echo "figures.sh: no program at $program (build it first, or pass its build)" >&2
    exit 1
  fi
done
cmake --build "$build" --target selvek_reference > /dev/null
reference=$build/selvek_reference

# The reference's mean CPU time over the program's, as cpu_ratio.sh prints it.
ratio() { # PROGRAM ARGS
  "$root/scripts/cpu_ratio.sh" -N -w 1 -r "$runs" "$reference $2" "$1 $2" |
    awk '/^A \/ B:/ { printf ($NF < 10 ? "%.2f" : "%.0f"), $NF }'
}
# Millions as the table shows them: two figures after the point below 10.
millions() {
  awk -v m="$1" 'BEGIN { printf (m < 10 ? "%.2f M" : "%.0f M"), m }'
}

read -r before _ < /proc/loadavg
rows=()
for args in "${cases[@]}"; do
  row="| \`$args\` | $(millions "$(instructions 2 "$build/selvek" $args)")"
  row+=" | $(millions "$(instructions 2 "$static/selvek" $args)")"
  row+=" | $(ratio "$build/selvek" "$args")x | $(ratio "$static/selvek" "$args")x |"
  rows+=("$row")
done
read -r after _ < /proc/loadavg

block=$(
  cat << EOF
Instructions of whole processes (\`valgrind --tool=callgrind --callgrind-out-file=/dev/null
build/selvek ARGS\`, "I refs") and the CPU time of a plain reference design over this one
(\`scripts/cpu_ratio.sh -N -w 1 -r $runs 'build/selvek_reference ARGS' 'build/selvek ARGS'\`, one
run on a machine with $(nproc) processors at a load average of $before before and $after after), for
the default build, linked dynamically, and the static one (\`cmake --preset static\`, in
\`build-static\`); \`bench/figures.sh\` measured and wrote all of it at commit
\`$(commit)\`:

| \`ARGS\` | instructions | static | reference's CPU time over this one | static |
|---|---:|---:|---:|---:|
$(printf '%s\n' "${rows[@]}")
EOF
)
if [ "$readme" = - ]; then
  printf '%s\n' "$block"
  exit 0
fi
python3 - "$readme" "$block" << 'EOF'
import sys
path, block = sys.argv[1], sys.argv[2]
text = open(path).read()
begin, end = "<!-- figures: written by bench/figures.sh -->\n", "<!-- end of figures -->\n"
head, found, rest = text.partition(begin)
_, found_end, tail = rest.partition(end)
if not found or not found_end:
    sys.exit(f"figures.sh: {path} has no figures markers")
open(path, "w").write(head + begin + block + "\n" + end + tail)
EOF
