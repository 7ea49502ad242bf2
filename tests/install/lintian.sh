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

build_deb "$cpack" "$build"

report=$(lintian --tag-display-limit 0 "$deb" 2>&1)
status=$?
printf '%s\n' "$report"
tags=$(grep -E '^[EW]: ' <<<"$report")
[ -z "$tags" ] || fail "lintian reports errors or warnings:
$tags"
# lintian exits 2 when it could not check the package at all.
[ $status -ne 2 ] || fail "lintian could not check $(basename "$deb") (status 2)"

[ $failed -eq 0 ] || exit 1
echo "lintian: $(basename "$deb") has no error or warning tag"
