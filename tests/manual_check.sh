#!/bin/sh
# Renders the manual page with every groff warning turned on; any message,
# or a failing groff, fails the test. Exits 77 (skipped) without groff.
page=$1
if ! command -v groff > /dev/null 2>&1; then
  echo "groff is not installed: manual page not checked"
  exit 77
fi
if ! messages=$(groff -man -ww -Tutf8 "$page" 2>&1 > /dev/null) || [ -n "$messages" ]; then
  printf '%s\n' "$messages"
  exit 1
fi
