/*
 * Tests the reading, saving, checking and use of profile files and of the preferences file, all
 * written as text into a temporary folder. A profile's [Main] section names its parameters by
 * number (Para, 0=, 1=, ...), and each parameter's own section gives a switch (cmd), a group
 * (Sort), and either a fixed text or a comma-ended list of captions and values with a chosen
 * Index. The usual path is to load a profile's rows into grids, change row texts the way the
 * window does, then build stage-one and stage-two argument text, save, or check the profile from
 * the same path and grids. The Profiles fixture writes each file under a fresh folder's "Profiles"
 * subfolder, so the cases start from nothing and never touch one another.
 */
#include "profiles/ArgumentBuilder.h"
#include "profiles/IniFile.h"
#include "profiles/IniText.h"
#include "profiles/NewIniFile.h"
#include "profiles/Preferences.h"
#include "profiles/ProfileModel.h"

#include "support/QtPrinters.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The sample profile, with CRLF line ends: all three parameters have Sort=1, so all of them land
// in the Video grid. Several tests load it, and one compares the file byte for byte after a
// save-as to show the source is left alone.
const char* const kIllustration =
    "[Main]\r\nType=mp4\r\nPara=3\r\n0=Video Size\r\n1=Aspect\r\n2=Bit Rate\r\n\r\n"
    "[Video Size]\r\nSort=1\r\ncmd=-s\r\nList=1\r\n"
    "Caption=Original Size,Custom Size,\r\nValue=,,\r\nIndex=0\r\n\r\n"
    "[Aspect]\r\nSort=1\r\ncmd=-aspect\r\nList=1\r\nCaption=4:3,16:9,\r\n"
    "Value=4:3,16:9,\r\nIndex=0\r\n\r\n"
    "[Bit Rate]\r\nSort=1\r\ncmd=-b\r\nList=0\r\nReadOnly=0\r\nCaption=800\r\nValue=800\r\n";

class Profiles : public ::testing::Test {
protected:
    // Creates the Profiles subfolder first, so a test may write a profile before any folder
    // exists. Nothing is checked on open or write. A name such as "../Preferences.ini" climbs out
    // of Profiles and writes into the temporary folder itself.
    QString Write(const QString& name, const QByteArray& text) {
        QDir().mkpath(Dir.filePath("Profiles"));
        const QString path = Dir.filePath("Profiles/" + name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
    }
    // Gives an empty array for a missing file, which lets a test compare whole contents without
    // checking that the file exists first.
    QByteArray Read(const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // Starts from the initial grids, which hold rows of their own, so a load that clears them can
    // be seen. The EXPECTs are non-fatal, so a failed load still returns the grids and the test
    // goes on to its own checks.
    TParamGrids Loaded(const QString& path) {
        TParamGrids grids = TParamGrids::Initial();
        const TProfileLoad load = LoadProfileRows(path, grids);
        EXPECT_TRUE(load.Loaded);
        EXPECT_TRUE(load.Error.isEmpty()) << load.Error.toStdString();
        return grids;
    }
    // Each test gets its own folder, and the folder is removed when the fixture is destroyed.
    QTemporaryDir Dir;
};

// Each item must end with a comma. Text after the last comma is dropped, so "a,b" gives only "a",
// and a lone "," gives one empty item. Spaces around items are kept as they are.
TEST(ProfileModel, SplitList) {
    EXPECT_EQ(SplitList("a,b,"), (QStringList{"a", "b"}));
    EXPECT_EQ(SplitList("a,b"), QStringList{"a"});
    EXPECT_EQ(SplitList("a,,c,"), (QStringList{"a", "", "c"}));
    EXPECT_EQ(SplitList(" a , b,"), (QStringList{" a ", " b"}));
    EXPECT_TRUE(SplitList("").isEmpty());
    EXPECT_EQ(SplitList(","), QStringList{""});
}

// A row's text is looked up among the captions without regard to case, and the value at the same
// position is returned: "original size" finds "Original Size", whose value is "". Text that
// matches no caption comes back unchanged. A caption with no value at its position ("c" is third,
// but only one value is listed) gives "".
TEST(ProfileModel, CurrentValue) {
    TProfileParam size{"Video Size", 1, false, true, "Original Size,Custom Size,", ",,", 0, "-s", {}};
    EXPECT_EQ(CurrentValue(size, "original size"), "");
    EXPECT_EQ(CurrentValue(size, "640x480"), "640x480"); // a custom size is not among the captions
    TProfileParam fixed{"Codec", 1, true, false, "MPEG-4", "mpeg4", 0, "-vcodec", {}};
    EXPECT_EQ(CurrentValue(fixed, "MPEG-4"), "mpeg4");
    TProfileParam free{"Bit Rate", 1, false, false, "800", "800", 0, "-b", {}};
    EXPECT_EQ(CurrentValue(free, "1200"), "1200");
    TProfileParam shortValues{"X", 1, false, true, "a,b,c,", "1,", 0, "-x", {}};
    EXPECT_EQ(CurrentValue(shortValues, "c"), "");
}

// Only plain files whose extension matches ".apf" in any case are listed. The hidden file, the
// ".apf.bak" file and the folder named like a profile are left out. StripExtension removes the
// last extension only.
TEST_F(Profiles, ListFilesWithExtAndNames) {
    Write("b.apf", "");
    Write("A.APF", "");
    Write("c.apf.bak", "");
    Write(".hidden.apf", "");
    Write("d.txt", "");
    QDir().mkpath(Dir.filePath("Profiles/folder.apf"));
    EXPECT_EQ(ListFilesWithExt(Dir.filePath("Profiles"), ".apf"), (QStringList{"A.APF", "b.apf"}));
    EXPECT_EQ(StripExtension("A.APF"), "A");
    EXPECT_EQ(StripExtension("a.b.apf"), "a.b");
    EXPECT_EQ(StripExtension("none"), "none");
    EXPECT_TRUE(ListFilesWithExt(Dir.filePath("missing"), ".apf").isEmpty());
}

// A list row's text is the caption at its Index, and its choices are the captions split by
// SplitList. The free Bit Rate row (List=0) shows its caption and is editable because ReadOnly=0.
TEST_F(Profiles, LoadingTheIllustrationProfile) {
    const QString path = Write("Illustration.apf", kIllustration);
    TParamGrids grids = TParamGrids::Initial();
    const TProfileLoad load = LoadProfileRows(path, grids);
    EXPECT_EQ(load.Type, "mp4");
    const auto& video = grids.Groups[TParamGrids::Video];
    ASSERT_EQ(video.size(), 3u);
    EXPECT_EQ(video[0].Key, "Video Size");
    EXPECT_EQ(video[0].Text, "Original Size");
    EXPECT_TRUE(video[0].PickList);
    EXPECT_EQ(video[0].Choices, (QStringList{"Original Size", "Custom Size"}));
    EXPECT_EQ(video[1].Text, "4:3");
    EXPECT_EQ(video[2].Text, "800");
    EXPECT_FALSE(video[2].ReadOnly);
    EXPECT_FALSE(video[2].PickList);
    EXPECT_TRUE(grids.Groups[TParamGrids::Audio].empty());
    EXPECT_TRUE(grids.Groups[TParamGrids::Advanced].empty());
}

// A missing file leaves the grids as they were: the six initial Video rows stay.
TEST_F(Profiles, LoadingEdgeCases) {
    TParamGrids untouched = TParamGrids::Initial();
    EXPECT_FALSE(LoadProfileRows(Dir.filePath("none.apf"), untouched).Loaded);
    EXPECT_EQ(untouched.Groups[TParamGrids::Video].size(), 6u);

    // A [Main] with no parameters empties every group, and the Type falls back to "mp4".
    TParamGrids grids = Loaded(Write("bare.apf", "[Main]\r\n"));
    for (const auto& g : grids.Groups)
        EXPECT_TRUE(g.empty());
    EXPECT_EQ(LoadProfileRows(Write("bare.apf", "[Main]\r\n"), grids).Type, "mp4");

    // Sort=2 puts a row in Audio and Sort=3 in Advanced. The lookup of "a" finds row A, so keys
    // are matched without regard to case. B's Index=1 picks the empty middle caption. D's captions
    // lack the final comma, so "q" is not a choice.
    grids = Loaded(Write("p.apf", "[Main]\nType=mkv\nPara=4\n0=A\n1=B\n2=C\n3=D\n"
                                  "[A]\nSort=2\nCaption=x,y,\nValue=1,2,\nIndex=1\n"
                                  "[B]\nSort=3\nCaption=one,,three,\nValue=1,2,3,\nIndex=1\n"
                                  "[C]\nSort=9\nList=0\nReadOnly=1\nCaption=shown\nValue=used\n"
                                  "[D]\nSort=1\nCaption=p,q\nValue=1,2,\n"));
    EXPECT_EQ(grids.RowText(TParamGrids::Audio, "a"), "y");
    EXPECT_EQ(grids.Find(TParamGrids::Advanced, "B")->Choices, (QStringList{"one", "", "three"}));
    EXPECT_EQ(grids.RowText(TParamGrids::Advanced, "B"), "");
    // A Sort outside 1 to 3 follows the parameter before it.
    EXPECT_EQ(grids.RowText(TParamGrids::Advanced, "C"), "shown");
    EXPECT_TRUE(grids.Find(TParamGrids::Advanced, "C")->ReadOnly);
    EXPECT_EQ(grids.Find(TParamGrids::Video, "D")->Choices, QStringList{"p"});

    // B asks for index 5 of a two-caption list. The load reports the bad index, but A keeps its
    // text and B's row is still added to Audio with empty text.
    const QString bad = Write("bad.apf", "[Main]\nPara=2\n0=A\n1=B\n[A]\nSort=1\nCaption=x,\nIndex=0\n"
                                         "[B]\nSort=2\nCaption=x,y,\nIndex=5\n");
    TProfileLoad load = LoadProfileRows(bad, grids);
    EXPECT_EQ(load.Error, "List index out of bounds (5)");
    EXPECT_EQ(grids.RowText(TParamGrids::Video, "A"), "x");
    ASSERT_EQ(grids.Groups[TParamGrids::Audio].size(), 1u);
    EXPECT_EQ(grids.Groups[TParamGrids::Audio][0].Text, "");
}

// This loader also writes the profile back with CRLF line ends, keeping every key and value. Here
// the grids start default-constructed rather than from Initial().
TEST_F(Profiles, TheStoreVariantRewritesTheProfile) {
    const QString path = Write("lf.apf", "[Main]\nPara=1\n0=A\n[A]\nSort=1\nList=0\nCaption=c\n");
    TParamGrids grids;
    EXPECT_TRUE(LoadProfileRowsWithStore(path, grids).Loaded);
    EXPECT_EQ(grids.RowText(TParamGrids::Video, "A"), "c");
    EXPECT_EQ(Read(path), "[Main]\r\nPara=1\r\n0=A\r\n[A]\r\nSort=1\r\nList=0\r\nCaption=c\r\n");
}

// Stage two passes each row's switch and value. Video Size's value is "", so its switch is left
// out entirely. Stage one builds the MEncoder text from the bit rate and aspect values and also
// fills the settings. With no size set, no scaling filter is produced.
TEST_F(Profiles, BuildersOnTheIllustrationProfile) {
    const QString path = Write("Illustration.apf", kIllustration);
    TParamGrids grids = Loaded(path);
    TMencOutputSettings settings;
    EXPECT_EQ(BuildStageTwoArgs(path, grids), " -aspect 4:3 -b 800");
    EXPECT_EQ(
        BuildStageOneArgs(path, grids, settings),
        " -ovc lavc -lavcopts vcodec=mpeg4:vbitrate=800:mbd=2:autoaspect -oac mp3lame -lameopts vbr=2:q=5 "
        "-channels 2 -srate ");
    EXPECT_EQ(settings.Size, "");
    EXPECT_EQ(settings.Aspect, "4:3");
    EXPECT_EQ(settings.VideoBitrate, "800");
    EXPECT_EQ(ScalingFilterText(settings, "16:9"), "");
    // Called again for a second item: the same text, not a doubled one.
    EXPECT_EQ(BuildStageTwoArgs(path, grids), " -aspect 4:3 -b 800");

    // A typed size reaches stage two as typed, in either case of "x". Stage one turns it into
    // "400:300" and splits out the width and the height. Since the aspect is 4:3, the scale height
    // stays 300 and the expand box equals the size.
    for (const QString size : {"400x300", "400X300"}) {
        grids.SetRowText(TParamGrids::Video, "Video Size", size);
        EXPECT_EQ(BuildStageTwoArgs(path, grids), " -s " + size + " -aspect 4:3 -b 800");
        BuildStageOneArgs(path, grids, settings);
        EXPECT_EQ(settings.Size, "400:300");
        EXPECT_EQ(settings.Width, "400");
        EXPECT_EQ(settings.Height, "300");
        EXPECT_EQ(ScalingFilterText(settings, "16:9"), " -vf scale=400:300,expand=400:300");
    }

    // Once the Bit Rate row is emptied, stage two drops "-b" altogether, while the stage-one text
    // still carries vbitrate=800.
    grids.SetRowText(TParamGrids::Video, "Bit Rate", "");
    EXPECT_EQ(BuildStageTwoArgs(path, grids), " -s 400X300 -aspect 4:3");
    EXPECT_TRUE(BuildStageOneArgs(path, grids, settings).contains("vbitrate=800:"));

    // A profile without "-s" leaves the earlier size in force.
    const QString noSize =
        Write("nosize.apf", "[Main]\nPara=1\n0=R\n[R]\nSort=2\ncmd=-ar\nList=0\nReadOnly=1\n"
                            "Caption=48 kHz\nValue=48000\n");
    // The settings object is reused across calls, so a field that a profile does not touch keeps
    // its earlier value. The sample rate comes from the -ar row's Value (48000), not from its
    // caption. A missing profile gives empty text.
    EXPECT_TRUE(BuildStageOneArgs(noSize, grids, settings).endsWith(" -srate 48000"));
    EXPECT_EQ(settings.Size, "400:300");
    EXPECT_EQ(settings.SampleRate, "48000");
    EXPECT_EQ(BuildStageOneArgs(Dir.filePath("none.apf"), grids, settings), "");
}

// "Yes" is index 1, whose value "\" stands for a switch with no value. That produces "-vn"
// followed by an empty value, which is why two spaces come before "-b". Both -b rows are passed to
// stage two, but stage one keeps the later one, 200.
TEST_F(Profiles, StageTwoSwitchWithoutValueAndLastSwitchWins) {
    const QString path =
        Write("p.apf", "[Main]\nPara=3\n0=Disable Video\n1=B1\n2=B2\n"
                       "[Disable Video]\nSort=1\ncmd=-vn\nCaption=No,Yes,\nValue=,\\,\nIndex=1\n"
                       "[B1]\nSort=1\ncmd=-b\nList=0\nCaption=100\n"
                       "[B2]\nSort=2\ncmd=-b\nList=0\nCaption=200\n");
    TParamGrids grids = Loaded(path);
    EXPECT_EQ(BuildStageTwoArgs(path, grids), " -vn  -b 100 -b 200");
    TMencOutputSettings settings;
    EXPECT_TRUE(BuildStageOneArgs(path, grids, settings).contains("vbitrate=200:"));
}

// The width is always that of the settings size. The scale height is width divided by the aspect,
// rounded: 640 / 1.7778 = 359.995 gives 360. The expand box is always the full size. An empty
// aspect falls back to the title's ratio, and the unknown "2.35" with an unknown title ends at
// 4:3.
TEST(ArgumentBuilder, ScalingFilterRatios) {
    struct Case {
        const char *Aspect, *Title, *Expected;
    };
    for (const Case& c : {Case{"4:3", "16:9", " -vf scale=640:480,expand=640:480"},
                          Case{"16:9", "4:3", " -vf scale=640:360,expand=640:480"},
                          Case{"", "16:9", " -vf scale=640:360,expand=640:480"},
                          Case{"", "4:3", " -vf scale=640:480,expand=640:480"},
                          Case{"2.35", "???", " -vf scale=640:480,expand=640:480"}}) {
        // The first four fields are the size, the width, the height and the aspect. The last two
        // stay empty because the filter is built from the first four alone.
        TMencOutputSettings s{"640:480", "640", "480", c.Aspect, "", ""};
        EXPECT_EQ(ScalingFilterText(s, c.Title), c.Expected) << c.Aspect << " " << c.Title;
    }
    // 1.7778 exactly, not 16/9: 1000 / 1.7778 = 562.49 gives 562.
    TMencOutputSettings s{"1000:600", "1000", "600", "16:9", "", ""};
    EXPECT_EQ(ScalingFilterText(s, ""), " -vf scale=1000:562,expand=1000:600");
}

// With no file, every value takes its default, and both folders are the program folder.
TEST_F(Profiles, PreferencesRoundTrip) {
    const QString ini = Dir.filePath("Preferences.ini");
    const QString programDir = Dir.path() + "/";
    TPreferences fresh = LoadPreferences(ini, false, programDir);
    EXPECT_EQ(fresh.OutputPath, programDir);
    EXPECT_EQ(fresh.WorkDir, programDir);
    EXPECT_EQ(fresh.SynMode, 0);
    EXPECT_TRUE(fresh.AutoOpenDir);
    EXPECT_FALSE(fresh.AutoExit);
    EXPECT_FALSE(fresh.AutoTurnOff);
    EXPECT_EQ(fresh.Policy, TPreferences::Ask);
    EXPECT_EQ(fresh.Engine, TPreferences::Direct);
    EXPECT_TRUE(fresh.Notes.isEmpty());
    EXPECT_FALSE(fresh.OverlapStages);
    EXPECT_EQ(fresh.ParallelRows, 0); // Auto
    EXPECT_EQ(fresh.Pieces, 0);       // Auto
    EXPECT_TRUE(fresh.SkipReadErrors);
    EXPECT_EQ(fresh.ReadRetries, 3);
    EXPECT_EQ(fresh.MostSecondsLost, 10);
    EXPECT_TRUE(QFile::exists(ini)); // reading through the store writes the file

    TPreferences p = fresh;
    p.OutputPath = "/out dir/";
    p.Policy = TPreferences::Rename;
    p.SynMode = 2;
    p.Engine = TPreferences::TwoStages; // a saved choice of the other engine stays
    p.OverlapStages = true;
    p.ParallelRows = 3;
    p.Pieces = 4;
    p.SkipReadErrors = false;
    p.ReadRetries = 5;
    p.MostSecondsLost = 2.5;
    SavePreferences(ini, p);
    // Keys are written in a fixed order. A fractional MostSecondsLost keeps its fraction (2.5),
    // and SkipReadErrors=false is written as "Read Errors=Fail".
    EXPECT_EQ(Read(ini), "[Main]\r\nEject When Done=0\r\nInsert Rows=main\r\nOn Disc Insert=Nothing\r\nMost Seconds Lost=2.5\r\nRead Errors=Fail\r\nRead Retries=5\r\nPieces=4\r\nParallel Rows=3\r\nChapter Marks=1\r\nOverlap Stages=1\r\nEngine=Two stages\r\nOverwrite=0\r\nAsk=0\r\nAuto Turn "
                         "Off=0\r\nAuto Exit=0\r\nAuto Open Dir=1\r\n"
                         "Syn Mode=2\r\nWork Dir=" +
                             programDir.toUtf8() + "\r\nOutput Path=/out dir/\r\n");
    const TPreferences back = LoadPreferences(ini, false, programDir);
    EXPECT_FALSE(back.SkipReadErrors);
    EXPECT_EQ(back.ReadRetries, 5);
    EXPECT_EQ(back.MostSecondsLost, 2.5);
    EXPECT_EQ(back.Policy, TPreferences::Rename);
    EXPECT_EQ(back.OutputPath, "/out dir/");
    EXPECT_EQ(back.Engine, TPreferences::TwoStages);
    EXPECT_TRUE(back.OverlapStages);
    EXPECT_EQ(back.ParallelRows, 3);
    EXPECT_EQ(back.Pieces, 4);
    // 0 pieces is saved as the text "Auto" rather than as a number.
    p.Pieces = 0; // Auto is written as the engine reads it
    SavePreferences(ini, p);
    EXPECT_EQ(TIniFile(ini).ReadString("Main", "Pieces", ""), "Auto");

    // The name climbs out of Profiles, so this replaces the preferences file that was just saved.
    // Read without defaults, [Main] gives Ask=1, Overwrite=1 and so the Overwrite policy. Read
    // with defaults, [Default] gives Ask=0, Overwrite=0 and so Rename, and its relative-free
    // "/tmp" work folder gains a final slash.
    Write("../Preferences.ini", "[Main]\nAsk=1\nOverwrite=1\n[Default]\nAsk=0\nOverwrite=0\nWork Dir=/tmp\n");
    EXPECT_EQ(LoadPreferences(ini, false, programDir).Policy, TPreferences::Overwrite);
    const TPreferences defaults = LoadPreferences(ini, true, programDir);
    EXPECT_EQ(defaults.Policy, TPreferences::Rename);
    EXPECT_EQ(WorkDirOf(defaults.WorkDir, programDir), "/tmp/");
    EXPECT_EQ(WorkDirOf("", programDir), programDir);
}

// The Engine key is matched without regard to case and after trimming. A missing or empty key
// means Direct with no note. An unknown name also means Direct, but adds exactly one note that
// quotes the name.
TEST_F(Profiles, TheEngineKeyOfAPreferencesFile) {
    const QString programDir = Dir.path() + "/";
    struct Case {
        QByteArray Line;
        TPreferences::TEngine Engine;
        bool Noted;
    } cases[] = {
        {"", TPreferences::Direct, false},
        {"Engine=\r\n", TPreferences::Direct, false},
        {"Engine=Direct\r\n", TPreferences::Direct, false},
        {"Engine=two STAGES\r\n", TPreferences::TwoStages, false},
        {"Engine=Two stages \r\n", TPreferences::TwoStages, false},
        {"Engine=Turbo\r\n", TPreferences::Direct, true},
        {"Engine=Two-stage\r\n", TPreferences::Direct, true},
    };
    for (const Case& c : cases) {
        // Every case writes the same file name over the last one, so each case reads only its own
        // line.
        const QByteArray text = "[Main]\r\nAsk=1\r\n" + c.Line;
        const QString ini = Write("Preferences.ini", text);
        for (const TPreferences& p : {ReadPreferences(ini, programDir), LoadPreferences(ini, false, programDir)}) {
            EXPECT_EQ(p.Engine, c.Engine) << c.Line.constData();
            EXPECT_EQ(p.Notes.size(), c.Noted ? 1 : 0) << c.Line.constData();
            if (c.Noted)
                EXPECT_TRUE(p.Notes.value(0).contains(c.Line.mid(7).trimmed())) << p.Notes.value(0).toStdString();
        }
        // Unlike the first load of a missing file, loading an existing file here writes nothing
        // back.
        EXPECT_EQ(Read(ini), text) << "the file is left as it was";
    }
}

// The copy gets the grids' texts. A list row stores the chosen caption's position as Index and
// keeps its Value list. A free row stores its text as both Caption and Value.
TEST_F(Profiles, SaveProfileWritesChoicesAndFreeTexts) {
    const QString path = Write("Illustration.apf", kIllustration);
    TParamGrids grids = Loaded(path);
    grids.SetRowText(TParamGrids::Video, "Aspect", "16:9");
    grids.SetRowText(TParamGrids::Video, "Bit Rate", "1200");
    const QString copy = Dir.filePath("copy.apf");
    ASSERT_TRUE(SaveProfileAs(path, copy, &grids));
    EXPECT_EQ(Read(path), kIllustration); // the source stays as it was
    TIniFile saved(copy);
    EXPECT_EQ(saved.ReadInteger("Aspect", "Index", -9), 1);
    EXPECT_EQ(saved.ReadString("Bit Rate", "Caption", ""), "1200");
    EXPECT_EQ(saved.ReadString("Bit Rate", "Value", ""), "1200");
    EXPECT_EQ(saved.ReadString("Aspect", "Value", ""), "4:3,16:9,");
    // A missing source fails without creating the target.
    EXPECT_FALSE(SaveProfileAs(Dir.filePath("none.apf"), Dir.filePath("x.apf"), &grids));
    EXPECT_FALSE(QFile::exists(Dir.filePath("x.apf")));

    // A text that is no choice would write an index no load accepts: the saved choice stays.
    grids.SetRowText(TParamGrids::Video, "Aspect", "2.35");
    SaveProfile(copy, grids);
    EXPECT_EQ(TIniFile(copy).ReadInteger("Aspect", "Index", -9), 1);
    // Rows the grids do not hold leave the file as it was, byte for byte.
    const QByteArray before = Read(copy);
    SaveProfile(copy, TParamGrids());
    EXPECT_EQ(Read(copy), before);
}

// The custom size is saved as Index 1, the "Custom Size" caption, along with the size itself, and
// both loaders give back "640x480" as the row text. Stage one turns it into "640:480", and stage
// two passes it as typed.
TEST_F(Profiles, ACustomSizeIsSavedAndLoadedWithItsSize) {
    const QString path = Write("Illustration.apf", kIllustration);
    TParamGrids grids = Loaded(path);
    grids.SetRowText(TParamGrids::Video, "Video Size", "640x480"); // as the custom size dialog writes it
    SaveProfile(path, grids);
    EXPECT_EQ(TIniFile(path).ReadInteger("Video Size", "Index", -9), 1);

    for (int reader = 0; reader < 2; ++reader) {
        TParamGrids back;
        reader == 0 ? LoadProfileRows(path, back) : LoadProfileRowsWithStore(path, back);
        EXPECT_EQ(back.RowText(TParamGrids::Video, "Video Size"), "640x480") << reader;
        TMencOutputSettings settings;
        BuildStageOneArgs(path, back, settings);
        EXPECT_EQ(settings.Size, "640:480");
        EXPECT_TRUE(BuildStageTwoArgs(path, back).startsWith(" -s 640x480")) << reader;
    }

    // Choosing a listed caption again: that caption loads, whatever size was kept.
    grids.SetRowText(TParamGrids::Video, "Video Size", "Original Size");
    SaveProfile(path, grids);
    EXPECT_EQ(Loaded(path).RowText(TParamGrids::Video, "Video Size"), "Original Size");
}

// Para is at the top of the int range, yet both ini readers return no more parameters than [Main]
// has lines, five here.
TEST_F(Profiles, ParameterCountIsBoundedByTheFile) {
    const QString path = Write("huge.apf", "[Main]\r\nType=mp4\r\nPara=2147483647\r\n0=Bit Rate\r\n\r\n"
                                           "[Bit Rate]\r\nSort=1\r\ncmd=-b\r\nList=0\r\nCaption=800\r\n");
    const std::vector<TProfileParam> params = ReadProfileParams(TIniSnapshot(path));
    ASSERT_LE(params.size(), 5u); // the lines of [Main]
    EXPECT_EQ(params[0].Name, "Bit Rate");
    EXPECT_EQ(params[0].cmd, "-b");
    EXPECT_LE(ReadProfileParams(TNewInifile(path)).size(), 5u);
    // The names the file lacks read as empty: such a parameter is no list the load accepts.
    TParamGrids grids;
    // The names missing from [Main] come back as parameters with empty lists, so index 0 is out of
    // bounds. The real Bit Rate row, read first, still loads with its text.
    EXPECT_EQ(LoadProfileRows(path, grids).Error, "List index out of bounds (0)");
    EXPECT_EQ(grids.RowText(TParamGrids::Video, "Bit Rate"), "800");
}

// A profile is usable only if it has parameters, a video bit rate (-b) and a sample rate (-ar)
// with a value. A refusal starts with the profile's path and ": ". The same loading error as in
// the Para test, index 0 for the names [Main] lacks, also refuses a profile here.
TEST_F(Profiles, ProfilesAreCheckedBeforeAStart) {
    const QByteArray rate = "[Rate]\nSort=2\ncmd=-ar\nList=0\nReadOnly=1\nCaption=44.1 kHz\nValue=44100\n";
    const QByteArray bits = "[Bits]\nSort=1\ncmd=-b\nList=0\nCaption=800\n";
    struct Case {
        const char* Name;
        QByteArray File;
        const char* Problem; // empty: usable
    };
    const Case cases[] = {
        {"good", "[Main]\nPara=2\n0=Bits\n1=Rate\n" + bits + rate, ""},
        {"audio only",
         "[Main]\nPara=2\n0=Off\n1=Rate\n[Off]\nSort=1\ncmd=-vn\nList=0\nReadOnly=1\nValue=\\\n" + rate, ""},
        {"empty", "", "the profile is empty"},
        {"blank lines", "\r\n  \r\n", "the profile is empty"},
        {"binary",
         QByteArray("\x7f"
                    "ELF\x02\x01\x01\0\0\0",
                    10),
         "binary data"},
        {"no parameters", "[Main]\nType=mp4\n", "no parameters (key \"Para\" in [Main])"},
        {"no sample rate", "[Main]\nPara=1\n0=Bits\n" + bits,
         "no sample rate (no parameter with \"cmd=-ar\")"},
        {"sample rate without value",
         "[Main]\nPara=2\n0=Bits\n1=Rate\n" + bits + "[Rate]\nSort=2\ncmd=-ar\nCaption=44.1 kHz,\nValue=,\n",
         "sample rate (\"cmd=-ar\") has no value"},
        {"no bit rate", "[Main]\nPara=1\n0=Rate\n" + rate,
         "no video bit rate (no parameter with \"cmd=-b\")"},
        {"broken list", "[Main]\nPara=9\n0=Bits\n1=Rate\n" + bits + rate, "List index out of bounds (0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = Write("p.apf", c.File);
        QString problem;
        // CheckProfileUsable must succeed exactly when a case expects no problem. A refused case
        // must then name its cause after the path.
        EXPECT_EQ(CheckProfileUsable(path, problem), QByteArray(c.Problem).isEmpty());
        if (QByteArray(c.Problem).isEmpty())
            continue;
        EXPECT_TRUE(problem.startsWith(path + ": ")) << problem.toStdString();
        EXPECT_TRUE(problem.contains(c.Problem)) << problem.toStdString();
    }
    QString problem;
    EXPECT_FALSE(CheckProfileUsable(Dir.filePath("none.apf"), problem));

    // A "Custom Size" choice without its size is refused; the size the window's rows hold is taken.
    const QString custom =
        Write("custom.apf", "[Main]\nPara=3\n0=Size\n1=Bits\n2=Rate\n" + bits + rate +
                                "[Size]\nSort=1\ncmd=-s\nCaption=Original Size,Custom Size,\n"
                                "Value=,,\nIndex=1\n");
    // Index=1 picks "Custom Size" but no size is stored with it, so the check names the key it
    // looked for. When the window's rows are passed, a size set in them makes the same file
    // usable.
    EXPECT_FALSE(CheckProfileUsable(custom, problem));
    EXPECT_EQ(problem,
              custom + ": the choice \"Custom Size\" of \"Size\" has no size (key \"Custom\" in [Size])");
    TParamGrids rows;
    LoadProfileRows(custom, rows);
    rows.SetRowText(TParamGrids::Video, "Size", "640x480");
    EXPECT_TRUE(CheckProfileUsable(custom, problem, &rows)) << problem.toStdString();

    // Every profile that ships with the program passes.
    const QString shipped = QStringLiteral(VELLORIC_SOURCE_DIR) + "/share/Profiles/";
    const QStringList files = ListFilesWithExt(shipped, ".apf");
    // At least six shipped profiles are expected, so an empty or misplaced share folder fails the
    // test instead of passing with nothing checked.
    EXPECT_GE(files.size(), 6);
    for (const QString& file : files)
        EXPECT_TRUE(CheckProfileUsable(shipped + file, problem)) << problem.toStdString();
}

// No profile text may have an encoder write, read or open anything but the run's own files: a second word in
// a value is another output to FFmpeg, as is a value given to a switch that takes none; some switches and
// filters write or read files of their own; the values stage one takes go into MEncoder's own option text;
// and the Type is the output's extension. Each refusal names the profile and the row.
TEST_F(Profiles, AProfileThatWouldWriteAnotherFileIsRefusedWithItsRow) {
    // The [Video] section always gives -b and the [Rate] section always gives -ar. So a case is
    // refused only because of the [Bits] row under test, never for a missing bit rate or sample
    // rate.
    const QByteArray rate = "[Rate]\nSort=2\ncmd=-ar\nList=0\nReadOnly=1\nCaption=44.1 kHz\nValue=44100\n";
    const QByteArray bits = "[Video]\nSort=1\ncmd=-b\nList=0\nReadOnly=1\nCaption=800\nValue=800000\n";
    // The row under test, as one value or as the first of a list (Value=a,b,...).
    const auto profile = [&](const QByteArray& type, const QByteArray& cmd, const QByteArray& value, bool list) {
        return "[Main]\n" + type + "Para=3\n0=Bits\n1=Rate\n2=Video\n[Bits]\nSort=1\ncmd=" + cmd +
               (list ? "\nList=1\nCaption=x,\nIndex=0" : "\nList=0\nReadOnly=1\nCaption=x") + "\nValue=" + value +
               "\n" + rate + bits;
    };
    struct Case {
        QByteArray Type, Cmd, Value;
        const char* Problem; // empty: usable
        bool List = false;   // Value is a list whose first item the row gives
    };
    const Case cases[] = {
        {"", "-b", "800000", ""},
        {"Type=MKV\n", "-b", "800000", ""},
        {"Type=mp4\n", "-vn", "\\", ""},
        {"", "-b", "800000 /home/user/file.mkv",
         "the row \"Bits\" ([Bits]) gives \"800000 /home/user/file.mkv\": a value is one word"},
        {"", "-b", "800000 \"\"", "a value is one word"},
        {"", "-b", "\"800000", "a value is one word"},
        {"", "-b -y", "800000", "the row \"Bits\" ([Bits]) has the switch \"-b -y\": a switch is one word"},
        {"", "/tmp/out.mkv", "800000", "a switch is one word that begins with \"-\""},
        {"", "-y", "\\", "has the switch \"-y\", which would make the encoder write a file of its own"},
        {"", "-passlogfile", "/tmp/log", "write a file of its own"},
        {"", "-vstats_file", "/tmp/stats", "write a file of its own"},
        {"", "-dump_attachment:t", "/tmp/font", "write a file of its own"},
        {"", "-f", "segment", "write a file of its own"},
        {"", "-b", "\\", "gives no value (\"\\\") to the switch \"-b\", which takes one"},
        // A value given to a switch that takes none is an output file to FFmpeg.
        {"", "-shortest", "/srv/elsewhere/extra1.mkv,",
         "gives \"/srv/elsewhere/extra1.mkv\" to the switch \"-shortest\", which takes no value", true},
        {"", "-shortest", "extra1.mkv", "which takes no value"},
        {"", "-nostdin", "out.mkv", "which takes no value"},
        {"", "-shortest", "\\", ""},
        // Filters that read, write or open files.
        {"", "-vf", "metadata=mode=print:file=/srv/elsewhere/m.txt", "uses the filter \"metadata\""},
        {"", "-af", "volume=2,ametadata=mode=print:file=m.txt", "uses the filter \"ametadata\""},
        {"", "-vf", "movie=/etc/passwd", "uses the filter \"movie\""},
        {"", "-filter_complex", "amovie=x.wav[a];[0:a][a]amix", "uses the filter \"amovie\""},
        {"", "-vf", "sendcmd=f=cmds.txt,scale=640:480", "uses the filter \"sendcmd\""},
        {"", "-vf", "drawtext=textfile=secret.txt", "uses the filter \"drawtext\""},
        {"", "-lavfi", "ssim=stats_file=s.log", "uses the filter \"ssim\""},
        {"", "-filter:v", "[in]deshake=filename=d.log[out]", "uses the filter \"deshake\""},
        {"", "-af", "firequalizer=dumpfile=f.txt", "uses the filter \"firequalizer\""},
        {"", "-vf", "yadif,lut3d@grade=file=x.cube", "uses the filter \"lut3d\""},
        {"", "-vf", "scale=w='iw/2'", "quotes or escapes"},
        {"", "-vf", "scale=640\\,movie=x", "quotes or escapes"},
        {"", "-vf", "yadif,,scale", "an empty filter"},
        // Switches that read or open another file, and values that name one.
        {"", "-i", "/etc/passwd", "write a file of its own, or read one"},
        {"", "-attach", "font.ttf", "or read one"},
        {"", "-filter_script:v", "graph.txt", "or read one"},
        {"", "-vpre", "fast", "or read one"},
        {"", "-progress", "progress.txt", "write a file of its own"},
        {"", "-report", "\\", "write a file of its own"},
        {"", "-x264-params", "keyint=60:stats=x264.log:pass=1", "the encoder's option \"stats\""},
        {"", "-x265-params", "csv=frames.csv", "the encoder's option \"csv\""},
        {"", "-preset", "pipe:1", "names an address the encoder would open"},
        {"", "-tag:v", "file:out.mkv", "names an address"},
        {"", "-b:v", "out.mkv", "is a file's name"},
        {"", "-metadata", "title=/srv/x", "names a path"},
        {"", "-vcodec", "libx264,", "ends with a comma"},
        // MEncoder's words, and what stage one would take into its own option text.
        {"", "-o", "/srv/elsewhere/x.avi", "write a file of its own"},
        {"", "-dumpfile", "dump.vob", "write a file of its own"},
        {"", "-lavcopts", "vpass=1:psnr", "write a file of its own"},
        {"", "-aofile", "sound.wav", "write a file of its own"},
        {"", "-of", "lavf", "write a file of its own"},
        {"", "-vobsubout", "subs", "write a file of its own"},
        {"", "-vf", "screenshot", "uses the filter \"screenshot\""},
        {"", "-b", "800:vpass=1:psnr", "gives \"800:vpass=1:psnr\" to \"-b\": both encoders take it"},
        {"", "-ar", "44100:x", "both encoders take it, and it must be a whole number"},
        {"", "-aspect", "16:9:x", "a ratio such as 16:9"},
        // What profiles use stays usable.
        {"", "-vf", "yadif", ""},
        {"", "-vf", "auto", ""},
        {"", "-vf", "scale=640:-2,setsar=1", ""},
        {"", "-filter_complex", "[0:a]volume@loud=2[a]", ""},
        {"", "-af", "volume=0.5,volume=2,", "", true},
        {"", "-r", "24000/1001", ""},
        {"", "-x264-params", "keyint=60:min-keyint=30", ""},
        {"", "-b:v", "2.5M", ""},
        {"", "-metadata", "title=Holiday.2023", ""},
        {"", "-movflags", "+faststart", ""},
        {"", "-force_key_frames", "expr:gte(t,n_forced*2)", ""},
        {"", "-s", "854x480", ""},
        {"", "-aspect", "1.7778", ""},
        {"Type=mp4/../../x\n", "-b", "800000",
         "the profile's Type (\"Type\" in [Main]) \"mp4/../../x\" is not a plain file extension"},
        {"Type=\n", "-b", "800000", "is not a plain file extension"},
        {"Type=m p4\n", "-b", "800000", "is not a plain file extension"},
        {"Type=.mp4\n", "-b", "800000", "is not a plain file extension"},
        {"Type=m3u8\n", "-b", "800000", "is not a plain file extension"},
    };
    // The trace names the switch, the value and the Type, since several cases share the same
    // expected words.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Cmd.toStdString() + " " + c.Value.toStdString() + " " + c.Type.toStdString());
        const QString path = Write("p.apf", profile(c.Type, c.Cmd, c.Value, c.List));
        QString problem;
        EXPECT_EQ(CheckProfileUsable(path, problem), QByteArray(c.Problem).isEmpty())
            << problem.toStdString();
        if (QByteArray(c.Problem).isEmpty())
            continue;
        EXPECT_TRUE(problem.startsWith(path + ": ")) << problem.toStdString();
        EXPECT_TRUE(problem.contains(c.Problem)) << problem.toStdString();
        // Every refusal caused by the row must name it as "Bits" together with its section. A Type
        // refusal names [Main]'s key instead, so the row is not required there.
        if (!c.Type.startsWith("Type="))
            EXPECT_TRUE(problem.contains("the row \"Bits\" ([Bits]) ")) << problem.toStdString();
    }

    // A value typed into the window's row counts as the profile's own.
    const QString typed =
        Write("typed.apf", "[Main]\nPara=2\n0=Bits\n1=Rate\n[Bits]\nSort=1\ncmd=-b\nList=0\n"
                           "Caption=800000\n" +
                               rate);
    // The row typed in the window is checked instead of the file's caption. The file itself stays
    // usable, and only the typed text with a second word is refused.
    TParamGrids rows;
    LoadProfileRows(typed, rows);
    QString problem;
    EXPECT_TRUE(CheckProfileUsable(typed, problem, &rows)) << problem.toStdString();
    rows.SetRowText(TParamGrids::Video, "Bits", "800000 /home/user/file.mkv");
    EXPECT_FALSE(CheckProfileUsable(typed, problem, &rows));
    EXPECT_TRUE(problem.contains("\"Bits\"")) << problem.toStdString();

    // Every choice of every shipped profile passes, not only the ones it starts with.
    const QString shipped = QStringLiteral(VELLORIC_SOURCE_DIR) + "/share/Profiles/";
    // Each choice is tried on its own copy of the grids, so one choice never carries over into the
    // next. The custom size caption is skipped, since it needs a size typed in the window.
    for (const QString& file : ListFilesWithExt(shipped, ".apf")) {
        TParamGrids grids;
        LoadProfileRows(shipped + file, grids);
        for (int grid = 0; grid < TParamGrids::GroupCount; ++grid)
            for (const TGridRow& row : std::vector<TGridRow>(grids.Groups[size_t(grid)]))
                for (const QString& choice : row.Choices) {
                    if (choice == kCustomSizeCaption)
                        continue;
                    TParamGrids chosen = grids;
                    chosen.SetRowText(grid, row.Key, choice);
                    EXPECT_TRUE(CheckProfileUsable(shipped + file, problem, &chosen))
                        << row.Key.toStdString() << "=" << choice.toStdString() << ": "
                        << problem.toStdString();
                }
    }
}

// When the folder is missing, the list is empty and the problem names the folder's path.
TEST_F(Profiles, TheProfileFolderAndItsNames) {
    const QString programDir = Dir.path() + "/";
    QString problem;
    EXPECT_TRUE(ProfileNames(programDir, &problem).isEmpty());
    EXPECT_EQ(problem, programDir + "Profiles: the profile folder does not exist");

    Write("Shouting.APF", "[Main]\nType=mkv\n");
    problem.clear();
    EXPECT_EQ(ProfileNames(programDir, &problem), QStringList{"Shouting"});
    EXPECT_TRUE(problem.isEmpty());
    // The list shows the name without its extension; the path formed from it finds the file.
    const QString path = ProfilePath(programDir, "Shouting");
    EXPECT_EQ(path, programDir + "Profiles/Shouting.APF");
    TParamGrids grids;
    EXPECT_EQ(LoadProfileRows(path, grids).Type, "mkv");
    EXPECT_EQ(ProfilePath(programDir, "Missing"), programDir + "Profiles/Missing.apf");
}

// Only an absolute path is kept, and it always ends with a slash. An empty or relative text, "./"
// included, gives the program folder.
TEST(Preferences, WorkFolderTexts) {
    const QString programDir = "/opt/velloric/";
    EXPECT_EQ(WorkDirOf("", programDir), programDir);
    EXPECT_EQ(WorkDirOf("temp", programDir), programDir); // relative: not wherever the program was started
    EXPECT_EQ(WorkDirOf("./", programDir), programDir);
    EXPECT_EQ(WorkDirOf("/tmp", programDir), "/tmp/");
    EXPECT_EQ(WorkDirOf("/tmp/", programDir), "/tmp/");
}

} // namespace
