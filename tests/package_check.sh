#!/bin/sh
# Checks the packages that package_build.sh made in SCRATCH/packages: the
# .deb holds the programs (linked dynamically, so depending on the C
# library), their manual pages gzipped, README.md, the copyright file and
# CHANGELOG as the changelog; the .tar.gz, named with the architecture ARCH,
# holds the programs, the pages, README.md and LICENSE. The program runs from
# the .deb's unpacked files and prints the package's version, as selvek-table
# does, which the manual pages' title lines and the newest entry of CHANGELOG
# name too. The environment names the programs and pages: PROGRAMS, PAGES
# (relative to SOURCE).
set -eu
scratch=$1 arch=$2
. "$(dirname "$0")/package_common.sh"
need_packages "$scratch"
set -- "$scratch"/packages/selvek_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "expected one .deb in $scratch/packages"
deb=$1
set -- "$scratch"/packages/selvek-*.tar.gz
[ $# -eq 1 ] && [ -f "$1" ] || fail "expected one .tar.gz in $scratch/packages"
tgz=$1
version=$(dpkg-deb -f "$deb" Version)
[ -n "$version" ] || fail "the .deb has no version"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "the .deb does not depend on the C library"

root=$scratch/root
rm -rf "$root"
dpkg-deb -x "$deb" "$root"
top=selvek-$version-Linux-$arch
[ "${tgz##*/}" = "$top.tar.gz" ] || fail "the .tar.gz is not named $top.tar.gz"
tar -tzf "$tgz" > "$scratch/tgz.list"
has() {
  grep -qx "$top/$1" "$scratch/tgz.list" || fail "the .tar.gz has no $top/$1"
}
for program in $PROGRAMS; do
  test -x "$root/usr/bin/$program" || fail "the .deb has no usr/bin/$program"
  has "bin/$program"
done
for page in $PAGES; do
  name=${page##*/}
  dir=share/man/man${name##*.}
  gzip -dc "$root/usr/$dir/$name.gz" | cmp - "$SOURCE/$page" || fail "the .deb's $name.gz is not $page"
  has "$dir/$name.gz"
done
doc=$root/usr/share/doc/selvek
cmp "$SOURCE/README.md" "$doc/README.md" || fail "the .deb's README.md differs"
head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the .deb's copyright file is not machine-readable"
gzip -dc "$doc/changelog.gz" | cmp - "$SOURCE/CHANGELOG" || fail "the .deb's changelog.gz is not CHANGELOG"
test ! -e "$doc/LICENSE" || fail "the .deb holds LICENSE beside its copyright file"
has share/doc/selvek/README.md
has share/doc/selvek/LICENSE

# The unpacked program runs, prints the package's version and searches.
printf '   selvek version v%s\n\r' "$version" > "$scratch/expected"
"$root/usr/bin/selvek" -ver | tail -c "$(wc -c < "$scratch/expected")" > "$scratch/actual"
cmp "$scratch/expected" "$scratch/actual" || fail "the program does not print the package's version $version"
line=$("$root/usr/bin/selvek" -s 10)
[ "$line" = "vek(10): (t= 6 s=0) [ 0, 2, 3, 4, 9,10] (corr = 0.333333 ave = 10.000000)" ] ||
  fail "unexpected search result: $line"
[ "$("$root/usr/bin/selvek-table" --version)" = "selvek-table (selvek) v$version" ] ||
  fail "selvek-table does not print the package's version $version"
for page in $PAGES; do
  name=${page##*/}
  title=$(printf '%s' "${name%.*}" | tr '[:lower:]' '[:upper:]')
  grep -q "^\.TH $title ${name##*.} [^ ]* \"selvek v$version\"" "$SOURCE/$page" ||
    fail "the title line of $page does not name version v$version"
done
[ "$(sed -n '1s/^selvek (\([^)]*\)).*/\1/p' "$SOURCE/CHANGELOG")" = "$version" ] ||
  fail "the newest entry of CHANGELOG is not version $version"
