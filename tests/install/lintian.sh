#!/usr/bin/env bash
# lintian on the Debian package, built by cpack into a temporary directory:
# no error (E:) and no warning (W:) tag. Informational tags and the notice
# lintian prints when run as root do not count.
#
#   lintian.sh CPACK BUILD_DIR
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: $0 CPACK BUILD_DIR" >&2; exit 2; }
cpack=$1 build=$2
if ! command -v lintian >/dev/null 2>&1; then
  echo "lintian not found (apt-get install lintian): lintian test skipped"
  exit 77
fi
. "$(dirname "$0")/lib.sh"

if ! "$cpack" -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack failed" >&2
  exit 1
fi
shopt -s nullglob
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "FAIL: expected one .deb in $work/out, found ${#debs[@]}" >&2; exit 1; }

report=$(lintian --tag-display-limit 0 "${debs[0]}" 2>&1)
status=$?
printf '%s\n' "$report"
tags=$(grep -E '^[EW]: ' <<<"$report")
[ -z "$tags" ] || fail "lintian reports errors or warnings:
$tags"
# lintian exits 2 when it could not check the package at all.
[ $status -ne 2 ] || fail "lintian could not check $(basename "${debs[0]}") (status 2)"

[ $failed -eq 0 ] || exit 1
echo "lintian: $(basename "${debs[0]}") has no error or warning tag"
