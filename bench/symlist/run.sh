#!/usr/bin/env bash
# Times symlist against llvm-nm and GNU nm on one generated ELF relocatable
# file with 1,000,000 symbols: name order, address order, and the size
# column. Each tool runs RUNS times (default 7), the tools alternating;
# the medians of wall time and of peak resident memory are printed.
# Usage: bench/symlist/run.sh [path/to/symlist]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
symlist=${1:-$root/build/bin/symlist}
runs=${RUNS:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

[ -x "$symlist" ] || { echo "build symlist first (make)" >&2; exit 1; }
python3 "$here/genelf.py" "$work/big.o" "${SYMBOLS:-1000000}"
echo "file: $(stat -c %s "$work/big.o") bytes, ${SYMBOLS:-1000000} symbols; $runs runs each"

python3 - "$work" "$runs" "$symlist" <<'PY'
import os, shutil, subprocess, sys, time, statistics
work, runs, symlist = sys.argv[1], int(sys.argv[2]), sys.argv[3]
big = os.path.join(work, "big.o")
out = os.path.join(work, "out")
tools = [("symlist", [symlist]), ("llvm-nm", ["llvm-nm"]), ("nm", ["nm"])]
cases = [
    ("name sort", {"symlist": [], "llvm-nm": [], "nm": []}),
    ("address sort", {"symlist": ["-sort=address"], "llvm-nm": ["-n"], "nm": ["-n"]}),
    ("-size", {"symlist": ["-size"], "llvm-nm": ["-S"], "nm": ["-S"]}),
]
avail = [(n, c) for n, c in tools if shutil.which(c[0]) or os.path.exists(c[0])]

def once(cmd):
    with open(out, "wb") as f:
        t0 = time.perf_counter()
        p = subprocess.Popen(cmd, stdout=f, stderr=subprocess.PIPE)
        _, status, ru = os.wait4(p.pid, 0)
        t = time.perf_counter() - t0
        p.returncode = status
    return t, ru.ru_maxrss / 1024.0

for label, flags in cases:
    times = {n: [] for n, _ in avail}
    mem = {n: [] for n, _ in avail}
    for _ in range(runs):
        for name, cmd in avail:
            t, m = once(cmd + flags[name] + [big])
            times[name].append(t)
            mem[name].append(m)
    print("\n%s" % label)
    base = statistics.median(times["llvm-nm"]) if "llvm-nm" in times else None
    for name, _ in avail:
        mt = statistics.median(times[name])
        rel = " (%.2fx llvm-nm)" % (mt / base) if base else ""
        print("  %-8s %7.3f s  %7.1f MB peak%s" % (name, mt, statistics.median(mem[name]), rel))
PY
