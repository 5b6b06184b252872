#!/usr/bin/env bash
# redtrace-hill run --slurm on a private one-node Slurm against a local run of the same
# challenges (copies of one database): the standings and history must be the same.
#   hill_slurm_test.sh REDTRACE_HILL TRACE_BATTLE WARRIOR...
# Exit 77 (skipped) when not root or when Slurm or munge is not installed.
set -euo pipefail

hill="$1"
battle="$2"
shift 2
warriors=("$@")

. "$(dirname "$0")/private_slurm.sh"
check_private_slurm
run_on_private_slurm "work/*.slurm/*/slurm-*.out"

cd "$dir/work"
"$hill" create base.db h --rounds 5 --size 4 --cycles 20000
"$hill" player base.db ann >token
for warrior in "${warriors[@]}"; do
  "$hill" submit base.db h --player ann "$warrior" >/dev/null
done
"$hill" backup base.db local.db
"$hill" backup base.db cluster.db
"$hill" run local.db >local.out
TRACE_BATTLE="$battle" "$hill" run cluster.db --slurm --shards 3 >cluster.out

failed=0
for view in standings history; do
  "$hill" "$view" local.db h --json >"local-$view.json"
  "$hill" "$view" cluster.db h --json >"cluster-$view.json"
  if ! cmp "local-$view.json" "cluster-$view.json"; then
    echo "FAIL: the $view of the Slurm run differ from the local run's"
    diff "local-$view.json" "cluster-$view.json" || true
    failed=1
  fi
done
if ! cmp local.out cluster.out; then
  echo "FAIL: the Slurm run played other challenges"
  failed=1
fi
if [ "$(grep -c ' done$' cluster.out)" -lt 4 ]; then
  echo "FAIL: too few challenges done: $(cat cluster.out)"
  failed=1
fi
if [ -n "$(ls -A cluster.db.slurm 2>/dev/null)" ]; then
  echo "FAIL: the challenges' folders were left: $(ls cluster.db.slurm)"
  failed=1
fi
if [ -n "$(squeue -h 2>/dev/null)" ]; then
  echo "FAIL: jobs left in the queue"
  failed=1
fi
[ "$failed" -eq 0 ] && echo "the hill played on Slurm equals the local run"
exit "$failed"
