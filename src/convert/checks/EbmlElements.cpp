/*
 * Reads EBML element headers (an id and a size, each of variable length) at a position in a byte
 * buffer, walks sibling elements, and reads or writes unsigned integers in place. It can overwrite
 * a span with a Void, or with a new element padded by a Void, so the span's length stays the same.
 * RefreshCrc recomputes a master's leading CRC-32 after such edits. No function resizes the
 * buffer, so offsets elsewhere stay true.
 */
#include "EbmlElements.h"

#include <algorithm>
#include <array>
#include <limits>

namespace Ebml {

namespace {

// Ids keep their marker bits, so the byte count is that of the id's significant bytes: 0xEC takes
// 1 byte, kEbml takes 4.
int IdLength(quint32 id) {
    return id > 0xFFFFFF ? 4 : id > 0xFFFF ? 3 : id > 0xFF ? 2 : 1;
}

void PutId(QByteArray& bytes, qint64 pos, quint32 id) {
    const int n = IdLength(id);
    for (int i = 0; i < n; ++i)
        bytes[pos + i] = char((id >> (8 * (n - 1 - i))) & 0xff);
}

// A size written in n bytes (1 to 8).
void PutSize(QByteArray& bytes, qint64 pos, quint64 size, int n) {
    // Writes the size big-endian, then ORs the length marker into the first byte: size 5 in 2
    // bytes gives 0x40 0x05.
    for (int i = n - 1; i >= 0; --i, size >>= 8)
        bytes[pos + i] = char(size & 0xff);
    bytes[pos] = char(uchar(bytes[pos]) | (0x80 >> (n - 1)));
}

// The fewest bytes a size can be written in (the all-ones value of each length means "unknown").
int SizeLength(quint64 size) {
    int n = 1;
    // Each byte gives 7 value bits, and the all-ones value is reserved, so 126 fits in one byte
    // while 127 needs two.
    while (n < 8 && size >= (quint64(1) << (7 * n)) - 1)
        ++n;
    return n;
}

quint32 Crc32(const char* data, qint64 size) {
    // A table-driven CRC-32, with the table built once on first use.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (qint64 i = 0; i < size; ++i)
        crc = table[(crc ^ uchar(data[i])) & 0xff] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

} // namespace

bool ElementAt(const QByteArray& bytes, qint64 pos, qint64 end, TElement& e) {
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    end = std::min<qint64>(end, bytes.size());
    // Counts leading zero bits up to most + 1; a result past most marks a header that no element
    // has. For example, 0x1A yields 4.
    const auto length = [&](qint64 at, int most) {
        int n = 1;
        while (n <= most && !(b[at] & (0x80 >> (n - 1))))
            ++n;
        return n;
    };
    if (pos >= end)
        return false;
    const int idLength = length(pos, 4);
    // The id must leave at least one byte for the size, hence >= rather than >.
    if (idLength > 4 || pos + idLength >= end)
        return false;
    quint32 id = 0;
    for (int i = 0; i < idLength; ++i)
        id = id << 8 | b[pos + i];
    const qint64 at = pos + idLength;
    const int sizeLength = length(at, 8);
    if (sizeLength > 8 || at + sizeLength > end)
        return false;
    // Masks off the length marker. If every value bit is one, the size is unknown: 0xFF in one
    // byte is unknown.
    quint64 size = b[at] & (0xffu >> sizeLength);
    bool unknown = size == (0xffu >> sizeLength);
    for (int i = 1; i < sizeLength; ++i) {
        size = size << 8 | b[at + i];
        unknown = unknown && b[at + i] == 0xff;
    }
    e.Id = id;
    e.Start = pos;
    e.Data = at + sizeLength;
    e.Whole = !unknown && size <= quint64(end - e.Data);
    e.Declared = unknown || size > quint64(std::numeric_limits<qint64>::max()) ? -1 : qint64(size);
    // Clipping keeps End() within end, so sibling walks never leave the buffer.
    e.Size = unknown ? end - e.Data : qint64(std::min<quint64>(size, quint64(end - e.Data)));
    return true;
}

bool Child(const QByteArray& bytes, qint64 from, qint64 end, quint32 id, TElement& found) {
    TElement e;
    // Stops at the first header ElementAt rejects, so a damaged element hides every sibling after
    // it.
    for (qint64 pos = from; ElementAt(bytes, pos, end, e); pos = e.End())
        if (e.Id == id) {
            found = e;
            return true;
        }
    return false;
}

quint64 UintOf(const QByteArray& bytes, const TElement& e) {
    quint64 value = 0;
    // Big-endian. Data longer than 8 bytes keeps only its last 8.
    for (qint64 i = 0; i < e.Size; ++i)
        value = value << 8 | uchar(bytes[e.Data + i]);
    return value;
}

void PutUint(QByteArray& bytes, const TElement& e, quint64 value) {
    // Fills exactly e.Size bytes, and high bytes that do not fit are dropped.
    for (qint64 i = e.Size - 1; i >= 0; --i, value >>= 8)
        bytes[e.Data + i] = char(value & 0xff);
}

void PutVoid(QByteArray& bytes, qint64 pos, qint64 length) {
    // One byte of id, then the size in as many bytes as leave the rest for the data.
    int n = 1;
    // Length 2 gives 0xEC 0x80 (size 0). Length 130 needs 2 size bytes: 0xEC 0x40 0x7F, then 127
    // zero bytes.
    while (n < 8 && quint64(length - 1 - n) >= (quint64(1) << (7 * n)) - 1)
        ++n;
    PutId(bytes, pos, kVoid);
    PutSize(bytes, pos + 1, quint64(length - 1 - n), n);
    std::fill(bytes.begin() + pos + 1 + n, bytes.begin() + pos + length, char(0));
}

bool PutInPlace(QByteArray& bytes, qint64 pos, qint64 length, quint32 id, const QByteArray& data) {
    const int idLength = IdLength(id);
    // A rest of one byte cannot hold a Void: the size is then written a byte longer.
    for (int n = SizeLength(quint64(data.size())); n <= 8; ++n) {
        const qint64 used = idLength + n + data.size(), rest = length - used;
        if (rest < 0)
            return false;
        if (rest == 1)
            continue;
        PutId(bytes, pos, id);
        PutSize(bytes, pos + idLength, quint64(data.size()), n);
        std::copy(data.begin(), data.end(), bytes.begin() + pos + idLength + n);
        if (rest > 0)
            PutVoid(bytes, pos + used, rest);
        return true;
    }
    return false;
}

void RefreshCrc(QByteArray& bytes, const TElement& master) {
    TElement crc;
    if (!ElementAt(bytes, master.Data, master.End(), crc) || crc.Id != kCrc32 || crc.Size != 4)
        return;
    // The checksum covers the master's data after the CRC element, up to the master's end.
    const quint32 sum = Crc32(bytes.constData() + crc.End(), master.End() - crc.End());
    for (int i = 0; i < 4; ++i) // stored least significant byte first
        bytes[crc.Data + i] = char((sum >> (8 * i)) & 0xff);
}

} // namespace Ebml
