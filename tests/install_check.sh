#!/bin/sh
# Installs the build tree with --strip into a fresh prefix and checks that the
# programs (stripped), their manual pages (gzipped, unchanged) and the
# documents land where they belong, and none of the .deb's own files. The
# environment names the programs, the pages and the directories: PROGRAMS,
# PAGES (relative to SOURCE), BINDIR, MANDIR and DOCDIR.
set -eu
cmake=$1 build=$2 prefix=$3
fail() {
  echo "$*"
  exit 1
}
rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix" --strip > /dev/null
for program in $PROGRAMS; do
  test -x "$prefix/$BINDIR/$program" || fail "missing: $prefix/$BINDIR/$program"
  if command -v readelf > /dev/null 2>&1 && readelf -S "$prefix/$BINDIR/$program" | grep -q '\.symtab'; then
    fail "not stripped: $prefix/$BINDIR/$program"
  fi
done
for page in $PAGES; do
  name=${page##*/}
  gzip -dc "$prefix/$MANDIR/man${name##*.}/$name.gz" | cmp - "$SOURCE/$page" ||
    fail "the installed $name.gz is not $page"
done
for doc in README.md LICENSE CHANGELOG; do
  cmp "$SOURCE/$doc" "$prefix/$DOCDIR/$doc" || fail "the installed $doc differs"
done
for debian in copyright changelog.gz; do
  test ! -e "$prefix/$DOCDIR/$debian" || fail "the .deb's $debian is installed too"
done
# The installed programs run.
"$prefix/$BINDIR/selvek" -ver > /dev/null
"$prefix/$BINDIR/selvek-table" --version > /dev/null
rm -rf "$prefix"
