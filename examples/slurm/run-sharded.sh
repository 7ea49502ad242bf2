#!/bin/bash
# Runs a batch as N shards of a Slurm array job and merges them: the table
# on standard output, all.json and all.csv in OUTDIR, and the exit status of
# one batch over all the tasks.
#
#   run-sharded.sh N OUTDIR [blockbatch options] TASK...
#
# The Slurm commands find their cluster as usual (SLURM_CONF);
# scripts/slurm-cluster starts one of its own on this machine. BLOCKBATCH
# names the program (default: blockbatch on PATH).
set -eu
[ $# -ge 3 ] || { sed -n '2,10p' "$0" >&2; exit 2; }
shards=$1 out=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
job=$(sbatch --parsable --array="1-$shards" --output="$out/slurm-%a.log" \
  "$here/blockbatch-shard.sbatch" "$out" "$@")
# Waits for the array by asking the controller every fifth of a second
# (sbatch --wait asks only every few seconds).
while [ -n "$(squeue -h -j "$job" -o %i 2>/dev/null)" ]; do sleep 0.2; done
files=()
for i in $(seq "$shards"); do files+=("$out/shard-$i.json"); done
exec "${BLOCKBATCH:-blockbatch}" --merge --json "$out/all.json" --csv "$out/all.csv" "${files[@]}"
