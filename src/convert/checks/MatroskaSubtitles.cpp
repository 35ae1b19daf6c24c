/*
 * Mends an FFmpeg-written Matroska file in place after subtitle tracks were written with a mark in
 * their names. The mark holds the stream id and, for copies, the VobSub codec data.
 * MendMatroskaSubtitles parses the first MiB, finds the marked track entries, takes each one's
 * DURATION tag and scans the first cluster for blank sub-pictures. It voids blank blocks, and
 * voids tracks that held only blanks along with their tags. A mark becomes CodecPrivate where the
 * track lacks one; otherwise the mark is voided. CRCs are refreshed and only the changed spans are
 * written back, with every element's length unchanged.
 */
#include "MatroskaSubtitles.h"

#include "convert/checks/EbmlElements.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <map>
#include <vector>

using namespace Ebml;

namespace {

// The hex stream id follows this prefix, then an optional newline and the codec data.
const QByteArray kMark = QByteArrayLiteral("velloric subtitle track ");
// FFmpeg writes the tracks and tags ahead of the first cluster, within the file's first few kilobytes; a
// first cluster longer than kMostClusterBytes (FFmpeg's are a few megabytes at most) is left as it is.
constexpr qint64 kHeadBytes = 1 << 20, kMostClusterBytes = 64 << 20;

// One marked track: its entry and name as found in the head buffer, what its mark holds, and what
// the first cluster shows of it.
struct TMarkedTrack {
    TElement Entry, Name;
    int StreamId = -1;
    QByteArray CodecData;
    quint64 Number = 0, Uid = 0;
    bool HasCodecData = false;
    qint64 LengthMs = -1;         // as its DURATION tag gives it; -1: not told
    qint64 LastBlankMs = 0;       // the latest of its blank sub-pictures in the first cluster
    bool PictureSeen = false;     // a block in the first cluster that is no blank
    std::vector<TElement> Blanks; // in the first cluster
};

bool ReadMark(const QByteArray& bytes, const TElement& name, TMarkedTrack& track) {
    const QByteArray text = bytes.mid(name.Data, name.Size);
    if (!text.startsWith(kMark))
        return false;
    const qsizetype line = text.indexOf('\n');
    bool ok = false;
    // The text between the prefix and the first newline is read as hexadecimal. Anything after the
    // newline is the codec data.
    track.StreamId = text.mid(kMark.size(), (line < 0 ? text.size() : line) - kMark.size()).toInt(&ok, 16);
    track.CodecData = line < 0 ? QByteArray() : text.mid(line + 1);
    return ok;
}

// "00:01:02.500000000" in milliseconds, rounded down; -1 when it is not such a time.
qint64 TagMilliseconds(const QByteArray& text) {
    const QList<QByteArray> parts = text.split(':');
    bool okH = false, okM = false, okS = false;
    if (parts.size() != 3)
        return -1;
    const qint64 hours = parts[0].toLongLong(&okH), minutes = parts[1].toLongLong(&okM);
    const QList<QByteArray> seconds = parts[2].split('.');
    const qint64 whole = seconds[0].toLongLong(&okS);
    // Fraction digits past three are cut and short ones padded: '00:01:02.5' gives 62500 ms, and
    // so does '.500000000' in place of '.5'.
    const qint64 ms = seconds.size() > 1 ? seconds[1].left(3).leftJustified(3, '0').toLongLong() : 0;
    return okH && okM && okS ? ((hours * 60 + minutes) * 60 + whole) * 1000 + ms : -1;
}

bool Fail(QString& error, const QString& path, const QString& why) {
    error = path + ": " + why;
    return false;
}

bool WriteBack(QFile& file, const QByteArray& bytes, qint64 at, qint64 from, qint64 to) {
    // Writes bytes [from, to) at file offset at + from, so a buffer read from offset at goes back
    // to the same place.
    return file.seek(at + from) && file.write(bytes.constData() + from, to - from) == to - from;
}

// The first cluster, whole; empty when it cannot be read or is larger than FFmpeg makes them.
QByteArray ReadCluster(QFile& file, qint64 at, TElement& cluster) {
    if (!file.seek(at))
        return {};
    // 16 bytes hold any header: at most 4 id bytes and 8 size bytes.
    QByteArray bytes = file.read(16);
    if (!ElementAt(bytes, 0, bytes.size(), cluster) || cluster.Id != kCluster || cluster.Declared < 0 ||
        cluster.Declared > kMostClusterBytes || !file.seek(at))
        return {};
    // Parses again over the full read so that Whole tells whether the declared data arrived. A
    // short read gives an empty result.
    bytes = file.read(cluster.Data + cluster.Declared);
    return ElementAt(bytes, 0, bytes.size(), cluster) && cluster.Whole ? bytes : QByteArray();
}

// Where the marked tracks' blocks in the cluster are blank sub-pictures, and whether any is not.
void LookAtBlocks(const QByteArray& bytes, const TElement& cluster, std::map<quint64, TMarkedTrack*>& byNumber,
                  const QByteArray& blank) {
    TElement time;
    // Block times count from ClusterTime, or from 0 when the cluster has none.
    const qint64 clusterMs = Child(bytes, cluster.Data, cluster.End(), kClusterTime, time) ? UintOf(bytes, time) : 0;
    ForEachChild(bytes, cluster.Data, cluster.End(), [&](const TElement& e) {
        TElement block = e;
        // The Block inside a BlockGroup is inspected, but the group itself is what is recorded and
        // later voided.
        if (e.Id == kBlockGroup && !Child(bytes, e.Data, e.End(), kBlock, block))
            return;
        if ((block.Id != kSimpleBlock && block.Id != kBlock) || block.Size < 4)
            return;
        // The track's number (one byte for every track FFmpeg writes), the time, the flags, then the unit.
        const uchar first = uchar(bytes[block.Data]);
        const auto found = byNumber.find(first & 0x7f);
        // Only one-byte track numbers (top bit set) match, with the low 7 bits as the number: 0x82
        // is track 2.
        if (!(first & 0x80) || found == byNumber.end())
            return;
        TMarkedTrack& track = *found->second;
        // Any payload after the 4 header bytes that differs from the blank unit counts as a
        // picture.
        if (bytes.mid(block.Data + 4, block.Size - 4) != blank) {
            track.PictureSeen = true;
            return;
        }
        // A signed big-endian 16-bit offset: 0xFF 0xF6 gives -10.
        const qint16 relative = qint16((uchar(bytes[block.Data + 1]) << 8) | uchar(bytes[block.Data + 2]));
        track.LastBlankMs = std::max(track.LastBlankMs, clusterMs + relative);
        track.Blanks.push_back(e);
    });
}

} // namespace

QString SubtitleTrackMark(int streamId, const QByteArray& codecData) {
    QString mark = QString::fromLatin1(kMark) + "0x" + QString::number(streamId, 16);
    if (!codecData.isEmpty())
        mark += "\n" + QString::fromLatin1(codecData);
    return mark;
}

QByteArray VobSubCodecData(const QString& frameSize, const QString& palette) {
    QByteArray data;
    if (!frameSize.isEmpty())
        data += "size: " + frameSize.toLatin1() + "\n";
    // FFmpeg's comma-separated palette is written with ', ' between colours: 'a,b' becomes
    // 'palette: a, b'.
    if (!palette.isEmpty())
        data += "palette: " + palette.split(',').join(", ").toLatin1() + "\n";
    return data;
}

bool MendMatroskaSubtitles(const QString& path, const QByteArray& blankUnit, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return Fail(error, path, file.errorString());
    // Only these bytes are parsed. Tracks must lie whole within them, and tags cut at their end
    // are ignored.
    QByteArray head = file.read(kHeadBytes);
    TElement ebml, segment, tracks, tags, firstCluster;
    if (!ElementAt(head, 0, head.size(), ebml) || ebml.Id != kEbml ||
        !ElementAt(head, ebml.End(), head.size(), segment) || segment.Id != kSegment)
        return Fail(error, path, "it is not a Matroska file");
    if (!Child(head, segment.Data, segment.End(), kTracks, tracks) || !tracks.Whole)
        return Fail(error, path, "its track list is not found within its first " + QString::number(kHeadBytes) +
                                     " bytes");
    const bool hasTags = Child(head, segment.Data, segment.End(), kTags, tags) && tags.Whole;

    std::vector<TMarkedTrack> marked;
    ForEachChild(head, tracks.Data, tracks.End(), [&](const TElement& entry) {
        TMarkedTrack track;
        TElement number, uid, codecData;
        // Entries without a marked name or a track number are left as they are.
        if (entry.Id != kTrackEntry || !Child(head, entry.Data, entry.End(), kName, track.Name) ||
            !ReadMark(head, track.Name, track) || !Child(head, entry.Data, entry.End(), kTrackNumber, number))
            return;
        track.Entry = entry;
        track.Number = UintOf(head, number);
        if (Child(head, entry.Data, entry.End(), kTrackUid, uid))
            track.Uid = UintOf(head, uid);
        track.HasCodecData = Child(head, entry.Data, entry.End(), kCodecPrivate, codecData);
        marked.push_back(track);
    });
    if (marked.empty())
        return true;
    // marked does not grow after this point, so the pointers keep pointing at its tracks. When
    // uids repeat, byUid keeps the last such track.
    std::map<quint64, TMarkedTrack*> byNumber, byUid;
    for (TMarkedTrack& track : marked) {
        byNumber[track.Number] = &track;
        byUid[track.Uid] = &track;
    }

    // Each track's length, from the tags FFmpeg writes of it.
    if (hasTags)
        ForEachChild(head, tags.Data, tags.End(), [&](const TElement& tag) {
            TElement targets, uid, simple, name, value;
            if (tag.Id != kTag || !Child(head, tag.Data, tag.End(), kTargets, targets) ||
                !Child(head, targets.Data, targets.End(), kTagTrackUid, uid) || !byUid.count(UintOf(head, uid)))
                return;
            ForEachChild(head, tag.Data, tag.End(), [&](const TElement& e) {
                if (e.Id == kSimpleTag && Child(head, e.Data, e.End(), kTagName, name) &&
                    head.mid(name.Data, name.Size) == "DURATION" && Child(head, e.Data, e.End(), kTagString, value))
                    byUid[UintOf(head, uid)]->LengthMs = TagMilliseconds(head.mid(value.Data, value.Size));
            });
        });

    TElement cluster;
    QByteArray clusterBytes;
    // The first cluster must begin within the head but may run past it, so it is read again on its
    // own.
    if (Child(head, segment.Data, segment.End(), kCluster, firstCluster))
        clusterBytes = ReadCluster(file, firstCluster.Start, cluster);
    if (!clusterBytes.isEmpty())
        LookAtBlocks(clusterBytes, cluster, byNumber, blankUnit);

    std::vector<quint64> goneUids;
    bool blanksTaken = false;
    for (TMarkedTrack& track : marked) {
        // Nothing but the blank the stream opened with: FFmpeg's length of a track runs to its last packet's
        // end, and a copied packet has no length of its own.
        const bool empty =
            !clusterBytes.isEmpty() && !track.PictureSeen && track.LengthMs >= 0 && track.LengthMs <= track.LastBlankMs;
        // Blank blocks are voided for every marked track, whether or not the track is kept.
        for (const TElement& blank : track.Blanks) {
            PutVoid(clusterBytes, blank.Start, blank.End() - blank.Start);
            blanksTaken = true;
        }
        if (empty) {
            // The whole TrackEntry becomes Void, so readers skip the track.
            PutVoid(head, track.Entry.Start, track.Entry.End() - track.Entry.Start);
            goneUids.push_back(track.Uid);
        } else if (!track.HasCodecData && !track.CodecData.isEmpty()) {
            // CodecPrivate and its Void padding take the Name's bytes. This fails when the codec
            // data with its header is longer than the name was.
            if (!PutInPlace(head, track.Name.Start, track.Name.End() - track.Name.Start, kCodecPrivate,
                            track.CodecData))
                return Fail(error, path, "the codec data of subtitle stream 0x" +
                                             QString::number(track.StreamId, 16) + " does not fit its track");
        } else {
            // The mark never stays behind as a track title.
            PutVoid(head, track.Name.Start, track.Name.End() - track.Name.Start);
        }
    }
    // Runs after every edit inside Tracks, since each one changed the checksummed bytes.
    RefreshCrc(head, tracks);
    // The tags of a track taken out go with it.
    if (hasTags && !goneUids.empty()) {
        ForEachChild(head, tags.Data, tags.End(), [&](const TElement& tag) {
            TElement targets, uid;
            if (tag.Id == kTag && Child(head, tag.Data, tag.End(), kTargets, targets) &&
                Child(head, targets.Data, targets.End(), kTagTrackUid, uid) &&
                std::find(goneUids.begin(), goneUids.end(), UintOf(head, uid)) != goneUids.end())
                PutVoid(head, tag.Start, tag.End() - tag.Start);
        });
        RefreshCrc(head, tags);
    }
    // One write covers Tracks, Tags and every byte between them, unchanged ones included.
    const qint64 from = hasTags ? std::min(tracks.Start, tags.Start) : tracks.Start;
    const qint64 to = hasTags ? std::max(tracks.End(), tags.End()) : tracks.End();
    if (!WriteBack(file, head, 0, from, to))
        return Fail(error, path, file.errorString());
    // The cluster is written back only if a blank was voided, with its CRC refreshed first.
    if (blanksTaken) {
        RefreshCrc(clusterBytes, cluster);
        if (!WriteBack(file, clusterBytes, firstCluster.Start, 0, clusterBytes.size()))
            return Fail(error, path, file.errorString());
    }
    // Without a successful flush, buffered writes could still fail unseen, so a failure here is
    // reported.
    if (!file.flush())
        return Fail(error, path, file.errorString());
    return true;
}
