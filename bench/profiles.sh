#!/usr/bin/env bash
# Every shipped profile that HandBrakeCLI can match, converted the way a fresh install converts (the default
# engine, its default pieces) against one FFmpeg pass of the direct engine's own command line from the VOB
# (the floor) and HandBrakeCLI at the same codecs and bit rates, on a generated one-title PAL disc. Runs are
# interleaved; prints for each profile the medians of CPU seconds (user + system of the whole process tree,
# firm on a busy machine), the CPU ratios to the floor and to HandBrakeCLI, the wall-time ratio to
# HandBrakeCLI, and each output's SSIM against the disc's pictures.
#
#   bench/profiles.sh [BUILD_DIR] [RUNS] [SECONDS]
#
# Default: build/, 3 runs, a 120 s disc. "Audio Only - MP3" (no picture) and "Keep Original (MKV)" (no
# encoding) have no HandBrakeCLI counterpart; AVI is matched by the same codecs in Matroska, which
# HandBrakeCLI writes instead of AVI. HandBrakeCLI (Debian package handbrake-cli) is installed for this
# benchmark only when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
secs=${3:-120}

# shellcheck source=bench/timed.sh
source bench/timed.sh
bench_disc "$build" "$secs"
need_handbrake

# profile | extension | HandBrakeCLI's encoders and bit rates for it
profiles=(
  "Any Player - MPEG-4 (MP4)|mp4|-e mpeg4 -b 1200 -E av_aac -B 128 -R 44.1 -6 stereo -f av_mp4"
  "H.264 AAC (MP4)|mp4|-e x264 --encoder-preset veryfast -b 1600 -E av_aac -B 128 -R 44.1 -6 stereo -f av_mp4"
  "H.264 AAC (MKV)|mkv|-e x264 --encoder-preset veryfast -b 1600 -E av_aac -B 128 -R 44.1 -6 stereo -f av_mkv"
  "WebM - VP8 Vorbis|webm|-e VP8 --encoder-preset veryfast -b 1600 -E vorbis -B 128 -R 44.1 -6 stereo -f av_webm"
  "AVI - MPEG-4 Xvid|avi|-e mpeg4 -b 1200 -E mp3 -B 128 -R 44.1 -6 stereo -f av_mkv"
)

paired() { paste -d' ' "$work/$1.times" "$work/$2.times" | awk '{print $2 / $4}' | median; }
paired_wall() { paste -d' ' "$work/$1.times" "$work/$2.times" | awk '{print $1 / $3}' | median; }

echo "disc: ${secs} s PAL  runs: $runs (interleaved)  cores: $(nproc)"
printf '%-26s %8s %8s %8s %9s %8s %8s %9s %9s %9s\n' profile cpu-s floor-s hb-s cpu/floor cpu/hb wall/hb ssim ssim-fl \
  ssim-hb
for entry in "${profiles[@]}"; do
  IFS='|' read -r profile ext hb <<<"$entry"
  tag=$(echo "$profile" | tr -cd 'A-Za-z0-9')
  mkdir -p "$work/$tag"
  common=(--title 1 --profile "$profile" --work-dir "$work/$tag" --overwrite overwrite --prefix bench)
  # The floor: the direct engine's one-pass arguments, reading the VOB instead of the stream.
  read -r -a dargs < <("$cli" convert "$disc" "${common[@]}" --engine direct --pieces 1 --output "$work/$tag" \
    --no-chapters --dry-run | grep -v "^#" | tail -1)
  floor_arguments "$vob" "$work/$tag/floor.$ext" "${dargs[@]:1}"
  for ((r = 0; r < runs; r++)); do
    timed "$tag-default" "$cli" convert "$disc" "${common[@]}" --output "$work/$tag"
    timed "$tag-floor" ffmpeg -y "${floor[@]}"
    # shellcheck disable=SC2086 # the encoders' words
    timed "$tag-hb" HandBrakeCLI -i "$disc" -t 1 -o "$work/$tag/hb.$ext" $hb
  done
  c=$(cut -d' ' -f2 "$work/$tag-default.times" | median)
  cf=$(cut -d' ' -f2 "$work/$tag-floor.times" | median)
  ch=$(cut -d' ' -f2 "$work/$tag-hb.times" | median)
  printf '%-26s %8.2f %8.2f %8.2f %9.3f %8.3f %8.3f %9s %9s %9s\n' "$profile" "$c" "$cf" "$ch" \
    "$(paired "$tag-default" "$tag-floor")" "$(paired "$tag-default" "$tag-hb")" \
    "$(paired_wall "$tag-default" "$tag-hb")" \
    "$(ssim "$work/$tag/bench-Title01.$ext" "$vob")" "$(ssim "$work/$tag/floor.$ext" "$vob")" \
    "$(ssim "$work/$tag/hb.$ext" "$vob")"
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
