#!/usr/bin/env bash
# Lists the symbols of a small toolchain object archive: two objects of a
# package, each with a static helper (listed with its object's number), and
# the symbols they use from other packages (U, or u when a static symbol
# refers to them first). hello.a is written by bench/kaobj/gen.py sample.
set -eu
bin=$(cd "${BIN:-build/bin}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"

echo "\$ symlist -size -type hello.a"
"$bin/symlist" -size -type hello.a
echo
echo "\$ symlist -sort address hello.a"
"$bin/symlist" -sort address hello.a
