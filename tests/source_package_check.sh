#!/bin/sh
# Packs the source archive as the package_source target does, into SCRATCH,
# and checks that it is one .tar.gz holding, below its top directory
# selvek-VERSION/, exactly the files that git tracks, where the source
# (SOURCE in the environment) is a git checkout; elsewhere, that it holds no
# build tree and no .git. Exits 77 (skipped) without cpack.
set -eu
cpack=$1 build=$2 scratch=$3
. "$(dirname "$0")/package_common.sh"
need "$cpack" cmake "the source archive not checked"
rm -rf "$scratch"
"$cpack" --config "$build/CPackSourceConfig.cmake" -B "$scratch" > "$scratch.out" 2>&1 ||
  { cat "$scratch.out"; fail "cpack failed on the source"; }
rm -f "$scratch.out"
found=$(find "$scratch" -maxdepth 1 -type f)
[ "$(printf '%s\n' "$found" | wc -l)" -eq 1 ] || fail "expected one source archive, found: $found"
set -- "$found"
case ${1##*/} in
  selvek-*.tar.gz) ;;
  *) fail "the source archive is not a selvek-VERSION.tar.gz: ${1##*/}" ;;
esac
top=${1##*/}
top=${top%.tar.gz}
tar -tzf "$1" | grep -v '/$' | sed "s|^$top/||" | LC_ALL=C sort > "$scratch/archive.list"
if command -v git > /dev/null 2>&1 && git -C "$SOURCE" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  git -C "$SOURCE" ls-files | LC_ALL=C sort > "$scratch/tracked.list"
  diff "$scratch/tracked.list" "$scratch/archive.list" || fail "the source archive is not the tracked files (< tracked, > archived)"
else
  grep -q '^CMakeLists.txt$' "$scratch/archive.list" || fail "the source archive has no CMakeLists.txt"
  ! grep -E '^(build[^/]*|\.git)/' "$scratch/archive.list" || fail "the source archive holds a build tree or .git"
fi
rm -rf "$scratch"
