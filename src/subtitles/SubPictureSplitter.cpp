/*
 * Cuts program-stream packs into whole sub-picture units for the wanted sub-stream numbers.
 * FeedPack walks each pack's PES packets and picks the private stream 1 payloads whose sub-stream
 * byte is wanted. Append gathers their bytes per sub-stream until the unit's own two-byte size is
 * reached. Take hands over the finished units and clears them. A unit cut short by a new start, or
 * one declaring a size below 4, is counted in FDropped.
 */
#include "SubPictureSplitter.h"

#include "convert/stream/ProgramStreamPacks.h"

namespace {

// Builds the 33-bit timestamp from its five bytes, dropping the marker bits.
int64_t ReadPts(const unsigned char* p) {
    return (int64_t(p[0] & 0x0e) << 29) | (int64_t(p[1]) << 22) | (int64_t(p[2] & 0xfe) << 14) |
           (int64_t(p[3]) << 7) | (int64_t(p[4]) >> 1);
}

} // namespace

void TSubPictureSplitter::Feed(const unsigned char* packs, int count) {
    for (int i = 0; i < count; ++i)
        FeedPack(packs + size_t(i) * kPackBytes);
}

std::vector<TSubPictureUnit> TSubPictureSplitter::Take() {
    std::vector<TSubPictureUnit> done;
    // The swap leaves FDone empty for the next Feed.
    done.swap(FDone);
    return done;
}

void TSubPictureSplitter::FeedPack(const unsigned char* p) {
    if (p[0] != 0 || p[1] != 0 || p[2] != 1 || p[3] != 0xba)
        return;
    // An MPEG-2 header is 14 bytes plus the stuffing count held in the low three bits of byte 13.
    int pos = (p[4] & 0xc0) == 0x40 ? 14 + (p[13] & 7) : 12; // MPEG-2 or MPEG-1 pack header
    while (pos + 6 <= kPackBytes) {
        const unsigned char* packet = p + pos;
        if (packet[0] != 0 || packet[1] != 0 || packet[2] != 1)
            return;
        const int id = packet[3], length = (packet[4] << 8) | packet[5];
        const int end = pos + 6 + length;
        // A packet running past the pack ends the scan of that pack.
        if (end > kPackBytes)
            return;
        // Private stream 1 with an MPEG-2 header: flags, header length, the header, then the sub-stream.
        if (id == 0xbd && length >= 4 && (packet[6] & 0xc0) == 0x80) {
            const int headerLength = packet[8];
            const int payload = pos + 9 + headerLength;
            if (payload < end) {
                // A PTS is read only when its flag is set and the header is long enough to hold
                // it; -1 marks a continuation packet.
                const int64_t pts = (packet[7] & 0x80) && headerLength >= 5 ? ReadPts(packet + 9) : -1;
                const int subStream = p[payload];
                if (FWanted.count(subStream))
                    Append(subStream, pts, p + payload + 1, end - payload - 1);
            }
        }
        pos = end;
    }
}

void TSubPictureSplitter::Append(int streamId, int64_t pts, const unsigned char* data, int size) {
    TPending& unit = FPending[streamId];
    if (!unit.Data.isEmpty() && pts >= 0) { // a new unit begins before the last one was whole
        ++FDropped;
        unit = {};
    }
    if (unit.Data.isEmpty()) {
        if (size < 2)
            return;
        // The unit's first two bytes give its whole size, themselves included: 0x01 0x20 gives
        // 288.
        unit.Size = (data[0] << 8) | data[1];
        unit.Pts = pts;
        if (unit.Size < 4) {
            ++FDropped;
            unit = {};
            return;
        }
    }
    unit.Data.append(reinterpret_cast<const char*>(data), size);
    if (unit.Data.size() >= unit.Size) {
        // Bytes past the declared size are cut off.
        FDone.push_back({streamId, unit.Pts, unit.Data.left(unit.Size)});
        unit = {};
    }
}
