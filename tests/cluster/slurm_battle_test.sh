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

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: a private Slurm needs root"
  exit 77
fi
for command in munged slurmctld slurmd sbatch sinfo squeue; do
  if ! command -v "$command" >/dev/null 2>&1 && [ ! -x "/usr/sbin/$command" ]; then
    echo "skipped: $command is not installed (Debian packages slurm-wlm and munge)"
    exit 77
  fi
done
export PATH="$PATH:/usr/sbin"

# munged refuses a socket in a folder that not everyone can search: every folder above it is 0755.
dir="$(mktemp -d /tmp/redtrace-slurm.XXXXXX)"
chmod 0755 "$dir"
stop_daemons() {
  local name pid
  for name in slurmd slurmctld munged; do
    if [ -s "$dir/$name.pid" ]; then
      pid="$(cat "$dir/$name.pid")"
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
      kill -9 "$pid" 2>/dev/null || true
    fi
  done
}
finish() {
  local status=$?
  stop_daemons
  if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
    for log in "$dir"/*.log "$dir"/work/out.shards/*.out; do
      [ -f "$log" ] && { echo "--- $log"; tail -n 20 "$log"; }
    done
  fi
  rm -rf "$dir"
  exit "$status"
}
trap finish EXIT
trap 'exit 1' INT TERM HUP

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

mkdir -p "$dir/spool" "$dir/state" "$dir/work" "$dir/single"
head -c 1024 /dev/urandom >"$dir/munge.key"
chmod 0400 "$dir/munge.key"
munged --key-file="$dir/munge.key" --socket="$dir/munge.socket" --pid-file="$dir/munged.pid" \
  --log-file="$dir/munged.log" --seed-file="$dir/munge.seed"

node="$(hostname -s)"
cat >"$dir/slurm.conf" <<CONF
ClusterName=redtrace-test
SlurmctldHost=$node
SlurmUser=root
AuthType=auth/munge
AuthInfo=socket=$dir/munge.socket
CredType=cred/munge
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
SlurmdSpoolDir=$dir/spool
StateSaveLocation=$dir/state
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
ReturnToService=2
NodeName=$node CPUs=$(nproc) State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$dir/slurm.conf"
slurmctld -f "$SLURM_CONF"
slurmd -f "$SLURM_CONF"
for _ in $(seq 150); do
  state="$(sinfo -h -o %T 2>/dev/null || true)"
  [ "$state" = "idle" ] && break
  sleep 0.2
done
if [ "$state" != "idle" ]; then
  echo "FAIL: the node is '$state', not idle"
  exit 1
fi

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
