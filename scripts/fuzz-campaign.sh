#!/usr/bin/env bash
# A long fuzzing campaign, run by hand: every fuzz target (or those named)
# in turn, each for FUZZ_SECONDS on FUZZ_JOBS cores at once, starting from
# its committed seeds and the corpus earlier campaigns left. Corpora,
# crashing inputs and logs stay under build-fuzz/campaign/<target> (or
# build-fuzz-plain/...); the tree is never written. Add a regression test for every input found in
# artifacts/ before committing a fix.
#
# FUZZ_CHECKERS=OFF runs a build without the address and undefined-
# behaviour checkers (in build-fuzz-plain), several times faster: for
# volume, beside a share run under the checkers.
#
#   scripts/fuzz-campaign.sh                     # all targets, an hour each, all cores
#   FUZZ_SECONDS=600 FUZZ_JOBS=2 scripts/fuzz-campaign.sh elf_fuzz parse_fuzz
#   FUZZ_CHECKERS=OFF FUZZ_JOBS=2 scripts/fuzz-campaign.sh mutate_fuzz
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-3600}
jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
extra=${FUZZ_FLAGS:-}
checkers=${FUZZ_CHECKERS:-ON}
build=build-fuzz
[ "$checkers" = ON ] || build=build-fuzz-plain

all=$(find arch cmd lib -name '*_fuzz.cpp' | sort)
if [ $# -gt 0 ]; then
  names="$*"
else
  names=$(for f in $all; do basename "$f" .cpp; done)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKA_FUZZ=ON -DKA_FUZZ_CHECKERS="$checkers" -DKA_TESTS=OFF >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" -j "$jobs" --target $names

failed=""
for name in $names; do
  src=$(printf '%s\n' $all | grep "/$name\.cpp$" || true)
  if [ -z "$src" ]; then
    echo "no fuzz target $name" >&2
    exit 2
  fi
  work=$build/campaign/$name
  mkdir -p "$work/corpus" "$work/artifacts"
  seeds=$(dirname "$src")/testdata
  [ -d "$seeds/$name" ] && seeds=$seeds/$name
  [ -d "$seeds" ] && cp -R "$seeds/." "$work/corpus/"
  echo "== $name: $seconds s on $jobs cores"
  status=0
  # shellcheck disable=SC2086
  "$build/fuzz/$name" -fork="$jobs" -ignore_crashes=1 -max_total_time="$seconds" \
    -rss_limit_mb=2048 -malloc_limit_mb=512 -artifact_prefix="$work/artifacts/" $extra \
    "$work/corpus" >"$work/log" 2>&1 || status=$?
  grep -E '^#[0-9]+' "$work/log" | tail -n 1 || true
  if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/artifacts")" ]; then
    echo "$name: findings in $work/artifacts (status $status)"
    failed="$failed $name"
  fi
done
if [ -n "$failed" ]; then
  echo "findings:$failed"
  exit 1
fi
