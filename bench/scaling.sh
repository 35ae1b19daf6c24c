#!/usr/bin/env bash
# What more cores give, shown without a bigger machine: the title of a generated disc in one pass and in
# pieces, each on every core and held to one core (taskset -c 0). Runs are interleaved; prints the medians of
# wall and CPU (user + system, the whole process tree) seconds and, for each way, one core against all.
#
#   bench/scaling.sh [BUILD_DIR] [RUNS] [SECONDS] [ROW OPTIONS...]
#
# Default: build/, 3 runs, a 120 s disc, the default profile. Timing uses /usr/bin/time.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
secs=${3:-120}
shift $(($# > 3 ? 3 : $#)) || true
row=("$@")

# shellcheck source=bench/timed.sh
source bench/timed.sh
bench_disc "$build" "$secs"
mkdir -p "$work/out"
common=(--title 1 --output "$work/out" --work-dir "$work/out" --overwrite overwrite --prefix bench "${row[@]}")

for ((r = 1; r <= runs; r++)); do
  timed one-pass-all "$cli" convert "$disc" "${common[@]}" --pieces 1
  timed one-pass-one taskset -c 0 "$cli" convert "$disc" "${common[@]}" --pieces 1
  timed pieces-all "$cli" convert "$disc" "${common[@]}" --pieces auto
  timed pieces-one taskset -c 0 "$cli" convert "$disc" "${common[@]}" --pieces auto
done
declare -A wall cpu
echo "a $secs s title, $runs runs (interleaved), $(nproc) cores; load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-14s %8s %8s\n' way "wall s" "CPU s"
for way in one-pass-all one-pass-one pieces-all pieces-one; do
  wall[$way]=$(awk '{print $1}' "$work/$way.times" | median)
  cpu[$way]=$(awk '{print $2}' "$work/$way.times" | median)
  printf '%-14s %8.1f %8.1f\n' "$way" "${wall[$way]}" "${cpu[$way]}"
done
for way in one-pass pieces; do
  awk -v w="$way" -v a="${wall[$way-all]}" -v b="${wall[$way-one]}" -v c="${cpu[$way-all]}" -v d="${cpu[$way-one]}" \
    'BEGIN { printf "%s, all cores against one: wall %.3fx, CPU %.3fx\n", w, a / b, c / d }'
done
awk -v a="${wall[pieces-all]}" -v b="${wall[one-pass-all]}" \
  'BEGIN { printf "pieces against one pass, all cores: wall %.3fx\n", a / b }'
