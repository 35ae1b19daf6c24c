#!/usr/bin/env bash
# Takes the pictures of the window at the sizes of two screens, 1024x700 and 1920x1080, into
# docs/screenshots (window-*-SIZE.png): the start screen, a listed disc with the engine's hint lines, the
# smallest window, Start with a missing and with a read-only output folder, and closing during a run. The
# read-only folder is a read-only bind mount, which needs root; without it that picture is left out.
#   scripts/screenshots-window.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=$root/docs/screenshots
cmake --build "$build" --target velloric_window_size_shots velloric velloric-cli >/dev/null
disc=$build/sample-dvd/pal
[ -f "$disc/VIDEO_TS/VIDEO_TS.IFO" ] || bash "$root/scripts/make-sample-dvd.sh" "$disc" pal
mkdir -p "$out"
for size in 1024x700 1920x1080; do
  xvfb-run -a -s "-screen 0 ${size}x24" env QT_QPA_PLATFORM=xcb \
    "$build/tests/velloric_window_size_shots" "$out" "$build/bin" "$disc" "$size"
done
