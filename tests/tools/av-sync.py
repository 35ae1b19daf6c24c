#!/usr/bin/python3
"""How picture and sound line up in a file made from the counter disc (scripts/make-counter-dvd.sh).

    av-sync.py FILE [--standard pal|ntsc] [--frames]

Decodes the file's first video and first audio stream with ffmpeg, on the file's own time line (both
streams' timestamps as they are, so a gap or an offset between them shows). Finds each beep's start (the
sound rising above a quarter of its loudest after at least half a second of silence, or at the start of the
sound) and reads the frame number coded in the picture shown at that moment. Prints JSON:

    {"rate": 25.0, "frames": 300, "unreadable_frames": 0,
     "beeps": [{"time": 1.0, "frame": 25, "second": 1, "error_frames": 0.0}, ...]}

time: the beep's start in the file (seconds); frame: the number the picture shown then carries (null when
its code cannot be read); second: the disc's second that beep belongs to; error_frames: frame - second x
rate. In a file in sync the picture shown when the beep of second k starts is the one that began at k s or
the one before it, so error_frames lies in (-1, 0]; sound late by d seconds adds d x rate, sound early takes
it off. --frames adds "video": [[time, frame], ...] for every picture (frame null where unreadable), to check
for pictures held or missing. The code's place is found relative to the picture, after black bars (a
letterboxed output) are left out, so scaled outputs read as well.
"""
import argparse
import array
import json
import re
import subprocess
import sys

# The code on the disc's 720-pixel wide picture: 2 rows of 10 blocks of 32 pixels, from (32, 32).
CODE_X, CODE_Y, BLOCK, COLUMNS = 32, 32, 32, 10
WIDTH, HEIGHT = 360, 288  # the size the pictures are decoded to


def run(args):
    p = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if p.returncode != 0:
        sys.exit('av-sync: %s failed: %s' % (args[0], p.stderr.decode(errors='replace')[-2000:]))
    return p.stdout, p.stderr.decode(errors='replace')


def showinfo_times(log):
    """pts_time of each frame that ffmpeg's showinfo or ashowinfo reported, in order."""
    return [float(m.group(1)) for m in re.finditer(r'pts_time:\s*(-?[0-9.]+)', log)]


def active_area(frame):
    """Rows and columns of the picture that are not black bars: (top, bottom, left, right)."""
    def bar(values):
        return max(values) < 40
    rows = [frame[y * WIDTH:(y + 1) * WIDTH] for y in range(HEIGHT)]
    top = next((y for y in range(HEIGHT) if not bar(rows[y])), 0)
    bottom = next((y for y in range(HEIGHT - 1, -1, -1) if not bar(rows[y])), HEIGHT - 1) + 1
    cols = [bytes(frame[y * WIDTH + x] for y in range(top, bottom)) for x in range(WIDTH)]
    left = next((x for x in range(WIDTH) if not bar(cols[x])), 0)
    right = next((x for x in range(WIDTH - 1, -1, -1) if not bar(cols[x])), WIDTH - 1) + 1
    return top, bottom, left, right


def read_code(frame, area, source_height):
    top, bottom, left, right = area
    sx, sy = (right - left) / 720.0, (bottom - top) / float(source_height)
    bits = []
    for i in range(20):
        cx = left + (CODE_X + BLOCK * (i % COLUMNS) + BLOCK / 2) * sx
        cy = top + (CODE_Y + BLOCK * (i // COLUMNS) + BLOCK / 2) * sy
        x, y = int(cx), int(cy)
        samples = [frame[(y + dy) * WIDTH + x + dx] for dy in (-1, 0, 1) for dx in (-1, 0, 1)]
        bits.append(1 if sum(samples) / 9.0 > 128 else 0)
    n = sum(b << i for i, b in enumerate(bits[:16]))
    check = sum(b << i for i, b in enumerate(bits[16:]))
    return n if n % 15 == check else None


def video(path, source_height):
    raw, log = run(['ffmpeg', '-hide_banner', '-nostdin', '-copyts', '-i', path, '-map', '0:v:0',
                    '-vf', 'scale=%d:%d:flags=area,format=gray,showinfo' % (WIDTH, HEIGHT),
                    '-fps_mode', 'passthrough', '-f', 'rawvideo', '-'])
    times = showinfo_times(log)
    size = WIDTH * HEIGHT
    count = min(len(times), len(raw) // size)
    if count == 0:
        sys.exit('av-sync: %s: no pictures' % path)
    area = active_area(raw[:size])
    return [(times[i], read_code(raw[i * size:(i + 1) * size], area, source_height)) for i in range(count)]


def beeps(path):
    raw, log = run(['ffmpeg', '-hide_banner', '-nostdin', '-copyts', '-i', path, '-map', '0:a:0',
                    '-af', 'ashowinfo', '-f', 's16le', '-acodec', 'pcm_s16le', '-'])
    rate = int(re.search(r'rate:(\d+)', log).group(1))
    channels = int(re.search(r'channels:(\d+)', log).group(1))
    frames = [(float(m.group(1)), int(m.group(2))) for m in
              re.finditer(r'pts_time:\s*(-?[0-9.]+).*?nb_samples:\s*(\d+)', log)]
    samples = array.array('h')
    samples.frombytes(raw[:len(raw) // 2 * 2])
    first = samples[0::channels]  # a beep sounds on every channel
    loudest = max(map(abs, first), default=0)
    if loudest == 0:
        return []
    threshold = loudest // 4
    onsets, at, loud, quiet_since = [], 0, False, float('-inf')  # the start counts as long quiet
    for start, count in frames:
        for i in range(min(count, len(first) - at)):
            t = start + i / float(rate)
            if abs(first[at + i]) > threshold:
                if not loud and t - quiet_since >= 0.5:
                    onsets.append(t)
                loud = True
            elif loud:
                loud, quiet_since = False, t
        at += count
    return onsets


def main():
    parser = argparse.ArgumentParser(description='Beeps and frame numbers of a counter-disc output.')
    parser.add_argument('file')
    parser.add_argument('--standard', choices=['pal', 'ntsc'], default='pal')
    parser.add_argument('--frames', action='store_true', help='list every picture and its number')
    args = parser.parse_args()
    fps = 25.0 if args.standard == 'pal' else 30000 / 1001.0
    source_height = 576 if args.standard == 'pal' else 480
    pictures = video(args.file, source_height)
    result = {'rate': fps, 'frames': len(pictures),
              'unreadable_frames': sum(1 for _, n in pictures if n is None), 'beeps': []}
    for t in beeps(args.file):
        shown = [n for pt, n in pictures if pt <= t + 1e-6]
        frame = shown[-1] if shown else None
        entry = {'time': round(t, 4), 'frame': frame, 'second': None, 'error_frames': None}
        if frame is not None:
            second = int(round(frame / fps))
            entry['second'] = second
            entry['error_frames'] = round(frame - second * fps, 3)
        result['beeps'].append(entry)
    if args.frames:
        result['video'] = [[round(t, 4), n] for t, n in pictures]
    json.dump(result, sys.stdout, indent=1)
    sys.stdout.write('\n')


if __name__ == '__main__':
    main()
