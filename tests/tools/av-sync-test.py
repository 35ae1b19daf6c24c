#!/usr/bin/python3
"""The sync reader (av-sync.py) on the counter discs themselves: every beep of the disc's title lies with its
picture; sound moved by three and a half frames reads as three or four frames off; a scaled, letterboxed
H.264 copy reads as well as the disc.

    av-sync-test.py PAL_DISC NTSC_DISC SECONDS
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print('FAILED: ' + what)


def sync(path, standard):
    out = subprocess.run(['/usr/bin/python3', os.path.join(HERE, 'av-sync.py'), path, '--standard', standard],
                         stdout=subprocess.PIPE, check=True).stdout
    return json.loads(out)


def ffmpeg(*args):
    subprocess.run(['ffmpeg', '-v', 'error', '-y'] + list(args), check=True)


def main():
    pal, ntsc, seconds = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with tempfile.TemporaryDirectory() as tmp:
        for disc, standard in ((pal, 'pal'), (ntsc, 'ntsc')):
            vob = os.path.join(disc, 'VIDEO_TS', 'VTS_01_1.VOB')
            r = sync(vob, standard)
            check(r['unreadable_frames'] == 0, '%s: %d pictures unreadable' % (standard, r['unreadable_frames']))
            errors = [b['error_frames'] for b in r['beeps']]
            check([b['second'] for b in r['beeps']] == list(range(seconds)),
                  '%s: beeps of seconds %s' % (standard, [b['second'] for b in r['beeps']]))
            check(all(e is not None and -1 < e <= 0.001 for e in errors), '%s: in sync %s' % (standard, errors))

            late = os.path.join(tmp, standard + '-late.mkv')
            ffmpeg('-i', vob, '-itsoffset', '%f' % (3.5 / r['rate']), '-i', vob, '-map', '0:v', '-map', '1:a',
                   '-c', 'copy', late)
            # In NTSC a beep moved by 3.5 frames lands half a frame from a picture's start; a few
            # milliseconds of measuring can tip it to either picture, so a quarter frame is allowed either way.
            errors = [b['error_frames'] for b in sync(late, standard)['beeps']]
            check(len(errors) >= seconds - 1 and all(e is not None and 2.25 < e < 3.75 for e in errors),
                  '%s: sound 3.5 frames late reads as %s' % (standard, errors))
            if standard != 'pal':
                continue

            box = os.path.join(tmp, standard + '-box.mp4')
            ffmpeg('-i', vob, '-vf', 'scale=480:270,pad=480:360:0:45', '-c:v', 'libx264', '-preset', 'ultrafast',
                   '-c:a', 'aac', box)
            r = sync(box, standard)
            check(r['unreadable_frames'] == 0, '%s letterboxed: %d pictures unreadable'
                  % (standard, r['unreadable_frames']))
            check(all(b['error_frames'] is not None and -1 < b['error_frames'] <= 1 for b in r['beeps']),
                  '%s letterboxed: %s' % (standard, [b['error_frames'] for b in r['beeps']]))
    print('%d failure(s)' % len(failures))
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
