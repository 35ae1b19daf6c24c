#!/usr/bin/python3
"""The bytes of a title set's video file that hold a range of its time: from the VOBU that shows the range's
first picture to the end of the one that shows its last, told by the navigation packs' presentation times.

    range-bytes.py VOB START END
"""
import struct
import sys

SECTOR = 2048


def main():
    vob, start, end = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
    vobus = []  # (sector, seconds from the first VOBU)
    first = None
    with open(vob, 'rb') as f:
        sector = 0
        while True:
            pack = f.read(SECTOR)
            if len(pack) < SECTOR:
                break
            if pack[0x26:0x2a] == b'\x00\x00\x01\xbf' and pack[0x2c] == 0:
                s_ptm = struct.unpack('>I', pack[0x39:0x3d])[0]
                first = s_ptm if first is None else first
                vobus.append((sector, (s_ptm - first) / 90000))
            sector += 1
    total = sector
    begin = max(s for s, t in vobus if t <= start)
    after = [s for s, t in vobus if t >= end]
    print((min(after) if after else total) * SECTOR - begin * SECTOR)


if __name__ == '__main__':
    main()
