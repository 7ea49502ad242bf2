#!/bin/sh
# blockbatch's own cost and a large batch, on this machine's cores.
#
#   run-bench.sh BLOCKBATCH NOOP BLOCKGEN BLOCKRUN BLOCKCOMB BLOCKCOMB_DIR BLOCKSET BLOCKSOLVE
#
# 1. Overhead per run: RUNS (default 2000) copies of a small task through
#    NOOP (a program that only writes NO), one run at a time, judged by a
#    jury's answer so that no reference runs. blockbatch times each run from
#    the start of its supervisor to its end; everything else it spends
#    (making the run's directory and BLOCK.IN, reading and checking
#    BLOCK.OUT, removing the directory, the row) is its overhead:
#    (wall time - sum of the runs' times) / runs. Then the same with one
#    run per core, as runs per second; then the wall time of a run of NOOP
#    with and without --sandbox (SANDBOX_RUNS, default 200, one at a time).
# 2. TASKS (default 20000) tasks from BLOCKGEN, N = 100, K = 1..10, 20
#    blocks, seeds 1..TASKS, through the four programs with one run per
#    core and TIME_LIMIT seconds a run (default 10): the wall time, the peak
#    resident memory of blockbatch, and its summary. The same batch over a
#    tenth of the tasks shows that memory does not grow with them.
#
# Environment: RUNS, SANDBOX_RUNS, TASKS, TIME_LIMIT, JOBS (default: all
# cores); BASELINE, another blockbatch (an older build) to time side by side
# in part 2 (its options are the ones it knows).
set -eu
[ $# -eq 8 ] || { sed -n '2,24p' "$0" >&2; exit 2; }
blockbatch=$1 noop=$2 blockgen=$3 blockrun=$4 blockcomb=$5 combdir=$6 blockset=$7 blocksolve=$8
runs=${RUNS:-2000}
sandboxRuns=${SANDBOX_RUNS:-200}
tasks=${TASKS:-20000}
limit=${TIME_LIMIT:-10}
jobs=${JOBS:-$(nproc)}
work=$(mktemp -d "${TMPDIR:-/tmp}/bench-blockbatch.XXXXXX")
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
# seconds STATS_FILE: the sum of the seconds column of a CSV (its score
# records at the end have none).
seconds() { awk -F, 'NR > 1 && $1 != "" { s += $7 } END { printf "%.6f", s }' "$1"; }

echo "== overhead per run: $runs runs of a program that only writes NO"
mkdir "$work/small" "$work/jury"
i=0
while [ $i -lt "$runs" ]; do
  printf '4 2\r\n3 3 0 0\r\n0 0 3 3\r\n' > "$work/small/t$i.in"
  printf '1\r\n0 2 3\r\n' > "$work/jury/t$i.out"
  i=$((i + 1))
done
for j in 1 "$jobs"; do
  start=$(now)
  "$blockbatch" --jobs "$j" --answers "$work/jury" --programs "other=$noop" --csv "$work/noop.csv" "$work/small" \
    > /dev/null
  end=$(now)
  awk -v s="$start" -v e="$end" -v n="$runs" -v sum="$(seconds "$work/noop.csv")" -v j="$j" 'BEGIN {
    wall = e - s
    printf "jobs %3d: %.3f s wall, %.0f runs/s, program %.3f ms a run, blockbatch %.3f ms a run\n",
           j, wall, n / wall, sum / n * 1000, (wall * j - sum) / n * 1000 }'
done

mkdir "$work/few"
ls "$work/small" | head -n "$sandboxRuns" | while read -r name; do ln -s "$work/small/$name" "$work/few/$name"; done
for sandbox in "" --sandbox; do
  start=$(now)
  "$blockbatch" --jobs 1 $sandbox --answers "$work/jury" --programs "other=$noop" "$work/few" > /dev/null ||
    { echo "  (no sandbox here)"; continue; }
  end=$(now)
  awk -v s="$start" -v e="$end" -v n="$sandboxRuns" -v m="${sandbox:-plain}" 'BEGIN {
    printf "%-9s %.3f ms a run, start to end of blockbatch\n", m ":", (e - s) / n * 1000 }'
done

echo "== $tasks tasks, N = 100, K = 1..10, 20 blocks; four programs, $jobs jobs, time limit $limit s"
mkdir "$work/big"
s=1
while [ $s -le "$tasks" ]; do
  "$blockgen" --size 100 --block $((s % 10 + 1)) --blocks 20 --seed "$s" "$work/big/$(printf 't%05d' "$s").in"
  s=$((s + 1))
done
programs="blockrun=$blockrun,blockcomb=$blockcomb,blockset=$blockset,blocksolve=$blocksolve"
batch() {  # batch PROGRAM DIR OUT: runs the batch, prints wall time and peak memory
  start=$(now)
  /usr/bin/time -f %M -o "$work/peak" "$1" --jobs "$jobs" --time-limit "$limit" --programs "$programs" \
    --blockcomb-dir "$combdir" --csv "$work/big.csv" "$2" > "$3" || [ $? -eq 1 ]
  end=$(now)
  awk -v s="$start" -v e="$end" -v peak="$(tail -1 "$work/peak")" -v d="$(basename "$2")" -v p="$1" 'BEGIN {
    printf "%s: %s: %.1f s wall, blockbatch peak %d KiB\n", p, d, e - s, peak }'
}
mkdir "$work/tenth"
ls "$work/big" | head -n $((tasks / 10)) | while read -r name; do ln -s "$work/big/$name" "$work/tenth/$name"; done
batch "$blockbatch" "$work/tenth" "$work/tenth.out"
if [ -n "${BASELINE:-}" ]; then batch "$BASELINE" "$work/big" "$work/baseline.out"; fi
batch "$blockbatch" "$work/big" "$work/big.out"
if [ -n "${BASELINE:-}" ]; then batch "$BASELINE" "$work/big" "$work/baseline.out"; fi
sed -n '/^program /,$p' "$work/big.out" | sed '/^Disagreements/q'
echo "$(grep -c '' "$work/big.csv") CSV lines"
