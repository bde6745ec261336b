#!/bin/sh
# Configures a plain build in a scratch directory with GoogleTest made
# unfindable: the configuration must go on, say that the tests are off and
# name the package that brings GoogleTest. Builds it and packs it with cpack
# into SCRATCH/packages for the package checks. Exits 77 (skipped) without
# cpack, dpkg-deb or dpkg-shlibdeps.
set -eu
cmake=$1 cpack=$2 cxx=$3 source=$4 scratch=$5
. "$(dirname "$0")/package_common.sh"
need "$cpack" cmake "packages not built"
need dpkg-deb dpkg "packages not built"
need dpkg-shlibdeps dpkg-dev "packages not built"
rm -rf "$scratch"
mkdir -p "$scratch"
build=$scratch/build
"$cmake" -S "$source" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  > "$scratch/configure.out" 2>&1 ||
  { cat "$scratch/configure.out"; fail "a build does not configure without GoogleTest"; }
grep -q 'the tests are off' "$scratch/configure.out" && grep -q libgtest-dev "$scratch/configure.out" ||
  { cat "$scratch/configure.out"; fail "without GoogleTest, the configuration does not say that the tests are off and name libgtest-dev"; }
"$cmake" --build "$build" -j 2 > "$scratch/build.out" 2>&1 || { cat "$scratch/build.out"; fail "build failed"; }
[ ! -e "$build/tests" ] || fail "a build without GoogleTest has a tests directory"
(cd "$build" && "$cpack" -B "$scratch/packages") > "$scratch/cpack.out" 2>&1 ||
  { cat "$scratch/cpack.out"; fail "cpack failed"; }
