#!/bin/sh
# Runs lintian, every tag shown (-I --pedantic), on each .deb that
# package_build.sh made in SCRATCH/packages: any tag fails, overridden ones
# (packaging/lintian-overrides) aside, which are shown. Exits 77 (skipped)
# without lintian.
set -eu
scratch=$1
if ! command -v lintian > /dev/null 2>&1; then
  echo "lintian is not installed (Debian and Ubuntu: the package lintian): the .deb not checked"
  exit 77
fi
set -- "$scratch"/packages/*.deb
if [ ! -f "$1" ]; then
  echo "no .deb in $scratch/packages (packages_build did not make it): not checked"
  exit 77
fi
failed=0
for deb; do
  # lintian's own status says whether it ran; the tags are judged here.
  lintian -I --pedantic --show-overrides --fail-on none "$deb" > "$scratch/lintian.out" 2> "$scratch/lintian.err" ||
    { cat "$scratch/lintian.out" "$scratch/lintian.err"; echo "lintian failed on $deb"; exit 1; }
  cat "$scratch/lintian.out"
  # E, W, I, P and X are tags; O overridden ones, N their notes.
  if grep -q '^[EWIPX]: ' "$scratch/lintian.out"; then
    echo "lintian reports tags on ${deb##*/}"
    failed=1
  fi
done
exit "$failed"
