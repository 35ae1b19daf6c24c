#!/usr/bin/env bash
# Takes the pictures of the queue of discs (three sample discs, the second converting, and the closing
# message) and of the insert-and-go settings into docs/screenshots, under Xvfb.
#   scripts/screenshots-queue.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=$root/docs/screenshots
cmake --build "$build" --target velloric_queue_shots velloric velloric-cli >/dev/null
discs=()
for kind in pal ntsc mono-ac3; do
  disc=$build/sample-dvd/$kind
  [ -f "$disc/VIDEO_TS/VIDEO_TS.IFO" ] || bash "$root/scripts/make-sample-dvd.sh" "$disc" "$kind"
  discs+=("$disc")
done
mkdir -p "$out"
xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb \
  "$build/tests/velloric_queue_shots" "$out" "$build/bin" "${discs[@]}"
