#!/usr/bin/env bash
# Lays out a messy sample in the standard layout.
set -eu
bin=${BIN:-build/bin}
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "$bin" && pwd)
cd "$here"

echo "\$ kafmt -l ."
"$bin/kafmt" -l .
echo
echo "\$ kafmt messy.ka"
"$bin/kafmt" messy.ka
