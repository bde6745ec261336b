#!/bin/sh
# Installs each .deb that package_build.sh made in SCRATCH/packages with dpkg
# into a root of its own (an empty package database, the dependencies not
# there), checks that the program runs and prints the package's version and
# that man finds the page there, then removes the package and checks that no
# file of it is left. Exits 77 (skipped) without dpkg.
set -eu
scratch=$1
. "$(dirname "$0")/package_common.sh"
need dpkg dpkg "the .deb not installed"
need_packages "$scratch"
set -- "$scratch"/packages/*.deb
root=$scratch/dpkg-root
for deb; do
  rm -rf "$root"
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  : > "$root/var/lib/dpkg/status"
  : > "$root/var/lib/dpkg/available"
  dpkg="dpkg --root=$root --force-not-root --force-depends --force-script-chrootless"
  $dpkg -i "$deb" > "$scratch/dpkg.out" 2>&1 || { cat "$scratch/dpkg.out"; fail "dpkg -i $deb failed"; }
  package=$(dpkg-deb -f "$deb" Package)
  version=$(dpkg-deb -f "$deb" Version)
  if [ "$package" = selvek ]; then
    "$root/usr/bin/selvek" -ver | grep -q "selvek version v$version" ||
      fail "the installed selvek does not print version $version"
    if command -v man > /dev/null 2>&1; then
      MANPATH=$root/usr/share/man man -P cat selvek 2> /dev/null | grep -q 'sparse rulers' ||
        fail "man does not find the installed page selvek(1)"
    fi
  fi
  $dpkg -r "$package" > "$scratch/dpkg.out" 2>&1 || { cat "$scratch/dpkg.out"; fail "dpkg -r $package failed"; }
  left=$(find "$root" -path "$root/var" -prune -o ! -path "$root" -print)
  [ -z "$left" ] || fail "dpkg -r $package left: $left"
done
rm -rf "$root"
