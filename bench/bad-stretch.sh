#!/usr/bin/env bash
# What a long damaged stretch costs a disc copy (`velloric-cli image`), or a conversion (`velloric-cli
# convert`, the direct engine reading past it), of a generated disc served through
# the damaged-disc layer (tests/tools/damaged-disc-fs.py, FUSE) with a 10 MB stretch that cannot be read and
# half a second for each failed read (a drive retrying), against the same copy of the same disc healthy.
# Runs are interleaved; prints the medians, the time the stretch adds against the goal (under 60 s), their
# ratio, and the failed reads each damaged copy cost (a read per sector would be 5120, 43 minutes).
#
#   bench/bad-stretch.sh [BUILD_DIR] [RUNS] [MB] [DELAY] [image|convert]
#
# Default: build/, 3 runs, a 10 MB stretch, 0.5 s per failed read, a copy. Needs FUSE (fuse3, python3-fusepy) and
# /dev/fuse; the disc is a 60 s title of bench/make-bench-dvd.sh, about 40 MB, made into an ISO image.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
mb=${3:-10}
delay=${4:-0.5}
mode=${5:-image}

cli="$PWD/$build/bin/velloric-cli"
disc="$PWD/$build/bench-dvd-60"
bash bench/make-bench-dvd.sh "$disc" 60 pal
work=$(mktemp -d)
pid=''
cleanup() {
  if [[ -n $pid ]]; then
    fusermount3 -u -q "$work/mnt" || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
genisoimage -quiet -dvd-video -o "$work/disc.iso" "$disc"
sectors=$(($(stat -c %s "$work/disc.iso") / 2048))
length=$((mb * 1024 * 1024 / 2048))
first=$(((sectors - length) / 2))
echo "disc: $sectors sectors; unreadable: $length sectors ($mb MB) from sector $first, $delay s per failed read"

mkdir -p "$work/mnt"
/usr/bin/python3 tests/tools/damaged-disc-fs.py "$work/disc.iso" "$work/mnt" --bad-file "$work/bad" \
  --stats "$work/stats" --delay "$delay" &
pid=$!
for _ in $(seq 100); do [[ -f $work/stats ]] && break; sleep 0.1; done
[[ -f $work/stats ]] || { echo "the damaged-disc layer did not mount" >&2; exit 1; }
failed() { awk '$1 == "failed_reads" {print $2}' "$work/stats"; }

# copy NAME RANGES EXPECTED_EXIT: one copy to a fresh image, its wall seconds appended to NAME.times.
copy() {
  echo "$2" >"$work/bad"
  rm -rf "$work/copy.iso" "$work/copy.iso.map" "$work/out"
  mkdir "$work/out"
  local before after start end code=0
  before=$(failed)
  start=$(date +%s.%N)
  if [[ $mode == convert ]]; then
    # The stretch loses more than the default limit of picture: the limit is lifted for it.
    "$cli" convert "$work/mnt/disc.iso" --engine direct --pieces 1 --profile "H.264 AAC (MKV)" \
      --output "$work/out" --work-dir "$work/out" --overwrite overwrite --most-seconds-lost 600 \
      >/dev/null 2>"$work/$1.log" || code=$?
  else
    "$cli" image "$work/mnt/disc.iso" "$work/copy.iso" >/dev/null 2>"$work/$1.log" || code=$?
  fi
  end=$(date +%s.%N)
  after=$(failed)
  [[ $code == "$3" ]] || { echo "$1: exit $code, not $3:" >&2; tail -3 "$work/$1.log" >&2; exit 1; }
  echo "$end - $start" | bc >>"$work/$1.times"
  echo $((after - before)) >>"$work/$1.failed"
}

for ((i = 0; i < runs; i++)); do
  copy healthy "" 0
  copy damaged "$first+$length" 4
done
if [[ $mode == convert ]]; then
  grep -m1 'Damaged: ' "$work/damaged.log" || { echo "the conversion told no damaged stretch" >&2; exit 1; }
else
  cmp -s <(head -c $((first * 2048)) "$work/disc.iso") <(head -c $((first * 2048)) "$work/copy.iso") ||
    { echo "the damaged copy differs from the disc before the stretch" >&2; exit 1; }
fi

median() { sort -g "$1" | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
healthy=$(median "$work/healthy.times")
damaged=$(median "$work/damaged.times")
printf 'healthy %s:   median %6.2f s\n' "$mode" "$healthy"
printf 'damaged %s:   median %6.2f s   failed reads: %s\n' "$mode" "$damaged" "$(paste -sd' ' "$work/damaged.failed")"
printf 'the stretch adds %.1f s (goal: under 60 s); damaged / healthy: %.1fx\n' \
  "$(echo "$damaged - $healthy" | bc)" "$(echo "$damaged / $healthy" | bc -l)"
