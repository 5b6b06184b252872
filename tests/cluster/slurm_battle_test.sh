#!/usr/bin/env bash
# A run of scripts/slurm-battle on a private one-node Slurm, started and stopped here, against
# the same run of trace-battle on this machine: the folders and rounds logs must be identical.
#   slurm_battle_test.sh TRACE_BATTLE TRACE_MERGE SLURM_BATTLE WARRIOR...
# Exit 77 (skipped) when not root or when Slurm or munge is not installed.
set -euo pipefail

battle="$1"
merge="$2"
slurm_battle="$3"
shift 3
warriors=("$@")

. "$(dirname "$0")/private_slurm.sh"
check_private_slurm
run_on_private_slurm "work/out.shards/*.out"
mkdir -p "$dir/single"

options=(--rounds 3 --cycles 20000 --seed 11)
cd "$dir/work"
TRACE_BATTLE="$battle" TRACE_MERGE="$merge" "$slurm_battle" --shards 4 --out out --rounds-log rounds.csv --wait \
  -- "${options[@]}" "${warriors[@]}"
cd "$dir/single"
"$battle" --quiet --out out --rounds-log rounds.csv "${options[@]}" "${warriors[@]}" >/dev/null

failed=0
if ! diff -r "$dir/single/out" "$dir/work/out"; then
  echo "FAIL: the merged folder differs from the single run's"
  failed=1
fi
if ! cmp "$dir/single/rounds.csv" "$dir/work/rounds.csv"; then
  echo "FAIL: the merged rounds log differs from the single run's"
  failed=1
fi
count="$(ls "$dir/single/out" | wc -l)"
if [ "$count" -ne $((${#warriors[@]} + 2)) ]; then  # the traces, battle.json and rounds.csv
  echo "FAIL: the single run wrote $count files"
  failed=1
fi
# A shard that fails (here every shard: a warrior is missing) cancels the merge: --wait says so.
cd "$dir/work"
if TRACE_BATTLE="$battle" TRACE_MERGE="$merge" "$slurm_battle" --shards 2 --out failed --wait \
  -- "${options[@]}" "${warriors[@]}" "$dir/missing.red" >/dev/null 2>&1; then
  echo "FAIL: slurm-battle --wait succeeded although the shards failed"
  failed=1
fi
if [ -e "$dir/work/failed" ]; then
  echo "FAIL: a merge ran after failed shards"
  failed=1
fi
if [ -n "$(squeue -h 2>/dev/null)" ]; then
  echo "FAIL: jobs left in the queue"
  failed=1
fi
[ "$failed" -eq 0 ] && echo "the merged Slurm run equals the single run"
exit "$failed"
