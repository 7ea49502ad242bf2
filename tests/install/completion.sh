#!/usr/bin/env bash
# The bash completion script: it loads in a plain bash without a word on
# standard error, and completing a command line (COMP_WORDS and COMP_CWORD
# set, the completion function called as bash would call it) offers the
# options of each tool's table, the values of its options (after the option
# or an abbreviation of it), file names for the operands, and nothing after
# a solver.
#
#   completion.sh SCRIPT PROGRAM_DIR...
# The programs are found in the PROGRAM_DIRs, as they would be on PATH.
set -uo pipefail
[ $# -ge 2 ] || { echo "usage: $0 SCRIPT PROGRAM_DIR..." >&2; exit 2; }
script=$1
shift
path=$(IFS=:; echo "$*")
. "$(dirname "$0")/lib.sh"

loaded=$(bash --norc --noprofile -c ". '$script'" 2>&1)
[ -z "$loaded" ] || fail "loading $script printed: $loaded"

touch "$work/BLOCK.IN" "$work/BLOCK.OUT" "$work/other.svg"
mkdir "$work/tasks"

# complete WORD...: the words offered for the last word of the line.
complete_line() {
  (cd "$work" && PATH="$path:$PATH" bash --norc --noprofile -c '
    . "$0"
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    spec=$(complete -p "$1") || exit 3
    function=$(sed -n "s/.*-F \([^ ]*\) .*/\1/p" <<<"$spec")
    "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]-}"
    printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort' "$script" "$@" 2>&1)
}

expect() {  # expect "OFFERED" WORD...
  local expected=$1 actual
  shift
  actual=$(complete_line "$@")
  [ "$actual" = "$expected" ] || fail "completing '$*': expected '${expected//$'\n'/ }', got '${actual//$'\n'/ }'"
}

expect "--size" blockgen --si
expect $'--block\n--blocks' blockgen --block
expect "--seed" blockgen --size 30 --se
expect "" blockgen --size ""
expect "--time-limit" blocksolve --time
expect "--one-per-level" blocksolve --one
expect "--svg" blockcheck --sv
expect $'always\nauto' blockcheck --color = a
expect "always" blockcheck --color=al
expect "other.svg" blockcheck --svg ot
expect "other.svg" blockcheck --sv ot
expect $'blockset\nblocksolve' blockbatch --prog blocks
expect $'BLOCK.IN\nBLOCK.OUT' blockcheck BLOCK.
expect "tasks" blocksolve ta
expect "BLOCK.IN" blockgen --seed 5 BLOCK.I
expect "--blockcomb-isolation" blockbatch --blockcomb-is
expect $'lock' blockbatch --blockcomb-isolation l
expect $'blockrun,blockset\nblockrun,blocksolve' blockbatch --programs blockrun,blocks
expect "tasks" blockbatch --keep t
expect "" blockbatch --jobs ""
expect "" blockbatch --memory-limit ""
expect "--sandbox" blockbatch --sand
expect "subreaper" blockbatch --containment s
expect "tasks" blockbatch --answers t
# --programs completes paths too, after a comma and after KIND=.
touch "$work/mysolver"
expect "./mysolver" blockbatch --programs ./my
expect "blocksolve,./mysolver" blockbatch --programs blocksolve,./my
expect "blockrun=./mysolver" blockbatch --programs blockrun=./my
expect "" blockrun ""
expect "" blockset B
expect "" blockcomb --

[ $failed -eq 0 ] || exit 1
echo "completion: loads cleanly and completes options, values and file names"
