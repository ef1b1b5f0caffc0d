#!/usr/bin/env bash
# Lists raw ARM and x86 code and the code section of a small ARM object.
set -eu
bin=${BIN:-build/bin}
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "$bin" && pwd)
cd "$here"

run() {
  printf '$ disasm'
  printf ' %q' "$@"
  echo
  "$bin/disasm" "$@"
  echo
}

run -arch arm -pc 0x8000 -x '020081e0 04f09de4 000000eb 1eff2fe1'
run -arch arm -plain -pc 0x8000 -x '020081e0 04f09de4 000000eb 1eff2fe1'
run -arch amd64 -x '488b45f8 0f05 c3'
run -s 'scale|twice' sample.elf
