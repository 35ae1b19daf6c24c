/*
 * Checks and mends the display shape FFmpeg writes into a WebM file's first video track.
 * AspectFraction turns the user's aspect text into num:den. MendWebmDisplaySize reads the file's
 * head and walks from the EBML header through the Segment and Tracks to the first track with a
 * Video element. It then writes the two display sizes back into the bytes they already had.
 */
#include "WebmDisplaySize.h"

#include "convert/checks/EbmlElements.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <numeric>

using namespace Ebml;

namespace {

// FFmpeg writes the tracks ahead of the first cluster, within the file's first few kilobytes.
constexpr qint64 kHeadBytes = 1 << 20;

} // namespace

bool AspectFraction(const QString& aspect, qint64& num, qint64& den) {
    const QStringList parts = aspect.split(':');
    if (parts.size() > 2)
        return false;
    bool okW = false, okH = true;
    const double w = parts[0].toDouble(&okW), h = parts.size() == 2 ? parts[1].toDouble(&okH) : 1.0;
    // Bounding each side at a million keeps the values scaled below within llround's range; an
    // empty part, or a side that is NaN or not positive, fails here.
    if (!okW || !okH || !(w > 0) || !(h > 0) || w > 1e6 || h > 1e6)
        return false;
    // Whole numbers as they are; a decimal ("1.7778") to the ten-thousandth it is written to.
    const bool whole = w == std::floor(w) && h == std::floor(h);
    // Scales by 10000 only when either side has a fraction: "1.7778" becomes 17778:10000 and then
    // 8889:5000, "1.5:1" becomes 3:2, and "16:9" stays 16:9.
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
    // Stops at the first TrackEntry that has a Video child; that Video element is left in video.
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
    // Compared crosswise so that no division rounds: 853x480 against 16:9 gives 7677 against 7680
    // and is mended.
    if (shownWidth * quint64(den) == shownHeight * quint64(num))
        return true;
    // The largest multiple of num:den that is no taller than what stood and fits the bytes it had.
    const auto most = [](qint64 bytes) { return bytes >= 8 ? ~quint64(0) : (quint64(1) << (8 * bytes)) - 1; };
    // k is how many num:den steps fit the stored height, at least 1, then capped so that neither
    // product outgrows its bytes. For 2-byte values, 480/9 gives 53, so 853x480 becomes 848x477; a
    // 1-byte width caps k at 255/num, which is 0 for any num over 255.
    quint64 k = std::max<quint64>(1, shownHeight / quint64(den));
    k = std::min({k, most(width.Size) / quint64(num), most(height.Size) / quint64(den)});
    if (k == 0) {
        error = path + ": its display size has no room for the shape " + QString::number(num) + ":" +
                QString::number(den);
        return false;
    }
    PutUint(head, width, k * quint64(num));
    PutUint(head, height, k * quint64(den));
    // The span from the first value to the end of the later one is written at once; any bytes
    // between them go back as they were read.
    const qint64 from = std::min(width.Data, height.Data);
    const qint64 to = std::max(width.Data + width.Size, height.Data + height.Size);
    if (!file.seek(from) || file.write(head.constData() + from, to - from) != to - from || !file.flush()) {
        error = path + ": " + file.errorString();
        return false;
    }
    return true;
}
