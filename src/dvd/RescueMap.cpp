/*
 * Keeps a ddrescue-style map of a disc. Parse reads a mapfile's text into a status line and
 * blocks, Text writes them back in that layout, and Set, StatusAt, BytesWith and Unfinished edit
 * and query the block list. Parse and Set keep the blocks sorted, gapless from 0 to FSize, with no
 * two neighbours of one status. StatusAt and Set rely on that order for their binary searches. The
 * public status-line fields are only copied through here, not derived from the blocks.
 */
#include "RescueMap.h"

#include "tasks/ProductInfo.h"

#include <QDateTime>
#include <QList>
#include <algorithm>
#include <limits>

namespace {

bool IsBlockStatus(char c) {
    return c == '?' || c == '*' || c == '/' || c == '-' || c == '+';
}

// A line without its comment: '#' starts one at the beginning of the line or after white space.
QByteArray WithoutComment(const QByteArray& line) {
    // A '#' inside a word is kept: "a#b" stays whole while "a #b" becomes "a ".
    for (qsizetype i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.left(i);
    return line;
}

// An integer as C++ writes its constants: decimal, 0x hexadecimal or 0 octal.
std::optional<qint64> Number(const QByteArray& word) {
    bool ok = false;
    // Base 0 lets Qt read the prefix: "0x10" is 16, "010" is 8, "10" is 10. Negatives are refused,
    // so no position or size is below 0.
    const qint64 n = word.toLongLong(&ok, 0);
    if (!ok || n < 0)
        return std::nullopt;
    return n;
}

QByteArray Hex(qint64 n) {
    // Pads to at least eight digits without cutting longer ones: 4096 gives "0x00001000".
    return "0x" + QByteArray::number(n, 16).toUpper().rightJustified(8, '0');
}

} // namespace

TRescueMap::TRescueMap(qint64 size) : FSize(size) {
    if (size > 0)
        FBlocks.push_back({0, size, TBlockStatus::NonTried});
}

std::optional<TRescueMap> TRescueMap::Parse(const QByteArray& text, QString* why) {
    // A line of 0 marks a problem of the whole text and gets no line prefix.
    const auto fail = [why](int line, const QString& what) {
        if (why)
            *why = line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(what) : what;
        return std::nullopt;
    };
    // FSize starts at 0 and grows by each block's size. Each block must begin exactly at it, which
    // catches both gaps and overlaps.
    TRescueMap map;
    bool statusRead = false;
    int lineNumber = 0;
    for (const QByteArray& raw : text.split('\n')) {
        ++lineNumber;
        // simplified folds runs of white space, so a blank or comment-only line yields one empty
        // word and is skipped.
        const QList<QByteArray> words = WithoutComment(raw).simplified().split(' ');
        if (words.size() == 1 && words.first().isEmpty())
            continue;
        if (!statusRead) {
            // current_pos current_status [current_pass]; the pass is missing in maps of older versions.
            if (words.size() < 2 || words.size() > 3 || words[1].size() != 1 || !Number(words[0]) ||
                !QByteArray("?*/-FG+").contains(words[1][0]) || (words.size() == 3 && !Number(words[2])))
                return fail(lineNumber, "not the status line of a map (position, status, pass)");
            map.CurrentPos = *Number(words[0]);
            map.CurrentStatus = words[1][0];
            map.CurrentPass = words.size() == 3 ? int(*Number(words[2])) : 1;
            statusRead = true;
            continue;
        }
        if (words.size() != 3 || words[2].size() != 1 || !IsBlockStatus(words[2][0]))
            return fail(lineNumber, "not a block of a map (position, size, status)");
        const std::optional<qint64> pos = Number(words[0]), size = Number(words[1]);
        if (!pos || !size || *size == 0)
            return fail(lineNumber, "the block's position or size is not a number above 0");
        if (*pos != map.FSize)
            return fail(lineNumber, map.FBlocks.empty()
                                        ? QStringLiteral("the first block does not start at 0")
                                        : QStringLiteral("the block does not follow the one before it"));
        // Checked before the addition, so FSize + size cannot overflow qint64.
        if (*size > std::numeric_limits<qint64>::max() - *pos)
            return fail(lineNumber, "the block is too large");
        map.FBlocks.push_back({*pos, *size, TBlockStatus(words[2][0])});
        map.FSize += *size;
    }
    if (!statusRead)
        return fail(0, "no status line: this is not a map");
    if (map.FBlocks.empty())
        return fail(0, "the map holds no blocks");
    // Neighbours of one status are one block, as everything else here keeps them.
    std::vector<TMapBlock> joined;
    // Example: [0,100) '+' followed by [100,150) '+' become one [0,150) '+' block.
    for (const TMapBlock& b : map.FBlocks) {
        if (!joined.empty() && joined.back().Status == b.Status)
            joined.back().Size += b.Size;
        else
            joined.push_back(b);
    }
    map.FBlocks = std::move(joined);
    return map;
}

QByteArray TRescueMap::Text(const QString& commandLine, const QString& startTime) const {
    static const char* const kDoing[] = {"Copying non-tried blocks...", "Trimming failed blocks...",
                                         "Scraping failed blocks...", "Retrying bad sectors...", "Finished"};
    // Any status but the four listed, 'F', 'G' and '+' among them, is described as Finished in the
    // heading.
    const int doing = CurrentStatus == '?'   ? 0
                      : CurrentStatus == '*' ? 1
                      : CurrentStatus == '/' ? 2
                      : CurrentStatus == '-' ? 3
                                             : 4;
    QByteArray text;
    text += "# Mapfile. Created by " + QByteArray(kProductTitle) + " " + VELLORIC_VERSION + "\n";
    text += "# Command line: " + commandLine.toUtf8() + "\n";
    text += "# Start time:   " + startTime.toUtf8() + "\n";
    text += "# Current time: " + QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss").toUtf8() + "\n";
    text += "# " + QByteArray(kDoing[doing]) + "\n";
    text += "# current_pos  current_status  current_pass\n";
    text += Hex(CurrentPos) + "     " + CurrentStatus + "               " + QByteArray::number(CurrentPass) +
            "\n";
    text += "#      pos        size  status\n";
    for (const TMapBlock& b : FBlocks)
        text += Hex(b.Pos) + "  " + Hex(b.Size) + "  " + char(b.Status) + "\n";
    return text;
}

void TRescueMap::Set(qint64 pos, qint64 size, TBlockStatus status) {
    // The range is clamped into [0, FSize]: with FSize 100, Set(90, 20, s) covers [90,100), and a
    // range wholly outside does nothing.
    pos = std::clamp<qint64>(pos, 0, FSize);
    const qint64 end = std::clamp<qint64>(pos + size, pos, FSize);
    if (end <= pos)
        return;
    std::vector<TMapBlock> blocks;
    blocks.reserve(FBlocks.size() + 2);
    const auto add = [&blocks](qint64 p, qint64 e, TBlockStatus s) {
        if (e <= p)
            return;
        if (!blocks.empty() && blocks.back().Status == s && blocks.back().End() == p)
            blocks.back().Size += e - p;
        else
            blocks.push_back({p, e - p, s});
    };
    // The blocks wholly before the range are kept as they are; the rest is rebuilt around it.
    auto first = std::upper_bound(FBlocks.begin(), FBlocks.end(), pos,
                                  [](qint64 p, const TMapBlock& b) { return p < b.End(); });
    if (first != FBlocks.begin())
        --first; // the block before may join the range
    blocks.assign(FBlocks.begin(), first);
    bool placed = false;
    for (auto it = first; it != FBlocks.end(); ++it) {
        if (it->End() <= pos || it->Pos >= end) {
            if (!placed && it->Pos >= end) {
                add(pos, end, status);
                placed = true;
            }
            add(it->Pos, it->End(), it->Status);
            continue;
        }
        // A block the range cuts keeps its parts before pos and after end; add drops the empty
        // pieces, so a block wholly inside the range vanishes.
        add(it->Pos, pos, it->Status);
        if (!placed) {
            add(pos, end, status);
            placed = true;
        }
        add(end, it->End(), it->Status);
    }
    if (!placed)
        add(pos, end, status);
    FBlocks = std::move(blocks);
}

TBlockStatus TRescueMap::StatusAt(qint64 pos) const {
    const auto it = std::upper_bound(FBlocks.begin(), FBlocks.end(), pos,
                                     [](qint64 p, const TMapBlock& b) { return p < b.End(); });
    // A position at or past the end, or any position in a map with no blocks, reports Finished.
    return it == FBlocks.end() ? TBlockStatus::Finished : it->Status;
}

qint64 TRescueMap::BytesWith(TBlockStatus status) const {
    qint64 bytes = 0;
    for (const TMapBlock& b : FBlocks)
        bytes += b.Status == status ? b.Size : 0;
    return bytes;
}

// Touching unfinished blocks join into one run marked NonTried, whatever their own statuses:
// [0,10) '?', [10,20) '-', [20,30) '+' gives one run [0,20).
std::vector<TMapBlock> TRescueMap::Unfinished() const {
    std::vector<TMapBlock> runs;
    for (const TMapBlock& b : FBlocks) {
        if (b.Status == TBlockStatus::Finished)
            continue;
        if (!runs.empty() && runs.back().End() == b.Pos)
            runs.back().Size += b.Size;
        else
            runs.push_back({b.Pos, b.Size, TBlockStatus::NonTried});
    }
    return runs;
}
