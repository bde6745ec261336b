#!/usr/bin/env bash
# Measures how many marks each search of selvek needs, for every N from 3 to
# 199, and rewrites the generated part of docs/quality.md (everything below
# its marker line) and the plot docs/quality.svg.
#
#   docs/quality.sh [PROGRAM]
#
# PROGRAM is the built program (default: build/selvek of this checkout); the
# script builds nothing. Environment: JOBS (default 8) runs that many numbers
# at once; TIMEOUT (default 10) is the number of seconds `-s N 2` may run
# before its cell is left empty. It needs gnuplot (the package gnuplot, or
# gnuplot-nox on Debian) for the plot, and stops before measuring when it is
# missing. Every printed ruler is checked: its marks must measure every
# distance from 1 to its reach, and the selection ruler must end at N.
set -euo pipefail

docs=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$docs")
prog=${1:-$root/build/selvek}
jobs=${JOBS:-8}
limit=${TIMEOUT:-10}
first=3
last=199
marker='<!-- Everything below this line is written by docs/quality.sh; edit the text above it. -->'

if [ ! -x "$prog" ]; then
  echo "quality.sh: no program at $prog (build it first, or pass its path)" >&2
  exit 1
fi
prog=$(cd "$(dirname "$prog")" && pwd)/$(basename "$prog")
if ! grep -qxF -- "$marker" "$docs/quality.md"; then
  echo "quality.sh: $docs/quality.md lacks the marker line" >&2
  exit 1
fi
if ! command -v gnuplot > /dev/null 2>&1; then
  echo "quality.sh: gnuplot not found: install the package gnuplot (gnuplot-nox on Debian) and run again" >&2
  exit 1
fi

# One result line -> "reach marks length", after checking that the marks
# measure every distance 1..reach; exits non-zero on a malformed or wrong line.
parse() {
  awk '
    {
      if (!match($0, /^vek\( *[0-9]+\): \(t= *[0-9]+ s=[0-9]+\) \[[ 0-9,]+\]/)) exit 1
      line = substr($0, 1, RLENGTH)
      sub(/^vek\( */, "", line); reach = line + 0
      sub(/^[0-9]+\): \(t= */, "", line); t = line + 0
      sub(/^[0-9]+ s=[0-9]+\) \[/, "", line); sub(/\]$/, "", line)
      n = split(line, mark, ",")
      if (n != t || mark[1] + 0 != 0) exit 1
      for (i = 1; i <= n; i++)
        for (j = i + 1; j <= n; j++) seen[mark[j] - mark[i]] = 1
      for (d = 1; d <= reach; d++) if (!(d in seen)) exit 1
      print reach, t, mark[n] + 0
      ok = 1
    }
    END { if (!ok) exit 1 }'
}

# Measures one N and prints "N a_marks a_length s_marks s2_marks", "-" for a
# selection run with coefficient 2 that did not finish in time.
row() {
  local n=$1 out a s s2 status
  out=$("$prog" -a "$n") || { echo "quality.sh: selvek -a $n failed" >&2; return 1; }
  a=$(parse <<< "$out") || { echo "quality.sh: bad ruler from -a $n: $out" >&2; return 1; }
  out=$("$prog" -s "$n") || { echo "quality.sh: selvek -s $n failed" >&2; return 1; }
  s=$(parse <<< "$out") || { echo "quality.sh: bad ruler from -s $n: $out" >&2; return 1; }
  status=0
  out=$(timeout "$limit" "$prog" -s "$n" 2) || status=$?
  if [ "$status" -eq 124 ]; then
    s2="- - -"
  elif [ "$status" -ne 0 ]; then
    echo "quality.sh: selvek -s $n 2 failed" >&2
    return 1
  else
    s2=$(parse <<< "$out") || { echo "quality.sh: bad ruler from -s $n 2: $out" >&2; return 1; }
  fi
  # The addition ruler must reach N; the selection rulers have length N too.
  read -r ar at al <<< "$a"
  read -r sr st sl <<< "$s"
  read -r s2r s2t s2l <<< "$s2"
  if [ "$ar" != "$n" ] || [ "$sr" != "$n" ] || [ "$sl" != "$n" ] ||
    { [ "$s2r" != - ] && { [ "$s2r" != "$n" ] || [ "$s2l" != "$n" ]; }; }; then
    echo "quality.sh: a ruler for $n has the wrong reach or length" >&2
    return 1
  fi
  echo "$n $at $al $st $s2t"
}
export -f parse row
export prog limit

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seq "$first" "$last" | xargs -P "$jobs" -I{} bash -c 'row "$1"' _ {} > "$work/rows"
sort -n "$work/rows" > "$work/data"
if [ "$(wc -l < "$work/data")" -ne $((last - first + 1)) ]; then
  echo "quality.sh: some numbers were not measured" >&2
  exit 1
fi

# The reference round(sqrt(3N + 9/4)) = round(sqrt(12N + 9) / 2), computed
# exactly; a tie (12N + 9 an odd square) goes to the even neighbour.
awk '
  function isqrt(v,   r) { r = int(sqrt(v)); while (r * r > v) r--; while ((r + 1) * (r + 1) <= v) r++; return r }
  function reference(n,   v, r, lo) {
    v = 12 * n + 9; r = isqrt(v)
    if (r * r == v) { lo = (r - 1) / 2; return lo % 2 == 0 ? lo : lo + 1 }
    return int((r + 1) / 2)
  }
  { print $1, reference($1), $2, $3, $4, $5 }' "$work/data" > "$work/table"

version=$("$prog" -ver | tr -d '\r' | tail -n 1 | sed 's/^ *//')
{
  awk -v marker="$marker" '{ print } $0 == marker { exit }' "$docs/quality.md"
  echo
  echo "Measured with \`$version\`; \`-s N 2\` was given $limit seconds per number."
  echo
  echo "### Marks above the reference"
  echo
  echo "For each search, the number of N (out of $((last - first + 1))) at which its ruler has that many"
  echo "marks more than the reference; \"below\": fewer marks than the reference."
  echo
  awk '
    BEGIN { split("a s s2", key, " "); name["a"] = "`-a N`"; name["s"] = "`-s N`"; name["s2"] = "`-s N 2`" }
    {
      col["a"] = $3; col["s"] = $5; col["s2"] = $6
      for (k in col) {
        if (col[k] == "-") { missing[k]++; continue }
        e = col[k] - $2
        b = e < 0 ? "lt" : e <= 3 ? e : e <= 9 ? "4-9" : "10+"
        count[k, b]++; total[k] += e; done[k]++
        if (!(k in worst) || e > worst[k]) { worst[k] = e; worstN[k] = $1 }
      }
    }
    END {
      split("lt 0 1 2 3 4-9 10+", bin, " ")
      print "| search | below | +0 | +1 | +2 | +3 | +4 to +9 | +10 or more | not finished | largest excess (at N) |"
      print "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
      for (i = 1; i <= 3; i++) {
        k = key[i]; line = "| " name[k] " |"
        for (j = 1; j <= 7; j++) line = line " " (count[k, bin[j]] + 0) " |"
        line = line " " (missing[k] + 0) " | " sprintf("%+d", worst[k]) " (" worstN[k] ") |"
        print line
      }
    }' "$work/table"
  echo
  echo "### Mean excess over the reference, by range of N"
  echo
  awk '
    function range(n) { return n <= 30 ? 1 : n <= 60 ? 2 : n <= 100 ? 3 : n <= 150 ? 4 : 5 }
    {
      r = range($1); refsum[r] += $2; rows[r]++
      sa[r] += $3 - $2; ss[r] += $5 - $2
      if ($6 != "-") { s2[r] += $6 - $2; c2[r]++ }
    }
    END {
      split("3-30 31-60 61-100 101-150 151-199", label, " ")
      print "| N | mean reference | `-a N` | `-s N` | `-s N 2` (numbers finished) |"
      print "|---|---:|---:|---:|---:|"
      for (r = 1; r <= 5; r++)
        printf "| %s | %.1f | %+.2f | %+.2f | %s |\n", label[r], refsum[r] / rows[r], sa[r] / rows[r],
          ss[r] / rows[r], c2[r] ? sprintf("%+.2f (%d)", s2[r] / c2[r], c2[r]) : "— (0)"
    }' "$work/table"
  echo
  echo "### Every N"
  echo
  echo "Marks of the ruler each search prints; the addition ruler's length (its last mark) beside its"
  echo "marks. \"—\": \`-s N 2\` did not finish within $limit seconds."
  echo
  echo "| N | reference | \`-a N\` | \`-a N\` length | \`-s N\` | \`-s N 2\` |"
  echo "|---:|---:|---:|---:|---:|---:|"
  awk '{ printf "| %d | %d | %d | %d | %d | %s |\n", $1, $2, $3, $4, $5, ($6 == "-" ? "—" : $6) }' "$work/table"
} > "$work/quality.md"
mv "$work/quality.md" "$docs/quality.md"

gnuplot <<EOF
set terminal svg size 900,560 noenhanced font "sans,13" background rgb "white"
set output "$docs/quality.svg"
set title "Marks of the ruler found, N = $first to $last"
set xlabel "N (reach)"
set ylabel "marks"
set key bottom right box opaque
set grid
set datafile missing "-"
set xrange [0:$((last + 1))]
set yrange [0:*]
plot "$work/table" using 1:(\$2 + 1) with lines dashtype 2 linecolor rgb "#888888" title "reference + 1", \
     "" using 1:2 with lines linewidth 2 linecolor rgb "#000000" title "reference round(sqrt(3N + 9/4))", \
     "" using 1:3 with lines linewidth 1.5 linecolor rgb "#d62728" title "-a N (addition)", \
     "" using 1:5 with lines linewidth 1 linecolor rgb "#1f77b4" title "-s N (selection)", \
     "" using 1:6 with points pointtype 7 pointsize 0.5 linecolor rgb "#2ca02c" title "-s N 2 (selection, coefficient 2)"
EOF
echo "quality.sh: wrote $docs/quality.md and $docs/quality.svg"
