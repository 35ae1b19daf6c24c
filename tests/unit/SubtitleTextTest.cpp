// Subtitles read into text: the pieces (sub-picture units out of packs, the letters' colour, the cues'
// times) and the whole reading of a disc made from known lines.
#include "subtitles/SubPictureSplitter.h"
#include "subtitles/SubtitleTextJob.h"
#include "subtitles/TextCues.h"
#include "subtitles/TextPicture.h"
#include "subtitles/TextRecognizer.h"
#include "convert/stream/ProgramStreamPacks.h"
#include "convert/engines/TextTracks.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

// A 2048-byte MPEG-2 pack holding one private-stream-1 packet of sub-stream subStream (with a PTS when
// pts >= 0) and padding. overrun makes the packet claim more bytes than the pack holds.
QByteArray Pack(int subStream, int64_t pts, const QByteArray& payload, bool overrun = false) {
    QByteArray pack(kPackBytes, '\0');
    const unsigned char header[14] = {0, 0, 1, 0xba, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xc3, 0xf8};
    std::copy(header, header + 14, pack.begin());
    QByteArray pes("\x00\x00\x01\xbd", 4);
    // The PES length counts every byte after the length field. That is 3 flag bytes, 5 PTS bytes
    // when there is a PTS, the sub-stream byte and the payload. For example, a 40-byte payload
    // with a PTS gives 49.
    const int headerLength = pts >= 0 ? 5 : 0;
    // overrun adds 4000, far beyond a 2048-byte pack, so the claimed length cannot be met.
    const int length = 3 + headerLength + 1 + int(payload.size()) + (overrun ? 4000 : 0);
    pes += char(length >> 8);
    pes += char(length & 0xff);
    pes += char(0x81);
    pes += char(pts >= 0 ? 0x80 : 0);
    pes += char(headerLength);
    if (pts >= 0) {
        // The 33-bit PTS is spread over five bytes in the MPEG-2 way: 3, 15 and 15 bits, each
        // group followed by a marker bit of 1, behind a 0010 prefix.
        pes += char(0x21 | ((pts >> 29) & 0x0e));
        pes += char(pts >> 22);
        pes += char(0x01 | ((pts >> 14) & 0xfe));
        pes += char(pts >> 7);
        pes += char(0x01 | ((pts << 1) & 0xfe));
    }
    pes += char(subStream);
    pes += payload;
    // Replacing exactly pes.size() bytes at offset 14 keeps the pack at its full 2048 bytes.
    pack.replace(14, pes.size(), pes);
    // A padding packet fills the rest of the pack. Its zeroed first two start-code bytes are
    // already in place, and its length counts what follows its 6-byte header. For the 40-byte
    // payload it starts at 69 and claims 2048 - 69 - 6 = 1973 bytes.
    const int padding = 14 + int(pes.size());
    // It is left out for an overrun, so nothing after the oversized packet looks valid.
    if (!overrun && padding + 6 <= kPackBytes) {
        const int left = kPackBytes - padding - 6;
        pack[padding + 2] = 1;
        pack[padding + 3] = char(0xbe);
        pack[padding + 4] = char(left >> 8);
        pack[padding + 5] = char(left & 0xff);
    }
    return pack;
}

// A unit of size bytes: its size first, then filler.
QByteArray Unit(int size, char fill) {
    QByteArray unit(size, fill);
    // The unit's first two bytes carry its size, high byte first, so Unit(3000, 'a') starts 0x0b
    // 0xb8.
    unit[0] = char(size >> 8);
    unit[1] = char(size & 0xff);
    return unit;
}

std::vector<TSubPictureUnit> Split(const QByteArray& packs, std::set<int> ids, int* dropped = nullptr) {
    TSubPictureSplitter splitter(std::move(ids));
    // Only whole packs are fed: the count is the byte length divided by kPackBytes.
    splitter.Feed(reinterpret_cast<const unsigned char*>(packs.constData()), int(packs.size() / kPackBytes));
    if (dropped)
        *dropped = splitter.Dropped();
    return splitter.Take();
}

} // namespace

TEST(SubtitleText, UnitsAreJoinedAcrossPacketsAndDamageIsDropped) {
    // A pack with a PTS holds at most 2048 - 14 - 15 = 2019 payload bytes. The 3000-byte unit is
    // split 1900 and 1100, and its second packet has no PTS, so the unit keeps the first packet's
    // 90000.
    const QByteArray big = Unit(3000, 'a'); // over two packets
    const QByteArray whole = Pack(0x20, 90000, big.left(1900)) + Pack(0x20, -1, big.mid(1900)) +
                             Pack(0x21, 180000, Unit(40, 'b')) + Pack(0x22, 200000, Unit(40, 'c'));
    const std::vector<TSubPictureUnit> units = Split(whole, {0x20, 0x21});
    ASSERT_EQ(units.size(), 2u); // stream 0x22 was not asked for
    EXPECT_EQ(units[0].StreamId, 0x20);
    EXPECT_EQ(units[0].Pts, 90000);
    EXPECT_EQ(units[0].Data, big);
    EXPECT_EQ(units[1].StreamId, 0x21);
    EXPECT_EQ(units[1].Pts, 180000);
    EXPECT_EQ(units[1].Data, Unit(40, 'b'));

    struct Case {
        const char* what;
        QByteArray packs;
        size_t units;
        int dropped;
    };
    // dropped counts units given up, not packs. Hence a packet overrunning its pack and a block of
    // filler both give no units and no drops. A unit cut off by a new packet with a PTS is
    // dropped, and the new unit is still kept.
    const Case cases[] = {
        {"a unit cut short by the next one", Pack(0x20, 1000, Unit(3000, 'a').left(1000)) + Pack(0x20, 9000, Unit(50, 'b')),
         1, 1},
        {"a size under the unit's header", Pack(0x20, 1000, Unit(3, 'a')), 0, 1},
        {"a packet longer than its pack", Pack(0x20, 1000, Unit(50, 'a'), true), 0, 0},
        {"not a pack at all", QByteArray(kPackBytes, '\x55'), 0, 0},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that Split wrote the count.
        int dropped = -1;
        EXPECT_EQ(Split(c.packs, {0x20}, &dropped).size(), c.units) << c.what;
        EXPECT_EQ(dropped, c.dropped) << c.what;
    }
}

TEST(SubtitleText, TheLettersColourIsTheFillNotTheOutlineTheBoxOrASpeck) {
    // Pictures drawn in text: '.' colour 0, 'o' 1, '#' 2, 'x' 3, a row per string.
    const auto bitmap = [](std::vector<std::string> rows, std::array<uint32_t, 4> colours) {
        TSubtitleBitmap b;
        b.Height = int(rows.size());
        b.Width = int(rows[0].size());
        for (const std::string& row : rows)
            for (char c : row)
                b.Indices.push_back(c == '.' ? 0 : c == 'o' ? 1 : c == '#' ? 2 : 3);
        b.Colours = colours;
        return b;
    };
    const uint32_t clear = 0x00000000, white = 0xffffffff, grey = 0xff404040, box = 0xff101010;
    const std::vector<std::string> outlined = {"..........", ".oooooooo.", ".o######o.", ".o######o.",
                                               ".o######o.", ".oooooooo.", ".........."};
    const std::vector<std::string> boxed = {"oooooooooo", "oo######oo", "oo######oo", "oooooooooo"};
    struct Case {
        const char* what;
        TSubtitleBitmap bitmap;
        int text;
    };
    // The expected index is the fill even when it is darker than its outline, or lies on an opaque
    // box drawn in index 1. Nothing visible gives -1. The lone index 3 pixel beside the letters is
    // not chosen.
    const Case cases[] = {
        {"white fill in a grey outline", bitmap(outlined, {clear, grey, white, clear}), 2},
        {"dark fill in a light outline", bitmap(outlined, {clear, white, grey, clear}), 2},
        {"white letters on an opaque box", bitmap(boxed, {clear, box, white, clear}), 2},
        {"nothing but transparent", bitmap({"....", "...."}, {clear, white, white, white}), -1},
        {"letters without an outline", bitmap({"....", ".##.", "...."}, {clear, clear, white, clear}), 2},
        {"a speck beside the letters", bitmap({"..........", ".######.x.", ".######...", ".........."},
                                              {clear, clear, white, grey}),
         2},
        {"no pixels at all", TSubtitleBitmap{}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextColourOf(c.bitmap), c.text) << c.what;

    // Cut to the fill's 6 x 3 box (the outline and the edge go), twice as large, in a margin of 1.
    const TGreyImage image = TextOnWhite(bitmap(outlined, {clear, grey, white, clear}), 2, 1);
    ASSERT_EQ(image.Width, 14);
    ASSERT_EQ(image.Height, 8);
    const auto at = [&](int x, int y) { return image.Pixels[size_t(y * image.Width + x)]; };
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) {
            const bool margin = x == 0 || y == 0 || x == image.Width - 1 || y == image.Height - 1;
            EXPECT_EQ(at(x, y), margin ? 255 : 0) << x << "," << y;
        }
}

TEST(SubtitleText, CuesSettleOnTheOutputsTimeLine) {
    const auto cue = [](double start, double end, const char* text) { return TTextCue{start, end, text, false}; };
    // Over a 20-second range, "before", "after" and the empty cue are dropped, and "across the
    // start" begins at 0. A cue whose end is before its start runs until the next cue, 9 to 12, or
    // at most 5 seconds when there is none, 12 to 17. "across the end" is cut at 20. The results
    // come out in start order.
    const std::vector<TTextCue> settled = SettledCues(
        {cue(9, 8, "open, next at 12"), cue(-3, -1, "before"), cue(-1, 2, "across the start"),
         cue(12, 11, "open, last"), cue(19, 25, "across the end"), cue(30, 31, "after"), cue(4, 6, "")},
        20);
    ASSERT_EQ(settled.size(), 4u);
    EXPECT_EQ(settled[0].Text, "across the start");
    EXPECT_DOUBLE_EQ(settled[0].Start, 0);
    EXPECT_DOUBLE_EQ(settled[1].End, 12); // until the next cue
    EXPECT_DOUBLE_EQ(settled[2].End, 17); // five seconds at most
    EXPECT_DOUBLE_EQ(settled[3].End, 20); // cut at the range's end
    // Each SubRip entry is a number, the times as hours:minutes:seconds,milliseconds, the text and
    // a blank line. 61.5 gives 00:01:01,500 and 3723.004 gives 01:02:03,004.
    EXPECT_EQ(SubRipText({cue(61.5, 3723.004, "a\nb")}),
              QByteArray("1\n00:01:01,500 --> 01:02:03,004\na\nb\n\n"));
}

// What is not text gives no line: the reader's confidence is too low, never a guess in the track.
TEST(SubtitleText, NoiseAndEmptyPicturesGiveNoText) {
    TTextRecognizer reader;
    ASSERT_TRUE(reader.Open("eng")) << reader.ErrorText().toStdString();
    TGreyImage noise;
    noise.Width = 400;
    noise.Height = 60;
    // A fixed seed makes the same noise every run. Bit 16 of each step picks black or white.
    uint32_t seed = 12345;
    for (int i = 0; i < noise.Width * noise.Height; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise.Pixels.push_back((seed >> 16) & 1 ? 0 : 255);
    }
    // Read's second argument asks it to stop when true: going holds false and stopped holds true.
    const std::atomic<bool> going = false, stopped = true;
    EXPECT_EQ(reader.Read(noise, going, 30), QString());
    // The noise was read in full and refused for low confidence, so it does not count as given up.
    EXPECT_FALSE(reader.GaveUp());
    EXPECT_EQ(reader.Read(TGreyImage{}, going, 30), QString());
    TGreyImage white{300, 40, std::vector<uint8_t>(300 * 40, 255)};
    EXPECT_EQ(reader.Read(white, going, 30), QString());
    // A picture whose time is up is given up and said to be; a stopped job's is dropped, not given up.
    EXPECT_EQ(reader.Read(noise, going, 0), QString());
    EXPECT_TRUE(reader.GaveUp());
    EXPECT_EQ(reader.Read(noise, stopped, 30), QString());
    EXPECT_FALSE(reader.GaveUp());
    // A language without data is refused by name, never loaded from a path it names.
    TTextRecognizer missing;
    EXPECT_FALSE(missing.Open("xyz"));
    EXPECT_TRUE(missing.ErrorText().contains("'xyz'")) << missing.ErrorText().toStdString();
    // A code carrying a path is refused even though "eng" itself opens.
    EXPECT_FALSE(missing.Open("../eng"));
    // Disc codes are mapped to the reader's own codes where they differ; "spa" passes through
    // unchanged.
    EXPECT_EQ(ReaderLanguageOf("fre"), "fra");
    EXPECT_EQ(ReaderLanguageOf("ger"), "deu");
    EXPECT_EQ(ReaderLanguageOf("spa"), "spa");
}

namespace {

struct TTruthLine {
    double Start = 0, End = 0;
    bool Forced = false;
    QString Text;
};

// Reads disc/truth/<language>.tsv, with one line per cue holding start, end, a forced flag of "1"
// and the text. A '|' marks a line break and becomes a space. Lines without exactly four
// tab-separated fields are skipped, and a missing file gives an empty list.
std::vector<TTruthLine> Truth(const QString& disc, const QString& language) {
    QFile file(disc + "/truth/" + language + ".tsv");
    std::vector<TTruthLine> lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split('\t');
        if (fields.size() == 4)
            lines.push_back({fields[0].toDouble(), fields[1].toDouble(), fields[2] == "1",
                             QString(fields[3]).replace('|', ' ')});
    }
    return lines;
}

// Levenshtein distance kept in one row. diagonal holds the previous row's value at j - 1 before it
// is overwritten. For example, "cat" and "cut" give 1.
int EditDistance(const QString& a, const QString& b) {
    std::vector<int> row(size_t(b.size()) + 1);
    for (int j = 0; j <= b.size(); ++j)
        row[size_t(j)] = j;
    for (int i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.size(); ++j) {
            const int up = row[size_t(j)];
            row[size_t(j)] = std::min({up + 1, row[size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[size_t(b.size())];
}

} // namespace

TEST(SubtitleText, ADiscsLinesAreReadWithTheirTimesLanguagesAndForcedMarks) {
    const QString disc = SampleDiscDir("subtitles");
    TSubtitleTextJob job;
    // Wait blocks until the run ends, so the streams are complete when checked.
    job.Start({disc + "/VIDEO_TS", 1, 0, 0, 0, 32});
    job.Wait();
    ASSERT_TRUE(job.Succeeded()) << job.ErrorText().toStdString();
    ASSERT_EQ(job.Streams().size(), 2u);
    const struct {
        QString language, reader;
        double accuracy;
    } expected[] = {{"eng", "eng", 0.97}, {"fre", "fra", 0.95}};
    for (size_t s = 0; s < 2; ++s) {
        const TTextStream& stream = job.Streams()[s];
        // The truth files are named "en" and "fr", not after the disc's language codes.
        const std::vector<TTruthLine> truth = Truth(disc, s == 0 ? "en" : "fr");
        ASSERT_FALSE(truth.empty());
        EXPECT_EQ(stream.Stream.Language, expected[s].language);
        EXPECT_EQ(stream.ReaderLanguage, expected[s].reader);
        EXPECT_EQ(stream.Unread, 0);
        // The counts must match before cues are paired with truth lines by index.
        ASSERT_EQ(stream.Cues.size(), truth.size()) << stream.Stream.Language.toStdString();
        QString read, meant;
        for (size_t i = 0; i < truth.size(); ++i) {
            const TTextCue& cue = stream.Cues[i];
            EXPECT_NEAR(cue.Start, truth[i].Start, 0.25) << truth[i].Text.toStdString();
            EXPECT_NEAR(cue.End, truth[i].End, 0.25) << truth[i].Text.toStdString();
            EXPECT_EQ(cue.Forced, truth[i].Forced) << truth[i].Text.toStdString();
            // Cue line breaks become spaces, to match the truth's '|' replacement. Each cue ends
            // in "\n", so misplaced cue boundaries also cost edits.
            read += QString(cue.Text).replace('\n', ' ') + "\n";
            meant += truth[i].Text + "\n";
        }
        // The error is measured against the expected text's length. For example, 10 edits in 400
        // characters gives 0.975.
        const double accuracy = 1.0 - double(EditDistance(read, meant)) / double(meant.size());
        // RecordProperty stores the accuracy in GoogleTest's XML output, whether or not the check
        // passes.
        RecordProperty(expected[s].reader.toStdString() + "_accuracy", QString::number(accuracy, 'f', 4).toStdString());
        EXPECT_GE(accuracy, expected[s].accuracy) << "read:\n" << read.toStdString() << "meant:\n"
                                                   << meant.toStdString();
    }
}

// Stop during a run: the job ends while its streams' readers are still loading or reading, however far the
// disc's reading got, and a job dropped unwaited ends the same way.
TEST(SubtitleText, AJobStoppedAtAnyPointEnds) {
    const QString disc = SampleDiscDir("subtitles") + "/VIDEO_TS";
    // Stopping at once, after 300 ms and after 1500 ms catches the job at different stages.
    for (const int delayMs : {0, 300, 1500}) {
        SCOPED_TRACE(delayMs);
        TSubtitleTextJob job;
        job.Start({disc, 1, 0, 0, 0, 32});
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        job.Cancel();
        job.Wait();
        EXPECT_FALSE(job.Running());
    }
    TSubtitleTextJob dropped;
    // The job leaves scope still running. The test can only finish if destroying it ends the run.
    dropped.Start({disc, 1, 0, 0, 0, 32});
}

// The run's note of each stream names its language as the subtitle list does, and what could not be read.
TEST(SubtitleText, EachStreamsNoteTellsItsLanguageItsLinesAndThePicturesNotRead) {
    const auto stream = [](const char* language, int id, int cues, int pictures, int unread) {
        TTextStream s;
        s.Stream.Language = language;
        s.Stream.Id = id;
        s.Cues.resize(size_t(cues));
        s.Pictures = pictures;
        s.Unread = unread;
        return s;
    };
    const struct {
        TTextStream stream;
        const char* note;
    } cases[] = {
        {stream("eng", 0x20, 8, 8, 0), "English subtitles (stream 0x20): 8 lines of text; every picture was read."},
        {stream("fre", 0x21, 6, 9, 3),
         "French subtitles (stream 0x21): 6 lines of text; 3 of 9 pictures could not be read."},
        {stream("spa", 0x22, 4, 5, 1),
         "Spanish subtitles (stream 0x22): 4 lines of text; 1 of 5 pictures could not be read."},
        {stream("und", 0x23, 0, 0, 0), "Subtitles (stream 0x23): no pictures to read."},
    };
    // The note names the language in words, or just "Subtitles" for "und". It reports "every
    // picture was read" when nothing is unread, otherwise "n of m". With no pictures at all, it
    // says only that there are none to read.
    for (const auto& c : cases)
        EXPECT_EQ(ReadingNote(c.stream), c.note);
}
