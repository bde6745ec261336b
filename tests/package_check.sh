#!/bin/sh
# Builds the program alone in a scratch directory, as the README's run command
# does (tests off, and GoogleTest made unfindable, so that the configuration
# fails if it still looks for it), packs it with cpack, unpacks the .deb's
# files with dpkg-deb -x and runs the program from there. Checks that both
# packages hold the program and its manual page, and that the package version,
# the version the program prints and the page's title line agree. Exits 77
# (skipped) without dpkg-deb or cpack.
set -eu
cmake=$1 cpack=$2 cxx=$3 source=$4 scratch=$5
if ! command -v dpkg-deb > /dev/null 2>&1; then
  echo "dpkg-deb is not installed: packages not checked"
  exit 77
fi
if ! command -v "$cpack" > /dev/null 2>&1; then
  echo "cpack is not installed: packages not checked"
  exit 77
fi
fail() {
  echo "$*"
  exit 1
}
rm -rf "$scratch"
mkdir -p "$scratch"
build=$scratch/build
"$cmake" -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" \
  -DSELVEK_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON > "$scratch/configure.out" 2>&1 ||
  { cat "$scratch/configure.out"; fail "a build without tests does not configure without GoogleTest"; }
"$cmake" --build "$build" -j 2 > "$scratch/build.out" 2>&1 || { cat "$scratch/build.out"; fail "build failed"; }
[ ! -e "$build/tests" ] || fail "a build without tests has a tests directory"
(cd "$build" && "$cpack" -B "$scratch/packages") > "$scratch/cpack.out" 2>&1 ||
  { cat "$scratch/cpack.out"; fail "cpack failed"; }

set -- "$scratch"/packages/selvek_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "expected one .deb in $scratch/packages"
deb=$1
set -- "$scratch"/packages/selvek-*.tar.gz
[ $# -eq 1 ] && [ -f "$1" ] || fail "expected one .tar.gz in $scratch/packages"
tgz=$1
version=$(dpkg-deb -f "$deb" Version)
[ -n "$version" ] || fail "the .deb has no version"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
test -x "$root/usr/bin/selvek" || fail "the .deb has no usr/bin/selvek"
cmp "$source/docs/selvek.1" "$root/usr/share/man/man1/selvek.1" || fail "the .deb's manual page differs"
tar -tzf "$tgz" > "$scratch/tgz.list"
top=selvek-$version-Linux
grep -qx "$top/bin/selvek" "$scratch/tgz.list" || fail "the .tar.gz has no $top/bin/selvek"
grep -qx "$top/share/man/man1/selvek.1" "$scratch/tgz.list" || fail "the .tar.gz has no manual page"

# The unpacked program runs, prints the package's version and searches.
printf '   selvek version v%s\n\r' "$version" > "$scratch/expected"
"$root/usr/bin/selvek" -ver | tail -c "$(wc -c < "$scratch/expected")" > "$scratch/actual"
cmp "$scratch/expected" "$scratch/actual" || fail "the program does not print the package's version $version"
line=$("$root/usr/bin/selvek" -s 10)
[ "$line" = "vek(10): (t= 6 s=0) [ 0, 2, 3, 4, 9,10] (corr = 0.333333 ave = 10.000000)" ] ||
  fail "unexpected search result: $line"
grep -q "^\.TH SELVEK 1 [^ ]* \"selvek v$version\"" "$source/docs/selvek.1" ||
  fail "the manual page's title line does not name version v$version"
rm -rf "$scratch"
