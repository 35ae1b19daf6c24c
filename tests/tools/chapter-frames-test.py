#!/usr/bin/python3
"""A chapter row holds exactly its own pictures, on the counter discs (scripts/make-counter-dvd.sh).

    chapter-frames-test.py BIN_DIR DISC:STANDARD...

Where each chapter begins is read from the title's video file itself, not from its information file: the
navigation pack of each VOBU names the cell the VOBU belongs to and when its first picture is shown, so the
first picture of each cell is known by its frame number. Each chapter (one cell each on these discs) is then
converted without choosing an engine, and the frame numbers the pictures of the output carry
(tests/tools/av-sync.py reads them) must run from the chapter's first picture to its last, one after the
other. The discs' chapters begin a fraction of a second off the whole seconds the rows show, so a range cut at
those seconds shows pictures of the neighbouring chapters. A trimmed range keeps its times to the picture; a
copied picture ("Keep Original") of a chapter begins and ends with the chapter as well, and so does an AVI
file, its pictures with their sound.
"""
import json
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
    """The frame number of each cell's first picture, in the order of the cells in the file, and the number of
    pictures in the file."""
    starts = {}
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
    return ([round((starts[c] - first_ptm) / frame_ticks) for c in sorted(starts)],
            round((end_ptm - first_ptm) / frame_ticks))


def pictures(path, standard):
    out = subprocess.run(['/usr/bin/python3', os.path.join(HERE, 'av-sync.py'), path, '--standard', standard,
                          '--frames'], stdout=subprocess.PIPE, check=True).stdout
    return [frame for _, frame in json.loads(out)['video']]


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
        for given in sys.argv[2:]:
            disc, standard = given.rsplit(':', 1)
            rate, ticks = (25, 3600) if standard == 'pal' else (30000 / 1001, 3003)
            starts, total = cell_first_frames(os.path.join(disc, 'VIDEO_TS', 'VTS_01_1.VOB'), ticks)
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
                out = convert(cli, disc, os.path.join(tmp, '%s-%d' % (standard, k)),
                              ['--chapter', '1:%d' % (k + 1), '--profile', 'H.264 AAC (MKV)'])
                expect_run(what, out and pictures(out, standard), starts[k], ends[k] - 1)
            # Copied rather than encoded: the chapter's cell begins with a group of pictures.
            out = convert(cli, disc, os.path.join(tmp, '%s-copy' % standard),
                          ['--chapter', '1:2', '--profile', 'Keep Original (MKV)'])
            expect_run('%s chapter 2 copied' % standard, out and pictures(out, standard), starts[1], ends[1] - 1)
            # AVI keeps each picture's place rather than its time: each picture stays in its place and with
            # its sound (FFmpeg would move the pictures after the first a place later, behind the sound
            # encoder's delay). The MP3's own delay, which AVI cannot tell, leaves the sound up to a picture
            # later than on the disc, never earlier.
            out = convert(cli, disc, os.path.join(tmp, '%s-avi' % standard),
                          ['--chapter', '1:2', '--profile', 'AVI - MPEG-4 Xvid', '--pieces', '1'])
            expect_run('%s chapter 2 in AVI' % standard, out and pictures(out, standard), starts[1], ends[1] - 1)
            if out:
                on_disc = {b['second']: b['error_frames'] for b in beeps(os.path.join(disc, 'VIDEO_TS',
                                                                                   'VTS_01_1.VOB'), standard)}
                later = [round(b['error_frames'] - on_disc[b['second']], 3) for b in beeps(out, standard)]
                check(later and all(d in (0, 1) for d in later),
                      '%s chapter 2 in AVI: its beeps lie %s pictures off the disc\'s' % (standard, later))
            # A trimmed range is cut at its times: from the picture shown at 5 s to the last before 9 s.
            out = convert(cli, disc, os.path.join(tmp, '%s-trim' % standard),
                          ['--title', '1', '--start', '00:00:05', '--end', '00:00:09', '--profile', 'H.264 AAC (MKV)'])
            first = round(5 * rate)
            expect_run('%s trimmed 5 s to 9 s' % standard, out and pictures(out, standard), first,
                       first + round(4 * rate) - 1)
    print('chapter frames: %d failed' % len(failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
