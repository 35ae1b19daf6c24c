#include "Mp4ForcedText.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

namespace {

constexpr quint32 kAllAndSomeForced = 0xC0000000;
constexpr qint64 kMostMovieBytes = 64 << 20; // a track list is a few hundred kilobytes at most

struct TBox {
    QByteArray Type;
    qint64 Data = 0, End = 0; // where its content begins, and where the box ends
};

quint32 Be32(const QByteArray& bytes, qint64 at) {
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

// The box at pos within [pos, end) of bytes; false where there is none.
bool BoxAt(const QByteArray& bytes, qint64 pos, qint64 end, TBox& box) {
    if (pos + 8 > end)
        return false;
    qint64 size = Be32(bytes, pos), header = 8;
    if (size == 1) {
        if (pos + 16 > end)
            return false;
        size = qint64(qFromBigEndian<quint64>(bytes.constData() + pos + 8));
        header = 16;
    } else if (size == 0) {
        size = end - pos;
    }
    if (size < header || pos + size > end)
        return false;
    box.Type = bytes.mid(pos + 4, 4);
    box.Data = pos + header;
    box.End = pos + size;
    return true;
}

bool Child(const QByteArray& bytes, const TBox& parent, const char* type, TBox& found, qint64 skip = 0) {
    TBox box;
    for (qint64 pos = parent.Data + skip; BoxAt(bytes, pos, parent.End, box); pos = box.End)
        if (box.Type == type) {
            found = box;
            return true;
        }
    return false;
}

// Where the movie box lies in the file: its place and size, read from the top level's box headers.
bool FindMovie(QFile& file, qint64& at, qint64& size) {
    for (qint64 pos = 0;;) {
        if (!file.seek(pos))
            return false;
        const QByteArray head = file.read(16);
        if (head.size() < 8)
            return false;
        qint64 boxSize = Be32(head, 0);
        if (boxSize == 1 && head.size() == 16)
            boxSize = qint64(qFromBigEndian<quint64>(head.constData() + 8));
        else if (boxSize == 0)
            boxSize = file.size() - pos;
        if (boxSize < 8)
            return false;
        if (head.mid(4, 4) == "moov") {
            at = pos;
            size = boxSize;
            return true;
        }
        pos += boxSize;
    }
}

} // namespace

bool MarkForcedTextTracks(const QString& path, const QString& handlerName, int& count, QString& error) {
    count = 0;
    QFile file(path);
    qint64 at = 0, size = 0;
    if (!file.open(QIODevice::ReadWrite) || !FindMovie(file, at, size) || size > kMostMovieBytes ||
        !file.seek(at)) {
        error = path + ": " + (file.error() != QFile::NoError ? file.errorString() : "no track list is found");
        return false;
    }
    QByteArray movie = file.read(size);
    TBox moov;
    if (!BoxAt(movie, 0, movie.size(), moov) || moov.Type != "moov") {
        error = path + ": its track list cannot be read";
        return false;
    }
    TBox trak, mdia, hdlr, minf, stbl, stsd, entry;
    for (qint64 pos = moov.Data; BoxAt(movie, pos, moov.End, trak); pos = trak.End) {
        if (trak.Type != "trak" || !Child(movie, trak, "mdia", mdia) || !Child(movie, mdia, "hdlr", hdlr) ||
            !Child(movie, mdia, "minf", minf) || !Child(movie, minf, "stbl", stbl) ||
            !Child(movie, stbl, "stsd", stsd))
            continue;
        // hdlr: version and flags, pre_defined, handler type, three reserved words, then the name.
        const qint64 name = hdlr.Data + 24;
        QByteArray named = name < hdlr.End ? movie.mid(name, hdlr.End - name) : QByteArray();
        if (named.endsWith('\0'))
            named.chop(1);
        else if (!named.isEmpty() && uchar(named[0]) == named.size() - 1) // a QuickTime file's counted name
            named.remove(0, 1);
        // stsd: version and flags, the entry count, then the entries; a tx3g entry's display flags follow
        // its six reserved bytes and its data reference index.
        if (named != handlerName.toUtf8() || !Child(movie, stsd, "tx3g", entry, 8) || entry.Data + 12 > entry.End)
            continue;
        const qint64 flags = entry.Data + 8;
        qToBigEndian<quint32>(Be32(movie, flags) | kAllAndSomeForced, movie.data() + flags);
        if (!file.seek(at + flags) || file.write(movie.constData() + flags, 4) != 4) {
            error = path + ": " + file.errorString();
            return false;
        }
        ++count;
    }
    if (!file.flush()) {
        error = path + ": " + file.errorString();
        return false;
    }
    return true;
}
