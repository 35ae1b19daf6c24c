/*
 * Tests the IFO reader against title-set information files that TIfoBuilder assembles in memory,
 * and against one real file when it is present. Parse hands the bytes to ReadIfo through a
 * QBuffer, so the reader takes them as a device. ParseError turns a failed parse into the text of
 * its EIfoError. The cases cover the decoding of video, audio and subtitle attributes, BCD times,
 * and how program chains turn their cells into chapter durations and starts. The last tests cut a
 * real file short at many lengths and flip random bits in copies of it; each copy must either be
 * refused or give consistent counts.
 */
#include "dvd/IfoReader.h"
#include "support/IfoBuilder.h"
#include "support/TestPaths.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The fixed name "VTS_01_0.IFO" is what every error message is prefixed with, and the
// malformed-file cases expect that prefix.
TIFO Parse(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadIfo(buffer, "VTS_01_0.IFO");
}

// Returns "no error" when the parse succeeds, so a case that expects a message fails with a
// readable mismatch. Only EIfoError is caught; any other exception leaves the test.
std::string ParseError(const QByteArray& bytes) {
    try {
        Parse(bytes);
    } catch (const EIfoError& e) {
        return e.what();
    }
    return "no error";
}

// One program that starts at cell 1, with a single cell as long as the whole chain, so the only
// chapter's duration equals the chain's playback time.
TChainSpec OneProgram(TBcd length) {
    TChainSpec c;
    c.PlaybackTime = length;
    c.ProgramMap = {1};
    c.Cells = {length};
    return c;
}

TEST(IfoReader, VideoAttributes) {
    struct Case {
        uint8_t High, Low;
        const char *Coding, *Standard, *Aspect, *Size;
    };
    for (const Case& c :
         {Case{0x51, 0x00, "MPEG2", "PAL", "4:3", "720x576"},
          Case{0x5D, 0x00, "MPEG2", "PAL", "16:9", "720x576"},
          Case{0x40, 0x0C, "MPEG2", "NTSC", "4:3", "352x240"},
          Case{0x10, 0x04, "MPEG1", "PAL", "4:3", "704x576"}, Case{0x64, 0x08, "MPEG2", "???", "???", "???"},
          Case{0xD0, 0x00, "???", "PAL", "4:3", "720x576"}}) {
        SCOPED_TRACE(c.Coding + std::string(" ") + c.Size);
        const TIFO ifo = Parse(TIfoBuilder().Video(c.High, c.Low).Build());
        EXPECT_EQ(ifo.Vobs.Video.CodingMode, c.Coding);
        EXPECT_EQ(ifo.Vobs.Video.Standard, c.Standard);
        EXPECT_EQ(ifo.Vobs.Video.AspectRatio, c.Aspect);
        EXPECT_EQ(ifo.Vobs.Video.FrameSize, c.Size);
    }
}

TEST(IfoReader, AudioStreamsAndLanguages) {
    const TIFO ifo = Parse(TIfoBuilder()
                               .Audio(0xC0, 0x05, "en", 3)
                               .Audio(0x60, 0x01, "  ", 1)
                               .Audio(0x04, 0x01, std::string("\0\0", 2), 9)
                               .Audio(0x80, 0x01, "EN")
                               .Audio(0xE0, 0x01, "xx")
                               .Subtitle("de")
                               .Subtitle("iw")
                               .Build());
    ASSERT_EQ(ifo.Vobs.AudioCount, 5);
    const auto& a = ifo.Vobs.Audio;
    EXPECT_EQ(a[0].CodingMode, "DTS");
    EXPECT_EQ(a[0].ChannelCount, 6);
    EXPECT_EQ(a[0].LanguageName, "English");
    EXPECT_EQ(a[0].CodeExtension, "director's comments");
    EXPECT_EQ(a[1].CodingMode, "MPEG2");
    EXPECT_EQ(a[1].ChannelCount, 2);
    EXPECT_EQ(a[1].LanguageName, "Not Specified");
    EXPECT_EQ(a[1].CodeExtension, "normal");
    EXPECT_EQ(a[2].CodingMode, "AC3");
    EXPECT_EQ(a[2].LanguageType, 1);
    EXPECT_EQ(a[2].LanguageCode, std::string("\0\0", 2));
    EXPECT_EQ(a[2].LanguageName, "???");
    EXPECT_EQ(a[2].CodeExtension, "???");
    EXPECT_EQ(a[3].CodingMode, "LPCM");
    EXPECT_EQ(a[3].LanguageName, "???");
    EXPECT_EQ(a[4].CodingMode, "???"); // coding value 7 is reserved
    EXPECT_EQ(a[4].LanguageName, "???");
    EXPECT_EQ(ifo.Vobs.SubtitleCount, 2);
    EXPECT_EQ(ifo.Vobs.SubtitleLanguages, (std::vector<std::string>{"Deutsch", "Hebrew"}));
}

TEST(IfoReader, LanguageTable) {
    // Lookup is exact: "Zu" is unknown, while the code "ji" still maps to Yiddish.
    EXPECT_EQ(LookupLanguage("zu"), "Zulu");
    EXPECT_EQ(LookupLanguage("bn"), "Bengali; Bangla");
    EXPECT_EQ(LookupLanguage("ji"), "Yiddish");
    EXPECT_EQ(LookupLanguage("Zu"), "???");
}

TEST(IfoReader, PlaybackTimes) {
    const uint8_t pal[4] = {0x01, 0x23, 0x45, 0x54};
    const uint8_t ntsc[4] = {0x01, 0x23, 0x45, 0xD4};
    const uint8_t fifteenAt30[4] = {0x00, 0x00, 0x00, 0xD5};
    // The frames count at the rate the last byte selects. For example, 14 frames at 25 a second
    // add 0.560 s, while 14 NTSC frames at 30000/1001 a second add 0.467 s.
    EXPECT_EQ(BcdTimeToText(pal), "1:23:45.560");
    EXPECT_EQ(BcdTimeToText(ntsc), "1:23:45.467");
    EXPECT_EQ(BcdTimeToMs(fifteenAt30), 500);
    EXPECT_EQ(MsToTimeText(0), "0:00:00.000");
    EXPECT_EQ(MsToTimeText(3909040), "1:05:09.040");

    // 0x5A holds a digit that is not decimal. dayLong reads as exactly 24 hours, which the text
    // conversion refuses but BcdTimeToMs still returns.
    const uint8_t badDigit[4] = {0x00, 0x5A, 0x00, 0x40};
    const uint8_t dayLong[4] = {0x24, 0x00, 0x00, 0x40};
    EXPECT_THROW(BcdTimeToText(badDigit), std::invalid_argument);
    EXPECT_THROW(BcdTimeToText(dayLong), std::invalid_argument);
    EXPECT_EQ(BcdTimeToMs(dayLong), 24 * 3600000); // no range check here
    // The text form accepts only times below 24 hours: 24 h in milliseconds throws.
    EXPECT_THROW(MsToTimeText(24LL * 3600000), std::invalid_argument);
}

// A program runs from its map entry up to the cell before the next program's entry; the last
// program runs to the end of the cell list. With map {1,2,4}, program 2 takes cells 2 and 3, which
// add up to 5.4 s + 4.6 s = 10 s. Program 3 takes cells 4 and 5, 20 s + 20 s = 40 s. The starts
// are the running sums 0, 10 and 20.
TEST(IfoReader, ProgramsTakeTheirCellsInSequence) {
    TChainSpec c;
    c.PlaybackTime = PalTime(0, 1, 0);
    c.ProgramMap = {1, 2, 4};
    c.Cells = {PalTime(0, 0, 10), PalTime(0, 0, 5, 10), PalTime(0, 0, 4, 15), PalTime(0, 0, 20),
               PalTime(0, 0, 20)};
    c.Audio = {true, false, true};
    c.Subtitles = {false, true};
    const TIFO ifo = Parse(TIfoBuilder()
                               .Audio(0, 1, "en")
                               .Audio(0, 1, "de")
                               .Audio(0, 1, "fr")
                               .Subtitle("en")
                               .Subtitle("de")
                               .Chain(c)
                               .Chain(TChainSpec{})
                               .Build());
    ASSERT_EQ(ifo.Pgci.ChainCount, 2);
    const TProgramChain& chain = ifo.Pgci.Chains[0];
    EXPECT_EQ(chain.ProgramCount, 3);
    EXPECT_EQ(chain.CellCount, 5);
    EXPECT_EQ(chain.PlaybackTime, "0:01:00.000");
    EXPECT_EQ(chain.ProgramMap, (std::vector<uint8_t>{1, 2, 4}));
    EXPECT_EQ(chain.ChapterDurations,
              (std::vector<std::string>{"0:00:10.000", "0:00:10.000", "0:00:40.000"}));
    EXPECT_EQ(chain.ChapterStarts, (std::vector<std::string>{"0:00:00.000", "0:00:10.000", "0:00:20.000"}));
    EXPECT_EQ(chain.AudioEnabled, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(chain.SubtitleEnabled, (std::vector<bool>{false, true}));

    // A default TChainSpec has no programs, and it gives empty lists rather than an error.
    const TProgramChain& empty = ifo.Pgci.Chains[1];
    EXPECT_EQ(empty.ProgramCount, 0);
    EXPECT_TRUE(empty.ProgramMap.empty());
    EXPECT_TRUE(empty.ChapterDurations.empty());
    EXPECT_TRUE(empty.ChapterStarts.empty());
}

// The programs' exact starts come from the cells as a player times them, to the bit as the stream reader
// sums them: an angle block plays once, NTSC frames count at 30000/1001 a second; a map whose programs' cells
// are out of order gives none, and the chapters keep their listed times.
TEST(IfoReader, ProgramsStartWhereTheirCellsDo) {
    // The flags mark a cell's place in an angle block. Only one cell of the block adds to the
    // running time.
    constexpr uint8_t kAngleFirst = 0x50, kAngleMiddle = 0x90, kAngleLast = 0xd0;
    const TBcd ntsc{0x00, 0x00, 0x07, 0xc0 | 0x24}; // 7 s and 24 NTSC frames
    struct Case {
        const char* What;
        std::vector<uint8_t> Map;
        std::vector<TBcd> Cells;
        std::vector<uint8_t> Flags;
        // Expected holds one entry more than the map: the end of the last program. In the angle
        // case, program 2 starts at cell 4, after a single 8 s pass of the block, and ends 2 s and
        // 5 frames later, at 10.2.
        std::vector<double> Expected;
    } cases[] = {
        {"plain cells", {1, 2, 4}, {PalTime(0, 0, 10), PalTime(0, 0, 5, 10), PalTime(0, 0, 4, 15), PalTime(0, 0, 20)},
         {}, {0, 10, 20, 40}},
        {"an angle block of three", {1, 4}, {PalTime(0, 0, 8), PalTime(0, 0, 8), PalTime(0, 0, 8), PalTime(0, 0, 2, 5)},
         {kAngleFirst, kAngleMiddle, kAngleLast}, {0, 8, 10.2}},
        {"NTSC frames", {1, 2}, {ntsc, ntsc}, {}, {0, 7 + 24 / (30000.0 / 1001), 2 * (7 + 24 / (30000.0 / 1001))}},
        {"programs out of order", {1, 3, 2}, {PalTime(0, 0, 1), PalTime(0, 0, 1), PalTime(0, 0, 1)}, {}, {}},
        {"a program of cell 0", {0, 1}, {PalTime(0, 0, 1), PalTime(0, 0, 1)}, {}, {}},
    };
    for (const Case& c : cases) {
        TChainSpec chain;
        chain.PlaybackTime = PalTime(0, 0, 40);
        chain.ProgramMap = c.Map;
        chain.Cells = c.Cells;
        chain.CellFlags = c.Flags;
        const TIFO ifo = Parse(TIfoBuilder().Chain(chain).Build());
        ASSERT_EQ(ifo.Pgci.Chains.size(), 1u) << c.What;
        const std::vector<double>& got = ifo.Pgci.Chains[0].ProgramSeconds;
        ASSERT_EQ(got.size(), c.Expected.size()) << c.What;
        for (size_t k = 0; k < got.size(); ++k)
            EXPECT_NEAR(got[k], c.Expected[k], 1e-9) << c.What << " " << k;
    }
}

// The 70000-byte gap puts the chain past any offset that 16 bits can hold.
TEST(IfoReader, ReadsTablesAtLargeOffsets) {
    const TIFO ifo =
        Parse(TIfoBuilder().PgciSector(40).ChainGap(70000).Chain(OneProgram(PalTime(0, 2, 3))).Build());
    ASSERT_EQ(ifo.Pgci.Chains.size(), 1u);
    EXPECT_EQ(ifo.Pgci.Chains[0].PlaybackTime, "0:02:03.000");
    EXPECT_EQ(ifo.Pgci.Chains[0].ChapterDurations[0], "0:02:03.000");
}

TEST(IfoReader, MalformedFilesFailWithTheFileAndTheProblem) {
    const QByteArray good = TIfoBuilder().Audio(0, 1, "en").Chain(OneProgram(PalTime(0, 0, 30))).Build();

    TChainSpec badDigit = OneProgram(PalTime(0, 0, 30));
    // Byte 2 is the seconds; 0x3B carries the digit B, and the message quotes it as '3B'.
    badDigit.PlaybackTime[2] = 0x3B;
    TChainSpec dayLongProgram;
    dayLongProgram.ProgramMap = {1};
    // The two cells form a single program of 23 h + 1 h = 24 h, which the time text refuses.
    dayLongProgram.Cells = {PalTime(23, 0, 0), PalTime(1, 0, 0)};
    // The reader is expected to fail with a read error here, not to run past the end of the bytes.
    TChainSpec wrappingMap; // a following entry of 0 wraps to 255 cells, far past the end of the file
    wrappingMap.ProgramMap = {1, 0};
    wrappingMap.Cells = {PalTime(0, 0, 1)};

    struct Case {
        const char* Name;
        QByteArray Bytes;
        const char* Message;
    };
    for (const Case& c : {
             // An empty buffer fails on the first read. 0x3000 zero bytes can be read but lack the
             // identifier.
             Case{"empty file", QByteArray(), "Stream read error"},
             Case{"zero-filled", QByteArray(0x3000, '\0'), "not a DVD title-set information file"},
             Case{"another kind of file", TIfoBuilder().WithoutIdentifier().Build(),
                  "not a DVD title-set information file"},
             Case{"truncated in the chain table", good.left(good.size() - 30), "Stream read error"},
             Case{"cut before the chain table", good.left(0x800), "Stream read error"},
             Case{"bad BCD digit", TIfoBuilder().Chain(badDigit).Build(),
                  "'3B' is not a valid integer value"},
             Case{"program of 24 hours", TIfoBuilder().Chain(dayLongProgram).Build(),
                  "Invalid argument to time encode"},
             Case{"wrapping program map", TIfoBuilder().Chain(wrappingMap).Build(), "Stream read error"},
             Case{"audio count beyond the file", TIfoBuilder().AudioCountOverride(60000).Build(),
                  "Stream read error"},
         }) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ParseError(c.Bytes), std::string("VTS_01_0.IFO: ") + c.Message);
    }
}

// Nothing is created in the fresh temporary directory, so opening the path fails, and the message
// must start with that path.
TEST(IfoReader, MissingFileNamesThePath) {
    QTemporaryDir dir;
    const QString path = dir.filePath("VTS_07_0.IFO");
    try {
        ReadIfo(path);
        FAIL() << "no error";
    } catch (const EIfoError& e) {
        EXPECT_TRUE(QString(e.what()).startsWith(path + ": cannot open the file")) << e.what();
    }
}

// What a parse gave, in one text, to compare the parse of a damaged copy with the whole file's.
std::string Summary(const TIFO& ifo) {
    // Covers the video standard, size and aspect, the audio and subtitle counts, and for each
    // chain its playback time, cell count and chapter durations.
    std::string text = ifo.Vobs.Video.Standard + " " + ifo.Vobs.Video.FrameSize + " " + ifo.Vobs.Video.AspectRatio +
                       " audio " + std::to_string(ifo.Vobs.Audio.size()) + " subtitles " +
                       std::to_string(ifo.Vobs.SubtitleLanguages.size());
    for (const TProgramChain& chain : ifo.Pgci.Chains) {
        text += " | " + chain.PlaybackTime + " " + std::to_string(chain.CellCount);
        for (const std::string& chapter : chain.ChapterDurations)
            text += " " + chapter;
    }
    return text;
}

// Every prefix of a real file is refused until it holds all the reader needs, and from there gives exactly
// what the whole file gives. A copy with bits flipped is refused or gives a result whose lists hold as many
// entries as their counts say, with each text one of those the reader makes.
TEST(IfoReader, DamagedCopiesOfARealFileAreRefusedOrReadConsistently) {
    const QString path = RealIfoDir() + "/shadok1/VIDEO_TS/VTS_08_0.IFO";
    REQUIRE_REAL_IFO(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray real = file.readAll();
    const std::string whole = Summary(Parse(real));
    bool parsedBefore = false;
    QList<qsizetype> cuts;
    // Cuts every 97 bytes, plus the full size, so the whole file is always among the cases.
    for (qsizetype cut = 0; cut < real.size(); cut += 97)
        cuts << cut;
    cuts << real.size();
    for (const qsizetype cut : cuts) {
        SCOPED_TRACE(cut);
        try {
            // parsedBefore makes the outcome go one way only: once a prefix parses, every longer
            // prefix must parse to the same summary.
            EXPECT_EQ(Summary(Parse(real.left(cut))), whole);
            parsedBefore = true;
        } catch (const EIfoError& e) {
            EXPECT_FALSE(parsedBefore) << "a longer prefix is refused: " << e.what();
            EXPECT_NE(std::string(e.what()), "");
        }
    }
    EXPECT_TRUE(parsedBefore);

    // A linear congruential sequence with a fixed seed makes every round repeat exactly from run
    // to run.
    uint32_t seed = 12345;
    for (int round = 0; round < 3000; ++round) {
        QByteArray copy = real;
        for (int flips = 0; flips < 4; ++flips) {
            seed = seed * 1664525 + 1013904223;
            // seed % size picks the byte, and the top three bits of the seed pick which of its 8
            // bits to flip.
            copy[qsizetype(seed % uint32_t(copy.size()))] ^= char(1 << (seed >> 29));
        }
        SCOPED_TRACE(round);
        try {
            const TIFO ifo = Parse(copy);
            // After damage, each list must still hold as many entries as its count says, and the
            // video texts must stay within the reader's own set.
            EXPECT_EQ(ifo.Vobs.Audio.size(), ifo.Vobs.AudioCount);
            EXPECT_EQ(ifo.Vobs.SubtitleLanguages.size(), ifo.Vobs.SubtitleCount);
            EXPECT_EQ(ifo.Pgci.Chains.size(), ifo.Pgci.ChainCount);
            for (const TProgramChain& chain : ifo.Pgci.Chains)
                EXPECT_EQ(chain.ProgramMap.size(), chain.ProgramCount);
            EXPECT_TRUE(ifo.Vobs.Video.Standard == "PAL" || ifo.Vobs.Video.Standard == "NTSC" ||
                        ifo.Vobs.Video.Standard == "???");
            EXPECT_TRUE(ifo.Vobs.Video.AspectRatio == "4:3" || ifo.Vobs.Video.AspectRatio == "16:9" ||
                        ifo.Vobs.Video.AspectRatio == "???");
        } catch (const EIfoError& e) {
            EXPECT_NE(std::string(e.what()), "");
        }
        // Stops at the first failing round, so one fault does not repeat across 3000 rounds of
        // output.
        if (HasFailure())
            break;
    }
}

TEST(IfoReader, RealFileMatchesItsReference) {
    const QString path = RealIfoDir() + "/shadok1/VIDEO_TS/VTS_08_0.IFO";
    REQUIRE_REAL_IFO(path);
    const TIFO ifo = ReadIfo(path);
    EXPECT_EQ(ifo.Vobs.Video.Standard, "PAL");
    ASSERT_EQ(ifo.Vobs.Audio.size(), 1u);
    EXPECT_EQ(ifo.Vobs.Audio[0].CodingMode, "LPCM");
    EXPECT_EQ(ifo.Vobs.Audio[0].ChannelCount, 2);
    ASSERT_GE(ifo.Pgci.Chains.size(), 1u);
    const TProgramChain& chain = ifo.Pgci.Chains[0];
    EXPECT_EQ(chain.PlaybackTime, "2:03:55.960");
    ASSERT_EQ(chain.ProgramCount, 52);
    EXPECT_EQ(chain.ChapterDurations[0], "0:02:46.320");
    EXPECT_EQ(chain.ChapterDurations[1], "0:02:08.880");
    // The third chapter starts where the first two end: 2:46.320 + 2:08.880 = 4:55.200.
    EXPECT_EQ(chain.ChapterStarts[2], "0:04:55.200");
}

} // namespace
