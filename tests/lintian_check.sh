#!/bin/sh
# Runs lintian, every tag shown (-I --pedantic), on each .deb that
# package_build.sh made in SCRATCH/packages: any tag fails, overridden ones
# (packaging/lintian-overrides) aside, which are shown. Exits 77 (skipped)
# without lintian.
set -eu
scratch=$1
. "$(dirname "$0")/package_common.sh"
need lintian lintian "the .deb not checked"
need_packages "$scratch"
set -- "$scratch"/packages/*.deb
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
