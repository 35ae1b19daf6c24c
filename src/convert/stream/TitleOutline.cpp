/*
 * Reads a title set's IFO and one program chain to find the enabled audio and sub-picture streams
 * with their ids and languages, the palette, and each chapter's start time. AngleCells lays out
 * the chain's cells as the chosen angle plays them, with their seconds, and ReadTitleOutline uses
 * those times for the chapter starts. SpreadSpots turns a list of sector spans into short
 * stretches spread over them.
 */
#include "TitleOutline.h"

#include "dvd/CellTimes.h"
#include "dvd/LanguageCodes.h"

#include <algorithm>

namespace {

// The two bytes of a language field; a field without a language (type 0, zero bytes) gives "und".
QString LanguageOf(unsigned languageType, uint16_t code) {
    const char text[2] = {char(code >> 8), char(code & 0xff)};
    // "und" when the language type is not 1 or either byte is zero.
    if (languageType != 1 || text[0] == 0 || text[1] == 0)
        return QStringLiteral("und");
    return ThreeLetterLanguage(QString::fromLatin1(text, 2));
}

} // namespace

double PlaybackSeconds(const dvd_time_t& t) {
    return CellSeconds(t.hour, t.minute, t.second, t.frame_u);
}

// The stream number is added to the format's base, so AC-3 stream 2 gives 0x82. Format codes not
// listed give -1.
int AudioStreamIdOf(unsigned format, int stream) {
    switch (format) {
    case 0:
        return 0x80 + stream; // AC-3
    case 2:
    case 3:
        return 0x1c0 + stream; // MPEG audio is a stream of its own, not a part of private stream 1
    case 4:
        return 0xa0 + stream; // LPCM
    case 6:
        return 0x88 + stream; // DTS
    default:
        return -1;
    }
}

TTitleOutline ReadTitleOutline(const ifo_handle_t& vts, const pgc_t& pgc, int angle) {
    TTitleOutline outline;
    const vtsi_mat_t& mat = *vts.vtsi_mat;
    const bool wide = mat.vts_video_attr.display_aspect_ratio == 3;
    // At most 8 audio streams are looked at. Bit 15 of a control word enables the stream and bits
    // 8..10 give its number: 0x8200 is stream 2.
    for (int k = 0; k < std::min<int>(mat.nr_of_vts_audio_streams, 8); ++k)
        if (pgc.audio_control[k] & 0x8000) {
            const audio_attr_t& a = mat.vts_audio_attr[k];
            outline.Audio.push_back({AudioStreamIdOf(a.audio_format, (pgc.audio_control[k] >> 8) & 7),
                                     LanguageOf(a.lang_type, a.lang_code), a.audio_format == 4});
        }
    // At most 32 sub-picture streams are looked at. Bit 31 enables the stream. A wide title takes
    // bits 16..20, any other takes bits 24..28: 0x81050000 gives 0x25 when wide and 0x21 when not.
    for (int k = 0; k < std::min<int>(mat.nr_of_vts_subp_streams, 32); ++k) {
        const uint32_t control = pgc.subp_control[k];
        if (control & 0x80000000) {
            const subp_attr_t& s = mat.vts_subp_attr[k];
            outline.Subtitles.push_back({0x20 + int(wide ? (control >> 16) & 0x1f : (control >> 24) & 0x1f),
                                         LanguageOf(s.type, s.lang_code)});
        }
    }
    for (size_t i = 0; i < 16; ++i)
        outline.Palette[i] = pgc.palette[i];

    // Each cell's start; the cells of an angle block share the block's start and its length counts once.
    std::vector<double> cellStart(pgc.nr_of_cells, 0);
    // Every cell of an angle block gets the block's start, so a chapter that begins on any angle's
    // cell gets the same time.
    for (const TAngleCell& cell : AngleCells(pgc, angle))
        for (int k = cell.BlockFirst; k <= cell.BlockLast; ++k)
            cellStart[size_t(k - 1)] = cell.Start;
    // A chapter whose cell number is out of range is skipped and adds no start.
    for (int p = 0; p < pgc.nr_of_programs && pgc.program_map; ++p) {
        const int cell = pgc.program_map[p]; // numbered from 1
        if (cell >= 1 && cell <= pgc.nr_of_cells)
            outline.ProgramStarts.push_back(cellStart[size_t(cell - 1)]);
    }
    return outline;
}

std::vector<TAngleCell> AngleCells(const pgc_t& pgc, int angle) {
    std::vector<TAngleCell> cells;
    double at = 0;
    // With no cell table, no cells are listed.
    for (int i = 0; i < pgc.nr_of_cells && pgc.cell_playback;) {
        int last = i;
        const cell_playback_t& first = pgc.cell_playback[i];
        // A block runs from its first cell to the cell marked last, or to the chain's end.
        if (first.block_type == BLOCK_TYPE_ANGLE_BLOCK && first.block_mode == BLOCK_MODE_FIRST_CELL)
            while (last + 1 < pgc.nr_of_cells && pgc.cell_playback[last].block_mode != BLOCK_MODE_LAST_CELL)
                ++last;
        // Angle 0 takes the block's first cell, and an angle past the block's end takes its last
        // cell: block cells 3..5 with angle 4 give cell 5. Outside a block, last is i, so the
        // angle changes nothing.
        const int chosen = std::min(i + std::max(angle, 0), last);
        const cell_playback_t& c = pgc.cell_playback[chosen];
        const double length = PlaybackSeconds(c.playback_time);
        cells.push_back({chosen + 1, i + 1, last + 1, c.first_sector, c.last_sector, at, at + length,
                         c.interleaved != 0 || last > i});
        // Time moves on once per block, by the chosen cell's length.
        at += length;
        i = last + 1;
    }
    return cells;
}

std::vector<TSectorSpan> SpreadSpots(const std::vector<TSectorSpan>& cells, int spots, int packsEach) {
    std::vector<TSectorSpan> found;
    if (spots < 1 || packsEach < 1)
        return found;
    uint64_t total = 0;
    for (const TSectorSpan& cell : cells)
        total += cell.Last - cell.First + 1;
    const uint64_t each = uint64_t(packsEach);
    // When all the sectors fit into spots stretches, they are covered one after the other. For 250
    // sectors, 100 each and 5 spots, this gives 3 places at 0, 100 and 200.
    const bool whole = total <= uint64_t(spots) * each;
    const uint64_t places = whole ? (total + each - 1) / each : uint64_t(spots);
    for (uint64_t k = 0; k < places; ++k) {
        // Otherwise the first place starts at 0 and the last ends at the range's end. For 1000
        // sectors, 3 spots and 100 each, the places are 0, 450 and 900. The places > 1 test keeps
        // a single spot from dividing by zero.
        uint64_t at = whole ? k * each : (places > 1 ? k * (total - each) / (places - 1) : 0);
        // A place in the range counted in sectors becomes a sector of the cell that holds it.
        for (const TSectorSpan& cell : cells) {
            const uint64_t size = cell.Last - cell.First + 1;
            if (at < size) {
                // A stretch stops at its cell's end, so it can be shorter than packsEach and never
                // runs on into the next cell.
                const uint64_t count = std::min(size - at, each);
                found.push_back({uint32_t(cell.First + at), uint32_t(cell.First + at + count - 1)});
                break;
            }
            at -= size;
        }
    }
    return found;
}
