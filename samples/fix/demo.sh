#!/usr/bin/env bash
# Shows what fix changes in the samples, then fixes copies of them.
set -eu
bin=$(cd "${BIN:-build/bin}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here"/*.ka "$work"/
cd "$work"

echo "\$ fix -diff ."
"$bin/fix" -diff . || true
echo
echo "\$ fix ."
"$bin/fix" .
echo
for f in *.ka; do
  echo "== $f after fixing"
  cat "$f"
done
