#!/usr/bin/python3
"""The two-stage engine raises the sound by 10 dB without cutting off a single peak.

    sound-gain-test.py BIN_DIR LOUD_DISC QUIET_DISC

LOUD_DISC is the loud sample disc (a tone peaking at -4 dBFS: 10 dB more is past full scale); QUIET_DISC the
usual sample disc (tones at -18 dBFS). Each output kind that keeps sound is converted from both with the
two-stage engine. From the loud disc no sample of the output may reach full scale; from the quiet one the
sound must come out 10 dB louder than the disc's, as a plain gain (its loudness measured over the whole
range, against the disc's own).
"""
import array
import math
import os
import subprocess
import sys
import tempfile

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print('FAILED: ' + what)


def samples(path, start=0.0, length=None):
    """The first sound track as 16-bit samples, both channels."""
    args = ['ffmpeg', '-hide_banner', '-loglevel', 'error', '-ss', str(start), '-i', path]
    if length:
        args += ['-t', str(length)]
    raw = subprocess.run(args + ['-map', '0:a:0', '-ac', '2', '-ar', '48000', '-f', 's16le', '-'],
                         stdout=subprocess.PIPE, check=True).stdout
    return array.array('h', raw)


def rms_db(values):
    return 10 * math.log10(sum(float(v) * v for v in values) / len(values) / 32768.0 ** 2)


def convert(bin_dir, disc, profile, out, title):
    run = subprocess.run([os.path.join(bin_dir, 'velloric-cli'), 'convert', disc, '--engine', 'two-stage',
                          '--title', str(title), '--profile', profile, '--output', out, '--work-dir', out,
                          '--overwrite', 'overwrite'], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    made = [f for f in os.listdir(out) if not f.startswith('.')]
    check(run.returncode == 0 and len(made) == 1,
          '%s from %s: exit %d, made %s\n%s' % (profile, disc, run.returncode, made, run.stderr.decode()[-600:]))
    return os.path.join(out, made[0]) if len(made) == 1 else None


def main():
    bin_dir, loud, quiet = sys.argv[1:4]
    # The quiet disc's title 3: 12 s of a tone, the whole of its title set's video file.
    disc_level = rms_db(samples(os.path.join(quiet, 'VIDEO_TS', 'VTS_02_1.VOB'), 0.5, 10))
    for profile in ['Any Player - MPEG-4 (MP4)', 'AVI - MPEG-4 Xvid', 'Audio Only - MP3', 'H.264 AAC (MKV)',
                    'WebM - VP8 Vorbis']:
        with tempfile.TemporaryDirectory() as out:
            made = convert(bin_dir, loud, profile, out, 1)
            if made:
                sound = samples(made)
                full = sum(1 for v in sound if v >= 32767 or v <= -32767)
                peak = max(abs(v) for v in sound)
                check(full == 0, '%s: %d of %d samples at full scale' % (profile, full, len(sound)))
                print('%s, loud disc: peak %.2f dBFS, %d samples at full scale' %
                      (profile, 20 * math.log10(max(peak, 1) / 32768.0), full))
        with tempfile.TemporaryDirectory() as out:
            made = convert(bin_dir, quiet, profile, out, 3)
            if made:
                gain = rms_db(samples(made, 0.5, 10)) - disc_level
                check(abs(gain - 10) <= 0.5, '%s: the sound is %.2f dB louder than the disc, not 10' % (profile, gain))
                print('%s, quiet disc: %.2f dB louder than the disc' % (profile, gain))
    if failures:
        sys.exit(1)


if __name__ == '__main__':
    main()
