#!/usr/bin/env bash
# Builds a DVD-Video folder whose picture counts its frames and whose sound beeps at each second, so a test
# can measure how picture and sound line up in an output, after a gap as anywhere else.
#
#   make-counter-dvd.sh DIR [pal|ntsc] [SECONDS] [open]
#
# DIR/VIDEO_TS holds one title (4:3, English audio) of SECONDS (default 24) in three chapters, each its own
# cell (at 0, a third and two thirds of the length). Every picture shows its frame number, counted from 0:
#   - in large digits at the bottom, for a person looking at it;
#   - as a code of 2 rows x 10 blocks of 32x32 pixels, 32 pixels from the top left corner of the 720-pixel
#     wide picture, on a grey field (white a 1, black a 0), for a program: block i (row by row, left to
#     right) is bit i of the frame number for i < 16, and bit i - 16 of (frame number mod 15) for the last
#     four, a check. tests/tools/av-sync.py reads it back.
# The sound (AC-3, stereo) is a 1 kHz beep of 0.1 s starting at each whole second, silence otherwise: the
# beep of second k starts with picture k x the frame rate (k x 25 in PAL; in NTSC the picture shown at k s).
# With "open" the picture is coded as most films on disc are: two B pictures between the others, and each
# group of pictures open (its first pictures shown are predicted from the group before), so a VOBU's first
# pictures cannot be decoded without the one before it.
# Nothing is written when DIR/VIDEO_TS/VIDEO_TS.IFO exists already (the tests cache the disc).
set -euo pipefail

out=${1:?usage: make-counter-dvd.sh DIR [pal|ntsc] [SECONDS]}
std=${2:-pal}
secs=${3:-24}
groups=()
case ${4:-} in
  '') ;;
  open) groups=(-bf 2) ;;
  *) echo "make-counter-dvd.sh: the fourth argument is 'open' or nothing, not '$4'" >&2; exit 2 ;;
esac
[[ $secs =~ ^[0-9]+$ ]] && [ "$secs" -ge 3 ] ||
  { echo "make-counter-dvd.sh: SECONDS must be a whole number from 3 on, not '$secs'" >&2; exit 2; }
# shellcheck source=dvd-build-lib.sh
source "$(dirname "$0")/dvd-build-lib.sh"
dvd_standard "$std"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
[ -f "$font" ] || { echo "make-counter-dvd.sh: $font is missing (fonts-dejavu-core)" >&2; exit 1; }
dvd_begin "$std" ffmpeg dvdauthor

# Block i of the 10x2 code picture: X + 10 Y. Its value is a bit of N (the frame number) or of N mod 15.
bit='mod(floor(if(lt(X+10*Y,16),N,mod(N,15))/pow(2,if(lt(X+10*Y,16),X+10*Y,X+10*Y-16))),2)'
ff -f lavfi -i "testsrc2=size=$size:rate=$rate:duration=$secs" \
   -f lavfi -i "color=c=black:size=10x2:rate=$rate:duration=$secs" \
   -f lavfi -i "aevalsrc='if(lt(mod(t,1),0.1),0.5*sin(2*PI*1000*t),0)':s=48000:d=$secs:c=stereo" \
   -filter_complex "[1:v]format=gray,geq=lum='16+219*$bit',scale=320:64:flags=neighbor,format=yuv420p[code];
     [0:v]drawbox=x=16:y=16:w=352:h=96:color=gray:t=fill[field];
     [field][code]overlay=32:32,
     drawtext=fontfile=$font:text='%{n}':fontsize=120:fontcolor=white:box=1:boxcolor=black@0.8:boxborderw=12:x=(w-tw)/2:y=h-th-48[v]" \
   -map '[v]' -map 2:a -target "$target" "${groups[@]}" -aspect 4:3 -b:v 3000k -maxrate 6000k -bufsize 1835k \
   -b:a 192k -ac 2 "$work/counter.mpg"

chapter() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }
dvd_xml_begin
dvd_titleset "$std" 4:3 en
dvd_pgc "$work/counter.mpg" "0,$(chapter $((secs / 3))),$(chapter $((2 * secs / 3)))"
dvd_titleset_end
dvd_author
