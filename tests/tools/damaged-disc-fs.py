#!/usr/bin/python3
"""A disc image served read-only through FUSE with chosen sectors unreadable, as a scratched disc is.

    damaged-disc-fs.py IMAGE MOUNTPOINT [--bad RANGES] [--bad-file FILE] [--delay SECONDS]
                       [--read-delay SECONDS] [--rate MB_PER_S] [--seek SECONDS] [--stats FILE]

MOUNTPOINT/<name of IMAGE> holds the image's bytes. A read that touches an unreadable 2048-byte sector
fails with EIO (the whole read: a drive answers a read of several sectors with one error), after
--delay seconds, as a drive that retries before it gives up. --read-delay slows every read (a slow
drive, to stop a copy half way). --rate serves the bytes at most that fast, one read after the other, as a
drive's one head does (MB of 10^6 bytes). Reads reach the layer as the reader asks for them (direct_io): the
kernel's read-ahead never turns a read of good sectors into a failed one. With --rate, --seek adds that
many seconds to a read that does not begin where the one before it ended, as a drive's head moves to it.

RANGES: sector numbers from 0, separated by commas or white space: N, FIRST-LAST (both included) or
FIRST+COUNT; '#' starts a comment. --bad gives fixed ranges; --bad-file names a file of ranges that the
layer reads again whenever it changes, so a test heals the disc (or damages it anew) by rewriting it, an
empty file healing it. A failed read waiting out its delay ends early when the file changes.

--stats FILE: written once mounted and after every read, as lines "reads N", "failed_reads N",
"bytes_read N" (the bytes of the reads that succeeded), replaced whole (a reader never sees half a file).

Stop it with "fusermount3 -u MOUNTPOINT" (or SIGTERM, which unmounts too). Needs Debian's fuse3 and
python3-fusepy, run by /usr/bin/python3.
"""
import argparse
import errno
import os
import stat
import sys
import threading
import time

import fusepy

SECTOR = 2048


def parse_ranges(text):
    """[(first, last)] of a RANGES text; raises ValueError on anything else."""
    ranges = []
    for line in text.splitlines():
        line = line.split('#', 1)[0]
        for word in line.replace(',', ' ').split():
            if '+' in word:
                first, count = word.split('+', 1)
                first, count = int(first), int(count)
                if count < 1:
                    raise ValueError('empty range ' + word)
                ranges.append((first, first + count - 1))
            elif '-' in word:
                first, last = (int(w) for w in word.split('-', 1))
                if last < first:
                    raise ValueError('reversed range ' + word)
                ranges.append((first, last))
            else:
                ranges.append((int(word), int(word)))
    for first, _ in ranges:
        if first < 0:
            raise ValueError('negative sector')
    return ranges


class DamagedDisc(fusepy.Operations):
    use_ns = True

    def __init__(self, image, fixed, bad_file, delay, read_delay, stats, rate=0.0, log=None, seek=0.0):
        self.image = image
        self.name = os.path.basename(image)
        self.size = os.path.getsize(image)
        self.fd = os.open(image, os.O_RDONLY)
        self.fixed = fixed
        self.bad_file = bad_file
        self.delay = delay
        self.read_delay = read_delay
        self.stats = stats
        self.log = log
        self.rate = rate * 1e6
        self.busy_until = 0.0  # when the "head" is free again, with --rate
        self.seek = seek
        self.head = 0  # where the last read ended
        self.guard = threading.Lock()
        self.file_ranges = []
        self.file_stamp = None
        self.reads = self.failed = self.bytes = 0
        self.stopping = threading.Event()
        self.mtime = int(os.stat(image).st_mtime * 1e9)
        self.refresh()

    # The bad-sector file, read again when its size or time changes; a file being rewritten that does
    # not parse keeps the ranges read before.
    def stamp(self):
        if not self.bad_file:
            return None
        try:
            s = os.stat(self.bad_file)
            return (s.st_mtime_ns, s.st_size, s.st_ino)
        except OSError:
            return None

    def refresh(self):
        if not self.bad_file:
            return
        stamp = self.stamp()
        if stamp == self.file_stamp:
            return
        try:
            with open(self.bad_file) as f:
                ranges = parse_ranges(f.read())
        except (OSError, ValueError):
            return
        with self.guard:
            self.file_stamp, self.file_ranges = stamp, ranges

    def unreadable(self, offset, size):
        first, last = offset // SECTOR, (offset + size - 1) // SECTOR
        with self.guard:
            ranges = self.fixed + self.file_ranges
        return any(a <= last and first <= b for a, b in ranges)

    def write_stats(self):
        if not self.stats:
            return
        text = 'reads %d\nfailed_reads %d\nbytes_read %d\n' % (self.reads, self.failed, self.bytes)
        tmp = '%s.%d.tmp' % (self.stats, threading.get_ident())
        with open(tmp, 'w') as f:
            f.write(text)
        os.replace(tmp, self.stats)

    def wait(self, seconds, stamp=None):
        """Sleeps, in short steps; a change of the bad-sector file or the unmount ends it early."""
        end = time.monotonic() + seconds
        while not self.stopping.is_set():
            left = end - time.monotonic()
            if left <= 0:
                return
            if stamp is not None and self.stamp() != stamp:
                return
            time.sleep(min(left, 0.05))

    def init(self, path):
        with self.guard:
            self.write_stats()

    def destroy(self, path):
        self.stopping.set()

    def getattr(self, path, fh=None):
        now = self.mtime
        if path == '/':
            return dict(st_mode=stat.S_IFDIR | 0o555, st_nlink=2, st_size=0,
                        st_atime=now, st_mtime=now, st_ctime=now)
        if path == '/' + self.name:
            return dict(st_mode=stat.S_IFREG | 0o444, st_nlink=1, st_size=self.size,
                        st_atime=now, st_mtime=now, st_ctime=now)
        raise fusepy.FuseOSError(errno.ENOENT)

    def readdir(self, path, fh):
        if path != '/':
            raise fusepy.FuseOSError(errno.ENOTDIR)
        return ['.', '..', self.name]

    def open(self, path, fi):
        if path != '/' + self.name:
            raise fusepy.FuseOSError(errno.ENOENT)
        if fi.flags & (os.O_WRONLY | os.O_RDWR):
            raise fusepy.FuseOSError(errno.EROFS)
        fi.direct_io = 1
        fi.keep_cache = 0
        return 0

    def read(self, path, size, offset, fi):
        if offset >= self.size or size <= 0:
            return b''
        size = min(size, self.size - offset)
        if self.read_delay:
            self.wait(self.read_delay)
        self.refresh()
        if self.unreadable(offset, size):
            stamp = self.stamp()
            if self.delay:
                self.wait(self.delay, stamp)
            with self.guard:
                self.reads += 1
                self.failed += 1
                self.write_stats()
            raise fusepy.FuseOSError(errno.EIO)
        data = os.pread(self.fd, size, offset)
        if self.rate:
            with self.guard:
                start = max(time.monotonic(), self.busy_until)
                if offset != self.head:
                    start += self.seek
                self.head = offset + len(data)
                self.busy_until = start + len(data) / self.rate
                until = self.busy_until
            self.wait(until - time.monotonic())
        with self.guard:
            self.reads += 1
            self.bytes += len(data)
            self.write_stats()
            if self.log:
                with open(self.log, 'a') as f:
                    f.write('%d %d\n' % (offset, len(data)))
        return data

    def statfs(self, path):
        blocks = (self.size + SECTOR - 1) // SECTOR
        return dict(f_bsize=SECTOR, f_frsize=SECTOR, f_blocks=blocks, f_bfree=0, f_bavail=0,
                    f_files=1, f_ffree=0, f_namemax=255)


def main():
    parser = argparse.ArgumentParser(description='Serve a disc image with unreadable sectors.')
    parser.add_argument('image')
    parser.add_argument('mountpoint')
    parser.add_argument('--bad', default='', help='unreadable sectors: N, FIRST-LAST, FIRST+COUNT')
    parser.add_argument('--bad-file', help='a file of unreadable sectors, read again when it changes')
    parser.add_argument('--delay', type=float, default=0.0, help='seconds before a read fails')
    parser.add_argument('--read-delay', type=float, default=0.0, help='seconds before every read')
    parser.add_argument('--rate', type=float, default=0.0, help='MB per second at most, as a drive')
    parser.add_argument('--seek', type=float, default=0.0, help='seconds a read elsewhere adds, with --rate')
    parser.add_argument('--stats', help='file of the read counts')
    parser.add_argument('--log', help='file that each read is added to: its offset and length in bytes')
    args = parser.parse_args()
    try:
        fixed = parse_ranges(args.bad)
    except ValueError as e:
        sys.exit('damaged-disc-fs: --bad %r: %s' % (args.bad, e))
    if not os.path.isfile(args.image):
        sys.exit('damaged-disc-fs: %s: no such file' % args.image)
    if args.bad_file and not os.path.exists(args.bad_file):
        open(args.bad_file, 'a').close()
    ops = DamagedDisc(os.path.abspath(args.image), fixed,
                      args.bad_file and os.path.abspath(args.bad_file), args.delay, args.read_delay,
                      args.stats and os.path.abspath(args.stats), args.rate, args.log and os.path.abspath(args.log),
                      args.seek)
    fusepy.FUSE(ops, args.mountpoint, foreground=True, raw_fi=True, ro=True, direct_io=True,
                fsname='damaged-disc')


if __name__ == '__main__':
    main()
