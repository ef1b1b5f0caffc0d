#!/usr/bin/env bash
# How kafmt and fix scale with their workers over a tree of many files
# (default 10,000, 100 to a directory). For each count of workers (default
# 1, 2, 4, 8 and 15) it prints the best wall time of three runs, the
# speed-up against the first count and the processor time (user plus
# system) of that run, with the machine's load before the first run and
# after the last. Other load on the machine lowers the speed-up.
#
# kafmt lists the files not in the standard layout over a tree of the
#   formatter's corpus files, with -j N.
# fix rewrites a fresh copy of a generated tree (1% of the files need a
#   fix); its flags are fixed, so each run is held to N cores with taskset
#   and fix takes that many workers.
# Every run's output is compared with the first one's.
#
# usage: bench/scale.sh kafmt|fix [path/to/program] [files] [workers...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$here/..
cmd=${1:?usage: bench/scale.sh kafmt|fix [path/to/program] [files] [workers...]}
shift
case "$cmd" in
  kafmt | fix) ;;
  *)
    echo "bench/scale.sh: unknown command $cmd (kafmt or fix)" >&2
    exit 2
    ;;
esac
prog=${1:-$root/build/bin/$cmd}
files=${2:-10000}
shift $(($# > 2 ? 2 : $#))
workers=${*:-1 2 4 8 15}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "$cmd" = kafmt ]; then
  python3 "$here/kafmt/tree.py" "$root/lib/ka/format/testdata" "$work/tree" "$files"
else
  python3 "$here/fix/gen.py" "$work/tree" "$files" 100
fi
bytes=$(find "$work/tree" -name '*.ka' -exec cat {} + | wc -c)

# once N runs the command with N workers, its output (both streams) in
# $work/out; it prints "wall user system".
once() {
  local t
  if [ "$cmd" = kafmt ]; then
    t=$( { time "$prog" -l -j "$1" "$work/tree" >"$work/out" 2>&1 || true; } 2>&1 )
  else
    rm -rf "$work/run"
    cp -r "$work/tree" "$work/run"
    t=$( { time taskset -c "0-$(($1 - 1))" "$prog" "$work/run" >"$work/out" 2>&1 || true; } 2>&1 )
  fi
  echo "$t"
}

echo "$cmd: $files files, $(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1e6 }') MB; load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%8s %10s %8s %9s %8s\n' workers wall/s MB/s speed-up cpu/s
TIMEFORMAT='%R %U %S'
base=
first=
for j in $workers; do
  best=
  for _ in 1 2 3; do
    read -r wall user sys <<<"$(once "$j")"
    if [ -z "$first" ]; then
      cp "$work/out" "$work/first"
      first=$j
    elif ! cmp -s "$work/first" "$work/out"; then
      echo "$j workers: output differs from that of $first" >&2
    fi
    if [ -z "$best" ] || awk -v a="$best" -v b="$wall" 'BEGIN { exit !(b < a) }'; then
      best=$wall
      cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')
    fi
  done
  base=${base:-$best}
  awk -v j="$j" -v t="$best" -v b="$base" -v n="$bytes" -v cpu="$cpu" \
    'BEGIN { printf "%8d %10.3f %8.1f %9.2f %8.2f\n", j, t, n / 1e6 / t, b / t, cpu }'
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
