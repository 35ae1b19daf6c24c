#!/usr/bin/env bash
# Refreshes the README's screenshots of the window (start screen, a loaded sample disc, a running
# conversion with the real encoders; the subtitle list's "All as text" and the notes of a run that read
# subtitles into text; the Save as Image dialog copying a damaged disc, and a run on a scratched disc (its
# closing message and the row's warning mark), both served through FUSE, which needs root or /dev/fuse) on
# a virtual X display.
#   scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=$root/docs/screenshots

cmake --build "$build" --target velloric_screenshots velloric_text_shots velloric_save_image_shots \
  velloric_damaged_shots velloric \
  velloric-cli >/dev/null
disc=$build/sample-dvd/pal
[ -f "$disc/VIDEO_TS/VIDEO_TS.IFO" ] || bash "$root/scripts/make-sample-dvd.sh" "$disc" pal
mkdir -p "$out"
xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb \
  "$build/tests/velloric_screenshots" "$out" "$build/bin" "$disc"
subtitles=$build/sample-dvd/subtitles
bash "$root/scripts/make-subtitle-dvd.sh" "$subtitles"
xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb \
  "$build/tests/velloric_text_shots" "$out" "$build/bin" "$subtitles"
xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb \
  "$build/tests/velloric_save_image_shots" "$out" "$disc"
# The counter disc as an image with three stretches that cannot be read.
counter=$build/sample-dvd/counter-pal
bash "$root/scripts/make-counter-dvd.sh" "$counter" pal 24
scratch=$(mktemp -d)
genisoimage -quiet -dvd-video -V COUNTER -o "$scratch/counter.iso" "$counter"
mkdir "$scratch/mnt"
/usr/bin/python3 "$root/tests/tools/damaged-disc-fs.py" "$scratch/counter.iso" "$scratch/mnt" \
  --bad "992-1002,1872-1912,3927-3937" --stats "$scratch/stats" &
layer=$!
for _ in $(seq 100); do [[ -f $scratch/stats ]] && break; sleep 0.1; done
xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb \
  "$build/tests/velloric_damaged_shots" "$out" "$build/bin" "$scratch/mnt/counter.iso" || true
fusermount3 -u "$scratch/mnt" || true
wait "$layer" || true
rm -rf "$scratch"
