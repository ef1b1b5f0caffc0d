#!/usr/bin/env bash
# Lists the symbols of sample.c compiled for x86-64 (an object) and linked
# for big-endian 64-bit PowerPC (an executable), in the four orders.
set -u
bin=$(cd "${BIN:-build/bin}" && pwd)
cd "$(dirname "$0")"

show() {
  echo "\$ symlist $*"
  "$bin/symlist" "$@"
  echo "(exit status $?)"
  echo
}

show sample-amd64.o
show -size -sort=size sample-amd64.o
show -n sample-ppc64.exe
show -size -type sample-amd64.o sample-ppc64.exe
# A file of no known format is reported, and the others are still listed.
show -sort=none sample.c sample-amd64.o
exit 0
