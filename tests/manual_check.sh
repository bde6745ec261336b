#!/bin/sh
# Renders the manual page with every groff warning turned on, then checks it
# with mandoc's linter, style messages included; any message, or a failing
# tool, fails the test. Exits 77 (skipped) without groff or without mandoc,
# naming the package to install.
page=$1
if ! command -v groff > /dev/null 2>&1; then
  echo "groff is not installed (package groff): manual page not checked"
  exit 77
fi
if ! messages=$(groff -man -ww -Tutf8 "$page" 2>&1 > /dev/null) || [ -n "$messages" ]; then
  printf '%s\n' "$messages"
  exit 1
fi
if ! command -v mandoc > /dev/null 2>&1; then
  echo "mandoc is not installed (package mandoc): manual page rendered by groff, not linted"
  exit 77
fi
if ! messages=$(mandoc -T lint -W style "$page" 2>&1) || [ -n "$messages" ]; then
  printf '%s\n' "$messages"
  exit 1
fi
