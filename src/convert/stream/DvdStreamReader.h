#pragma once

#include "convert/stream/BoundedReads.h"
#include "convert/stream/DamagedReads.h"
#include "convert/stream/ReadTurns.h"
#include "convert/stream/TitleOutline.h"
#include "convert/stream/VobuMap.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Reads one title of a DVD-Video folder as the MPEG program stream a player would play: the title's
// program chain, the chosen angle's cells, from the cell that holds the range's start to the cell that
// holds its end. Interleaved cells (angle blocks) are followed VOBU by VOBU, so other angles' data is
// left out. The stream begins at the start of a cell: OffsetSeconds() tells where the range begins in it.
// A range that ends where a cell ends is read on into the following cell for a little while: the disc
// stores a picture's sound behind it, so the last moments of the range's audio lie past the cell's end. Of
// that little while only the sound and sub-pictures are passed on, the pictures left out.
class TDvdStreamReader {
public:
    static constexpr int kSectorBytes = 2048;

    TDvdStreamReader();
    ~TDvdStreamReader();
    TDvdStreamReader(const TDvdStreamReader&) = delete;
    TDvdStreamReader& operator=(const TDvdStreamReader&) = delete;

    // discPath: the folder that holds VIDEO_TS.IFO. title counts from 1, angle from 0; endSeconds <= 0
    // reads to the title's end. False, with ErrorText() set, when the title cannot be read.
    // A range whose first packs are scrambled (an encrypted disc the library cannot decrypt) is refused.
    bool Open(const QString& discPath, int title, int angle, double startSeconds, double endSeconds);
    // A trimmed range is read from a little before its start. One whose sub-pictures are wanted (of a title
    // that has some) is read from further back, within the cell: a line shown at its start may have been put
    // up seconds before it. Set before Open.
    void WantSubPictures(bool wanted) { FWantsSubPictures = wanted; }
    void Close();
    QString ErrorText() const { return FError; }
    // Open refused the range, or Read met a pack, that carries the scrambling bits: ErrorText() says why.
    bool Encrypted() const { return FScrambled; }
    // For an encoder that reads the disc itself: looks for the scrambling bits in the first 16 packs of every
    // cell of the range and in spots places of packsEach packs spread over it. False, with Encrypted() and
    // ErrorText() set, when some pack carries them; false with ErrorText() set when the drive left a read
    // unanswered (or Stop ended the wait).
    bool SpotCheckScrambling(int spots = 64, int packsEach = 16);
    // The disc has a read left unanswered (a drive that hangs): reading it again is of no use.
    bool DiscHung() const { return TBoundedReads::HungSector(FDiscPath) >= 0; }
    // Messages name the disc as name instead of the path opened (a private view of the disc's folder).
    void ShowDiscAs(const QString& name) { FShownName = name; }

    double OffsetSeconds() const { return FOffsetSeconds; } // the range's start within the stream
    // The same for an output that takes only the stream's video, which FFmpeg times from its first packet.
    double VideoAloneOffsetSeconds();
    // Where a reading of the title by byte position may begin so as to hold the range's start exactly: the
    // first sector of the last VOBU of the start's cell that begins at or before the start, and how far the
    // start lies behind it. False when the cell's navigation packs cannot tell.
    bool VobuBefore(uint32_t& sector, double& leadSeconds) const;
    int AngleCount() const { return FAngleCount; }
    // The sectors of the cells the range touches.
    uint64_t RangePacks() const;
    QString TitleAspect() const { return FAspect; }       // "4:3" or "16:9"
    double FrameSeconds() const { return FFrameSeconds; } // a PAL or NTSC frame's time

    // The program stream id of the row's audio choice (an index into the title's enabled audio streams)
    // and of its subtitle choice (0 none, k the k-th enabled subtitle); -1 when there is none.
    int AudioStreamId(int audioIndex) const {
        return audioIndex >= 0 && size_t(audioIndex) < FAudioIds.size() ? FAudioIds[size_t(audioIndex)] : -1;
    }
    int SubtitleStreamId(int subtitleChoice) const {
        return subtitleChoice >= 1 && size_t(subtitleChoice) <= FSubtitleIds.size()
                   ? FSubtitleIds[size_t(subtitleChoice - 1)]
                   : -1;
    }
    // The program chain's sub-picture colours, each 0x00YYCrCb as stored on the disc.
    std::array<uint32_t, 16> Palette() const { return FPalette; }
    // The title's streams with their languages and its programs' starts.
    const TTitleOutline& Outline() const { return FOutline; }
    // Which of the title's listed streams occur in the stream's first packs (a listed stream may be
    // missing from the disc's data altogether); ids as AudioStreamId gives them.
    const std::vector<int>& StreamIdsSeen() const { return FSeenIds; }

    // Opens the stream with an empty sub-picture on each of these stream ids, stamped at the first picture,
    // so that FFmpeg finds the stream while probing even when the range's first real one comes much later or
    // never.
    void AnnounceSubPicture(int streamId) { AnnounceSubPictures({streamId}); }
    void AnnounceSubPictures(const std::vector<int>& streamIds);

    // Reads packsEach packs at each of spots places spread evenly over the range's cells (all of them, once,
    // when they are fewer) and hands each stretch to visit; the stream's own reading is not disturbed.
    // A spot that cannot be read is left out; false when none could be read.
    bool ReadSpread(int spots, int packsEach,
                    const std::function<void(const unsigned char* packs, int count)>& visit) const;

    // What a sector that cannot be read does: by default it is tried again, then the stream goes on at the
    // next VOBU that reads, and the stretch is noted in Damage(). Set before reading.
    void SetReadPolicy(const TReadPolicy& policy) {
        FReads.SetPolicy(policy);
        FBounded.SetBound(std::chrono::milliseconds(int64_t(policy.HungSeconds * 1000)));
    }
    // While a read is waited for: pump is called every few hundredths of a second, stop ends the wait.
    void SetWaiting(std::function<void()> pump, const std::atomic<bool>* stop) {
        FBounded.SetWaiting(std::move(pump), stop);
    }
    // The stretches of the range passed over so far; read once the stream has ended.
    const std::vector<TDamagedStretch>& Damage() const { return FDamage; }
    // Where in the title (seconds) a damaged part is being read past now; -1 when none is. Any thread.
    double DamagedPartAt() const { return FDamageAt; }
    int FailedReads() const { return FReads.FailedReads(); }

    // Up to maxBytes (a whole number of sectors, at least one) of the stream; 0 at its end, -1 on a
    // read error (ErrorText() says where): a sector that cannot be read when the policy says fail, or more
    // of the picture lost than it allows.
    qint64 Read(char* data, qint64 maxBytes);
    qint64 BytesRead() const { return FBytesRead; }

    // Where a title can be cut: the start of a VOBU, with the time of its first picture (seconds from the
    // title's start) and the cell it belongs to (counted in the open range). The time is read from the
    // presentation times, the clock the encoder goes by, as a trimmed start is found: the elapsed time a
    // navigation pack also gives can jump on a damaged disc while the pictures run on.
    struct TVobuStart {
        uint32_t Sector = 0;
        double Seconds = 0;
        int Cell = 0;
        bool FollowsLast = true; // the VOBU before it in the list is the one played before it
    };
    // The VOBUs of the open range in playing order, found as the stream is read (following each navigation
    // pack to the next VOBU of the angle). False, with ErrorText() set, when a sector cannot be read; a cell
    // without navigation packs gives none. Call before reading.
    bool VobuStarts(std::vector<TVobuStart>& vobus);
    // The same for a few places only: the range's first VOBU, then for each of times (seconds in the title,
    // rising) the last VOBU that begins by it and the one before that. Found from the title set's map of
    // VOBUs with a few navigation packs each, where VobuStarts visits every VOBU; false when the map or a
    // pack cannot tell (VobuStarts then can). Call before reading.
    bool VobuStartsAt(const std::vector<double>& times, std::vector<TVobuStart>& vobus) const;
    // Begins the stream at a VOBU of VobuStarts() instead of the range's first cell, for an encoder that
    // takes only its video: OffsetSeconds() then tells where that VOBU's first picture lies in the video
    // (below 0 when pictures before the first one decoded are shown first). Call before reading.
    bool StartAtVobu(const TVobuStart& vobu);
    // The first packs of a range's first cell, which the reader looks at as it opens and then hands out:
    // readers of one row that share them read them from the disc once. So are the stretches its looks
    // spread over the range (ReadSpread) read, each whole, before the stream starts.
    struct TOpeningPacks {
        QString Disc;
        uint32_t First = 0;
        int Count = 0;
        // How many packs of the first cell it holds at most: what FFmpeg looks at before it settles on the
        // streams; the looks of an encoder that reads the disc itself need far fewer.
        int Size = 2048;
        bool Whole = false; // every one of them read (a damaged one is read again, as the stream meets it)
        double ReadSeconds = 0; // how long reading them took
        int ReadCount = 0;      // how many of them were read then (the rest a look had read before)
        std::vector<unsigned char> Packs;
        struct TLooked {
            uint32_t First = 0;
            std::vector<unsigned char> Packs;
            uint32_t End() const { return First + uint32_t(Packs.size() / kSectorBytes); }
        };
        std::vector<TLooked> Looked; // in the order they were read
        // Where a look found no pack (one try): every reader of the row takes the same places as unreadable,
        // so that all of them begin and end their streams alike, and none tries the place again.
        std::vector<uint32_t> Unread;
        // The packs from sector on, when they hold it and count sectors after it, else nullptr.
        const unsigned char* At(const QString& disc, uint32_t sector, int count) const {
            const bool held = disc == Disc && sector >= First && uint64_t(sector - First) + uint64_t(count) <=
                                                                     uint64_t(Count);
            return held ? Packs.data() + size_t(sector - First) * kSectorBytes : nullptr;
        }
        // The packs held from sector on (the opening when it was read whole, or a looked stretch), with how
        // many of them follow it in left; else nullptr, and next becomes the first sector after sector where
        // held packs begin (unchanged when none do before it).
        const unsigned char* HeldAt(const QString& disc, uint32_t sector, uint32_t& left, uint32_t& next) const {
            if (disc != Disc)
                return nullptr;
            const auto holds = [&](uint32_t first, uint32_t end) {
                if (sector >= first && sector < end) {
                    left = end - sector;
                    return true;
                }
                if (first > sector && first < next)
                    next = first;
                return false;
            };
            if (Whole && holds(First, First + uint32_t(Count)))
                return Packs.data() + size_t(sector - First) * kSectorBytes;
            for (const TLooked& looked : Looked)
                if (holds(looked.First, looked.End()))
                    return looked.Packs.data() + size_t(sector - looked.First) * kSectorBytes;
            return nullptr;
        }
    };
    void ShareOpening(std::shared_ptr<TOpeningPacks> opening) { FOpening = std::move(opening); }
    // How fast the disc gave the row's opening packs, in MB/s; 0 when that is not known.
    double OpeningMBps() const {
        return FOpening && FOpening->ReadSeconds > 0
                   ? double(FOpening->ReadCount) * kSectorBytes / 1e6 / FOpening->ReadSeconds
                   : 0;
    }
    // Ends the stream where the VOBU at sector begins (another reader's part of the range), before reading it.
    void EndAtVobu(uint32_t sector) { FEndVobu = sector; }
    // Hands the disc's packs passed on to tap as well, from the VOBU at sector from on (0: from the first);
    // what is handed out before the disc's packs is not. Called on the thread that reads.
    void SetTap(std::function<void(const unsigned char* packs, int count)> tap, uint32_t from = 0) {
        FTap = std::move(tap);
        FTapFrom = from;
        FTapping = from == 0;
    }
    // Reads the disc taking turns with the row's other readers, as the reader of rank (0: the range's first
    // part); set before reading.
    void TakeTurns(std::shared_ptr<TReadTurns> turns, int rank) {
        FTurns = std::move(turns);
        FTurnRank = rank;
    }
    // Whoever hands the stream on tells whether it reads on (it claims the disc before the row's later
    // readers) or waits for its encoder or has ended (it does not).
    void WantTurns(bool wants) {
        if (FTurns)
            FTurns->Want(FTurnRank, wants);
    }
    // It waits for its turn now (another reader has the disc): its encoder waits with it, not stalled.
    bool WaitsForTurn() const { return FTurns && FTurns->Waits(FTurnRank); }
    // What the stream begins with before the disc's packs (the sub-picture announcements), taken away.
    QByteArray TakePrefix() {
        QByteArray prefix;
        prefix.swap(FPrefix);
        return prefix;
    }

private:
    struct TCell {
        uint32_t First = 0, Last = 0;
        double Start = 0, End = 0; // seconds from the title's start
        bool Interleaved = false;  // other VOBUs lie between its own: the map of VOBUs cannot be searched
    };
    struct TLibrary; // the open disc, title set and VOB files
    bool Fail(const QString& text);
    bool FailScrambled();
    bool NextRun();
    double LeadSeconds(bool videoAlone = false);
    bool PassOnTail(unsigned char* nav);
    void NoteVobu(uint32_t sector, unsigned char* nav);
    bool PassDamage(uint32_t bad, bool insideVobu);
    double TitleTime(int64_t ptm, const TCell& cell, uint32_t sector) const;
    void ScanStreamIds();
    // A range well inside its first or last cell: the stream begins at the VOBU that holds a little before
    // its start, and the range's cells end at the VOBU a little past its end (the rest of that cell follows
    // as the cells after the range do). Left as they are where the title set's VOBU map or a navigation
    // pack cannot tell.
    void NarrowFront(double startSeconds, const TCell* before);
    // A range that begins with its cell, whose first pictures are predicted from the cell before (an open
    // group of pictures, as a film's cells played on without a break may have): the stream begins with the
    // last VOBU of the cell before, so that they can be decoded.
    void LeadIn(const TCell* before);
    void NarrowBack();
    TVobuMap VobuMap() const; // the title set's, its packs looked at as the row's looks are
    void ReadOpening();
    int OpeningCount() const; // how many of the first cell's packs the opening holds

    std::unique_ptr<TLibrary> FLib;
    QString FError, FWhere;
    QString FDiscPath;
    QString FAspect;
    double FFrameSeconds = 1.0 / 25;
    int FAngleCount = 1;
    std::vector<int> FAudioIds, FSubtitleIds; // of the enabled streams, in the title's order
    std::array<uint32_t, 16> FPalette{};
    TTitleOutline FOutline;
    std::vector<int> FSeenIds;
    bool FScrambled = false; // a pack of the range read so far carries the scrambling bits
    QString FShownName;
    std::vector<TCell> FCells; // the chosen angle's cells that the range touches, in playing order,
                               // then those that follow it
    size_t FRangeCells = 0;    // how many of FCells the range touches
    int64_t FLastEndPtm = -1;  // where the last VOBU passed on ends (90 kHz), -1 when unknown
    int64_t FTailLeft = 0;     // how much more of the following cells to pass on (90 kHz)
    size_t FCell = 0;
    uint32_t FPack = 0;                   // the next sector to visit in the current cell
    uint32_t FRunStart = 0, FRunLeft = 0; // sectors due to be passed on
    // The navigation pack the run begins with, as NextRun read it: handed out from here.
    std::vector<unsigned char> FRunNav = std::vector<unsigned char>(kSectorBytes);
    uint32_t FRunNavSector = UINT32_MAX;
    double FOffsetSeconds = 0;
    double FIntoCellSeconds = 0; // the range's start after its first cell's
    double FStartSeconds = 0;
    bool FWantsSubPictures = false;
    int64_t FFirstPicturePts = -1;
    QByteArray FFirstPackHeader; // the stream's first 14 bytes, when they are an MPEG-2 pack header
    QByteArray FPrefix;          // bytes handed out before the disc's
    double FEndSeconds = 0;      // the range's end in the title
    uint32_t FEndVobu = 0;       // where another reader's part begins (0: nowhere)
    std::shared_ptr<TOpeningPacks> FOpening;
    // The packs of count sectors from first, from the opening packs when they hold them, else read into
    // spare; nullptr when neither.
    const unsigned char* LookAt(uint32_t first, int count, std::vector<unsigned char>& spare);
    // Copies count packs from sector on from what the row's readers have read already (the opening, the
    // looked stretches); false when they do not hold them all.
    bool CopyHeld(uint32_t sector, int count, unsigned char* into) const;
    // Keeps count packs read whole from first on for the stream, which hands them out when it gets there
    // rather than read them again.
    void KeepLooked(uint32_t first, const unsigned char* packs, int count) const;
    // Count packs from sector on for a look at the range: from what the row's readers hold, else from the
    // disc, and then kept for the stream. False when the disc cannot give them.
    bool LookBlocks(uint32_t sector, int count, unsigned char* into) const;
    std::function<void(const unsigned char*, int)> FTap;
    std::shared_ptr<TReadTurns> FTurns;
    int FTurnRank = 0;
    uint32_t FTapFrom = 0;
    bool FTapping = false;

    // Reading past damage
    bool ReadBlocks(uint32_t sector, int count, unsigned char* into) const;
    bool WaitEnded();
    mutable TBoundedReads FBounded; // declared before FReads, which reads through it
    TDamagedReads FReads{
        [this](uint32_t sector, int count, unsigned char* into) { return ReadBlocks(sector, count, into); }};
    std::vector<TDamagedStretch> FDamage;
    std::vector<uint32_t> FAhead; // the VOBU starts the last navigation pack read points to
    uint32_t FNavSector = 0, FNavLength = 0;
    int64_t FNavStartPtm = -1, FNavEndPtm = -1; // of the VOBU of the last navigation pack read
    double FPtmBase = 0;                        // the title's time less the presentation time, in the cell
    bool FHavePtmBase = false;
    bool FDamagePending = false; // the run stopped short at the unreadable sector FRunStart
    std::atomic<double> FDamageAt{-1};
    qint64 FBytesRead = 0;
};
