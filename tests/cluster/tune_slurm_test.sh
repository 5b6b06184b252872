#!/usr/bin/env bash
# scripts/slurm-tune on a private one-node Slurm against the same tuning run on this machine:
# the merged CSV must be the local run's, byte for byte.
#   tune_slurm_test.sh WARRIOR_TUNE SLURM_TUNE WARRIOR OPPONENT...
# Exit 77 (skipped) when not root or when Slurm or munge is not installed.
set -euo pipefail

tune="$1"
slurm_tune="$2"
shift 2
warriors=("$@")

. "$(dirname "$0")/private_slurm.sh"
check_private_slurm
run_on_private_slurm "work/*.shards/*.out"

cd "$dir/work"
options=(--preset tiny --rounds 6 --cycles 4000 --vary STEP=2..12/2)
"$tune" --quiet --threads 1 --csv local.csv "${options[@]}" "${warriors[@]}" >local.txt
# Shard 1 as a task stopped after one variant leaves it: the task goes on from its checkpoint.
"$tune" --quiet --threads 1 --shard 1/3 --csv shard1.csv "${options[@]}" "${warriors[@]}" >shard1.txt
mkdir cluster.csv.shards
head -n 3 shard1.csv >cluster.csv.shards/1.csv.partial
WARRIOR_TUNE="$tune" "$slurm_tune" --shards 3 --csv cluster.csv --wait -- "${options[@]}" "${warriors[@]}" \
  >submitted.txt

failed=0
if ! cmp local.csv cluster.csv; then
  echo "FAIL: the merged CSV differs from the local run's"
  diff local.csv cluster.csv || true
  failed=1
fi
if [ "$(grep -c '^# warrior-tune run ' cluster.csv.shards/0.csv)" -ne 1 ]; then
  echo "FAIL: shard 0's CSV has no run line"
  failed=1
fi
if [ -e cluster.csv.shards/1.csv.partial ]; then
  echo "FAIL: shard 1's checkpoint is left after it went on from it"
  failed=1
fi
if [ -n "$(squeue -h 2>/dev/null)" ]; then
  echo "FAIL: jobs left in the queue"
  failed=1
fi
[ "$failed" -eq 0 ] && echo "the tuning run on Slurm equals the local run"
exit "$failed"
