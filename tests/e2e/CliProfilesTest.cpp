/*
 * Runs velloric-cli as its own process through RunProgram and checks its "profiles" and "args"
 * subcommands by exit code, standard output and standard error. "args" is given either the path of
 * a saved choices file, written on the spot, or a profile's name.
 */
#include "support/TestPaths.h"
#include "support/RunProgram.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every test goes through this helper, so the binary's folder and the limit handed to RunProgram
// are set in one place.
TRun Cli(const QStringList& args) {
    return RunProgram(ProgramBinDir() + "/velloric-cli", args, 60000);
}

TEST(CliProfiles, ListsTheProfilesInWindowOrder) {
    const TRun run = Cli({"profiles"});
    ASSERT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, "Any Player - MPEG-4 (MP4)\nAudio Only - MP3\nAVI - MPEG-4 Xvid\nH.264 AAC (MKV)\n"
                       "H.264 AAC (MP4)\nKeep Original (MKV)\nWebM - VP8 Vorbis\n");
}

TEST(CliProfiles, ArgsPrintsBothTextsOfTheSavedChoices) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Illustration.apf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A CRLF INI text whose [Main] section names three sections by index 0 to 2; each list
    // section's Index picks one Caption and Value pair.
    f.write("[Main]\r\nType=mp4\r\nPara=3\r\n0=Video Size\r\n1=Aspect\r\n2=Bit Rate\r\n\r\n"
            "[Video Size]\r\nSort=1\r\ncmd=-s\r\nList=1\r\nCaption=Original Size,Custom Size,\r\nValue=,,\r\n"
            "Index=0\r\n\r\n[Aspect]\r\nSort=1\r\ncmd=-aspect\r\nList=1\r\nCaption=4:3,16:9,\r\nValue=4:3,16:"
            "9,\r\n"
            "Index=0\r\n\r\n[Bit "
            "Rate]\r\nSort=1\r\ncmd=-b\r\nList=0\r\nReadOnly=0\r\nCaption=800\r\nValue=800\r\n");
    f.close();
    TRun run = Cli({"args", path});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // The second line holds only the saved choices: Video Size at Index 0 has an empty Value and
    // adds nothing, Aspect gives "-aspect 4:3" and Bit Rate gives "-b 800".
    EXPECT_EQ(run.Out,
              " -ovc lavc -lavcopts vcodec=mpeg4:vbitrate=800:mbd=2:autoaspect -oac mp3lame -lameopts "
              "vbr=2:q=5 -channels 2 -srate \n -aspect 4:3 -b 800\n");
    EXPECT_FALSE(run.Err.contains("-vf auto")) << run.Err.toStdString();

    run = Cli({"args", "H.264 AAC (MKV)"});
    ASSERT_EQ(run.ExitCode, 0);
    // The profile's text as it stands: "-vf auto" becomes the title's own filter only when it is converted.
    EXPECT_TRUE(run.Out.endsWith(" -vcodec libx264 -b 1600000 -acodec aac -ab 128000 -ar 44100 -ac 2 -vf auto "
                                 "-preset veryfast\n"))
        << run.Out.toStdString();
    // No encoder takes it: what it stands for is said.
    EXPECT_TRUE(run.Err.contains("\"-vf auto\" is decided for each row as it is converted")) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains("bwdif for interlaced pictures")) << run.Err.toStdString();

    // A bare name is looked up as a .apf file: the error names "No Such Profile.apf", exits with 2
    // and prints nothing to standard output.
    run = Cli({"args", "No Such Profile"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(run.Out.isEmpty());
    EXPECT_TRUE(run.Err.contains("No Such Profile.apf: no such profile")) << run.Err.toStdString();
}

} // namespace
