#!/usr/bin/env bash
# scripts/workflow's command line: --help prints the usage and exits 0; no
# argument, two, or an unknown workflow print the usage on standard error
# and exit 2 before anything is checked or installed.
#
#   workflow.sh SOURCE_DIR
set -uo pipefail
[ $# -eq 1 ] || { echo "usage: $0 SOURCE_DIR" >&2; exit 2; }
workflow=$1/scripts/workflow
. "$(dirname "$0")/lib.sh"

run() {  # run ARG...: sets out, err, status
  out=$("$workflow" "$@" 2>"$work/err" </dev/null)
  status=$?
  err=$(cat "$work/err")
}

run --help
[ $status -eq 0 ] || fail "--help: exit status $status, expected 0"
[[ $out == *"scripts/workflow test "* ]] || fail "--help does not print the usage: $out"
[ -z "$err" ] || fail "--help wrote to standard error: $err"

for args in "" "tset" "test extra" "-x"; do
  # shellcheck disable=SC2086
  run $args
  [ $status -eq 2 ] || fail "'$args': exit status $status, expected 2"
  [ -z "$out" ] || fail "'$args': wrote to standard output: $out"
  [[ $err == *"scripts/workflow test "* ]] || fail "'$args': no usage on standard error: $err"
  [[ $err != *Installing* && $err != *Missing* ]] || fail "'$args': went on to check packages: $err"
done
run tset
[[ $err == "scripts/workflow: unknown workflow 'tset'"* ]] || fail "tset: does not name the unknown workflow: $err"

[ $failed -eq 0 ] || exit 1
echo "workflow: --help exits 0, bad command lines exit 2 with the usage"
