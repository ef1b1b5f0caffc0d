#!/usr/bin/env bash
# Runs each tool on the samples bundled in samples/.
set -u
bin=${1:-build/bin}
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
for demo in samples/*/demo.sh; do
  [ -f "$demo" ] || continue
  echo "== $(dirname "$demo")"
  BIN="$bin" bash "$demo" || exit 1
  echo
done
