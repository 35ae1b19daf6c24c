// An encrypted disc copy (its packs carry the scrambling bits) with no decryption library installed: it
// lists, and converting a title is refused with the reason before any encoder starts, by both engines.
#include "convert/run/ConversionDriver.h"
#include "dvd/DiscLoader.h"
#include "dvd/DvdAccess.h"
#include "dvd/ScrambledPacks.h"
#include "profiles/ProfileModel.h"
#include "tasks/AppContext.h"
#include "tasks/TaskListModel.h"
#include "support/ProgramFolder.h"
#include "support/RecordingFrontEnd.h"
#include "support/ScrambledDisc.h"

#include <gtest/gtest.h>

namespace {

// The sample disc's title 1 copied with its packs scrambled from fromPart of its video file on, with the
// title's chapter checked (0: the whole title), converted by each engine.
struct TScrambledRun {
    QTemporaryDir Root, Out;
    TProgramFolder Folder;
    TAppContext Context;
    TTaskListModel Tasks{Context};
    QString Disc;
    TLoadResult Load;

    TScrambledRun(double fromPart, TProgramFolder::TEncoders encoders) : Folder(encoders) {
        Disc = MakeScrambledCopy(SampleDiscDir("pal"), Root.path(), fromPart);
        Context.SetProgramDir(Folder.Path);
        Context.WorkDir = Root.path() + "/";
        Context.OutputExt = ".mp4";
        auto library = CreateDvdReadAccess();
        Load = LoadDisc(Root.path(), Context, Tasks, *library);
    }
    TRunResult Convert(TPreferences::TEngine engine, int chapter) {
        TTaskNode* title = Tasks.Title(0);
        Tasks.SetChecked(chapter == 0 ? title : title->Children[size_t(chapter - 1)].get(), true);
        TRecordingFrontEnd frontEnd;
        TConversionDriver driver(Context, Tasks, frontEnd);
        TRunSettings settings;
        settings.OutputDirText = Out.path() + "/";
        settings.ProfileName = "Any Player - MPEG-4 (MP4)";
        LoadProfileRows(Context.Paths.ProfilePath(settings.ProfileName), settings.Grids);
        driver.EngineChoice = engine;
        const TRunResult result = driver.Start(settings);
        Tasks.SetChecked(chapter == 0 ? title : title->Children[size_t(chapter - 1)].get(), false);
        return result;
    }
    QString Refusal() const { return EncryptedTitleText(Disc.chopped(1) + ", title 1", Load.NoDecryption); }
};

TEST(EncryptedDisc, ListsButIsRefusedBeforeAnyEncoderByBothEngines) {
    ASSERT_TRUE(QFile::exists(SampleDiscDir("pal") + "/VIDEO_TS/VTS_01_1.VOB")) << "sample disc missing";
    TScrambledRun run(0, TProgramFolder::Fake);
    ASSERT_FALSE(run.Disc.isEmpty());
    ASSERT_TRUE(run.Load.LibraryOpened) << run.Load.LibraryError.toStdString();
    ASSERT_EQ(run.Tasks.TitleCount(), 3);
    for (const TPreferences::TEngine engine : {TPreferences::TwoStages, TPreferences::Direct}) {
        SCOPED_TRACE(int(engine));
        const TRunResult result = run.Convert(engine, 2);
        ASSERT_EQ(result.Failures.size(), 1u);
        EXPECT_EQ(result.Failures[0].Problem, run.Refusal());
        EXPECT_TRUE(result.Failures[0].Problem.contains("libdvdcss"));
        QFile log(run.Folder.Path + "encoders.log");
        EXPECT_FALSE(log.exists() && log.size() > 0) << "an encoder ran";
        EXPECT_TRUE(QDir(run.Out.path()).isEmpty());
    }
}

// A title whose opening is clear and whose later cells are scrambled: found by both engines, the row fails
// with the same reason and leaves no file; a chapter of the clear part converts.
TEST(EncryptedDisc, ScrambledPastTheOpeningFailsTheRowByBothEngines) {
    TScrambledRun run(0.5, TProgramFolder::Real); // the encoder reads the stream to its end
    ASSERT_FALSE(run.Disc.isEmpty());
    ASSERT_TRUE(run.Load.LibraryOpened) << run.Load.LibraryError.toStdString();
    for (const TPreferences::TEngine engine : {TPreferences::TwoStages, TPreferences::Direct}) {
        SCOPED_TRACE(int(engine));
        const TRunResult result = run.Convert(engine, 0);
        ASSERT_EQ(result.Failures.size(), 1u) << result.Outputs.join(' ').toStdString();
        EXPECT_EQ(result.Failures[0].Problem, run.Refusal());
        EXPECT_TRUE(QDir(run.Out.path()).isEmpty()) << QDir(run.Out.path()).entryList().join(' ').toStdString();
    }
    const TRunResult clear = run.Convert(TPreferences::Direct, 1);
    EXPECT_TRUE(clear.Failures.empty()) << (clear.Failures.empty() ? "" : clear.Failures[0].Problem.toStdString());
    EXPECT_EQ(QDir(run.Out.path()).entryList(QDir::Files).size(), 1);
}

TEST(EncryptedDisc, ScrambledPacksAreTheVideoAndAudioOnes) {
    struct TCase {
        unsigned Id;
        unsigned Flags;
        bool Scrambled;
    };
    for (const TCase& c : {TCase{0xe0, 0x90, true}, TCase{0xe0, 0xa0, true}, TCase{0xe0, 0x80, false},
                           TCase{0xbd, 0xb0, true}, TCase{0xc0, 0x90, true}, TCase{0xbf, 0x90, false},
                           TCase{0xbe, 0x90, false}}) {
        SCOPED_TRACE(c.Id);
        unsigned char pack[2048] = {0, 0, 1, 0xba, 0x44};
        pack[13] = 0xf8; // no stuffing
        pack[14 + 2] = 1;
        pack[14 + 3] = uint8_t(c.Id);
        pack[0x14] = uint8_t(c.Flags);
        EXPECT_EQ(IsScrambledPack(pack), c.Scrambled);
    }
}

} // namespace
