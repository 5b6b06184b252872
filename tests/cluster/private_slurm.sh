# A private one-node Slurm for a test, sourced by it: start_private_slurm makes $dir (0755, under
# /tmp), starts munged, slurmctld and slurmd there and exports SLURM_CONF; stop_private_slurm
# stops them. Both need root; check_private_slurm exits 77 (skipped) when Slurm cannot run here.
# run_on_private_slurm PATTERN... starts it and, however the test ends, stops it, shows the end of
# the daemons' logs and of the job logs matching the patterns (under $dir) when the test failed,
# and removes $dir.

check_private_slurm() {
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
}

stop_private_slurm() {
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

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

start_private_slurm() {
  # munged refuses a socket in a folder that not everyone can search: every folder above it is 0755.
  dir="$(mktemp -d /tmp/redtrace-slurm.XXXXXX)"
  chmod 0755 "$dir"
  mkdir -p "$dir/spool" "$dir/state" "$dir/work"
  head -c 1024 /dev/urandom >"$dir/munge.key"
  chmod 0400 "$dir/munge.key"
  munged --key-file="$dir/munge.key" --socket="$dir/munge.socket" --pid-file="$dir/munged.pid" \
    --log-file="$dir/munged.log" --seed-file="$dir/munge.seed"
  local node state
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
}

finish_private_slurm() {
  local status=$? pattern log
  stop_private_slurm
  if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
    for pattern in "*.log" "${private_slurm_job_logs[@]}"; do
      # The pattern is expanded here, inside the test's own folder.
      for log in "$dir"/$pattern; do
        [ -f "$log" ] && { echo "--- $log"; tail -n 20 "$log"; }
      done
    done
  fi
  rm -rf "$dir"
  exit "$status"
}

run_on_private_slurm() {
  private_slurm_job_logs=("$@")
  trap finish_private_slurm EXIT
  trap 'exit 1' INT TERM HUP
  start_private_slurm
}
