#!/usr/bin/env bash
# Times fix over a generated tree of Ka sources (default 10,000 files, 1% of
# them needing a fix) and prints files/s and MB/s of source read. Then it
# runs fix on one large file made of the formatter's corpus (MB megabytes,
# default 8; bench/kafmt/gen.py): as it is (no fix applies), with the
# import a fix needs but nothing for it to change, and with an import and a
# literal that a fix rewrites; it reports each peak memory against the
# source size and beyond what fix takes on an empty file. With CALLGRIND=1
# it also counts the machine instructions per source byte of each run on a
# 2 MB file (valgrind; slow).
# usage: bench/fix/run.sh [path/to/fix] [files] [MB]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
fix=${1:-$here/../../build/bin/fix}
files=${2:-10000}
mb=${3:-8}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/gen.py" "$work/tree" "$files" 100
bytes=$(cat "$work"/tree/*/*.ka | wc -c)
cp -r "$work/tree" "$work/run"

# Wall-clock time, and the processor time of the run (user plus system),
# which a busy machine disturbs less.
TIMEFORMAT='%R %U %S'
times=$( { time "$fix" "$work/run" 2>"$work/log"; } 2>&1 )

fixed=$(grep -c ': fixed ' "$work/log" || true)
echo "$times" | awk -v b="$bytes" -v n="$files" -v f="$fixed" '{
  wall = $1; cpu = $2 + $3
  printf "%d files (%.1f MB), %d fixed\n", n, b / 1e6, f
  printf "  wall %.3f s: %.0f files/s, %.1f MB/s\n", wall, n / wall, b / 1e6 / wall
  printf "  cpu  %.3f s: %.0f files/s, %.1f MB/s\n", cpu, n / cpu, b / 1e6 / cpu
}'

# big.ka as generated, imports.ka: the same importing net, and fixme.ka:
# the same with a literal netipv6zone rewrites.
corpus=$here/../../lib/ka/format/testdata
large() {
  python3 "$here/../kafmt/gen.py" "$corpus" "$1" >"$work/big.ka"
  {
    printf 'package bench\n\nimport (\n\t"fmt"\n\t"net"\n)\n\n'
    printf 'var addr = net.TCPAddr{net.IPv4(10, 0, 0, 1), 80}\n\nvar _ = fmt.Sprint\n'
    tail -n +2 "$work/big.ka"
  } >"$work/fixme.ka"
  {
    printf 'package bench\n\nimport "net"\n\nvar _ net.Conn\n'
    tail -n +2 "$work/big.ka"
  } >"$work/imports.ka"
}

what() {
  case $1 in
    big) echo "no fix applies" ;;
    imports) echo "a fix's import, nothing to fix" ;;
    *) echo "a fix applies" ;;
  esac
}

printf 'package p\n' >"$work/empty.ka"
/usr/bin/time -f '%M' -o "$work/time0" "$fix" "$work/empty.ka"
read -r kb0 <"$work/time0"
large "$mb"
for name in big imports fixme; do
  cp "$work/$name.ka" "$work/one.ka"
  b=$(wc -c <"$work/one.ka")
  /usr/bin/time -f '%M %e' -o "$work/time" "$fix" "$work/one.ka" 2>/dev/null
  read -r kb secs <"$work/time"
  awk -v what="$(what "$name")" -v b="$b" -v kb="$kb" -v kb0="$kb0" -v s="$secs" 'BEGIN {
    printf "fix on %.1f MB (%s): %.2f s, peak %.0f MB (%.1f times the source; %.1f times beyond start-up)\n",
      b / 1e6, what, s, kb / 1024, kb * 1024 / b, (kb - kb0) * 1024 / b
  }'
done

if [ "${CALLGRIND:-0}" = 1 ]; then
  if ! command -v valgrind >/dev/null; then
    echo "valgrind not installed (Debian package valgrind); skipping instruction count" >&2
    exit 0
  fi
  large 2
  for name in big imports fixme; do
    cp "$work/$name.ka" "$work/one.ka"
    b=$(wc -c <"$work/one.ka")
    valgrind --tool=callgrind --callgrind-out-file="$work/cg" "$fix" "$work/one.ka" >/dev/null 2>"$work/cg.log"
    ir=$(sed -n 's/.*refs: *//p' "$work/cg.log" | tr -d ,)
    awk -v ir="$ir" -v b="$b" -v what="$(what "$name")" 'BEGIN {
      printf "fix on %.1f MB (%s): %.1f instructions per byte\n", b / 1e6, what, ir / b
    }'
  done
fi
