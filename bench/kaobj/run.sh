#!/usr/bin/env bash
# Times symlist -size -type on a toolchain object archive of about 200,000
# symbols and on an ELF file with as many, and prints MB/s, symbols/s and
# peak memory for both. Build first with `make bench` (or pass BIN=<dir of symlist>).
#
# usage: bench/kaobj/run.sh [SYMBOLS] [RUNS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=${BIN:-$here/../../build-bench/bin}
symbols=${1:-200000}
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/gen.py" archive "$work/bench.a" "$symbols"
python3 "$here/gen.py" elf "$work/bench.elf" "$symbols"

# best: the shortest wall time of $runs listings, in seconds.
best() {
  local t min=""
  for _ in $(seq "$runs"); do
    t=$( { /usr/bin/env TIMEFORMAT=%R bash -c "time '$bin/symlist' -size -type '$1' >/dev/null" ; } 2>&1 )
    if [ -z "$min" ] || awk "BEGIN{exit !($t < $min)}"; then min=$t; fi
  done
  echo "$min"
}

# peak: the largest resident size of one listing, in MB, or 0 where
# /usr/bin/time cannot tell.
peak() {
  local kb
  kb=$( { /usr/bin/time -f %M "$bin/symlist" -size -type "$1" >/dev/null; } 2>&1 | tail -1) || kb=0
  case $kb in ''|*[!0-9]*) kb=0 ;; esac
  echo "$kb"
}

report() {
  local file=$1 label=$2 lines bytes t kb
  lines=$("$bin/symlist" "$file" | wc -l)
  bytes=$(wc -c <"$file")
  t=$(best "$file")
  kb=$(peak "$file")
  awk -v l="$label" -v n="$lines" -v b="$bytes" -v t="$t" -v kb="$kb" 'BEGIN {
    if (t <= 0) t = 0.001
    printf "%-22s %8d symbols %7.1f MB  %6.3f s  %7.1f MB/s  %10.0f symbols/s  %6.0f ns/symbol  %6.1f MB peak\n",
      l, n, b / 1e6, t, b / 1e6 / t, n / t, t * 1e9 / n, kb / 1024 }'
}

report "$work/bench.a" "toolchain archive"
report "$work/bench.elf" "ELF relocatable"
