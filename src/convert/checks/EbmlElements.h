#pragma once

#include <QByteArray>
#include <QtGlobal>

// Reading and writing the elements of a Matroska or WebM file in place, within bytes read from it.

namespace Ebml {

constexpr quint32 kEbml = 0x1A45DFA3, kSegment = 0x18538067, kTracks = 0x1654AE6B, kTrackEntry = 0xAE,
                  kTrackNumber = 0xD7, kTrackUid = 0x73C5, kName = 0x536E, kCodecId = 0x86,
                  kCodecPrivate = 0x63A2, kVideo = 0xE0, kDisplayWidth = 0x54B0, kDisplayHeight = 0x54BA,
                  kTags = 0x1254C367, kTag = 0x7373, kTargets = 0x63C0, kTagTrackUid = 0x63C5,
                  kSimpleTag = 0x67C8, kTagName = 0x45A3, kTagString = 0x4487, kCluster = 0x1F43B675,
                  kClusterTime = 0xE7, kSimpleBlock = 0xA3, kBlockGroup = 0xA0, kBlock = 0xA1, kVoid = 0xEC,
                  kCrc32 = 0xBF;

struct TElement {
    quint32 Id = 0;
    qint64 Start = 0;          // where its header begins
    qint64 Data = 0, Size = 0; // where its data begins and how long it is (cut at the bytes read)
    bool Whole = true;         // all its data lies within the bytes read
    qint64 Declared = -1;      // the size its header gives; -1: unknown (it runs to its parent's end)
    qint64 End() const { return Data + Size; }
};

// The element whose header is at pos, within [pos, end); false past the end or on a header that is no
// element's.
bool ElementAt(const QByteArray& bytes, qint64 pos, qint64 end, TElement& e);
// The first element with the id among those that fill [from, end).
bool Child(const QByteArray& bytes, qint64 from, qint64 end, quint32 id, TElement& found);
// Calls visit(element) for each element that fills [from, end), in order.
template <class F> void ForEachChild(const QByteArray& bytes, qint64 from, qint64 end, F visit) {
    TElement e;
    for (qint64 pos = from; ElementAt(bytes, pos, end, e); pos = e.End())
        visit(e);
}

quint64 UintOf(const QByteArray& bytes, const TElement& e);
void PutUint(QByteArray& bytes, const TElement& e, quint64 value);

// Writes a Void element over length bytes at pos (length at least 2): what stood there is skipped by readers.
void PutVoid(QByteArray& bytes, qint64 pos, qint64 length);
// Writes an element of the id holding data at pos, followed by a Void over the rest of length bytes; false,
// with nothing written, when it does not fit.
bool PutInPlace(QByteArray& bytes, qint64 pos, qint64 length, quint32 id, const QByteArray& data);

// Sets the CRC-32 element a master element begins with (as FFmpeg writes each top-level one) to the checksum
// of the rest of its data; nothing when it has none.
void RefreshCrc(QByteArray& bytes, const TElement& master);

} // namespace Ebml
