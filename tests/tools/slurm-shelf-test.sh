#!/usr/bin/env bash
# A shelf of discs converted by a real one-node Slurm cluster as a job array, the way the shipped batch script
# (share/slurm/velloric-shelf.sbatch) runs it on a cluster:
#
#   slurm-shelf-test.sh BIN_DIR SOURCE_DIR PAL_DISC NTSC_DISC
#
# MUNGE and Slurm's controller and node daemon are started here, as root, on a private socket, private ports
# and a folder of their own, and ended when the test ends. Two images (the PAL and the NTSC sample disc)
# are planned with --rows titles: six rows. The array runs them two at a time; the first task is requeued
# while its row is being written, and runs again. Every row must be made once (one outcome each, no file
# twice, nothing partial left), and every output must hold each of its streams for its title's length.
set -euo pipefail
bin=$1 source=$2 pal=$3 ntsc=$4
if [ "$(id -u)" -ne 0 ]; then
  [ "${CI:-}" = true ] && { echo "FAILED: the Slurm test needs root under CI"; exit 1; }
  echo "skipped: the Slurm daemons are started as root"
  exit 77
fi
for tool in munged mungekey slurmctld slurmd sbatch squeue scontrol genisoimage ffprobe; do
  command -v "$tool" >/dev/null || { echo "FAILED: $tool is not installed (scripts/install-deps.sh)"; exit 1; }
done

root=$(mktemp -d /tmp/velloric-slurm-XXXXXX)
pids=()
finish() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$root"
}
trap finish EXIT
fail() { echo "FAILED: $*"; for log in "$root"/slurmctld.log "$root"/slurmd.log "$root"/task-*.log; do [ -f "$log" ] && { echo "--- $log"; tail -n 15 "$log"; }; done; exit 1; }

# MUNGE, which Slurm's daemons and commands prove who they are by.
mkdir -p "$root/state" "$root/spool" "$root/images" "$root/out"
mungekey --create --keyfile "$root/munge.key"
munged -F -f -S "$root/munge.socket" --key-file="$root/munge.key" --log-file="$root/munged.log" \
  --pid-file="$root/munged.pid" --seed-file="$root/munged.seed" >"$root/munged.out" 2>&1 &
pids+=($!)

node=$(hostname -s)
port=$((20000 + RANDOM % 20000))
cat >"$root/slurm.conf" <<CONF
ClusterName=velloric
SlurmctldHost=$node
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$port
SlurmdPort=$((port + 1))
AuthType=auth/munge
AuthInfo=socket=$root/munge.socket
CredType=cred/munge
StateSaveLocation=$root/state
SlurmdSpoolDir=$root/spool
SlurmctldPidFile=$root/slurmctld.pid
SlurmdPidFile=$root/slurmd.pid
SlurmctldLogFile=$root/slurmctld.log
SlurmdLogFile=$root/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
MailProg=/bin/true
MpiDefault=none
KillWait=20
NodeName=$node CPUs=2 State=UNKNOWN
PartitionName=shelf Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$root/slurm.conf
for i in $(seq 50); do [ -S "$root/munge.socket" ] && break; sleep 0.1; done
slurmctld -D -f "$SLURM_CONF" >"$root/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -f "$SLURM_CONF" >"$root/slurmd.out" 2>&1 &
pids+=($!)
for i in $(seq 100); do
  sinfo -h -o %t 2>/dev/null | grep -q idle && break
  [ "$i" = 100 ] && fail "the node never came up"
  sleep 0.2
done

# The plan: two images, every title of each.
genisoimage -quiet -dvd-video -V PAL -o "$root/images/pal.iso" "$pal"
genisoimage -quiet -dvd-video -V NTSC -o "$root/images/ntsc.iso" "$ntsc"
plan=$root/shelf.json
"$bin/velloric-cli" shelf plan "$root/images" --output "$root/out" --rows titles --name '{label}-{title}' \
  --profile 'H.264 AAC (MKV)' -o "$plan" 2>/dev/null || fail "the plan could not be made"
rows=$("$bin/velloric-cli" shelf status "$plan" | tail -n 1 | awk '{ print $1 + $3 + $5 + $7 }')
[ "$rows" = 6 ] || fail "the plan has $rows rows, not 6"

job=$(sbatch --parsable --array=0-$((rows - 1)) --cpus-per-task=1 --output="$root/task-%a.log" \
  --export="ALL,PATH=$bin:$PATH" "$source/share/slurm/velloric-shelf.sbatch" "$plan")

# The first task requeued while its row (the longest title) is being written, then let go again at once
# (a requeued task otherwise waits two minutes before it may start).
requeued=0
for i in $(seq 600); do
  if compgen -G "$root/out/ntsc-01.partial-*" >/dev/null &&
    [ "$(squeue -h -r -j "${job}_0" -o %T 2>/dev/null)" = RUNNING ]; then
    scontrol requeue "${job}_0"
    requeued=1
    break
  fi
  sleep 0.05
done
[ "$requeued" = 1 ] || fail "the first task was never caught writing its row"
for i in $(seq 100); do
  [ "$(squeue -h -r -j "${job}_0" -o %T 2>/dev/null)" = PENDING ] && break
  sleep 0.1
done
scontrol update jobid="${job}_0" StartTime=now

for i in $(seq 1200); do
  [ -z "$(squeue -h -j "$job" 2>/dev/null)" ] && break
  [ "$i" = 1200 ] && fail "the array did not end within 10 minutes"
  sleep 0.5
done

# Each row made once: one outcome each, done; the requeued task started twice, its row recorded once.
status=$("$bin/velloric-cli" shelf status "$plan")
echo "$status"
[ "$(tail -n 1 <<<"$status")" = "6 done, 0 damaged, 0 failed, 0 pending" ] || fail "not every row is done"
[ "$(grep -c . "$plan.outcomes")" = 6 ] || fail "$(grep -c . "$plan.outcomes") outcomes for 6 rows"
[ "$(grep -c 'Row 0 of 6' "$root/task-0.log")" = 2 ] || fail "the requeued task did not run its row again"
made=$(cd "$root/out" && ls | sort | tr '\n' ' ')
[ "$made" = "ntsc-01.mkv ntsc-02.mkv ntsc-03.mkv pal-01.mkv pal-02.mkv pal-03.mkv " ] ||
  fail "the output folder holds: $made"
for file in "$root"/out/*.mkv; do
  case $(basename "$file") in *-01.mkv) want=24 ;; *-02.mkv) want=8 ;; *) want=12 ;; esac
  for stream in v:0 a:0; do
    # Matroska keeps each stream's length as its DURATION tag, hours:minutes:seconds.
    got=$(ffprobe -v error -select_streams "$stream" -show_entries stream_tags=DURATION -of csv=p=0 "$file" |
      awk -F: 'NF == 3 { print $1 * 3600 + $2 * 60 + $3 }')
    awk -v got="$got" -v want="$want" 'BEGIN { exit !(got != "" && got - want < 0.3 && want - got < 0.3) }' ||
      fail "$(basename "$file") $stream lasts ${got:-nothing}, not $want s"
  done
done
echo "6 passed, 0 failed"
