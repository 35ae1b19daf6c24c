#!/usr/bin/python3
"""A shelf of discs planned, run, killed and run again: every row made once, whole.

    shelf-test.py BIN_DIR PLAYALL_DISC OTHER_DISC

Two images of the play-all disc (two episodes each, a play-all and a repeat beside them) are planned with
--rows episodes and a name template: four rows, numbered across the discs. The run is killed with SIGKILL in
the middle of a row, then run again: each row is made once (one outcome each, no file twice, no partial file
left), and each output is checked with ffprobe. Two runs at once on a fresh plan make each row once. A plan
that is damaged or of another version is refused by name; a disc whose image was replaced by another disc is
refused by name, and the status says why.
"""
import glob
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print('FAILED: ' + what)


def cli(bin_dir, *args, **kw):
    return subprocess.run([os.path.join(bin_dir, 'velloric-cli')] + list(args), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, **kw)


def image(disc, label, path):
    subprocess.run(['genisoimage', '-quiet', '-dvd-video', '-V', label, '-o', path, disc], check=True)


def outcomes(plan):
    """Every outcome line of the plan's ledger, in order."""
    if not os.path.exists(plan + '.outcomes'):
        return []
    with open(plan + '.outcomes') as f:
        return [json.loads(line) for line in f if line.strip()]


def duration(path, stream):
    out = subprocess.run(['ffprobe', '-v', 'error', '-select_streams', stream, '-show_entries',
                          'stream=duration:format=duration', '-of', 'json', path], stdout=subprocess.PIPE,
                         text=True).stdout
    info = json.loads(out or '{}')
    values = [s.get('duration') for s in info.get('streams', [])] + [info.get('format', {}).get('duration')]
    values = [float(v) for v in values if v not in (None, 'N/A')]
    return values[0] if values else None


def kill_mid_row(bin_dir, plan, out):
    """Runs the plan and kills the run with SIGKILL while a row's output is being written."""
    run = subprocess.Popen([os.path.join(bin_dir, 'velloric-cli'), 'shelf', 'run', plan],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.time() + 60
    killed_in_row = False
    while time.time() < deadline and run.poll() is None:
        if len(outcomes(plan)) >= 1 and glob.glob(os.path.join(out, '*.partial-*')):
            run.send_signal(signal.SIGKILL)
            killed_in_row = True
            break
        time.sleep(0.005)
    run.wait()
    return killed_in_row


def full_disk(bin_dir, disc, root):
    """An output folder on a disk too small for a row (a 2 MB tmpfs, mounted as root): that row fails, the rows
    after it are made, and the status says why."""
    if os.geteuid() != 0:
        check(os.environ.get('CI') != 'true', 'the full-disk case needs root under CI')
        print('skipped: the full-disk case mounts a tmpfs, as root')
        return
    out = os.path.join(root, 'small')
    os.mkdir(out)
    subprocess.run(['mount', '-t', 'tmpfs', '-o', 'size=2m', 'tmpfs', out], check=True)
    try:
        plan = os.path.join(root, 'small.json')
        made = cli(bin_dir, 'shelf', 'plan', disc, '--output', out, '--rows', 'titles', '--name', 'T{title}',
                   '--profile', 'H.264 AAC (MKV)', '-o', plan)
        check(made.returncode == 0, 'full disk: plan exit %d %s' % (made.returncode, made.stderr[-300:]))
        run = cli(bin_dir, 'shelf', 'run', plan)
        check(run.returncode == 1, 'full disk: exit %d' % run.returncode)
        states = {o['row']: o for o in outcomes(plan)}
        check(sorted(states) == [0, 1, 2], 'full disk: outcomes %s' % states)
        # The 24 s row does not fit; the 8 s row after it does.
        o = states.get(0, {})
        check(o.get('state') == 'failed' and 'not enough free space' in o.get('why', ''), 'full disk: row 0 %s' % o)
        check(states.get(1, {}).get('state') == 'done', 'full disk: the 8 s row %s' % states.get(1))
        status = cli(bin_dir, 'shelf', 'status', plan).stdout
        check('0\tfailed\tT01\t' in status and 'not enough free space' in status, 'full disk: status ' + status)
    finally:
        subprocess.run(['umount', out])


def main():
    bin_dir, playall, other = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as root:
        images = os.path.join(root, 'images')
        os.mkdir(images)
        image(playall, 'SEASON1_D1', os.path.join(images, 'season1-d1.iso'))
        image(playall, 'SEASON1_D2', os.path.join(images, 'season1-d2.iso'))
        out = os.path.join(root, 'out')
        plan = os.path.join(root, 'shelf.json')
        made = cli(bin_dir, 'shelf', 'plan', images, '--output', out, '--rows', 'episodes', '--name',
                   '{label} E{episode} ({title})', '--profile', 'H.264 AAC (MKV)', '-o', plan)
        check(made.returncode == 0, 'plan: exit %d %s' % (made.returncode, made.stderr))
        with open(plan) as f:
            rows = json.load(f)['rows']
        names = [r['name'] for r in rows]
        check(names == ['season1-d1 E01 (01)', 'season1-d1 E02 (02)', 'season1-d2 E03 (01)',
                        'season1-d2 E04 (02)'], 'planned names %s' % names)

        # Killed in the middle of a row, then run again.
        check(kill_mid_row(bin_dir, plan, out), 'the run was not caught in the middle of a row')
        again = cli(bin_dir, 'shelf', 'run', plan)
        check(again.returncode == 0, 'the run after the kill: exit %d %s' % (again.returncode, again.stderr[-800:]))
        done = [o['row'] for o in outcomes(plan) if o['state'] == 'done']
        check(sorted(done) == [0, 1, 2, 3], 'each row done once: %s' % done)
        files = sorted(os.listdir(out))
        check(files == sorted(n + '.mkv' for n in names), 'the output folder holds %s' % files)
        for name in names:
            path = os.path.join(out, name + '.mkv')
            length = 5 if name.endswith('(01)') else 4
            for stream in ('v:0', 'a:0'):
                d = duration(path, stream)
                check(d is not None and abs(d - length) < 0.3, '%s %s lasts %s s, not %d' % (name, stream, d, length))
        status = cli(bin_dir, 'shelf', 'status', plan)
        check(status.stdout.strip().endswith('4 done, 0 damaged, 0 failed, 0 pending'), 'status: ' + status.stdout)
        # A third run finds nothing to make.
        third = cli(bin_dir, 'shelf', 'run', plan)
        check(third.returncode == 0, 'a third run: exit %d' % third.returncode)
        check(len([o for o in outcomes(plan) if o['state'] == 'done']) == 4, 'a third run made rows again')

        # Two runs at once on a fresh plan: each row made by one of them.
        out2 = os.path.join(root, 'out2')
        plan2 = os.path.join(root, 'twice.json')
        cli(bin_dir, 'shelf', 'plan', images, '--output', out2, '--rows', 'titles', '--name',
            '{label}-{title}', '-o', plan2)
        runs = [subprocess.Popen([os.path.join(bin_dir, 'velloric-cli'), 'shelf', 'run', plan2],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for _ in range(2)]
        codes = [r.wait() for r in runs]
        check(codes == [0, 0], 'two runs at once: exits %s' % codes)
        lines = [o['row'] for o in outcomes(plan2)]
        check(sorted(lines) == [0, 1, 2, 3], 'two runs at once recorded %s' % lines)
        check(len(os.listdir(out2)) == 4, 'two runs at once made %s' % sorted(os.listdir(out2)))

        # Choices that convert would refuse are refused when planning, and no plan is written.
        refused = cli(bin_dir, 'shelf', 'plan', images, '--output', out2, '--engine', 'two-stage', '--subtitles',
                      'text', '-o', os.path.join(root, 'refused.json'))
        check(refused.returncode == 2 and 'needs the direct engine' in refused.stderr and
              not os.path.exists(os.path.join(root, 'refused.json')),
              'refused choices: exit %d %s' % (refused.returncode, refused.stderr[-300:]))

        # A damaged plan, and one of another version: refused by name, nothing made.
        for text, said in (('{"format": "velloric-shelf", "vers', 'not a shelf plan'),
                           ('{"format": "velloric-shelf", "version": 2}', 'of version 2')):
            bad = os.path.join(root, 'bad.json')
            with open(bad, 'w') as f:
                f.write(text)
            run = cli(bin_dir, 'shelf', 'run', bad)
            check(run.returncode == 2 and bad in run.stderr and said in run.stderr,
                  'a bad plan: exit %d %s' % (run.returncode, run.stderr))

        # Another disc put in the place of a planned one: its rows are refused by name, the others made.
        out3 = os.path.join(root, 'out3')
        plan3 = os.path.join(root, 'swapped.json')
        cli(bin_dir, 'shelf', 'plan', images, '--output', out3, '--name', '{label}', '--profile', 'H.264 AAC (MKV)',
            '-o', plan3)
        image(other, 'OTHER', os.path.join(images, 'season1-d2.iso'))
        run = cli(bin_dir, 'shelf', 'run', plan3)
        check(run.returncode == 1, 'a swapped disc: exit %d' % run.returncode)
        status = cli(bin_dir, 'shelf', 'status', plan3).stdout
        check('1\tfailed\tseason1-d2\t' in status and 'not the disc that was planned' in status,
              'a swapped disc: status ' + status)
        check(os.listdir(out3) == ['season1-d1.mkv'], 'a swapped disc: made %s' % os.listdir(out3))
        # The planned disc back in its place: the next run makes the row that failed, and only that one.
        image(playall, 'SEASON1_D2', os.path.join(images, 'season1-d2.iso'))
        run = cli(bin_dir, 'shelf', 'run', plan3)
        check(run.returncode == 0, 'the failed row again: exit %d %s' % (run.returncode, run.stderr[-400:]))
        states = [(o['row'], o['state']) for o in outcomes(plan3)]
        check(states == [(0, 'done'), (1, 'failed'), (1, 'done')], 'the failed row again: %s' % states)
        full_disk(bin_dir, other, root)
    if failures:
        sys.exit(1)


if __name__ == '__main__':
    main()
