#!/bin/sh
# Runs every example of the manual page ("$ command" lines in its .EX blocks)
# with the built program first on PATH, standard error merged into standard
# output, and compares the result with the lines the page shows below the
# command, up to the next command or the end of its block (trailing blanks
# aside, which a page cannot show). The lines of a block before its first
# "$ " line are shown, not run: a format, or commands that run for minutes or
# wait for a signal.
set -eu
page=$1 bindir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The example blocks, roff escapes taken out (\e is a backslash, \(aq an
# apostrophe); each block begins with a line ".EX" of its own.
awk '/^\.EX/ { ex = 1; print ".EX"; next } /^\.EE/ { ex = 0; next } ex' "$page" |
  sed -e 's/\\f[BIPR]//g; s/\\-/-/g; s/\\&//g' -e "s/\\\\(aq/'/g" -e 's/\\e/\\/g' > "$work/examples"
count=0 failed=0
run() {
  [ -n "$cmd" ] || return 0
  count=$((count + 1))
  PATH="$bindir:$PATH" sh -c "$cmd" 2>&1 | sed 's/[[:blank:]]*$//' > "$work/actual" || true
  if ! cmp -s "$work/expected" "$work/actual"; then
    printf 'example differs: $ %s\n' "$cmd"
    diff "$work/expected" "$work/actual" || true
    failed=1
  fi
}
cmd=
: > "$work/expected"
while IFS= read -r line; do
  case $line in
    .EX)
      run
      cmd=
      : > "$work/expected"
      ;;
    '$ '*)
      run
      cmd=${line#'$ '}
      : > "$work/expected"
      ;;
    *) [ -z "$cmd" ] || printf '%s\n' "$line" | sed 's/[[:blank:]]*$//' >> "$work/expected" ;;
  esac
done < "$work/examples"
run
if [ "$count" -eq 0 ]; then
  echo "no examples found in $page"
  exit 1
fi
exit "$failed"
