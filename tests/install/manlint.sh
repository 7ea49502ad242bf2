#!/usr/bin/env bash
# Checks the manual pages: each renders with groff without a single warning,
# is plain ASCII, carries the project's name and version in its title line,
# and blockcomb's page names the directory the program was built with.
#
#   manlint.sh PROJECT VERSION BLOCKCOMB_DIR PAGE...
set -uo pipefail
[ $# -ge 4 ] || { echo "usage: $0 PROJECT VERSION BLOCKCOMB_DIR PAGE..." >&2; exit 2; }
project=$1 version=$2 combdir=$3
shift 3

failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

for page in "$@"; do
  name=$(basename "$page")
  if [ ! -f "$page" ]; then
    fail "$name: missing ($page)"
    continue
  fi
  # -ww turns on every warning, -z formats without output: anything printed is
  # a fault of the page.
  warnings=$(LC_ALL=C groff -man -ww -z "$page" 2>&1)
  status=$?
  if [ $status -ne 0 ] || [ -n "$warnings" ]; then
    fail "$name: groff -man -ww -z (status $status):"
    printf '%s\n' "$warnings" >&2
  fi
  if LC_ALL=C grep -n '[^[:print:][:space:]]' "$page" >&2; then
    fail "$name: bytes outside printable ASCII (write them as roff escapes)"
  fi
  th=$(grep -m1 '^\.TH ' "$page")
  if [[ "$th" != *"\"$project $version\""* ]]; then
    fail "$name: title line should name \"$project $version\": $th"
  fi
  section=${name##*.}
  base=${name%.*}
  if [[ "$th" != ".TH ${base^^} $section "* ]]; then
    fail "$name: title line should start with .TH ${base^^} $section: $th"
  fi
  if grep -n '@[A-Z_]*@' "$page" >&2; then
    fail "$name: placeholder left unconfigured"
  fi
  if [ "$name" = blockcomb.1 ] && ! grep -qF "$combdir/BLOCK.IN" "$page"; then
    fail "$name: does not name $combdir/BLOCK.IN"
  fi
done

if [ $failed -ne 0 ]; then
  exit 1
fi
echo "manlint: $# pages render without warnings"
