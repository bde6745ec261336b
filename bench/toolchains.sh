#!/usr/bin/env bash
# Writes docs/toolchains.md: the plain build against clang and the
# profile-guided builds of scripts/pgo-build.sh (clang and g++, portable
# x86-64 and x86-64-v2 where this processor has it), each command line timed
# with every build side by side in one run of hyperfine on one processor,
# and the instructions of two searches. The table and every sentence that
# reads it come from this one run.
#
#   bench/toolchains.sh [WORK_DIR]
#
# The builds go to WORK_DIR (default build-toolchains of this checkout),
# the plain one configured as cmake --preset release makes it. Environment:
# CPU (the processor to time on, default the last one), RUNS (hyperfine's
# runs, default 5, after one warm-up), OUT (the report, default
# docs/toolchains.md; - prints it). Needs what scripts/pgo-build.sh needs
# with clang (clang, llvm, lld), g++, hyperfine, jq, valgrind and taskset,
# and stops before building when one is missing.
set -euo pipefail

bench=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$bench")
work=${1:-$root/build-toolchains}
out=${OUT:-$root/docs/toolchains.md}
cpu=${CPU:-$(($(nproc) - 1))}
runs=${RUNS:-5}

script=toolchains.sh
# shellcheck source=bench/measure.sh
. "$bench/measure.sh"
need clang++ g++ ld.lld hyperfine jq valgrind taskset

# name, then how to build it into $work/name.
names=(plain clang)
build_plain() { # DIR CXX
  cmake -S "$root" -B "$1" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_CXX_COMPILER="$2" > /dev/null
  cmake --build "$1" -j"$(nproc)" --target selvek > /dev/null
}
build_plain "$work/plain" g++
build_plain "$work/clang" clang++
levels=(x86-64)
/lib64/ld-linux-x86-64.so.2 --help 2> /dev/null | grep -q '^ *x86-64-v2 (supported' && levels+=(x86-64-v2)
for compiler in clang gcc; do
  for level in "${levels[@]}"; do
    name=$compiler-pgo-$level
    "$root/scripts/pgo-build.sh" --compiler "$compiler" --march "$level" "$work/$name" > /dev/null
    names+=("$name")
  done
done

# The mean CPU time (user + system) of each build for ARGS, in names' order.
times() { # ARGS
  local commands=() json=$work/times.json
  for name in "${names[@]}"; do commands+=(-n "$name" "$work/$name/selvek $1"); done
  taskset -c "$cpu" hyperfine -N --style none -w 1 -r "$runs" --export-json "$json" "${commands[@]}" > /dev/null
  jq -r '.results[] | .user + .system' "$json"
}

read -r before _ < /proc/loadavg
timed=("-s 25 2" "-a 199" "-am 199")
for i in "${!timed[@]}"; do times "${timed[$i]}" > "$work/times.$i"; done
read -r after _ < /proc/loadavg
for name in "${names[@]}"; do
  # shellcheck disable=SC2086
  echo "$name $(instructions 0 "$work/$name/selvek" -a 199) $(instructions 0 "$work/$name/selvek" -s 22 2)"
done > "$work/instructions"

report=$(python3 - "$work" "${#timed[@]}" "$cpu" "$runs" "$before" "$after" \
  "$(commit)" "${timed[@]}" << 'EOF'
import math, sys, textwrap
work, count, cpu, runs, before, after, commit = sys.argv[1:8]
timed = sys.argv[8:]
rows = [line.split() for line in open(f"{work}/instructions")]
names = [row[0] for row in rows]
times = [[float(x) for x in open(f"{work}/times.{i}")] for i in range(int(count))]
ratios = {name: [t[j] / t[0] for t in times] for j, name in enumerate(names)}
described = {
    "plain": "plain (g++, `-O3`, portable x86-64)",
    "clang": "clang, `-O3`",
}
def label(name):
    if name in described:
        return described[name]
    compiler, _, level = name.split("-", 2)
    return f"{'clang' if compiler == 'clang' else 'g++'}, profile, {'ThinLTO' if compiler == 'clang' else 'LTO'}, `{level}`"
print("# The plain build against clang and the profile-guided builds")
print()
print(textwrap.fill(
    f"Written whole by `bench/toolchains.sh` from one run of it, at commit `{commit}`; do not edit by "
    "hand. The profile builds are `scripts/pgo-build.sh --compiler COMPILER --march LEVEL`. Each "
    f"command line ran on processor {cpu} in one run of hyperfine with every build "
    f"(`taskset -c {cpu} hyperfine -N -w 1 -r {runs}`), the load average {before} before and "
    f"{after} after; a figure is the build's mean CPU time over the plain build's (lower is "
    "faster). Instructions are callgrind's \"I refs\" of the whole process, in millions.", 100))
print()
print("| build | " + " | ".join(f"`{t}`" for t in timed) + " | instructions `-a 199` | instructions `-s 22 2` |")
print("|---|" + "---:|" * (len(timed) + 2))
for row in rows:
    print(f"| {label(row[0])} | " + " | ".join(f"{r:.2f}" for r in ratios[row[0]]) +
          f" | {row[1]} M | {row[2]} M |")
print()
mean = {n: math.exp(sum(math.log(r) for r in ratios[n]) / len(timed)) for n in names}
fastest = min(names, key=lambda n: mean[n])
sentences = [f"The fastest here over the three is {label(fastest)}: on average (geometric mean) "
             f"{mean[fastest]:.2f} of the plain build's time."]
for i, t in enumerate(timed):
    best = min(names, key=lambda n: ratios[n][i])
    sentences.append(f"On `{t}` the fastest is {label(best)}, {ratios[best][i]:.2f}.")
print(textwrap.fill(" ".join(sentences), 100))
EOF
)
if [ "$out" = - ]; then printf '%s\n' "$report"; else printf '%s\n' "$report" > "$out"; fi
