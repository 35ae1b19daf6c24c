#include "DvdStreamReader.h"
#include "dvd/DiscSource.h"

#include "convert/stream/ProgramStreamPacks.h"
#include "convert/stream/TitleOutline.h"
#include "dvd/InfoFileCheck.h"
#include "dvd/ScrambledPacks.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dvdread/dvd_reader.h>
#include <dvdread/dvd_udf.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>
#include <dvdread/nav_read.h>
#include <dvdread/nav_types.h>

struct TDvdStreamReader::TLibrary {
    dvd_reader_t* Dvd = nullptr;
    ifo_handle_t* Vmg = nullptr;
    ifo_handle_t* Vts = nullptr;
    dvd_file_t* Vobs = nullptr;
    QString LastLog;
    bool NoDecryption = false; // said at the opening: the library cannot decrypt

    ~TLibrary() {
        if (Vobs)
            DVDCloseFile(Vobs);
        if (Vts)
            ifoClose(Vts);
        if (Vmg)
            ifoClose(Vmg);
        if (Dvd)
            DVDClose(Dvd);
    }

    // The library's errors are kept for the message; nothing reaches standard output.
    static void Log(void* self, dvd_logger_level_t level, const char* format, va_list args) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        if (SaysNoDecryption(text))
            static_cast<TLibrary*>(self)->NoDecryption = true;
        if (level != DVD_LOGGER_LEVEL_ERROR)
            return;
        static_cast<TLibrary*>(self)->LastLog = QString::fromLocal8Bit(text).trimmed();
    }
};

namespace {

constexpr int kSector = TDvdStreamReader::kSectorBytes;
// How much of the cells after the range is read: the sound of a picture is stored up to about half a
// second behind it.
constexpr int64_t kTailTicks = 90000 * 3 / 2;
// Two VOBUs within a frame of each other continue one timeline.
constexpr int64_t kFrameTicks = 90000 / 25;
// A range that begins or ends this far inside a cell is read from the VOBU before its start, or to the one
// after its end, rather than from or to the cell's edge.
constexpr double kNarrowSeconds = 2.0;
// The pictures that open a VOBU may need the one before to be decoded (an open group of pictures): the
// stream begins at a VOBU that begins this much before the range.
constexpr double kDecodeLeadSeconds = 0.15;
// A cell's start in the title, from the information file, can be most of a picture off its pictures' clock:
// the range read from a later cell than its first ends this much past its end.
constexpr double kLaterCellSlackSeconds = 0.1;
// How long before a range's start a sub-picture shown at it may have been put up: a line of subtitles stays
// a few seconds.
constexpr double kSubPictureLookBackSeconds = 10;

// Moves at to the VOBU after the one whose search information is dsi, in a cell that ends at last; false at
// the cell's end, or where the pack leads nowhere (a damaged one). The next VOBU of the angle where the pack
// names it, else the one right behind (the end of a cell played on from, as a lead-in's).
bool StepToNextVobu(uint32_t& at, const dsi_t& dsi, uint32_t last) {
    const uint32_t step = dsi.vobu_sri.next_vobu & 0x3fffffff;
    const uint64_t next =
        step != SRI_END_OF_CELL && step > 0 ? uint64_t(at) + step : uint64_t(at) + dsi.dsi_gi.vobu_ea + 1;
    if (next <= at || next > last)
        return false;
    at = uint32_t(next);
    return true;
}

// The presentation control information of a navigation pack, which lies 0x2d bytes into it.
pci_t ReadPci(const unsigned char* nav) {
    pci_t pci;
    navRead_PCI(&pci, const_cast<unsigned char*>(nav) + 0x2d); // the library only reads it
    return pci;
}

} // namespace

TDvdStreamReader::TDvdStreamReader() {
    // From the first failed read on (the retries too) the stream is said to be held up by damage.
    FReads.FailedRead = [this] {
        if (FDamageAt < 0 && FCell < FRangeCells)
            FDamageAt = TitleTime(FNavStartPtm, FCells[FCell], FRunLeft > 0 ? FRunStart : FPack);
    };
}

TDvdStreamReader::~TDvdStreamReader() {
    Close();
}

void TDvdStreamReader::Close() {
    FBounded.End(); // its reading child first: it reads the library's files
    FLib.reset();
    FPrefix.clear();
    FFirstPicturePts = -1;
    FCells.clear();
    FRangeCells = 0;
    FCell = 0;
    FRunLeft = 0;
    FLastEndPtm = -1;
    FTailLeft = 0;
    FAhead.clear();
    FNavStartPtm = FNavEndPtm = -1;
    FHavePtmBase = false;
    FDamagePending = false;
    FDamageAt = -1;
}

bool TDvdStreamReader::ReadBlocks(uint32_t sector, int count, unsigned char* into) const {
    if (!FLib || !FLib->Vobs)
        return false;
    dvd_file_t* vobs = FLib->Vobs;
    const TReadTurns::TTurn turn(FTurns.get(), FTurnRank);
    return FBounded.Read([vobs](uint32_t at, int n, unsigned char* to) {
        return DVDReadBlocks(vobs, int(at), size_t(n), to) == n;
    }, sector, count, into);
}

// Whether the reading was ended while a read was waited for: the drive never answered it, or Stop.
bool TDvdStreamReader::WaitEnded() {
    if (FBounded.HungAt() >= 0)
        FError = FWhere + HungReadText(FBounded.HungAt(), FBounded.Bound());
    else if (FBounded.Stopped())
        FError = FWhere + ": stopped";
    return FBounded.HungAt() >= 0 || FBounded.Stopped();
}

bool TDvdStreamReader::Fail(const QString& text) {
    FError = text;
    if (FLib && !FLib->LastLog.isEmpty())
        FError += " (" + FLib->LastLog + ")";
    Close();
    return false;
}

bool TDvdStreamReader::Open(const QString& discPath, int title, int angle, double startSeconds,
                            double endSeconds) {
    Close();
    FError.clear();
    FBytesRead = 0;
    FDamage.clear();
    FOffsetSeconds = 0;
    FScrambled = false;
    FRunNavSector = UINT32_MAX;
    FAudioIds.clear();
    FSubtitleIds.clear();
    QString folder = discPath;
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    QString shown = FShownName.isEmpty() ? folder : FShownName;
    while (shown.size() > 1 && shown.endsWith('/'))
        shown.chop(1);
    FWhere = QStringLiteral("%1, title %2").arg(shown).arg(title);
    FDiscPath = folder;
    const QString unsafe = DiscFolderProblem(folder);
    if (!unsafe.isEmpty())
        return Fail(unsafe);
    if (const int64_t hung = TBoundedReads::HungSector(folder); hung >= 0)
        return Fail(FWhere + HungReadText(hung, FBounded.Bound()));

    FLib = std::make_unique<TLibrary>();
    static const dvd_logger_cb logger = {&TLibrary::Log};
    FLib->Dvd = DVDOpen2(FLib.get(), &logger, folder.toLocal8Bit().constData());
    if (!FLib->Dvd)
        return Fail(shown + ": the DVD library cannot open it");
    FLib->Vmg = ifoOpen(FLib->Dvd, 0);
    const ifo_handle_t* vmg = FLib->Vmg;
    if (!vmg || !vmg->tt_srpt)
        return Fail(shown + ": the title table of VIDEO_TS.IFO cannot be read");
    if (title < 1 || title > vmg->tt_srpt->nr_of_srpts)
        return Fail(FWhere + ": the disc has no such title");
    const title_info_t& info = vmg->tt_srpt->title[title - 1];
    FAngleCount = std::max<int>(1, info.nr_of_angles);
    FLib->Vts = ifoOpen(FLib->Dvd, info.title_set_nr);
    const ifo_handle_t* vts = FLib->Vts;
    if (!vts || !vts->vtsi_mat || !vts->vts_ptt_srpt || !vts->vts_pgcit)
        return Fail(
            FWhere +
            QStringLiteral(": the information file of title set %1 cannot be read").arg(info.title_set_nr));
    if (info.vts_ttn < 1 || info.vts_ttn > vts->vts_ptt_srpt->nr_of_srpts)
        return Fail(FWhere + ": the title set does not list the title");
    const ttu_t& ttu = vts->vts_ptt_srpt->title[info.vts_ttn - 1];
    if (ttu.nr_of_ptts < 1 || !ttu.ptt || ttu.ptt[0].pgcn < 1 ||
        ttu.ptt[0].pgcn > vts->vts_pgcit->nr_of_pgci_srp)
        return Fail(FWhere + ": the title's program chain is missing");
    const pgc_t* pgc = vts->vts_pgcit->pgci_srp[ttu.ptt[0].pgcn - 1].pgc;
    if (!pgc || !pgc->cell_playback || pgc->nr_of_cells == 0)
        return Fail(FWhere + ": the title's program chain has no cells");

    FAspect = vts->vtsi_mat->vts_video_attr.display_aspect_ratio == 3 ? "16:9" : "4:3";
    FFrameSeconds = vts->vtsi_mat->vts_video_attr.video_format == 1 ? 1.0 / 25 : 1001.0 / 30000;
    FOutline = ReadTitleOutline(*vts, *pgc, angle);
    for (const TListedStream& audio : FOutline.Audio)
        FAudioIds.push_back(audio.Id);
    for (const TListedStream& subtitle : FOutline.Subtitles)
        FSubtitleIds.push_back(subtitle.Id);
    FPalette = FOutline.Palette;

    // The chosen angle's cells with their times; an angle block counts once, by its chosen cell.
    std::vector<TCell> cells;
    for (const TAngleCell& c : AngleCells(*pgc, angle)) {
        // A cell that ends before it starts has no sectors to give: inside the range its time would be lost.
        if (c.Last < c.First && c.End > startSeconds && (endSeconds <= 0 || c.Start < endSeconds))
            return Fail(FWhere +
                        QStringLiteral(": cell %1 in VTS_%2_0.IFO ends at sector %3, before its start %4")
                            .arg(c.Number)
                            .arg(info.title_set_nr, 2, 10, QChar('0'))
                            .arg(c.Last)
                            .arg(c.First));
        if (c.Last >= c.First)
            cells.push_back({c.First, c.Last, c.Start, c.End, c.Interleaved});
    }
    if (cells.empty())
        return Fail(FWhere + ": the title's cells are empty");
    size_t from = 0, to = cells.size() - 1;
    while (from + 1 < cells.size() && cells[from + 1].Start <= startSeconds)
        ++from;
    if (endSeconds > 0)
        while (to > from && cells[to].Start >= endSeconds)
            --to;
    FCells.assign(cells.begin() + qsizetype(from), cells.begin() + qsizetype(to) + 1);
    FRangeCells = FCells.size();
    if (endSeconds > 0)
        FCells.insert(FCells.end(), cells.begin() + qsizetype(to) + 1, cells.end());
    FTailLeft = kTailTicks;
    FLastEndPtm = -1;
    FStartSeconds = std::max(startSeconds, FCells.front().Start);
    FEndSeconds =
        endSeconds > 0 ? std::min(endSeconds, FCells[FRangeCells - 1].End) : FCells[FRangeCells - 1].End;

    FLib->Vobs = DVDOpenFile(FLib->Dvd, info.title_set_nr, DVD_READ_TITLE_VOBS);
    if (!FLib->Vobs)
        return Fail(
            FWhere +
            QStringLiteral(": the video files of title set %1 cannot be opened").arg(info.title_set_nr));
    // Damage is told in the disc's sectors where the disc is one file (an image, a drive), as a copy's map
    // tells it; in a folder, in the title set's video files'.
    uint32_t vobBytes = 0;
    const QByteArray vob =
        QStringLiteral("/VIDEO_TS/VTS_%1_1.VOB").arg(info.title_set_nr, 2, 10, QChar('0')).toLatin1();
    FReads.SectorBase = IsDiscFile(folder) ? UDFFindFile(FLib->Dvd, vob.constData(), &vobBytes) : 0;
    FBounded.SetDisc(folder, FReads.SectorBase);
    if (FAngleCount == 1) {
        // The packs looked at to find where to begin and end are kept for the stream and the row's readers.
        if (!FOpening)
            FOpening = std::make_shared<TOpeningPacks>();
        if (FOpening->Disc.isEmpty())
            FOpening->Disc = FDiscPath;
        NarrowFront(startSeconds, from > 0 ? &cells[from - 1] : nullptr);
        if (endSeconds > 0)
            NarrowBack();
    }
    FOffsetSeconds = std::max(0.0, startSeconds - FCells.front().Start);
    FCell = 0;
    FPack = FCells.front().First;
    FRunLeft = 0;
    FIntoCellSeconds = FOffsetSeconds;
    ReadOpening();
    FOffsetSeconds += LeadSeconds();
    ScanStreamIds();
    if (WaitEnded())
        return Fail(FError);
    // Scrambled packs would reach the encoder as garbage: such a range is refused here, before any encoder.
    if (FScrambled)
        return FailScrambled();
    return true;
}

bool TDvdStreamReader::FailScrambled() {
    FScrambled = true;
    FLib->LastLog.clear();
    return Fail(EncryptedTitleText(FWhere, FLib->NoDecryption));
}

bool TDvdStreamReader::SpotCheckScrambling(int spots, int packsEach) {
    if (!FLib || !FLib->Vobs)
        return false;
    bool scrambled = false;
    const auto look = [&scrambled](const unsigned char* packs, int count) {
        scrambled = scrambled || ScrambledPackCount(packs, count) > 0;
    };
    constexpr int cellOpening = 16;
    std::vector<unsigned char> packs(size_t(cellOpening) * kSector);
    for (size_t k = 0; k < FRangeCells && !scrambled; ++k) {
        const TCell& cell = FCells[k];
        const int count = int(std::min<uint32_t>(cell.Last - cell.First + 1, uint32_t(cellOpening)));
        if (CopyHeld(cell.First, count, packs.data()) || ReadBlocks(cell.First, count, packs.data()))
            look(packs.data(), count);
    }
    if (!scrambled)
        ReadSpread(spots, packsEach, look);
    if (!scrambled && WaitEnded()) // a drive that does not answer is not handed on either
        return false;
    return !scrambled || FailScrambled();
}

int TDvdStreamReader::OpeningCount() const {
    const TCell& cell = FCells.front();
    const int size = FOpening ? FOpening->Size : TOpeningPacks{}.Size;
    return int(std::min<uint32_t>(cell.Last - cell.First + 1, uint32_t(std::max(1, size))));
}

uint64_t TDvdStreamReader::RangePacks() const {
    uint64_t packs = 0;
    for (size_t k = 0; k < FRangeCells && k < FCells.size(); ++k)
        packs += FCells[k].Last - FCells[k].First + 1;
    return packs;
}

bool TDvdStreamReader::CopyHeld(uint32_t sector, int count, unsigned char* into) const {
    uint32_t left = 0, next = sector + 1;
    const unsigned char* held = FOpening ? FOpening->HeldAt(FDiscPath, sector, left, next) : nullptr;
    if (!held || left < uint32_t(count))
        return false;
    std::memcpy(into, held, size_t(count) * kSector);
    return true;
}

void TDvdStreamReader::KeepLooked(uint32_t first, const unsigned char* packs, int count) const {
    if (FOpening && FOpening->Disc == FDiscPath)
        FOpening->Looked.push_back({first, std::vector<unsigned char>(packs, packs + size_t(count) * kSector)});
}

bool TDvdStreamReader::LookBlocks(uint32_t sector, int count, unsigned char* into) const {
    if (CopyHeld(sector, count, into))
        return true;
    const bool shared = FOpening && FOpening->Disc == FDiscPath;
    if (shared && std::find(FOpening->Unread.begin(), FOpening->Unread.end(), sector) != FOpening->Unread.end())
        return false;
    if (!ReadBlocks(sector, count, into)) {
        if (shared)
            FOpening->Unread.push_back(sector);
        return false;
    }
    KeepLooked(sector, into, count);
    return true;
}

const unsigned char* TDvdStreamReader::LookAt(uint32_t first, int count, std::vector<unsigned char>& spare) {
    if (const unsigned char* kept = FOpening ? FOpening->At(FDiscPath, first, count) : nullptr)
        return kept;
    spare.resize(size_t(count) * kSector);
    if (!CopyHeld(first, count, spare.data()) && FReads.ReadSparing(first, count, spare.data()))
        KeepLooked(first, spare.data(), count); // a piece's start, as the looks spread over the range
    return spare.data();
}

void TDvdStreamReader::ReadOpening() {
    if (!FOpening)
        FOpening = std::make_shared<TOpeningPacks>();
    const int count = OpeningCount();
    const TCell& cell = FCells.front();
    TOpeningPacks& opening = *FOpening;
    if (opening.At(FDiscPath, cell.First, count))
        return; // another reader of the row has read them
    // What a look at the cell's start read already (whether its first group is an open one) is not read again.
    std::vector<unsigned char> packs(size_t(count) * kSector);
    int held = 0;
    while (held < count && CopyHeld(cell.First + uint32_t(held), 1, packs.data() + size_t(held) * kSector))
        ++held;
    const auto start = std::chrono::steady_clock::now();
    opening.Whole = held == count || FReads.ReadSparing(cell.First + uint32_t(held), count - held,
                                                        packs.data() + size_t(held) * kSector);
    opening.ReadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    opening.ReadCount = count - held;
    opening.Packs = std::move(packs);
    opening.Disc = FDiscPath;
    opening.First = cell.First;
    opening.Count = count;
}

// FFmpeg's time 0 is the earliest timestamp of the stream, and the audio packets that open a cell can be
// stamped before its first picture: how far the cell's first picture lies behind that time.
double TDvdStreamReader::LeadSeconds(bool videoAlone) {
    const TCell& cell = FCells.front();
    const int count = std::min(OpeningCount(), 512);
    std::vector<unsigned char> spare;
    const unsigned char* packs = LookAt(cell.First, count, spare);
    int64_t earliest = -1, video = -1;
    if (!FirstTimestamps(packs, count, earliest, video))
        return 0;
    int64_t start = video;
    if (IsNavPack(packs))
        start = ReadPci(packs).pci_gi.vobu_s_ptm;
    FFirstPicturePts = start;
    FFirstPackHeader = QByteArray(reinterpret_cast<const char*>(packs), 14);
    if (videoAlone) // FFmpeg times a stream it takes only the video of from that video's first packet
        return start >= 0 && video >= 0 && std::abs(start - video) < 5 * 90000 ? double(start - video) / 90000 : 0;
    const double lead = double(start - earliest) / 90000;
    return start >= 0 && lead > 0 && lead < 5 ? lead : 0;
}

// The streams in the first cell's opening packs, about as much as FFmpeg looks at before it settles on
// the streams it found.
void TDvdStreamReader::ScanStreamIds() {
    FSeenIds.clear();
    const TCell& cell = FCells.front();
    const int count = OpeningCount();
    std::vector<unsigned char> spare;
    const unsigned char* packs = LookAt(cell.First, count, spare);
    FSeenIds = StreamIdsIn(packs, count);
    FScrambled = ScrambledPackCount(packs, count) > 0;
}

bool TDvdStreamReader::VobuBefore(uint32_t& sector, double& leadSeconds) const {
    if (!FLib || !FLib->Vobs || FCells.empty())
        return false;
    const TCell& cell = FCells.front();
    const double into = FStartSeconds - cell.Start;
    unsigned char pack[kSector];
    int64_t first = -1;
    bool found = false;
    for (uint32_t at = cell.First; at >= cell.First && at <= cell.Last;) {
        // Each command line of the row looks for the same VOBU.
        if (!LookBlocks(at, 1, pack) || !IsNavPack(pack))
            break;
        const pci_t pci = ReadPci(pack);
        dsi_t dsi;
        navRead_DSI(&dsi, pack + DSI_START_BYTE);
        if (first < 0)
            first = pci.pci_gi.vobu_s_ptm;
        const double from = double(int64_t(pci.pci_gi.vobu_s_ptm) - first) / 90000;
        if (from > into + 0.001)
            break;
        sector = at;
        leadSeconds = std::max(0.0, into - from);
        found = true;
        if (!StepToNextVobu(at, dsi, cell.Last))
            break;
    }
    return found;
}

TVobuMap TDvdStreamReader::VobuMap() const {
    const vobu_admap_t* map = FLib && FLib->Vts ? FLib->Vts->vts_vobu_admap : nullptr;
    const bool whole = map && map->vobu_start_sectors && map->last_byte >= VOBU_ADMAP_SIZE;
    return TVobuMap(whole ? map->vobu_start_sectors : nullptr,
                    whole ? (map->last_byte + 1 - VOBU_ADMAP_SIZE) / sizeof(uint32_t) : 0,
                    [this](uint32_t sector, unsigned char* pack) { return LookBlocks(sector, 1, pack); });
}

void TDvdStreamReader::NarrowFront(double startSeconds, const TCell* before) {
    TCell& cell = FCells.front();
    const double into = startSeconds - cell.Start;
    if (cell.Interleaved)
        return;
    if (into < kDecodeLeadSeconds)
        return LeadIn(before);
    const bool lines = FWantsSubPictures && !FOutline.Subtitles.empty();
    const double back = kDecodeLeadSeconds + (lines ? kSubPictureLookBackSeconds : 0);
    if (into - back < kNarrowSeconds - kDecodeLeadSeconds)
        return;
    const TVobuMap map = VobuMap();
    const std::vector<uint32_t> vobus = map.Within(cell.First, cell.Last);
    const int64_t count = vobus.size() < 2 ? -1 : map.CountUpTo(vobus, std::llround((into - back) * 90000));
    if (count < 2)
        return;
    const double after = map.SecondsAfterFirst(vobus, size_t(count - 1));
    if (after < 0)
        return;
    cell.Start += after;
    cell.First = vobus[size_t(count - 1)];
}

void TDvdStreamReader::LeadIn(const TCell* before) {
    TCell& cell = FCells.front();
    if (!before || before->Interleaved || before->Last + 1 != cell.First)
        return; // not played straight on from the cell before
    constexpr int kLookPacks = 32;
    std::vector<unsigned char> packs(size_t(kLookPacks) * kSector);
    const int count = int(std::min<uint32_t>(kLookPacks, cell.Last - cell.First + 1));
    if (!LookBlocks(cell.First, count, packs.data()) || !IsNavPack(packs.data()) ||
        !OpensOpenGroup(packs.data(), count))
        return;
    const std::vector<uint32_t> vobus = VobuMap().Within(before->First, before->Last);
    unsigned char nav[kSector];
    if (vobus.empty() || !LookBlocks(vobus.back(), 1, nav) || !IsNavPack(nav))
        return;
    const pci_t last = ReadPci(nav), first = ReadPci(packs.data());
    // The cell must go on with the last one's clock: one program stream, played without a break.
    if (last.pci_gi.vobu_e_ptm <= last.pci_gi.vobu_s_ptm ||
        std::abs(int64_t(last.pci_gi.vobu_e_ptm) - int64_t(first.pci_gi.vobu_s_ptm)) > kFrameTicks)
        return;
    cell.Start -= double(int64_t(first.pci_gi.vobu_s_ptm) - int64_t(last.pci_gi.vobu_s_ptm)) / 90000;
    cell.First = vobus.back();
}

void TDvdStreamReader::NarrowBack() {
    TCell& cell = FCells[FRangeCells - 1];
    if (cell.Interleaved || cell.End - FEndSeconds < kNarrowSeconds)
        return;
    const TVobuMap map = VobuMap();
    const std::vector<uint32_t> vobus = map.Within(cell.First, cell.Last);
    // The range's pictures lie in the VOBUs before the first that begins at its end or later. Each cell's
    // listed time can be a picture off: a range over several reads on by that much for each.
    const double slack =
        FRangeCells > 1 ? kLaterCellSlackSeconds + double(FRangeCells - 1) * FFrameSeconds : -FFrameSeconds / 2;
    const int64_t count =
        vobus.size() < 2 ? -1 : map.CountUpTo(vobus, std::llround((FEndSeconds - cell.Start + slack) * 90000));
    if (count < 1 || size_t(count) >= vobus.size())
        return;
    const uint32_t sector = vobus[size_t(count)];
    const double after = map.SecondsAfterFirst(vobus, size_t(count));
    unsigned char nav[kSector];
    if (after < 0 || !LookBlocks(sector, 1, nav)) // held since the search, like every pack it looked at
        return;
    TCell rest{sector, cell.Last, cell.Start + after, cell.End};
    cell.Last = sector - 1;
    cell.End = rest.Start;
    // The sound of the range's last pictures lies behind them: up to the pack where this VOBU's own sound
    // begins, as the disc tells it for each audio stream. Where it does not, a little of what follows is read.
    uint32_t sound = 0;
    unsigned char pack[kSector];
    if (SoundAheadOf(nav, sound) && uint64_t(sector) + sound <= rest.Last &&
        (sound == 0 || (LookBlocks(sector + sound, 1, pack) && CarriesSound(pack)))) {
        rest.Last = sector + sound;
        FCells.resize(FRangeCells);
    }
    FCells.insert(FCells.begin() + qsizetype(FRangeCells), rest);
}

bool TDvdStreamReader::ReadSpread(int spots, int packsEach,
                                  const std::function<void(const unsigned char*, int)>& visit) const {
    if (!FLib || !FLib->Vobs || spots < 1 || packsEach < 1)
        return false;
    std::vector<TSectorSpan> cells;
    for (size_t k = 0; k < FRangeCells && k < FCells.size(); ++k)
        cells.push_back({FCells[k].First, FCells[k].Last});
    std::vector<unsigned char> packs(size_t(packsEach) * kSector);
    bool visited = false;
    for (const TSectorSpan& spot : SpreadSpots(cells, spots, packsEach)) {
        const int count = int(spot.Last - spot.First + 1);
        // A spot that cannot be read (a damaged part of the disc) is left out of the look.
        if (!LookBlocks(spot.First, count, packs.data()))
            continue;
        visit(packs.data(), count);
        visited = true;
    }
    return visited;
}

// Finds the next stretch of sectors to pass on: one VOBU where the cell starts with a navigation pack
// (its search information leads to the next VOBU of the same angle), the rest of the cell otherwise.
bool TDvdStreamReader::NextRun() {
    unsigned char pack[kSector];
    while (FCell < FCells.size()) {
        const TCell& cell = FCells[FCell];
        if (FPack > cell.Last || FPack < cell.First) {
            if (++FCell < FCells.size())
                FPack = FCells[FCell].First;
            continue;
        }
        if (FEndVobu != 0 && FPack == FEndVobu) {
            FCell = FCells.size();
            return false;
        }
        if (!CopyHeld(FPack, 1, pack) && !FReads.Read(FPack, 1, pack)) {
            if (!PassDamage(FPack, false))
                return false;
            continue;
        }
        std::memcpy(FRunNav.data(), pack, kSector);
        FRunNavSector = FPack;
        uint32_t length = cell.Last - FPack + 1;
        uint32_t next = cell.Last + 1;
        const bool nav = IsNavPack(pack);
        if (nav && FPack == FTapFrom)
            FTapping = true;
        if (nav && FCell < FRangeCells)
            NoteVobu(FPack, pack);
        else
            FAhead.clear();
        if (nav) {
            dsi_t dsi;
            navRead_DSI(&dsi, pack + DSI_START_BYTE);
            if (dsi.dsi_gi.vobu_ea > 0 && dsi.dsi_gi.vobu_ea < length) {
                length = dsi.dsi_gi.vobu_ea + 1;
                const uint32_t step = dsi.vobu_sri.next_vobu & 0x3fffffff;
                next = step != SRI_END_OF_CELL && step > 0 ? FPack + step : FPack + length;
            }
        }
        if (FCell >= FRangeCells && !(nav && PassOnTail(pack))) {
            FCell = FCells.size();
            return false;
        }
        if (nav && FCell < FRangeCells) {
            FLastEndPtm = ReadPci(pack).pci_gi.vobu_e_ptm;
        } else if (!nav) {
            FLastEndPtm = -1;
        }
        FRunStart = FPack;
        FRunLeft = length;
        FPack = next;
        return true;
    }
    return false;
}

// Whether the VOBU after the range that begins with this navigation pack is passed on: while it continues
// the range's timeline and the tail's time is not used up.
bool TDvdStreamReader::PassOnTail(unsigned char* nav) {
    const pci_t pci = ReadPci(nav);
    const int64_t start = pci.pci_gi.vobu_s_ptm, end = pci.pci_gi.vobu_e_ptm;
    if (FTailLeft <= 0 || FLastEndPtm < 0 || std::abs(start - FLastEndPtm) > kFrameTicks || end <= start)
        return false;
    FTailLeft -= end - start;
    FLastEndPtm = end;
    return true;
}

void TDvdStreamReader::AnnounceSubPictures(const std::vector<int>& streamIds) {
    FPrefix.clear();
    for (int streamId : streamIds)
        if (streamId >= 0x20 && streamId <= 0x3f && FFirstPicturePts >= 0)
            FPrefix += BlankSubPicturePack(FFirstPackHeader, streamId, FFirstPicturePts);
}

qint64 TDvdStreamReader::Read(char* data, qint64 maxBytes) {
    if (!FPrefix.isEmpty() && maxBytes >= FPrefix.size()) {
        const qint64 size = FPrefix.size();
        std::memcpy(data, FPrefix.constData(), size_t(size));
        FPrefix.clear();
        FBytesRead += size;
        return size;
    }
    if (!FLib || !FLib->Vobs)
        return FError.isEmpty() ? 0 : -1;
    auto* into = reinterpret_cast<unsigned char*>(data);
    for (;;) {
        if (FDamagePending) {
            FDamagePending = false;
            if (!PassDamage(FRunStart, true))
                return FError.isEmpty() ? 0 : -1;
        }
        while (FRunLeft == 0)
            if (!NextRun())
                return FError.isEmpty() ? 0 : -1;
        uint32_t count = std::min<uint32_t>(FRunLeft, uint32_t(std::max<qint64>(1, maxBytes / kSector)));
        // What was read as the stream opened is handed out as it was read, unless part of it was damaged.
        // So are the stretches the looks at the range read whole; a read from the disc stops where one begins.
        const unsigned char* kept = nullptr;
        uint32_t left = 0, next = FRunStart + count;
        if (FOpening && (kept = FOpening->HeldAt(FDiscPath, FRunStart, left, next)))
            count = std::min(count, left);
        else if (FRunStart == FRunNavSector)
            kept = FRunNav.data(), count = 1; // the run's first pack, read as the run was found
        else if (FOpening)
            count = next - FRunStart;
        if (kept)
            std::memcpy(into, kept, size_t(count) * kSector);
        const bool read = kept || FReads.Read(FRunStart, int(count), into);
        FDamageAt = -1; // read, after a hiccup; or damage, which PassDamage marks anew
        if (!read) {
            // The sectors before the first unreadable one are passed on; the damage is met next.
            const uint32_t bad = FReads.FirstUnreadable(FRunStart, int(count));
            count = bad - FRunStart;
            FDamagePending = true;
            if (count == 0 || !FReads.Try(FRunStart, int(count), into)) {
                FRunLeft -= bad - FRunStart;
                FRunStart = bad;
                continue;
            }
        }
        // A scrambled pack anywhere (a title encrypted past its opening) ends the stream: an encoder would
        // make garbage of it, and the row must not pass for converted.
        if (ScrambledPackCount(into, int(count)) > 0) {
            FailScrambled();
            return -1;
        }
        // Past the range only its sound is wanted: a picture there would show in a copy of the video, which
        // is cut at a packet rather than a picture.
        if (FCell >= FRangeCells)
            PadVideoPackets(into, int(count));
        if (FTapping && FTap)
            FTap(into, int(count));
        FRunStart += count;
        FRunLeft -= count;
        FBytesRead += qint64(count) * kSector;
        return qint64(count) * kSector;
    }
}

// Keeps what a navigation pack of the range tells for reading past damage after it: where its VOBU lies in
// time, and where the VOBUs ahead of it begin.
void TDvdStreamReader::NoteVobu(uint32_t sector, unsigned char* nav) {
    const pci_t pci = ReadPci(nav);
    dsi_t dsi;
    navRead_DSI(&dsi, nav + DSI_START_BYTE);
    const TCell& cell = FCells[FCell];
    FNavSector = sector;
    FNavLength = dsi.dsi_gi.vobu_ea + 1;
    FNavStartPtm = pci.pci_gi.vobu_s_ptm;
    FNavEndPtm = pci.pci_gi.vobu_e_ptm;
    if (sector == cell.First) {
        FPtmBase = cell.Start - double(FNavStartPtm) / 90000;
        FHavePtmBase = true;
    }
    FAhead = VobusAhead(sector, dsi);
}

// The title's time at a presentation time of the cell; where the cell's clock is not known (its first
// navigation pack could not be read), where the sector lies in the cell.
double TDvdStreamReader::TitleTime(int64_t ptm, const TCell& cell, uint32_t sector) const {
    const double fromClock = FPtmBase + double(ptm) / 90000;
    if (FHavePtmBase && ptm >= 0 && fromClock >= cell.Start - 1 && fromClock <= cell.End + 1)
        return fromClock;
    const double size = double(cell.Last - cell.First + 1);
    return cell.Start + (cell.End - cell.Start) * std::clamp(double(sector - cell.First) / size, 0.0, 1.0);
}

// Goes on past the unreadable sector bad of the current cell at the first VOBU after it that reads, and
// notes the stretch. False when the reading ends there: at the policy's word (ErrorText() says why), or as
// nothing of the range reads again.
bool TDvdStreamReader::PassDamage(uint32_t bad, bool insideVobu) {
    FRunLeft = 0;
    if (WaitEnded())
        return false;
    if (FCell >= FRangeCells) { // the little read past the range's end: it ends here
        FCell = FCells.size();
        return false;
    }
    if (const QString gone = DiscGoneProblem(FDiscPath); !gone.isEmpty()) // nothing more will read
        return (FError = FWhere + gone), false;
    const TCell& cell = FCells[FCell];
    int64_t stopPtm = FNavEndPtm; // the picture stops where the last whole VOBU ends...
    if (insideVobu && FNavStartPtm >= 0 && FNavEndPtm > FNavStartPtm &&
        FNavLength > 0) // ...or inside this one
        stopPtm =
            FNavStartPtm + int64_t(double(bad - FNavSector) / FNavLength * double(FNavEndPtm - FNavStartPtm));
    const double at = TitleTime(stopPtm, cell, bad);
    if (!FReads.Policy().SkipDamage) {
        FError = FWhere + QStringLiteral(": sector %1 cannot be read (at %2 of the title)")
                              .arg(bad + FReads.SectorBase)
                              .arg(DamagePlaceText(at));
        return false;
    }
    FDamageAt = at;
    std::vector<TDamagedReads::TSpan> spans;
    for (size_t c = FCell; c < FRangeCells; ++c)
        spans.push_back({FCells[c].First, FCells[c].Last});
    size_t span = 0;
    uint32_t resume = 0;
    const bool found = FReads.FindResume(bad, FAhead, spans, span, resume);
    TDamagedStretch stretch{bad, bad, at, 0};
    double back = FEndSeconds; // where the picture comes back
    if (found) {
        const TCell& again = FCells[FCell + span];
        unsigned char nav[kSector];
        const int64_t ptm = FReads.Read(resume, 1, nav) ? int64_t(ReadPci(nav).pci_gi.vobu_s_ptm) : -1;
        back = resume == again.First ? again.Start : TitleTime(ptm, again, resume);
        if (ptm >= 0) // the clock of the cell read on, as far as it is known
            FPtmBase = back - double(ptm) / 90000, FHavePtmBase = true;
        stretch.LastSector = resume > bad ? FReads.LastUnreadable(bad, resume) : bad;
    } else {
        stretch.LastSector = spans.back().Last;
    }
    stretch.LostSeconds = std::max(0.0, std::min(back, FEndSeconds) - at);
    stretch.FirstSector += FReads.SectorBase;
    stretch.LastSector += FReads.SectorBase;
    FDamage.push_back(stretch);
    FDamageAt = -1;
    const double lost = SecondsLost(FDamage), most = FReads.Policy().MostSecondsLost;
    if (lost > most) {
        FError = FWhere + ": " + TooMuchLostText(lost, most);
        return false;
    }
    FCell = found ? FCell + span : FCells.size();
    FPack = resume;
    FAhead.clear();
    FNavStartPtm = FNavEndPtm = -1;
    FLastEndPtm = -1;
    return found;
}

bool TDvdStreamReader::VobuStarts(std::vector<TVobuStart>& vobus) {
    vobus.clear();
    if (!FLib || !FLib->Vobs)
        return false;
    unsigned char nav[kSector];
    for (size_t c = 0; c < FRangeCells; ++c) {
        const TCell& cell = FCells[c];
        int64_t first = -1; // the presentation time of the cell's first picture
        std::vector<uint32_t> ahead;
        for (uint32_t sector = cell.First; sector <= cell.Last;) {
            // An unreadable VOBU is left out: the search goes on at the next one that reads.
            if (!FReads.Read(sector, 1, nav)) {
                if (WaitEnded())
                    return false;
                size_t span = 0;
                if (!FReads.FindResume(sector, ahead, {{cell.First, cell.Last}}, span, sector))
                    break;
                continue;
            }
            if (!IsNavPack(nav))
                break;
            const pci_t pci = ReadPci(nav);
            dsi_t dsi;
            navRead_DSI(&dsi, nav + DSI_START_BYTE);
            ahead = VobusAhead(sector, dsi);
            if (first < 0) // where the cell's first navigation pack cannot be read, its clock is reckoned
                first = int64_t(pci.pci_gi.vobu_s_ptm) -
                        int64_t((TitleTime(-1, cell, sector) - cell.Start) * 90000);
            vobus.push_back(
                {sector, cell.Start + double(int64_t(pci.pci_gi.vobu_s_ptm) - first) / 90000, int(c)});
            if (!StepToNextVobu(sector, dsi, cell.Last))
                break;
        }
    }
    return true;
}

bool TDvdStreamReader::VobuStartsAt(const std::vector<double>& times, std::vector<TVobuStart>& vobus) const {
    vobus.clear();
    if (!FLib || !FLib->Vobs || FAngleCount != 1 || FRangeCells == 0)
        return false;
    const TVobuMap map = VobuMap();
    if (map.StartPtm(FCells.front().First) < 0)
        return false;
    vobus.push_back({FCells.front().First, FCells.front().Start, 0, false});
    for (const double time : times) {
        size_t c = FRangeCells - 1;
        while (c > 0 && FCells[c].Start > time)
            --c;
        const TCell& cell = FCells[c];
        if (cell.Interleaved)
            return false;
        const std::vector<uint32_t> starts = map.Within(cell.First, cell.Last);
        const int64_t count =
            starts.size() < 2 ? -1 : map.CountUpTo(starts, std::llround((time - cell.Start) * 90000));
        if (count < 1)
            return false;
        // At a cell's first VOBU the cut moves to its second: the one before a cut lies in its cell.
        const size_t at = size_t(std::max<int64_t>(count - 1, 1));
        const double before = map.SecondsAfterFirst(starts, at - 1), start = map.SecondsAfterFirst(starts, at);
        if (before < 0 || start <= before)
            return false;
        const TVobuStart prior{starts[at - 1], cell.Start + before, int(c), false};
        const TVobuStart cut{starts[at], cell.Start + start, int(c), true};
        if (cut.Seconds <= vobus.back().Seconds)
            continue; // two times in one VOBU
        if (prior.Sector != vobus.back().Sector)
            vobus.push_back(prior);
        vobus.push_back(cut);
    }
    return true;
}

double TDvdStreamReader::VideoAloneOffsetSeconds() {
    return FIntoCellSeconds + LeadSeconds(true);
}

bool TDvdStreamReader::StartAtVobu(const TVobuStart& vobu) {
    if (!FLib || !FLib->Vobs || vobu.Cell < 0 || size_t(vobu.Cell) >= FRangeCells ||
        vobu.Sector < FCells[size_t(vobu.Cell)].First || vobu.Sector > FCells[size_t(vobu.Cell)].Last)
        return false;
    FCells.erase(FCells.begin(), FCells.begin() + vobu.Cell);
    FRangeCells -= size_t(vobu.Cell);
    FCells.front().First = vobu.Sector;
    FCells.front().Start = vobu.Seconds;
    FCell = 0;
    FPack = vobu.Sector;
    FRunLeft = 0;
    FPrefix.clear();
    FOffsetSeconds = LeadSeconds(true);
    return true;
}
