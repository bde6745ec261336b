#!/bin/sh
# bench/table_overhead.sh on stand-ins for the two programs: a failing one,
# or a missing build, ends it with a message and no figures; what the
# programs write on standard error passes through to the script's own and
# never into the times. Exits 77 (skipped) without taskset, naming the
# package.
set -u
script=$1
if ! command -v taskset > /dev/null 2>&1; then
  echo "taskset is not installed (package util-linux): the benchmark script not checked"
  exit 77
fi
fail() {
  echo "$*"
  exit 1
}
# A processor this process may run on, for taskset.
cpu=$(taskset -pc $$ | sed 's/.*: //; s/[^0-9].*//')
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# Stand-ins that take a little processor time and write on standard error
# what would read as thousands of seconds; selvek fails with STATUS.
for program in selvek-table selvek; do
  cat > "$dir/$program" << 'EOF'
#!/bin/sh
i=0
while [ $i -lt 20000 ]; do i=$((i + 1)); done
echo "1000 1000" >&2
exit "${STATUS:-0}"
EOF
  chmod +x "$dir/$program"
done
sed -i 's/STATUS:-0/SELVEK_STATUS:-0/' "$dir/selvek"

run() {
  RUNS=1 bash "$script" "$@" > "$dir/out" 2> "$dir/err"
}

run "$dir" "$cpu" || fail "the stand-ins: status $?: $(cat "$dir/err")"
grep -q '^median of the ratios A / B: [0-9.]*$' "$dir/out" || fail "no ratio: $(cat "$dir/out")"
# Each stand-in takes well under a second: the seconds on their standard
# error are no times.
grep -q '^median CPU seconds: A 0\.[0-9]*, B 0\.[0-9]* over 1 runs each$' "$dir/out" ||
  fail "their messages read as times: $(cat "$dir/out")"
grep -q '^1000 1000$' "$dir/err" || fail "their messages lost: $(cat "$dir/err")"

for case in missing failing; do
  if [ $case = missing ]; then
    run "$dir/none" "$cpu"
  else
    SELVEK_STATUS=3 run "$dir" "$cpu"
  fi
  status=$?
  [ $status -ne 0 ] || fail "$case: status 0"
  ! grep -q 'median' "$dir/out" || fail "$case: figures written: $(cat "$dir/out")"
  grep -q '^table_overhead.sh: failed: taskset' "$dir/err" || fail "$case: no message: $(cat "$dir/err")"
done
