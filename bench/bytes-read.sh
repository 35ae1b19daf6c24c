#!/usr/bin/env bash
# How much of the disc a row costs to read, for each engine and option: a generated one-title disc made into
# an ISO image and served through the damaged-disc layer (tests/tools/damaged-disc-fs.py, FUSE, no sector
# damaged), which counts the bytes it hands out. Prints, for each way of converting the whole title, the
# bytes read against the title's video files (1.00x: every sector once). With a RATE the disc is served at
# most that fast (MB/s, one read after the other, as a drive) and the wall time of each way is printed too;
# with a SEEK too, a read that does not begin where the one before it ended costs that many seconds more.
# Then rows trimmed to ten seconds and to a minute from the title's middle (where the title is long enough),
# against the sectors of their VOBUs.
#
#   bench/bytes-read.sh [BUILD_DIR] [SECONDS] [RATE] [SEEK]
#
# Default: build/, a 120 s disc, unthrottled. Needs FUSE (fuse3, python3-fusepy) and /dev/fuse.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
secs=${2:-120}
rate=${3:-0}
seek=${4:-0}

cli="$PWD/$build/bin/velloric-cli"
disc="$PWD/$build/bench-dvd-$secs"
bash bench/make-bench-dvd.sh "$disc" "$secs" pal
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
title=$(cat "$disc"/VIDEO_TS/VTS_01_[1-9].VOB | wc -c)
mkdir -p "$work/mnt" "$work/out"
/usr/bin/python3 tests/tools/damaged-disc-fs.py "$work/disc.iso" "$work/mnt" --rate "$rate" \
  --seek "$seek" --stats "$work/stats" &
pid=$!
for _ in $(seq 100); do [ -f "$work/mnt/disc.iso" ] && break; sleep 0.1; done
[ -f "$work/mnt/disc.iso" ] || { echo "bytes-read: the layer did not mount" >&2; exit 1; }
read_bytes() { awk '/^bytes_read/ {print $2}' "$work/stats"; }

echo "disc: a $secs s title, $((title / 1000000)) MB of video files; served at ${rate} MB/s (0: unthrottled)," \
  "$seek s a seek"
printf '%-34s %10s %8s %8s\n' way "MB read" "x title" "wall s"
run() {
  local name=$1
  shift
  local before after start end
  before=$(read_bytes)
  start=$(date +%s.%N)
  "$cli" convert "$work/mnt/disc.iso" --title 1 --output "$work/out" --work-dir "$work/out" \
    --overwrite overwrite --prefix bench "$@" >/dev/null 2>"$work/err" ||
    { cat "$work/err" >&2; echo "bytes-read: $name failed" >&2; exit 1; }
  end=$(date +%s.%N)
  after=$(read_bytes)
  awk -v n="$name" -v b=$((after - before)) -v t="$title" -v s="$start" -v e="$end" \
    'BEGIN { printf "%-34s %10.1f %8.3f %8.1f\n", n, b / 1e6, b / t, e - s }'
  rm -rf "${work:?}/out/"*
}
run "direct, one pass" --pieces 1
run "direct, pieces (2)" --pieces 2
run "direct, pieces (auto)" --pieces auto
run "direct, every audio track" --pieces 1 --audio all
run "direct, Keep Original" --profile "Keep Original (MKV)"
run "two stages" --engine two-stage

hms() { printf '%02d:%02d:%02d' $(($1 / 3600)) $(($1 / 60 % 60)) $(($1 % 60)); }
for length in 10 60; do
  [ $((length + 10)) -lt "$secs" ] || continue
  from=$(((secs - length) / 2 + 1))
  to=$((from + length))
  range=$(/usr/bin/python3 tests/tools/range-bytes.py "$disc/VIDEO_TS/VTS_01_1.VOB" "$from" "$to")
  title=$range
  echo "a row trimmed to $from-$to s: $((range / 1000)) kB of VOBUs; x its VOBUs"
  trim=(--start "$(hms "$from")" --end "$(hms "$to")")
  run "direct, one pass, trimmed" --pieces 1 "${trim[@]}"
  run "direct, pieces (2), trimmed" --pieces 2 "${trim[@]}"
  run "direct, Keep Original, trimmed" --profile "Keep Original (MKV)" "${trim[@]}"
  run "two stages, trimmed" --engine two-stage "${trim[@]}"
done
