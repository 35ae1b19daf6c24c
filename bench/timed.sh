# Sourced by the benchmarks. timed NAME COMMAND...: runs COMMAND, appends "wall cpu" to $work/NAME.times;
# a failing command ends the benchmark with its last lines.
timed() {
  local name=$1; shift
  /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" >/dev/null 2>"$work/$name.log" ||
    { echo "$name failed:" >&2; tail -5 "$work/$name.log" >&2; exit 1; }
  awk '{printf "%s %.2f\n", $1, $2 + $3}' "$work/time" >>"$work/$name.times"
}

# bench_disc BUILD_DIR SECONDS: the generated one-title PAL disc of SECONDS (made once, kept in BUILD_DIR)
# and a work folder removed when the benchmark exits; sets cli, disc, vob (its title's video file) and work.
# shellcheck disable=SC2034 # cli and vob are for the benchmark that sources this
bench_disc() {
  cli="$PWD/$1/bin/velloric-cli"
  disc="$PWD/$1/bench-dvd-$2"
  bash bench/make-bench-dvd.sh "$disc" "$2" pal
  vob="$disc/VIDEO_TS/VTS_01_1.VOB"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
}

# median: the median of the numbers on standard input, one a line.
median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

# ssim A B: the SSIM of A's pictures against B's (the disc's VOB, or another output), both from their start.
ssim() {
  ffmpeg -hide_banner -nostats -i "$1" -i "$2" -lavfi \
    "[0:v]setpts=PTS-STARTPTS,setsar=1[a];[1:v:0]setpts=PTS-STARTPTS,scale=720:576,setsar=1[b];[a][b]ssim=shortest=1" \
    -f null - 2>&1 | sed -n 's/.* All:\([0-9.]*\).*/\1/p' | tail -1
}

# HandBrakeCLI (Debian package handbrake-cli), installed for a benchmark only when it is missing.
need_handbrake() {
  command -v HandBrakeCLI >/dev/null && return
  local sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get install -y -qq --no-install-recommends handbrake-cli >/dev/null
}

# floor_arguments VOB OUTPUT ARGS...: the direct engine's one-pass arguments ARGS (a dry run's command line
# without its program) made to read VOB instead of the stream and to write OUTPUT (whose extension names the
# output among ARGS) over whatever is there; sets the array floor.
floor_arguments() {
  local vob=$1 output=$2 a; shift 2
  floor=()
  for a in "$@"; do
    case "$a" in
      -n) ;;
      pipe:0) floor+=("$vob") ;;
      *."${output##*.}") floor+=("$output") ;;
      *) floor+=("$a") ;;
    esac
  done
}
