#!/usr/bin/env bash
# Every chapter of a title as rows of their own against the whole title as one row, with the default engine
# and profile, and against one FFmpeg pass over the title (the floor: the direct engine's one-pass command
# reading the title's VOB): the chapters hold the title's pictures once between them, so their CPU should be
# the title's. Runs are interleaved; prints the medians of wall and CPU (user + system, the whole process
# tree) seconds and the ratios chapters / title and chapters / floor (the median of each run's pair).
#
#   bench/chapters.sh [BUILD_DIR] [RUNS] [SECONDS]
#
# Default: build/, 3 runs, a 600 s disc (one chapter a minute: ten chapters). Timing uses /usr/bin/time.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
secs=${3:-600}

# shellcheck source=bench/timed.sh
source bench/timed.sh
bench_disc "$build" "$secs"
mkdir -p "$work/out"
count=$("$cli" list "$disc" | python3 -c 'import json, sys; print(len(json.load(sys.stdin)["titles"][0]["chapters"]))')
rows=()
for ((k = 1; k <= count; k++)); do rows+=(--chapter "1:$k"); done
common=(--output "$work/out" --work-dir "$work/out" --overwrite overwrite --prefix bench)

# The floor: the one-pass command of the title without its chapter marks (a data: input a word split cannot
# carry), reading the VOB instead of the stream.
read -r -a dargs < <("$cli" convert "$disc" --title 1 --pieces 1 --no-chapters --dry-run "${common[@]}" |
  grep -v "^#" | tail -1)
floor_arguments "$vob" "$work/floor.mp4" "${dargs[@]:1}"
for ((r = 1; r <= runs; r++)); do
  timed title "$cli" convert "$disc" --title 1 "${common[@]}"
  rm -f "$work/out/"*
  timed chapters "$cli" convert "$disc" "${rows[@]}" "${common[@]}"
  rm -f "$work/out/"*
  timed floor ffmpeg -y "${floor[@]}"
done
declare -A wall cpu
for way in title chapters floor; do
  wall[$way]=$(awk '{print $1}' "$work/$way.times" | median)
  cpu[$way]=$(awk '{print $2}' "$work/$way.times" | median)
done
echo "$count chapter rows against the title as one row, $runs runs, default engine and profile"
printf '%-10s %8s %8s\n' way "wall s" "CPU s"
for way in title chapters floor; do printf '%-10s %8.1f %8.1f\n' "$way" "${wall[$way]}" "${cpu[$way]}"; done
paired() { paste -d' ' "$work/$1.times" "$work/$2.times" | awk -v f="$3" '{print $f / $(f + 2)}' | median; }
echo "chapters / title: CPU $(paired chapters title 2)x, wall $(paired chapters title 1)x"
echo "chapters / floor: CPU $(paired chapters floor 2)x, wall $(paired chapters floor 1)x"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
