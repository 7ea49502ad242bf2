#!/bin/bash
# One shard of a batch, as one task of a Slurm array job: task I of an array
# of N runs the I-th of N parts of the task list and writes its JSON; a job
# that depends on the array merges the parts into the table, CSV and JSON of
# one batch over all the tasks (see run-sharded.sh beside this file).
#
#   sbatch --array=1-N blockbatch-shard.sbatch OUTDIR [blockbatch options] TASK...
#
# The options and tasks go to blockbatch as they stand; every array task
# gets the same, so every shard cuts the same list. BLOCKBATCH names the
# program (default: blockbatch on PATH).
#SBATCH --job-name=blockbatch-shard
#SBATCH --cpus-per-task=1
set -u
out=$1
shift
: "${SLURM_ARRAY_TASK_ID:?run this with sbatch --array=1-N}"
: "${SLURM_ARRAY_TASK_COUNT:?run this with sbatch --array=1-N}"
"${BLOCKBATCH:-blockbatch}" --jobs "${SLURM_CPUS_PER_TASK:-1}" \
  --shard "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" \
  --json "$out/shard-$SLURM_ARRAY_TASK_ID.json" "$@" > "$out/shard-$SLURM_ARRAY_TASK_ID.txt"
status=$?
# 1 only says that some answer was wrong: the shard itself is complete.
[ "$status" -le 1 ] || exit "$status"
exit 0
