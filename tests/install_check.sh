#!/bin/sh
# Installs the build tree into a fresh prefix and checks that the program and
# its manual page land where they belong, the page unchanged.
set -eu
cmake=$1 build=$2 prefix=$3 bindir=$4 mandir=$5 page=$6
rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix" > /dev/null
test -x "$prefix/$bindir/selvek" || { echo "missing: $prefix/$bindir/selvek"; exit 1; }
cmp "$page" "$prefix/$mandir/man1/selvek.1"
"$prefix/$bindir/selvek" -ver > /dev/null
rm -rf "$prefix"
