#!/bin/sh
# blockbatch's own cost and a large batch, on this machine's cores.
#
#   run-bench.sh BLOCKBATCH NOOP BLOCKGEN BLOCKRUN BLOCKCOMB BLOCKCOMB_DIR BLOCKSET BLOCKSOLVE
#
# 1. Overhead per run: RUNS (default 2000) copies of a small task through
#    NOOP (a program that only writes NO), one run at a time. blockbatch
#    times each run from its start to its end; everything else it spends
#    (making the run's directory and BLOCK.IN, reading and checking
#    BLOCK.OUT, removing the directory, the row) is its overhead:
#    (wall time - sum of the runs' times) / runs. Then the same with one
#    run per core, as runs per second.
# 2. TASKS (default 10000) tasks from BLOCKGEN, N = 100, K = 1..10, 20
#    blocks, seeds 1..TASKS, through the four programs with one run per
#    core and TIME_LIMIT seconds a run (default 10): the wall time, the peak
#    resident memory of blockbatch, and its summary. The same batch over a
#    tenth of the tasks shows that memory does not grow with them.
#
# Environment: RUNS, TASKS, TIME_LIMIT, JOBS (default: all cores).
set -eu
[ $# -eq 8 ] || { sed -n '2,21p' "$0" >&2; exit 2; }
blockbatch=$1 noop=$2 blockgen=$3 blockrun=$4 blockcomb=$5 combdir=$6 blockset=$7 blocksolve=$8
runs=${RUNS:-2000}
tasks=${TASKS:-10000}
limit=${TIME_LIMIT:-10}
jobs=${JOBS:-$(nproc)}
work=$(mktemp -d "${TMPDIR:-/tmp}/bench-blockbatch.XXXXXX")
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
# seconds STATS_FILE: the sum of the seconds column of a CSV.
seconds() { awk -F, 'NR > 1 { s += $7 } END { printf "%.6f", s }' "$1"; }

echo "== overhead per run: $runs runs of a program that only writes NO"
mkdir "$work/small"
i=0
while [ $i -lt "$runs" ]; do
  printf '4 2\r\n3 3 0 0\r\n0 0 3 3\r\n' > "$work/small/t$i.in"
  i=$((i + 1))
done
for j in 1 "$jobs"; do
  start=$(now)
  "$blockbatch" --jobs "$j" --programs "other=$noop" --csv "$work/noop.csv" "$work/small" > /dev/null
  end=$(now)
  awk -v s="$start" -v e="$end" -v n="$runs" -v sum="$(seconds "$work/noop.csv")" -v j="$j" 'BEGIN {
    wall = e - s
    printf "jobs %3d: %.3f s wall, %.0f runs/s, program %.3f ms a run, blockbatch %.3f ms a run\n",
           j, wall, n / wall, sum / n * 1000, (wall * j - sum) / n * 1000 }'
done

echo "== $tasks tasks, N = 100, K = 1..10, 20 blocks; four programs, $jobs jobs, time limit $limit s"
mkdir "$work/big"
s=1
while [ $s -le "$tasks" ]; do
  "$blockgen" --size 100 --block $((s % 10 + 1)) --blocks 20 --seed "$s" "$work/big/$(printf 't%05d' "$s").in"
  s=$((s + 1))
done
programs="blockrun=$blockrun,blockcomb=$blockcomb,blockset=$blockset,blocksolve=$blocksolve"
batch() {  # batch DIR OUT: runs the batch, prints wall time and peak memory
  start=$(now)
  /usr/bin/time -f %M -o "$work/peak" "$blockbatch" --jobs "$jobs" --time-limit "$limit" --programs "$programs" \
    --blockcomb-dir "$combdir" --csv "$work/big.csv" "$1" > "$2" || [ $? -eq 1 ]
  end=$(now)
  awk -v s="$start" -v e="$end" -v peak="$(tail -1 "$work/peak")" -v d="$(basename "$1")" 'BEGIN {
    printf "%s: %.1f s wall, blockbatch peak %d KiB\n", d, e - s, peak }'
}
mkdir "$work/tenth"
ls "$work/big" | head -n $((tasks / 10)) | while read -r name; do ln -s "$work/big/$name" "$work/tenth/$name"; done
batch "$work/tenth" "$work/tenth.out"
batch "$work/big" "$work/big.out"
sed -n '/^program /,$p' "$work/big.out" | sed '/^Disagreements/q'
echo "$(grep -c '' "$work/big.csv") CSV lines"
