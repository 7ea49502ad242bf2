#!/usr/bin/env bash
# The Slurm example on a one-node cluster of its own: the array job of
# examples/slurm runs three shards of a batch, the merge gives the JSON of
# one batch over all the tasks (figures aside). Skipped (77) where the
# cluster cannot start.
#
#   slurm_test.sh SOURCE_DIR BLOCKBATCH BLOCKRUN BLOCKSOLVE [blockbatch option...]
set -uo pipefail
[ $# -ge 4 ] || { echo "usage: $0 SOURCE_DIR BLOCKBATCH BLOCKRUN BLOCKSOLVE [option...]" >&2; exit 2; }
source=$1 blockbatch=$2 blockrun=$3 blocksolve=$4
shift 4
work=$(mktemp -d "${TMPDIR:-/tmp}/blockbatch-slurm.XXXXXX")
cluster=$work/cluster
trap '"$source/scripts/slurm-cluster" stop "$cluster"; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$source/scripts/slurm-cluster" start "$cluster"
case $? in
  0) ;;
  77) echo "skipped: the cluster cannot start here" >&2; exit 77 ;;
  *) fail "scripts/slurm-cluster start failed" ;;
esac
export SLURM_CONF=$cluster/slurm.conf
mkdir -p "$work/tasks/more"
cp -r "$source/examples/." "$work/tasks/"
for i in 1 2 3 4 5; do printf '4 2\r\n3 3 0 0\r\n0 0 3 3\r\n' > "$work/tasks/more/t$i.in"; done
options=("$@" --programs "blockrun=$blockrun,blocksolve=$blocksolve")
BLOCKBATCH=$blockbatch "$source/examples/slurm/run-sharded.sh" 3 "$work/out" "${options[@]}" "$work/tasks" \
  > "$work/merged.txt" || fail "run-sharded.sh failed: $(cat "$work"/out/slurm-*.log 2>/dev/null)"
"$blockbatch" "${options[@]}" --json "$work/one.json" "$work/tasks" > "$work/one.txt" || fail "the whole batch failed"
figures='s/"(seconds|cpu_seconds|total_seconds|slowest_seconds|peak_kib)": [0-9.]+/"\1": T/g; s/"slowest_task": "[^"]*"/"slowest_task": S/'
diff <(sed -E "$figures" "$work/one.json") <(sed -E "$figures" "$work/out/all.json") > "$work/diff" ||
  fail "the merged shards differ from one batch: $(head -n 20 "$work/diff")"
[ "$(grep -c '"verdict": ' "$work/out/all.json")" -eq 16 ] || fail "the merged JSON does not hold 16 rows"
echo "slurm: 3 shards merged into one batch of 16 rows"
