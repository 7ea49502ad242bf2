#!/usr/bin/env bash
# The README's commands stay true: every command block of README.md is
# marked with the check that runs it, on the line before it:
#   <!-- checked by: readme -->   this script runs it, in a fresh directory in
#                                 which build/ is the build tree, and it must
#                                 end with status 0;
#   <!-- checked by: .ci/run -->  every line of it is a command of .ci/run;
#   <!-- checked by: NAME -->     NAME is a test of the suite that runs it.
#
#   readme.sh SOURCE_DIR BUILD_DIR CTEST
set -uo pipefail
[ $# -eq 3 ] || { echo "usage: $0 SOURCE_DIR BUILD_DIR CTEST" >&2; exit 2; }
source_dir=$1 build_dir=$2 ctest=$3
. "$(dirname "$0")/lib.sh"

readme=$source_dir/README.md
blocks=0 marker="" previous="" inside=0 text="" line_number=0 start=0
check_block() {  # check_block MARKER TEXT START
  local marker=$1 text=$2 start=$3 dir out status
  case $marker in
    "")
      fail "README.md:$start: a command block without a '<!-- checked by: ... -->' line before it"
      ;;
    readme)
      dir=$(mktemp -d "$work/block.XXXXXX")
      ln -s "$build_dir" "$dir/build"
      out=$(cd "$dir" && bash -e -o pipefail -c "$text" 2>&1)
      status=$?
      [ $status -eq 0 ] || fail "README.md:$start: the block ended with status $status:"$'\n'"$out"
      ;;
    .ci/run)
      while IFS= read -r command; do
        [ -z "$command" ] && continue
        grep -qxF -- "$command" "$source_dir/.ci/run" || fail "README.md:$start: '$command' is not a command of .ci/run"
      done <<<"$text"
      ;;
    *)
      "$ctest" --test-dir "$build_dir" -N -R "^${marker//./\\.}\$" | grep -q "Total Tests: 1" ||
        fail "README.md:$start: the block names the test '$marker', which the suite does not have"
      ;;
  esac
}
while IFS= read -r line; do
  line_number=$((line_number + 1))
  if [ $inside -eq 0 ]; then
    if [[ $line == '```sh' ]]; then
      inside=1 text="" start=$line_number
      marker=""
      [[ $previous =~ ^\<!--\ checked\ by:\ (.+)\ --\>$ ]] && marker=${BASH_REMATCH[1]}
    elif [ -n "$line" ]; then
      previous=$line
    fi
  elif [[ $line == '```' ]]; then
    inside=0 blocks=$((blocks + 1))
    check_block "$marker" "$text" "$start"
    previous=""
  else
    text+=$line$'\n'
  fi
done <"$readme"
[ $blocks -gt 0 ] || fail "README.md holds no command block"
[ $failed -eq 0 ] && echo "readme: $blocks command blocks, each checked"
exit $failed
