# shellcheck shell=bash
# What bench/figures.sh, bench/scaling.sh and bench/toolchains.sh share:
# sourced, with root set to the checkout and script to the script's name.

# Stops the script, naming the Debian package, when a tool is missing.
need() { # TOOL...
  local tool package
  for tool in "$@"; do
    command -v "$tool" > /dev/null 2>&1 && continue
    case $tool in
      taskset) package=util-linux ;;
      ld.lld) package=lld ;;
      clang++) package=clang ;;
      *) package=$tool ;;
    esac
    echo "$script: $tool not found: install the package $package" >&2
    exit 1
  done
}

# The "I refs" total of callgrind for a whole process, in millions, with
# DIGITS figures after the point.
instructions() { # DIGITS PROGRAM ARGS...
  local digits=$1
  shift
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 > /dev/null |
    awk -v digits="$digits" '/I *refs:/ { gsub(",", "", $NF); printf "%.*f", digits, $NF / 1e6 }'
}

# The commit the figures are measured at, as a report names it.
commit() {
  git -C "$root" describe --always --dirty 2> /dev/null || echo unknown
}
