#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// What is known of every byte of a disc being copied to an image, kept as GNU ddrescue keeps it in its
// mapfile: contiguous blocks from 0 to the disc's size, each with a status. ddrescue and its ddrescuelog
// read a map of ours, and we go on from one of theirs.
enum class TBlockStatus : char {
    NonTried = '?',   // not read yet
    NonTrimmed = '*', // failed as part of a large read; its edges not looked at
    NonScraped = '/', // failed as part of a large read; its edges found, its inside not read sector by sector
    BadSector = '-',  // failed when read on its own
    Finished = '+',   // read, and in the image
};

struct TMapBlock {
    qint64 Pos = 0;
    qint64 Size = 0;
    TBlockStatus Status = TBlockStatus::NonTried;
    qint64 End() const { return Pos + Size; }
};

class TRescueMap {
public:
    // A disc of size bytes of which nothing is read.
    explicit TRescueMap(qint64 size = 0);

    // Reads a mapfile's text; on anything it cannot take, returns nothing and says why (the line and what is
    // wrong with it). The blocks must start at 0 and follow each other without gap or overlap.
    static std::optional<TRescueMap> Parse(const QByteArray& text, QString* why);

    // The mapfile's text: heading comments (who wrote it, the command, the times), the status line and
    // one line per block, positions and sizes in hexadecimal as ddrescue writes them.
    QByteArray Text(const QString& commandLine, const QString& startTime) const;

    qint64 Size() const { return FSize; }
    const std::vector<TMapBlock>& Blocks() const { return FBlocks; }

    // Gives [pos, pos + size) the status, joining it with neighbours of the same status.
    void Set(qint64 pos, qint64 size, TBlockStatus status);
    TBlockStatus StatusAt(qint64 pos) const;

    qint64 BytesWith(TBlockStatus status) const;
    qint64 BytesNotFinished() const { return FSize - BytesWith(TBlockStatus::Finished); }
    // The stretches not yet read, in order.
    std::vector<TMapBlock> Unfinished() const;

    // The status line: where the copy is and what it is doing ('?' copying, '*' trimming, '/' scraping,
    // '-' retrying, '+' finished).
    qint64 CurrentPos = 0;
    char CurrentStatus = '?';
    int CurrentPass = 1;

private:
    qint64 FSize = 0;
    std::vector<TMapBlock> FBlocks;
};
