#!/bin/sh
# The known answers of tests/known_answers/: the whole standard output of a
# few multiple runs, as the reference design (selvek_reference, the
# linear-scan program of tests/reference/) prints it.
#
#   scripts/known_answers.sh [BUILD_DIR]          regenerate every answer
#   scripts/known_answers.sh --check [BUILD_DIR]  hold the reference to the
#                                                 built program on cheap commands
#
# BUILD_DIR defaults to build; the script builds selvek_reference there.
# Every search of a multiple run starts from an empty candidate stack, so the
# multiple run "-sm N c" prints exactly the lines of the single runs
# "-s k c" for k = 3..N, one after the other. The reference is slow, so each
# number is searched as its own single run, JOBS (default 6) at a time, and
# the lines are joined in increasing order. Each single run must end with
# status 0 and nothing on standard error.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
check=0
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi
build=${1:-build}
jobs=${JOBS:-6}
reference=$build/selvek_reference

cmake --build "$build" --target selvek_reference > /dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

if [ "$check" = 1 ]; then
  # Both programs on the same command lines: the same bytes on both streams
  # and the same status. The traces show every new best with the stack size.
  program=$build/selvek
  failed=0
  while IFS= read -r line; do
    # shellcheck disable=SC2086 # the arguments are split on blanks
    set -- $line
    status=0
    "$reference" "$@" < /dev/null > "$scratch/ref.out" 2> "$scratch/ref.err" || status=$?
    echo "$status" > "$scratch/ref.status"
    status=0
    "$program" "$@" < /dev/null > "$scratch/prog.out" 2> "$scratch/prog.err" || status=$?
    echo "$status" > "$scratch/prog.status"
    for part in out err status; do
      if ! cmp -s "$scratch/ref.$part" "$scratch/prog.$part"; then
        echo "selvek $line: std$part differs from the reference design" >&2
        failed=1
      fi
    done
  done << 'EOF'
-sd 8
-ad 8
-sd 16 2
-ad 16
-sm 40
-am 20
-s 18 2
-s 12 1.5
-sm 20 0.9
-s 20 -1
-s 71
-s 48 1
-s 1
-s 0
-s -2147483648
-a 1
-am 1
-sm 2
-s 200
-q 5
-s
EOF
  if [ "$failed" = 0 ]; then
    echo "The reference design and $program agree."
  fi
  exit "$failed"
fi

# name, then the arguments of the multiple run.
while read -r name mode n coeff; do
  k=3
  while [ "$k" -le "$n" ]; do
    echo "$k"
    k=$((k + 1))
  done | xargs -P "$jobs" -I{} sh -c '
    "$1" "$2" {} $3 > "$4/{}.out" 2> "$4/{}.err"; echo $? > "$4/{}.status"' \
    sh "$reference" "$mode" "$coeff" "$scratch"
  out=$root/tests/known_answers/$name.txt
  : > "$scratch/all"
  k=3
  while [ "$k" -le "$n" ]; do
    if [ "$(cat "$scratch/$k.status")" != 0 ] || [ -s "$scratch/$k.err" ]; then
      echo "$name: the reference failed for $k: $(cat "$scratch/$k.err")" >&2
      exit 1
    fi
    cat "$scratch/$k.out" >> "$scratch/all"
    k=$((k + 1))
  done
  mv "$scratch/all" "$out"
  echo "$out: $(wc -l < "$out") lines"
done << 'EOF'
selection_199 -s 199
selection_199_coeff_0 -s 199 0
selection_199_coeff_1 -s 199 1
selection_199_coeff_1.2 -s 199 1.2
selection_24_coeff_2 -s 24 2
selection_50_coeff_1.5 -s 50 1.5
addition_199 -a 199
EOF
