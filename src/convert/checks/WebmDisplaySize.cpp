#include "WebmDisplaySize.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr quint32 kEbml = 0x1A45DFA3, kSegment = 0x18538067, kTracks = 0x1654AE6B, kTrackEntry = 0xAE,
                  kVideo = 0xE0, kDisplayWidth = 0x54B0, kDisplayHeight = 0x54BA;
// FFmpeg writes the tracks ahead of the first cluster, within the file's first few kilobytes.
constexpr qint64 kHeadBytes = 1 << 20;

struct TElement {
    quint32 Id = 0;
    qint64 Data = 0, Size = 0; // where its data begins and how long it is (cut at the bytes read)
};

// The element whose header is at pos, within [pos, end); false past the end or on a header that is no
// element's.
bool ElementAt(const QByteArray& bytes, qint64 pos, qint64 end, TElement& e) {
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const auto length = [&](qint64 at, int most) {
        int n = 1;
        while (n <= most && !(b[at] & (0x80 >> (n - 1))))
            ++n;
        return n;
    };
    if (pos >= end)
        return false;
    const int idLength = length(pos, 4);
    if (idLength > 4 || pos + idLength >= end)
        return false;
    quint32 id = 0;
    for (int i = 0; i < idLength; ++i)
        id = id << 8 | b[pos + i];
    const qint64 at = pos + idLength;
    const int sizeLength = length(at, 8);
    if (sizeLength > 8 || at + sizeLength > end)
        return false;
    quint64 size = b[at] & (0xffu >> sizeLength);
    bool unknown = size == (0xffu >> sizeLength);
    for (int i = 1; i < sizeLength; ++i) {
        size = size << 8 | b[at + i];
        unknown = unknown && b[at + i] == 0xff;
    }
    e.Id = id;
    e.Data = at + sizeLength;
    e.Size = unknown ? end - e.Data : qint64(std::min<quint64>(size, quint64(end - e.Data)));
    return true;
}

// The first element with the id among those that fill [from, end).
bool Child(const QByteArray& bytes, qint64 from, qint64 end, quint32 id, TElement& found) {
    TElement e;
    for (qint64 pos = from; ElementAt(bytes, pos, end, e); pos = e.Data + e.Size)
        if (e.Id == id) {
            found = e;
            return true;
        }
    return false;
}

quint64 UintOf(const QByteArray& bytes, const TElement& e) {
    quint64 value = 0;
    for (qint64 i = 0; i < e.Size; ++i)
        value = value << 8 | uchar(bytes[e.Data + i]);
    return value;
}

void PutUint(QByteArray& bytes, const TElement& e, quint64 value) {
    for (qint64 i = e.Size - 1; i >= 0; --i, value >>= 8)
        bytes[e.Data + i] = char(value & 0xff);
}

} // namespace

bool AspectFraction(const QString& aspect, qint64& num, qint64& den) {
    const QStringList parts = aspect.split(':');
    if (parts.size() > 2)
        return false;
    bool okW = false, okH = true;
    const double w = parts[0].toDouble(&okW), h = parts.size() == 2 ? parts[1].toDouble(&okH) : 1.0;
    if (!okW || !okH || !(w > 0) || !(h > 0) || w > 1e6 || h > 1e6)
        return false;
    // Whole numbers as they are; a decimal ("1.7778") to the ten-thousandth it is written to.
    const bool whole = w == std::floor(w) && h == std::floor(h);
    num = std::llround(whole ? w : w * 10000);
    den = std::llround(whole ? h : h * 10000);
    const qint64 common = std::gcd(num, den);
    num /= common;
    den /= common;
    return num > 0 && den > 0;
}

bool MendWebmDisplaySize(const QString& path, qint64 num, qint64 den, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        error = path + ": " + file.errorString();
        return false;
    }
    QByteArray head = file.read(kHeadBytes);
    const qint64 end = head.size();
    TElement ebml, segment, tracks, entry, video, width, height;
    bool found = ElementAt(head, 0, end, ebml) && ebml.Id == kEbml &&
                 ElementAt(head, ebml.Data + ebml.Size, end, segment) && segment.Id == kSegment &&
                 Child(head, segment.Data, segment.Data + segment.Size, kTracks, tracks);
    // The first track that has a picture.
    bool hasVideo = false;
    for (qint64 pos = tracks.Data; found && !hasVideo && ElementAt(head, pos, tracks.Data + tracks.Size, entry);
         pos = entry.Data + entry.Size)
        hasVideo = entry.Id == kTrackEntry && Child(head, entry.Data, entry.Data + entry.Size, kVideo, video);
    found = found && hasVideo && Child(head, video.Data, video.Data + video.Size, kDisplayWidth, width) &&
            Child(head, video.Data, video.Data + video.Size, kDisplayHeight, height) && width.Size >= 1 &&
            width.Size <= 8 && height.Size >= 1 && height.Size <= 8;
    if (!found) {
        error = path + ": no display size of a picture is found in its track list";
        return false;
    }
    const quint64 shownWidth = UintOf(head, width), shownHeight = UintOf(head, height);
    if (shownWidth * quint64(den) == shownHeight * quint64(num))
        return true;
    // The largest multiple of num:den that is no taller than what stood and fits the bytes it had.
    const auto most = [](qint64 bytes) { return bytes >= 8 ? ~quint64(0) : (quint64(1) << (8 * bytes)) - 1; };
    quint64 k = std::max<quint64>(1, shownHeight / quint64(den));
    k = std::min({k, most(width.Size) / quint64(num), most(height.Size) / quint64(den)});
    if (k == 0) {
        error = path + ": its display size has no room for the shape " + QString::number(num) + ":" +
                QString::number(den);
        return false;
    }
    PutUint(head, width, k * quint64(num));
    PutUint(head, height, k * quint64(den));
    const qint64 from = std::min(width.Data, height.Data);
    const qint64 to = std::max(width.Data + width.Size, height.Data + height.Size);
    if (!file.seek(from) || file.write(head.constData() + from, to - from) != to - from || !file.flush()) {
        error = path + ": " + file.errorString();
        return false;
    }
    return true;
}
