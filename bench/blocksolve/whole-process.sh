#!/bin/sh
# Whole-process time and peak memory of blocksolve on task files, one line
# per task: median and max ms of R runs (hyperfine, no shell), and the peak
# resident set in KiB (GNU time). Then the median of the medians and the
# largest max and peak over all tasks.
#
#   bench/blocksolve/whole-process.sh BLOCKSOLVE RUNS TASK... [-- OPTION...]
#
# The tasks come from blocksolve_benchtasks DIR (DIR/n100/*.in,
# DIR/growth/*.in). Options after -- go to blocksolve, e.g. -- --fewest.
set -eu
program=$1
runs=$2
shift 2
tasks=
while [ $# -gt 0 ] && [ "$1" != "--" ]; do tasks="$tasks $1"; shift; done
[ $# -gt 0 ] && shift
options="$*"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for task in $tasks; do
  cp "$task" "$work/BLOCK.IN"
  (cd "$work" && hyperfine -N -i --runs "$runs" --warmup 2 --export-json times.json \
     "$program $options BLOCK.IN BLOCK.OUT" >/dev/null 2>&1)
  status=0
  (cd "$work" && /usr/bin/time -f %M -o peak.txt "$program" $options BLOCK.IN BLOCK.OUT 2>/dev/null) || status=$?
  jq -r --arg task "$(basename "$task" .in)" --arg peak "$(tail -1 "$work/peak.txt")" --arg status "$status" \
    '.results[0] | "\($task) \($status) \(.median * 1000 | . * 100 | round / 100) \(.max * 1000 | . * 100 | round / 100) \($peak)"' \
    "$work/times.json"
done > "$work/lines.txt"
cat "$work/lines.txt"
count=$(wc -l < "$work/lines.txt")
median=$(cut -d' ' -f3 "$work/lines.txt" | sort -g | awk -v n="$count" '{ v[NR] = $1 }
  END { print (n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2) }')
max=$(cut -d' ' -f4 "$work/lines.txt" | sort -g | tail -1)
peak=$(cut -d' ' -f5 "$work/lines.txt" | sort -g | tail -1)
echo "ALL $count tasks: median of the medians $median ms, largest max $max ms, largest peak $peak KiB"
