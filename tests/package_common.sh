# shellcheck shell=sh
# What the package checks share (sourced): fail with a message; skip (77)
# where a tool is missing, naming the Debian package that brings it; skip
# where package_build.sh made no packages in SCRATCH/packages.
fail() {
  echo "$*"
  exit 1
}
need() { # TOOL PACKAGE WHAT
  if ! command -v "$1" > /dev/null 2>&1; then
    echo "$1 is not installed (Debian and Ubuntu: the package $2): $3"
    exit 77
  fi
}
need_packages() { # SCRATCH
  if ! ls "$1"/packages/*.deb > /dev/null 2>&1; then
    echo "no .deb in $1/packages (packages_build did not make it): not checked"
    exit 77
  fi
}
