#!/usr/bin/env bash
# The hard tasks as whole processes: every fixture <program>-<name>.in in
# tests/fixtures/hard/ is run by <program> (blockrun, blockset or blockcomb,
# the part of the file name before the first '-'), best of several runs, and
# every run's BLOCK.OUT must be the bytes of <program>-<name>.out beside it.
#
#   bench/hard/run-hard.sh [BUILD_DIR [proctime options...]]
#
# BUILD_DIR defaults to build/. The options go to proctime after the
# defaults (--runs 10 --timeout 10 --no-reference), so that a later --runs,
# --timeout or --reference wins; see bench/timing/proctime.cpp. blockcomb runs as the copy
# bench/hard/bench_hard_blockcomb, whose directory is bench/hard/rivel in the
# build tree. One line per task (see proctime); the exit status is 1 when a
# task timed out or wrote other bytes, 2 for a usage error.
#   cmake --build build --target bench_hard    # the same, through the build
set -uo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$source/build}" && pwd) || exit 2
shift $(( $# > 0 ? 1 : 0 ))
fixtures=$source/tests/fixtures/hard
driver=$build/bench/timing/proctime
[ -x "$driver" ] || { echo "run-hard: no $driver (build the target proctime)" >&2; exit 2; }

"$driver" --runs 10 --timeout 10 --no-reference "$@" --check --by-prefix \
  --program "blockrun=$build/blockrun/blockrun" \
  --program "blockset=$build/blockset/blockset" \
  --program "blockcomb:$build/bench/hard/rivel=$build/bench/hard/bench_hard_blockcomb" \
  "$fixtures"/*.in
