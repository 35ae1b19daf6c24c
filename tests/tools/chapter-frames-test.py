#!/usr/bin/python3
"""A chapter row holds exactly its own pictures, on the counter discs (scripts/make-counter-dvd.sh).

    chapter-frames-test.py BIN_DIR DISC:STANDARD[:open]...

A disc marked open has open groups of pictures (two B pictures ahead of each group's first, predicted from
the group before), as films on disc have, also where a cell begins: a chapter's first pictures decode only
from the cell before it, and a trimmed range's only from the VOBU before the one that holds its start.

Where each chapter begins is read from the title's video file itself, not from its information file: the
navigation pack of each VOBU names the cell the VOBU belongs to and when its first picture is shown, so the
first picture of each cell is known by its frame number. Each chapter (one cell each on these discs) is then
converted without choosing an engine, and the frame numbers the pictures of the output carry
(tests/tools/av-sync.py reads them) must run from the chapter's first picture to its last, one after the
other. The discs' chapters begin a fraction of a second off the whole seconds the rows show, so a range cut at
those seconds shows pictures of the neighbouring chapters. A trimmed range keeps its times to the picture; a
copied picture ("Keep Original") of a chapter begins and ends with the chapter as well, and so does an AVI
file, its pictures with their sound. A trimmed range, begun and ended well inside cells (so the reader reads
neither cell whole), holds its pictures exactly and its sound to its last picture, in step with them, by
each engine and way of converting.
"""
import json
import math
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SECTOR = 2048
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print('FAILED: ' + what)


def cell_first_frames(vob, frame_ticks):
    """The frame number of each cell's first picture, in the order of the cells in the file, the number of
    pictures in the file, and the frame number of each VOBU's first picture shown."""
    starts = {}
    vobus = []
    first_ptm = None
    end_ptm = 0
    with open(vob, 'rb') as f:
        while True:
            pack = f.read(SECTOR)
            if len(pack) < SECTOR:
                break
            # A navigation pack: its PCI packet (private stream 2, substream 0) follows the system header,
            # its DSI packet (substream 1) at 0x400.
            if pack[0x26:0x2a] != b'\x00\x00\x01\xbf' or pack[0x2c] != 0 or pack[0x406] != 1:
                continue
            s_ptm, e_ptm = struct.unpack('>II', pack[0x39:0x41])
            end_ptm = max(end_ptm, e_ptm)
            cell = pack[0x422]
            if first_ptm is None:
                first_ptm = s_ptm
            starts.setdefault(cell, s_ptm)
            vobus.append(round((s_ptm - first_ptm) / frame_ticks))
    return ([round((starts[c] - first_ptm) / frame_ticks) for c in sorted(starts)],
            round((end_ptm - first_ptm) / frame_ticks), vobus)


def pictures(path, standard, times=False):
    """The frame number each picture of the file carries, in order; with times, (time, frame) pairs."""
    out = subprocess.run(['/usr/bin/python3', os.path.join(HERE, 'av-sync.py'), path, '--standard', standard,
                          '--frames'], stdout=subprocess.PIPE, check=True).stdout
    return [tuple(shown) if times else shown[1] for shown in json.loads(out)['video']]


def beeps(path, standard):
    out = subprocess.run(['/usr/bin/python3', os.path.join(HERE, 'av-sync.py'), path, '--standard', standard],
                         stdout=subprocess.PIPE, check=True).stdout
    return json.loads(out)['beeps']


def convert(cli, disc, out, args):
    os.makedirs(out)
    run = subprocess.run([cli, 'convert', disc, '--output', out, '--overwrite', 'overwrite'] + args,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    made = os.listdir(out)
    if run.returncode != 0 or len(made) != 1:
        check(False, '%s %s: exit %d, made %s: %s' % (disc, ' '.join(args), run.returncode, made,
                                                      run.stderr.decode(errors='replace')[-1500:]))
        return None
    return os.path.join(out, made[0])


def stream_ends(path):
    """The end (seconds) of the file's video and of its sound."""
    out = subprocess.run(['ffprobe', '-v', 'error', '-show_entries', 'packet=stream_index,pts_time,duration_time',
                          '-of', 'csv=p=0', path], stdout=subprocess.PIPE, check=True).stdout.decode()
    kinds = subprocess.run(['ffprobe', '-v', 'error', '-show_entries', 'stream=index,codec_type', '-of',
                            'csv=p=0', path], stdout=subprocess.PIPE, check=True).stdout.decode().split()
    kind = {int(k.split(',')[0]): k.split(',')[1] for k in kinds}
    ends = {}
    for line in out.split():
        index, pts, duration = line.split(',')[:3]
        if pts in ('', 'N/A'):
            continue
        what = kind.get(int(index))
        end = float(pts) + (float(duration) if duration not in ('', 'N/A') else 0)
        ends[what] = max(ends.get(what, end), end)
    return ends.get('video'), ends.get('audio')


def expect_trimmed(what, path, standard, rate, start, end, on_disc, copied=False, open_groups=False):
    """A trimmed output: its pictures from the one shown at start to the last before end, its beeps where the
    disc has them, its sound on to its last picture's end. A copy begins with the group that holds start (on
    a disc of open groups, without the two pictures that open it, which need the group before) and may end
    with the next group's first picture, which FFmpeg's copy keeps by its decoding time."""
    shown = path and pictures(path, standard, times=True)
    if not shown:
        return
    got = [frame for _, frame in shown]
    first, last = round(start * rate), round(end * rate) - 1
    if copied:
        check(first - 18 <= got[0] <= first + (2 if open_groups else 0) and last in got,  # 18: NTSC's group
              '%s: pictures %s to %s, not from the group of %d to %d' % (what, got[0], got[-1], first, last))
        upto = got[:got.index(last) + 1] if last in got else got
        check(upto == list(range(got[0], last + 1)), '%s: pictures held or missing' % what)
    else:
        expect_run(what, got, first, last)
    off = [round(b['error_frames'] - on_disc[b['second']], 3) for b in beeps(path, standard)]
    check(len(off) >= int(end - start) - 1 and all(abs(d) <= 1 for d in off),
          '%s: its beeps lie %s pictures off the disc\'s' % (what, off))
    ends = [t + 1 / rate for t, frame in shown if frame == last]
    _, audio = stream_ends(path)
    check(ends and audio is not None and audio >= ends[0] - 0.05,
          '%s: the sound ends at %s s, the last picture at %s s' % (what, audio, ends))


def expect_run(what, got, first, last):
    if not got:
        return
    check(None not in got, '%s: %d pictures unreadable' % (what, got.count(None)))
    check(got[0] == first and got[-1] == last,
          '%s: pictures %s to %s, not the chapter\'s %d to %d' % (what, got[0], got[-1], first, last))
    check(got == list(range(got[0], got[0] + len(got))), '%s: pictures held or missing' % what)


def main():
    cli = os.path.join(sys.argv[1], 'velloric-cli')
    with tempfile.TemporaryDirectory() as tmp:
        for n, given in enumerate(sys.argv[2:]):
            disc, standard = given.split(':')[:2]
            work = os.path.join(tmp, str(n))
            open_groups = given.endswith(':open')
            rate, ticks = (25, 3600) if standard == 'pal' else (30000 / 1001, 3003)
            starts, total, vobus = cell_first_frames(os.path.join(disc, 'VIDEO_TS', 'VTS_01_1.VOB'), ticks)
            listing = json.loads(subprocess.run([cli, 'list', disc], stdout=subprocess.PIPE, check=True).stdout)
            title = listing['titles'][0]
            check(len(starts) == len(title['chapters']) == 3, '%s: cells %s' % (standard, starts))
            # The discs are made so that the chapters do not begin on whole seconds.
            check(all(s % round(rate) for s in starts[1:]), '%s: cells begin on whole seconds %s' % (standard, starts))
            ends = starts[1:] + [total]
            for k, chapter in enumerate(title['chapters']):
                what = '%s chapter %d' % (standard, k + 1)
                # The cell table counts NTSC pictures at 30 a second: its times may be most of a picture off.
                check(abs(chapter['startSeconds'] * rate - starts[k]) < 1 and
                      abs(chapter['endSeconds'] * rate - ends[k]) < 1,
                      '%s: listed from %s s to %s s, its cells run from picture %d to %d' %
                      (what, chapter['startSeconds'], chapter['endSeconds'], starts[k], ends[k] - 1))
                out = convert(cli, disc, os.path.join(work, '%s-%d' % (standard, k)),
                              ['--chapter', '1:%d' % (k + 1), '--profile', 'H.264 AAC (MKV)'])
                expect_run(what, out and pictures(out, standard), starts[k], ends[k] - 1)
            # Copied rather than encoded: the chapter's cell begins with a group of pictures.
            out = convert(cli, disc, os.path.join(work, '%s-copy' % standard),
                          ['--chapter', '1:2', '--profile', 'Keep Original (MKV)'])
            # A copy cannot show the B pictures that open an open group: they need the cell before.
            expect_run('%s chapter 2 copied' % standard, out and pictures(out, standard),
                       starts[1] + (2 if open_groups else 0), ends[1] - 1)
            # AVI keeps each picture's place rather than its time: each picture stays in its place and with
            # its sound (FFmpeg would move the pictures after the first a place later, behind the sound
            # encoder's delay). The MP3's own delay, which AVI cannot tell, leaves the sound up to a picture
            # later than on the disc, never earlier.
            out = convert(cli, disc, os.path.join(work, '%s-avi' % standard),
                          ['--chapter', '1:2', '--profile', 'AVI - MPEG-4 Xvid', '--pieces', '1'])
            expect_run('%s chapter 2 in AVI' % standard, out and pictures(out, standard), starts[1], ends[1] - 1)
            if out:
                on_disc = {b['second']: b['error_frames'] for b in beeps(os.path.join(disc, 'VIDEO_TS',
                                                                                   'VTS_01_1.VOB'), standard)}
                later = [round(b['error_frames'] - on_disc[b['second']], 3) for b in beeps(out, standard)]
                check(later and all(d in (0, 1) for d in later),
                      '%s chapter 2 in AVI: its beeps lie %s pictures off the disc\'s' % (standard, later))
            # A trimmed range is cut at its times: from the picture shown at its start to the last before its
            # end. 5-9 s ends in the second cell; the other lies well inside the first, from where the first
            # VOBU after 2 s begins to where the first after 3 s more begins (to the millisecond: in PAL
            # exactly), so that a stream begun at the VOBU that holds the start cannot decode its first
            # pictures on a disc of open groups.
            on_disc = {b['second']: b['error_frames']
                       for b in beeps(os.path.join(disc, 'VIDEO_TS', 'VTS_01_1.VOB'), standard)}
            at = lambda after: math.floor(next(f for f in vobus if f / rate > after) / rate * 1000) / 1000
            inside = (at(2), at(at(2) + 3))
            trims = [((5, 9), ['--profile', 'H.264 AAC (MKV)']),
                     (inside, ['--profile', 'H.264 AAC (MKV)']),
                     (inside, ['--profile', 'H.264 AAC (MKV)', '--pieces', '2']),
                     (inside, ['--profile', 'AVI - MPEG-4 Xvid']),
                     (inside, ['--profile', 'Keep Original (MKV)'])]
            for n, ((start, end), args) in enumerate(trims):
                what = '%s trimmed %s s to %s s, %s' % (standard, start, end, ' '.join(args[1:]))
                out = convert(cli, disc, os.path.join(work, '%s-trim-%d' % (standard, n)),
                              ['--title', '1', '--start', '00:00:%06.3f' % start, '--end', '00:00:%06.3f' % end]
                              + args)
                expect_trimmed(what, out, standard, rate, start, end, on_disc, copied='Keep Original' in args[1],
                               open_groups=open_groups)
    print('chapter frames: %d failed' % len(failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
