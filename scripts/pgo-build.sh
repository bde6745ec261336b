#!/bin/sh
# The profile-guided build: builds the program instrumented, trains it on
# searches of both kinds (selection at low and high coefficients, addition,
# multiple runs), rebuilds it with the profile, and checks that the result
# prints the known answers of tests/known_answers/ byte for byte.
#
#   scripts/pgo-build.sh [--compiler clang|gcc] [--march LEVEL] [--no-lto] [BUILD_DIR]
#
# --compiler  clang (default; needs llvm-profdata and lld) or gcc
# --march     the processor level, x86-64 (default: runs on any x86-64) or
#             x86-64-v2 (x86-64-v3...), refused where this processor lacks it
# --no-lto    no optimization across files at link time (ThinLTO with clang)
# BUILD_DIR   default build-pgo-COMPILER-LEVEL; the program is BUILD_DIR/selvek
#
# Names the Debian package of any tool that is missing.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
compiler=clang march=x86-64 lto=ON build=
while [ $# -gt 0 ]; do
  case $1 in
    --compiler) compiler=${2:?--compiler takes clang or gcc}; shift 2 ;;
    --march) march=${2:?--march takes a level, e.g. x86-64-v2}; shift 2 ;;
    --no-lto) lto=OFF; shift ;;
    -*) echo "usage: scripts/pgo-build.sh [--compiler clang|gcc] [--march LEVEL] [--no-lto] [BUILD_DIR]" >&2; exit 2 ;;
    *) build=$1; shift ;;
  esac
done
build=${build:-$root/build-pgo-$compiler-$march}
need() { # TOOL PACKAGE
  command -v "$1" > /dev/null 2>&1 ||
    { echo "pgo-build: $1 not found (Debian and Ubuntu: the package $2)" >&2; exit 1; }
}
case $compiler in
  clang)
    cxx=clang++
    need clang++ clang
    # The llvm-profdata of the compiler's own version where there is one.
    major=$(clang++ -dumpversion | cut -d. -f1)
    profdata=llvm-profdata-$major
    command -v "$profdata" > /dev/null 2>&1 || profdata=llvm-profdata
    need "$profdata" llvm
    [ "$lto" = OFF ] || need ld.lld lld
    ;;
  gcc)
    cxx=g++
    need g++ g++
    ;;
  *) echo "pgo-build: --compiler is clang or gcc, not $compiler" >&2; exit 2 ;;
esac
if [ "$march" != x86-64 ]; then
  # The dynamic loader lists the levels this processor has.
  /lib64/ld-linux-x86-64.so.2 --help 2> /dev/null | grep -q "^ *$march (supported" ||
    { echo "pgo-build: this processor does not have $march" >&2; exit 1; }
fi
jobs=${JOBS:-$(nproc)}
data=$build/pgo-data
configure() { # generate|use
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_CXX_COMPILER=$cxx \
    -DSELVEK_MARCH="$march" -DSELVEK_LTO=$lto -DSELVEK_PGO="$1" -DSELVEK_PGO_DATA="$data" > /dev/null
  cmake --build "$build" -j"$jobs" --target selvek > /dev/null
}

echo "pgo-build: $compiler, -march=$march, LTO $lto, in $build"
rm -rf "$data"
configure generate
# Training: single searches of both kinds at small and large N and low and
# high coefficients, and multiple runs on worker threads.
for args in "-s 150" "-s 199 0" "-s 199 1.2" "-s 23 2" "-a 150" "-a 199" "-sm 60" "-am 199"; do
  # shellcheck disable=SC2086 # the arguments are split on blanks
  "$build/selvek" $args > /dev/null
done
if [ "$compiler" = clang ]; then
  "$profdata" merge -output="$data/selvek.profdata" "$data"/*.profraw
fi
configure use

# The profile build prints what the plain build prints: the known answers.
answers=$root/tests/known_answers
for check in "-sm 24 2:selection_24_coeff_2" "-sm 199:selection_199" "-sm 199 1.2:selection_199_coeff_1.2" \
  "-am 199:addition_199"; do
  # shellcheck disable=SC2086
  "$build/selvek" ${check%%:*} | cmp -s - "$answers/${check##*:}.txt" ||
    { echo "pgo-build: $build/selvek ${check%%:*} differs from $answers/${check##*:}.txt" >&2; exit 1; }
done
echo "pgo-build: $build/selvek prints the known answers"
