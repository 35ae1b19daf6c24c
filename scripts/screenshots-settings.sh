#!/usr/bin/env bash
# Takes the pictures of the Settings dialog (at 100 % and 200 % scaling) and of the manual, on virtual X
# displays of 1024x700 and 1920x1080, into docs/screenshots:
#   settings-SIZE.png, settings-SIZE-200.png (the General page), settings-profiles-SIZE[-200].png (the
#   Profiles page with "Keep Original (MKV)"), manual-SIZE.png (the manual in a browser).
#   scripts/screenshots-settings.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=$root/docs/screenshots
bash "$root/scripts/install-deps.sh" --screenshots
cmake --build "$build" --target velloric_settings_shots velloric_program_folder >/dev/null
mkdir -p "$out"
for size in 1024x700 1920x1080; do
  for scale in 1 2; do
    name=$size
    [ "$scale" = 1 ] || name=$size-${scale}00
    xvfb-run -a -s "-screen 0 ${size}x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale \
      "$build/tests/velloric_settings_shots" "$out" "$build/bin" "$name"
  done
  # The manual as a browser shows it, from its top.
  chromium-headless-shell --no-sandbox --hide-scrollbars --window-size="${size/x/,}" \
    --screenshot="$out/manual-$size.png" "file://$root/share/help/index.html" 2>/dev/null
  echo "wrote $out/manual-$size.png"
done
