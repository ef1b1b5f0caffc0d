#!/bin/sh
# Runs one test program with a temporary folder of its own (TEST_TMPDIR),
# so tests running in parallel never share scratch files, and removes it.
dir=$(mktemp -d "${TMPDIR:-/tmp}/katest.XXXXXX") || exit 1
TEST_TMPDIR=$dir "$@"
rc=$?
rm -rf "$dir"
exit $rc
