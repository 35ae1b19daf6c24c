#!/usr/bin/python3
"""velloric-cli convert on a scratched disc: the counter disc (scripts/make-counter-dvd.sh) as an image served
through the FUSE layer (damaged-disc-fs.py) with three damaged stretches: one inside a VOBU, one across a
cell's end, one over a navigation pack. Each engine (the direct one in one pass and in pieces, the two-stage
one) makes an output whose every stream lasts the range, whose sound stays with its picture after each gap,
and whose notes name the three stretches (their sectors exactly, their places within half a second); the
exit code is 4. --read-errors fail names the first stretch and leaves nothing.

    damaged-convert-test.py COUNTER_DISC BIN_DIR
"""
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SECTOR = 2048
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print('FAILED: ' + what)
    return condition


def navigation_packs(vob):
    """[(sector, start seconds, cell id)] of the VOB's navigation packs."""
    data = open(vob, 'rb').read()
    packs = []
    for i in range(len(data) // SECTOR):
        p = data[i * SECTOR:(i + 1) * SECTOR]
        if p[14:18] == b'\x00\x00\x01\xbb':
            start = struct.unpack('>I', p[0x2d + 12:0x2d + 16])[0]
            packs.append((i, start / 90000, p[0x407 + 27]))
    return packs


def place_of(packs, sector):
    """The title's time of a sector, from the VOBU that holds it."""
    first = packs[0][1]
    for k, (nav, start, _) in enumerate(packs):
        end_sector = packs[k + 1][0] if k + 1 < len(packs) else nav + 200
        if nav <= sector < end_sector:
            length = (packs[k + 1][1] - start) if k + 1 < len(packs) else 0.6
            return start - first + (sector - nav) / (end_sector - nav) * length
    raise ValueError(sector)


def durations(path):
    out = subprocess.run(['ffprobe', '-v', 'error', '-count_packets', '-show_entries',
                          'stream=codec_type,duration:format=duration', '-of', 'json', path],
                         stdout=subprocess.PIPE, check=True).stdout
    info = json.loads(out)
    whole = float(info['format']['duration'])
    return {s['codec_type']: float(s.get('duration', whole)) for s in info['streams']
            if s['codec_type'] in ('video', 'audio')}


def chapters(path):
    out = subprocess.run(['ffprobe', '-v', 'error', '-show_chapters', '-of', 'json', path], stdout=subprocess.PIPE,
                         check=True).stdout
    return [round(float(c['start_time']), 2) for c in json.loads(out)['chapters']]


def sync(path):
    out = subprocess.run(['/usr/bin/python3', os.path.join(HERE, 'av-sync.py'), path], stdout=subprocess.PIPE,
                         check=True).stdout
    return json.loads(out)


def abort_connection(mount):
    """Ends the FUSE connection of mount, whose reads are left waiting (a hung drive's), so that it unmounts."""
    connections = '/sys/fs/fuse/connections'
    if os.path.isdir(connections) and not os.listdir(connections):
        subprocess.run(['mount', '-t', 'fusectl', 'none', connections], stderr=subprocess.DEVNULL)
    for line in open('/proc/self/mountinfo'):
        fields = line.split()
        if fields[4] == mount:
            try:
                with open(os.path.join(connections, fields[2].split(':')[1], 'abort'), 'w') as f:
                    f.write('1')
            except OSError:
                pass


class Layer:
    """The image with chosen sectors unreadable, mounted until closed."""

    def __init__(self, image, mount, bad, read_delay=0, delay=0, rate=0):
        os.makedirs(mount, exist_ok=True)
        self.mount = mount
        self.stats = mount + '.stats'
        self.log = mount + '.log'
        self.process = subprocess.Popen(['/usr/bin/python3', os.path.join(HERE, 'damaged-disc-fs.py'), image, mount,
                                         '--bad', bad, '--stats', self.stats, '--read-delay', str(read_delay),
                                         '--delay', str(delay), '--log', self.log, '--rate', str(rate)])
        deadline = time.time() + 15
        while not os.path.exists(self.stats) and self.process.poll() is None and time.time() < deadline:
            time.sleep(0.05)
        if not os.path.exists(self.stats):
            self.close()
            raise RuntimeError('the layer did not mount (fuse3, python3-fusepy, /dev/fuse?)')
        self.disc = os.path.join(mount, os.path.basename(image))

    def close(self):
        hung = subprocess.run(['fusermount3', '-u', self.mount], stderr=subprocess.DEVNULL).returncode != 0
        if hung: # a read is left waiting in it (a hung drive's)
            abort_connection(self.mount)
            subprocess.run(['fusermount3', '-u', '-z', self.mount], stderr=subprocess.DEVNULL)
        try:
            self.process.wait(2 if hung else 10)
        except subprocess.TimeoutExpired:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired: # a thread of it waits out a failed read's delay
                self.process.kill()
                self.process.wait()


def hung_drive(cli, image, base, stretches, program, tmp):
    """A drive that never answers a read of a damaged part (a drive that hangs): the row fails once the read
    timeout is out, naming where, and leaves nothing; the program ends without waiting for the read."""
    first = stretches[0]
    # MEncoder reads the disc itself, past the program's own looks at the disc (which read each cell's first
    # packs, as the second stretch covers): the last stretch lies where only stage one reads, and the program's
    # copy takes stage one for stalled after 2 s.
    cases = [('direct', cli, first, ['--engine', 'direct', '--pieces', '1']),
             ('in pieces', cli, first, ['--engine', 'direct', '--pieces', '3']),
             ('two stages', cli, stretches[1], ['--engine', 'two-stage']),
             ('two stages, hung in stage one', os.path.join(program, 'velloric-cli'), stretches[-1],
              ['--engine', 'two-stage'])]
    for name, program_cli, (a, b), options in cases:
        tag = name.replace(' ', '').replace(',', '')
        layer = Layer(image, os.path.join(tmp, 'mnt-hung-' + tag), '%d-%d' % (base + a, base + b), delay=3600)
        try:
            out = os.path.join(tmp, 'out-hung-' + tag)
            os.makedirs(out)
            try:
                run = subprocess.run([program_cli, 'convert', layer.disc, '--profile', 'H.264 AAC (MP4)', '--output',
                                      out, '--work-dir', out, '--overwrite', 'overwrite', '--read-timeout', '2']
                                     + options, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=150)
            except subprocess.TimeoutExpired:
                check(False, 'a hung drive, %s: the run did not end' % name)
                continue
            check(run.returncode == 1, 'a hung drive, %s: exit %d: %s' % (name, run.returncode, run.stderr))
            told = 'the drive did not answer a read at sector ' in run.stderr and ' within 2 s' in run.stderr
            check(told or ('hung in stage one' in name and 'stalled' in run.stderr),
                  'a hung drive, %s: %s' % (name, run.stderr))
            check(os.listdir(out) == [], 'a hung drive, %s leaves %s' % (name, os.listdir(out)))
        finally:
            layer.close()


def stopped_in_a_hung_read(cli, image, base, stretches, tmp):
    """Ctrl+C while a read is left waiting: the run stops at once, as stopped (130), and leaves nothing."""
    a, b = stretches[0]
    layer = Layer(image, os.path.join(tmp, 'mnt-hung-stop'), '%d-%d' % (base + a, base + b), delay=3600)
    try:
        out = os.path.join(tmp, 'out-hung-stop')
        os.makedirs(out)
        run = subprocess.Popen([cli, 'convert', layer.disc, '--profile', 'H.264 AAC (MP4)', '--output', out,
                                '--work-dir', out, '--overwrite', 'overwrite', '--engine', 'direct', '--pieces', '1'],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        time.sleep(3)
        run.send_signal(signal.SIGINT)
        try:
            _, errors = run.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            run.kill()
            _, errors = run.communicate()
        check(run.returncode == 130, 'Ctrl+C in a hung read: exit %d: %s' % (run.returncode, errors))
        check('failed' not in errors, 'Ctrl+C in a hung read: %s' % errors)
        check(os.listdir(out) == [], 'Ctrl+C in a hung read leaves %s' % os.listdir(out))
    finally:
        layer.close()


def nothing_reads(cli, image, base, sectors, tmp):
    """A title none of whose sectors reads: a clear failure after a bounded number of failed reads, not an hour
    of retries on a drive that takes seconds over each; nothing is left."""
    layer = Layer(image, os.path.join(tmp, 'mnt-nothing'), '%d+%d' % (base, sectors))
    try:
        out = os.path.join(tmp, 'out-nothing')
        os.makedirs(out)
        run = subprocess.run([cli, 'convert', layer.disc, '--profile', 'H.264 AAC (MP4)', '--output', out,
                              '--work-dir', out, '--overwrite', 'overwrite', '--engine', 'direct', '--pieces', '1'],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)
        failed = int(dict(line.split() for line in open(layer.stats))['failed_reads'])
        check(run.returncode == 1, 'nothing reads: exit %d: %s' % (run.returncode, run.stderr))
        check('of the picture could not be read' in run.stderr, 'nothing reads: %s' % run.stderr)
        check(failed <= 150, 'nothing reads: %d failed reads' % failed)
        check(os.listdir(out) == [], 'nothing reads leaves %s' % os.listdir(out))
    finally:
        layer.close()


def sectors_read_again(log, skip_lines, first, last):
    """The sectors from first to last that the reads logged after the first skip_lines lines read more than once."""
    seen, again = set(), set()
    with open(log) as f:
        for line in f.readlines()[skip_lines:]:
            offset, size = map(int, line.split())
            for sector in range(max(first, offset // SECTOR), min(last + 1, (offset + size - 1) // SECTOR + 1)):
                (again if sector in seen else seen).add(sector)
    return sorted(again)


def log_lines(log):
    return sum(1 for _ in open(log)) if os.path.exists(log) else 0


def reads_once(cli, image, vob, vob_first, vob_bytes, tmp):
    """A row in pieces reads the disc once, as one pass does: each piece its own part, and the sound gathered from
    the pieces' reads rather than read again; the output's sound still lies with its pictures."""
    layer = Layer(image, os.path.join(tmp, 'mnt-once'), '')
    read = {}
    try:
        for pieces in ('1', '2'):
            out = os.path.join(tmp, 'out-once-' + pieces)
            os.makedirs(out)
            before = int(dict(line.split() for line in open(layer.stats))['bytes_read'])
            lines = log_lines(layer.log)
            run = subprocess.run([cli, 'convert', layer.disc, '--profile', 'H.264 AAC (MKV)', '--output', out,
                                  '--work-dir', out, '--overwrite', 'overwrite', '--pieces', pieces],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)
            read[pieces] = int(dict(line.split() for line in open(layer.stats))['bytes_read']) - before
            if pieces == '1':
                # Every sector of the title's video file once: the navigation pack that leads each VOBU too.
                again = sectors_read_again(layer.log, lines, vob_first, vob_first + vob_bytes // SECTOR - 1)
                check(not again, 'read once: %d sectors of the title read more than once in one pass, from %s'
                      % (len(again), again[:5]))
            if not check(run.returncode == 0, 'read once, %s pieces: exit %d: %s' % (pieces, run.returncode,
                                                                                     run.stderr[-2000:])):
                continue
            if pieces == '2':
                # The disc is faster than the encoders: each reader reads while the other waits for its encoder,
                # rather than the second waiting for the first to read its whole part.
                turns = halves_taken_turns(layer.log, lines)
                print('read once: the pieces read by turns, %d times' % turns)
                check(turns >= 6, 'read once: the pieces read by turns only %d times' % turns)
            r = sync(os.path.join(out, os.listdir(out)[0]))
            errors = [b['error_frames'] for b in r['beeps']]
            check(len(errors) == 24 and all(e is not None and -1 < e <= 0.001 for e in errors),
                  'read once, %s pieces: beeps %s' % (pieces, errors))
        # The looks at the disc before the stream starts (its opening, its pictures' fields spread over it) are
        # handed out from memory when the stream gets there: one pass reads the title's video file once, with
        # the information files. The pieces' own looks (where each begins) cost a little more: 1.074x on this
        # disc, where each piece reading its first stretch again made it 1.14x.
        check(read.get('1', 0) <= 1.05 * vob_bytes,
              'read once: %d bytes in one pass for a title of %d' % (read.get('1', 0), vob_bytes))
        check(read.get('2', 0) <= 1.10 * read.get('1', 0),
              'read once: %d bytes in pieces, %d in one pass' % (read.get('2', 0), read.get('1', 0)))
        # MEncoder reads the disc itself, twice (its opening look, then stage one); the program's own looks at
        # the row (its scrambling, its fields, its chapters) share the row's first packs and are held to about a
        # fortieth of it.
        out = os.path.join(tmp, 'out-once-two')
        os.makedirs(out)
        before = int(dict(line.split() for line in open(layer.stats))['bytes_read'])
        run = subprocess.run([cli, 'convert', layer.disc, '--profile', 'H.264 AAC (MKV)', '--output', out,
                              '--work-dir', out, '--overwrite', 'overwrite', '--engine', 'two-stage'],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)
        two = int(dict(line.split() for line in open(layer.stats))['bytes_read']) - before
        check(run.returncode == 0, 'read once, two stages: exit %d: %s' % (run.returncode, run.stderr[-2000:]))
        print('read once: %d bytes in one pass, %d in pieces, %d in two stages' % (read.get('1', 0),
                                                                                read.get('2', 0), two))
        # On this 24 s disc: 1.060x the title, the rest the information files that each opening of the disc
        # reads, the program's and MEncoder's (the looks at full size made it 1.95x; each reading the opening for
        # itself, 2.61x). A two-minute title: 1.028x.
        check(two <= 1.07 * vob_bytes, 'read once: %d bytes in two stages for a title of %d' % (two, vob_bytes))
        # A trimmed row (4-13 s, from inside the first cell into the second) reads its own VOBUs, not its cells
        # whole (16 s): from the VOBU a little before its start to the sound behind its last picture.
        span = int(subprocess.run(['/usr/bin/python3', os.path.join(HERE, 'range-bytes.py'), vob, '4', '13'],
                                  stdout=subprocess.PIPE, check=True).stdout)
        for pieces in ('1', '2'):
            out = os.path.join(tmp, 'out-once-trim-' + pieces)
            os.makedirs(out)
            before = int(dict(line.split() for line in open(layer.stats))['bytes_read'])
            run = subprocess.run([cli, 'convert', layer.disc, '--profile', 'H.264 AAC (MKV)', '--output', out,
                                  '--work-dir', out, '--overwrite', 'overwrite', '--pieces', pieces, '--title', '1',
                                  '--start', '00:00:04', '--end', '00:00:13'],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)
            trimmed = int(dict(line.split() for line in open(layer.stats))['bytes_read']) - before
            check(run.returncode == 0, 'read once, trimmed: exit %d: %s' % (run.returncode, run.stderr[-2000:]))
            print('read once: a trimmed row in %s pieces read %d bytes, its VOBUs %d' % (pieces, trimmed, span))
            check(trimmed <= 1.25 * span, 'read once: a trimmed row in %s pieces read %d bytes, its VOBUs hold %d'
                  % (pieces, trimmed, span))
        # A chapter row: what is looked at where its cell begins (whether its first group needs the cell
        # before) is handed to the stream, not read again.
        out = os.path.join(tmp, 'out-once-chapter')
        os.makedirs(out)
        lines = log_lines(layer.log)
        run = subprocess.run([cli, 'convert', layer.disc, '--profile', 'H.264 AAC (MKV)', '--output', out,
                              '--work-dir', out, '--overwrite', 'overwrite', '--pieces', '1', '--chapter', '1:2'],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)
        check(run.returncode == 0, 'read once, a chapter: exit %d: %s' % (run.returncode, run.stderr[-2000:]))
        again = sectors_read_again(layer.log, lines, vob_first, vob_first + vob_bytes // SECTOR - 1)
        check(not again, 'read once: a chapter row read %d sectors of the title more than once, from %s'
              % (len(again), again[:5]))
    finally:
        layer.close()


def halves_taken_turns(log, skip_lines):
    """How often the reads logged after the first skip_lines lines went from one half of the title to the other."""
    with open(log) as f:
        reads = [int(line.split()[0]) // SECTOR for line in f.readlines()[skip_lines:]
                 if int(line.split()[1]) >= 8 * SECTOR]
    middle = (min(reads) + max(reads)) / 2
    halves = [sector >= middle for sector in reads]
    return sum(1 for a, b in zip(halves, halves[1:]) if a != b)


def drive_speed_disc(cli, program, tmp):
    """A disc that gives its packs at drive speed keeps one encoder busy by itself: Auto makes a long row of it in
    one pass (pieces would only add their cuts and their join) and says so, reading it once; from a fast disc
    the same row is made in pieces. Pieces asked for take turns at such a disc, the first piece's reader first:
    it is read from one place at a time, not from both by turns."""
    disc = os.path.join(tmp, 'long')
    subprocess.run(['bash', os.path.join(HERE, '..', '..', 'bench', 'make-bench-dvd.sh'), disc, '61', 'pal'],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    image = os.path.join(tmp, 'long.iso')
    subprocess.run(['genisoimage', '-quiet', '-dvd-video', '-o', image, disc], check=True)
    title = os.path.getsize(os.path.join(disc, 'VIDEO_TS', 'VTS_01_1.VOB'))
    note = 'made in one pass: the disc gives its packs at'
    layer = Layer(image, os.path.join(tmp, 'mnt-drive-speed'), '', rate=4)
    try:
        for source, slow in ((layer.disc, True), (disc, False)):
            out = os.path.join(tmp, 'out-drive-speed' if slow else 'out-image-speed')
            os.makedirs(out)
            run = subprocess.run([cli, 'convert', source, '--output', out, '--work-dir', out, '--pieces', 'auto'],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)
            check(run.returncode == 0, 'a slow disc: exit %d: %s' % (run.returncode, run.stderr[-2000:]))
            check((note in run.stderr) == slow, 'a %s disc: %s' % ('slow' if slow else 'fast', run.stderr[-2000:]))
        read = int(dict(line.split() for line in open(layer.stats))['bytes_read'])
        check(read <= 1.05 * title, 'a slow disc: %d bytes read for a title of %d' % (read, title))
        # Encoders of a small picture keep up with the disc: the first reader keeps it until its part is read.
        # Each reading a 128 KiB read in turn went from half to half about 200 times.
        lines = log_lines(layer.log)
        out = os.path.join(tmp, 'out-drive-speed-pieces')
        os.makedirs(out)
        # The second piece's encoder waits the while for its reader's turn, and is not taken for stalled (the
        # program's copy stalls after 2 s).
        run = subprocess.run([os.path.join(program, 'velloric-cli'), 'convert', layer.disc, '--output', out,
                              '--work-dir', out, '--pieces', '2', '--size', '176x144'],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)
        check(run.returncode == 0, 'pieces at drive speed: exit %d: %s' % (run.returncode, run.stderr[-2000:]))
        turns = halves_taken_turns(layer.log, lines)
        check(turns <= 40, 'pieces at drive speed: the reads went from half to half %d times' % turns)
    finally:
        layer.close()


def main():
    disc, bindir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    cli = os.path.join(bindir, 'velloric-cli')
    vob = os.path.join(disc, 'VIDEO_TS', 'VTS_01_1.VOB')
    packs = navigation_packs(vob)
    seconds = 24
    with tempfile.TemporaryDirectory() as tmp:
        image = os.path.join(tmp, 'counter.iso')
        subprocess.run(['genisoimage', '-quiet', '-dvd-video', '-V', 'COUNTER', '-o', image, disc], check=True)
        base = open(image, 'rb').read().find(open(vob, 'rb').read(4 * SECTOR)) // SECTOR
        # Inside the VOBU that starts at 3 s; across the start of the second cell; over the navigation pack of the
        # VOBU that starts at 18 s.
        first = packs[0][1]
        inside = next(n for n, s, _ in packs if s - first >= 3.0)
        cell = next(n for n, _, c in packs if c == 2)
        nav = next(n for n, s, _ in packs if s - first >= 18.0)
        stretches = [(inside + 30, inside + 40), (cell - 20, cell + 40), (nav - 5, nav + 5)]
        places = [place_of(packs, a) for a, _ in stretches]
        # The picture comes back with the first VOBU after each stretch.
        first_time = packs[0][1]
        backs = [next(s - first_time for n, s, _ in packs if n > b) for _, b in stretches]
        bad = ','.join('%d-%d' % (base + a, base + b) for a, b in stretches)
        layer = Layer(image, os.path.join(tmp, 'mnt'), bad)
        try:
            cases = [('direct, one pass', 'H.264 AAC (MKV)', ['--engine', 'direct', '--pieces', '1']),
                     ('direct, in pieces', 'H.264 AAC (MP4)', ['--engine', 'direct', '--pieces', '3']),
                     ('direct, AVI', 'AVI - MPEG-4 Xvid', ['--engine', 'direct', '--pieces', '1']),
                     ('direct, Keep Original', 'Keep Original (MKV)', ['--engine', 'direct']),
                     ('two stages', 'H.264 AAC (MP4)', ['--engine', 'two-stage']),
                     ('two stages at once', 'H.264 AAC (MKV)', ['--engine', 'two-stage', '--overlap'])]
            # The chapters of the disc as a healthy reading marks them.
            healthy = os.path.join(tmp, 'healthy')
            os.makedirs(healthy)
            subprocess.run([cli, 'convert', disc, '--profile', 'H.264 AAC (MKV)', '--output', healthy, '--work-dir',
                            healthy, '--overwrite', 'overwrite', '--engine', 'direct', '--pieces', '1'],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            marks = chapters(os.path.join(healthy, os.listdir(healthy)[0]))
            check(len(marks) == 3, 'the healthy output has chapters %s' % marks)
            for name, profile, options in cases:
                out = os.path.join(tmp, 'out-' + str(len(failures)) + name.replace(' ', '').replace(',', ''))
                work = out + '-work'
                os.makedirs(out)
                os.makedirs(work)
                run = subprocess.run([cli, 'convert', layer.disc, '--profile', profile, '--output', out,
                                      '--work-dir', work, '--overwrite', 'overwrite', '--progress', 'json'] + options,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                check(run.returncode == 4, '%s: exit %d, not 4: %s' % (name, run.returncode, run.stderr[-2000:]))
                events = [json.loads(line) for line in run.stdout.splitlines() if '"event"' in line]
                found = [(e['first_sector'], e['last_sector']) for e in events if e.get('event') == 'damaged']
                check(found == [(base + a, base + b) for a, b in stretches],
                      '%s: damaged sectors %s, not %s' % (name, found, stretches))
                for e, place, back in zip([e for e in events if e.get('event') == 'damaged'], places, backs):
                    check(abs(e['at'] - place) <= 0.5, '%s: a stretch told at %.2f s, not %.2f' % (name, e['at'], place))
                    check(abs(e['at'] + e['lost'] - back) <= 0.1,
                          '%s: a stretch told to end at %.2f s, not %.2f' % (name, e['at'] + e['lost'], back))
                check(run.stderr.count('Damaged: ') == 3, '%s: the stretches on standard error: %s' % (name, run.stderr))
                outputs = [f for f in os.listdir(out)]
                if not check(len(outputs) == 1, '%s: outputs %s' % (name, outputs)):
                    continue
                path = os.path.join(out, outputs[0])
                if not path.endswith('.avi'):
                    check(chapters(path) == marks, '%s: chapters at %s, not %s' % (name, chapters(path), marks))
                for kind, length in durations(path).items():
                    check(abs(length - seconds) <= 0.25, '%s: the %s lasts %.3f s, not %d' % (name, kind, length, seconds))
                lost = [(e['at'], e['at'] + e['lost']) for e in events if e.get('event') == 'damaged']
                beeps = sync(path)['beeps']
                # Each beep whose picture was read lies with it as before the first gap (in AVI a frame early).
                clear = [b for b in beeps if b['frame'] is not None and
                         not any(a - 0.2 <= b['time'] <= z + 0.2 for a, z in lost)]
                before = [b['error_frames'] for b in clear if b['time'] < lost[0][0]]
                after = [b['error_frames'] for b in clear if b['time'] > lost[0][1]]
                check(len(before) >= 2 and len(after) >= 15, '%s: beeps read %s' % (name, beeps))
                if before:
                    ref = sorted(before)[len(before) // 2]
                    check(all(abs(e - ref) <= 1.001 for e in after),
                          '%s: the sound after the gaps is off by %s frames (%s before)' % (name, after, ref))
            # Rows that fail, naming why, and leave nothing: more picture lost than allowed (saying how much),
            # and told to fail (naming the first stretch).
            for options, said in ((['--most-seconds-lost', '1'],
                                   ' s of the picture could not be read, more than the 1 s a row may lose'),
                                  (['--read-errors', 'fail'], 'sector %d cannot be read' % (base + stretches[0][0]))):
                name = ' '.join(options)
                out = os.path.join(tmp, 'out' + options[0])
                os.makedirs(out)
                run = subprocess.run([cli, 'convert', layer.disc, '--profile', 'H.264 AAC (MP4)', '--output', out,
                                      '--work-dir', out, '--overwrite', 'overwrite', '--engine', 'direct'] + options,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                check(run.returncode == 1, '%s: exit %d' % (name, run.returncode))
                check(said in run.stderr, '%s: %s' % (name, run.stderr))
                check(os.listdir(out) == [], '%s leaves %s' % (name, os.listdir(out)))
        finally:
            layer.close()

        # A drive that takes half a second over each failed read: the status says what is going on, and the
        # encoder, which waits meanwhile, is not taken for stalled (the program's copy stalls after 2 s).
        layer = Layer(image, os.path.join(tmp, 'mnt-slow'), '%d-%d' % (base + stretches[0][0], base + stretches[0][1]),
                      delay=0.5)
        try:
            program = os.path.join(tmp, 'program')
            os.makedirs(program)
            shutil.copy2(cli, program)
            for name in os.listdir(bindir):
                if name not in ('velloric', 'velloric-cli', 'Preferences.ini'):
                    os.symlink(os.path.join(bindir, name), os.path.join(program, name))
            with open(os.path.join(program, 'Preferences.ini'), 'w') as f:
                f.write('[Main]\r\nStall Seconds=2\r\n')
            out = os.path.join(tmp, 'out-slow')
            os.makedirs(out)
            run = subprocess.run([os.path.join(program, 'velloric-cli'), 'convert', layer.disc, '--profile',
                                  'H.264 AAC (MKV)', '--output', out, '--work-dir', out, '--overwrite', 'overwrite',
                                  '--engine', 'direct', '--pieces', '1'],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            check(run.returncode == 4, 'a slow damaged part: exit %d: %s' % (run.returncode, run.stderr))
            check('Reading past a damaged part of the disc at 00:00:03...' in run.stderr,
                  'a slow damaged part: the status %s' % run.stderr)
        finally:
            layer.close()

        # A disc that goes away during the run (a drive unplugged): the row fails naming it, nothing is left.
        layer = Layer(image, os.path.join(tmp, 'mnt-gone'), '', read_delay=0.02)
        try:
            out = os.path.join(tmp, 'out-gone')
            os.makedirs(out)
            run = subprocess.Popen([cli, 'convert', layer.disc, '--profile', 'H.264 AAC (MP4)', '--output', out,
                                    '--work-dir', out, '--overwrite', 'overwrite', '--engine', 'direct',
                                    '--pieces', '1'], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            time.sleep(3)
            layer.process.terminate() # it unmounts as it goes
            layer.process.wait(10)
            _, errors = run.communicate(timeout=120)
            check(run.returncode == 1, 'a disc gone: exit %d: %s' % (run.returncode, errors))
            check('the disc is gone' in errors, 'a disc gone: %s' % errors)
            check(os.listdir(out) == [], 'a disc gone leaves %s' % os.listdir(out))
        finally:
            layer.close()
        reads_once(cli, image, vob, base, os.path.getsize(vob), tmp)
        drive_speed_disc(cli, program, tmp)
        hung_drive(cli, image, base, stretches, program, tmp)
        nothing_reads(cli, image, base, os.path.getsize(vob) // SECTOR, tmp)
        stopped_in_a_hung_read(cli, image, base, stretches, tmp)
    if failures:
        print('%d checks failed' % len(failures))
        return 1
    print('all checks passed')
    return 0


if __name__ == '__main__':
    sys.exit(main())
