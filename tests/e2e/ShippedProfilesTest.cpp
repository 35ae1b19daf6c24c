// Every shipped profile turns a real stage-one work file into a valid file through the real FFmpeg.
#include "convert/encoders/CommandLine.h"
#include "convert/pictures/FieldChoice.h"
#include "profiles/ArgumentBuilder.h"
#include "profiles/ProfileModel.h"
#include "support/MediaProbe.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString ProgramDir() {
    return ProgramBinDir() + "/";
}

// Starts the program with stdout and stderr merged and waits up to 180000 ms. On timeout it kills
// and reaps the process, leaves output untouched and returns false. Otherwise success needs a
// normal exit with code 0.
bool RunTool(const QString& program, const QStringList& args, QByteArray* output = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    // Output is filled whenever the process finished in time, even when it failed, so callers can
    // print it to explain the failure.
    if (output)
        *output = p.readAll();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Stage one runs once for the whole suite and both tests share its work file. TearDownTestSuite
// deletes the temporary folder, and the work file and every profile's output go with it.
class ShippedProfiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Work = new QTemporaryDir;
        WorkFile = Work->filePath("temp.avi");
        const QString profile = ProfilePath(ProgramDir(), "Any Player - MPEG-4 (MP4)");
        TParamGrids grids = TParamGrids::Initial();
        LoadProfileRows(profile, grids);
        TMencOutputSettings settings;
        // Title 1 of the PAL sample disc, seeking to 2 s with -endpos 4.000. The later duration
        // check therefore expects each output to last 4.0 s, within 0.5 s.
        QStringList args{"dvd://1", "-dvd-device", SampleDiscDir("pal") + "/VIDEO_TS", "-ss", "2.000",
                         "-endpos", "4.000"};
        // The default profile's own stage-one arguments follow the disc options, then -o names the
        // work file.
        args << SplitCommandLine(BuildStageOneArgs(profile, grids, settings)) << "-o" << WorkFile;
        QByteArray output;
        // The result is ignored here. A failed stage one shows up in EachMakesAValidFile as an
        // empty work file, reported together with Log.
        RunTool(ProgramDir() + "asapi.dll", args, &output);
        // Only the last 2000 characters are kept, so a failure message stays short.
        Log = QString::fromLocal8Bit(output).right(2000).toStdString();
    }
    static void TearDownTestSuite() { delete Work; }

    static QTemporaryDir* Work;
    static QString WorkFile;
    static std::string Log;
};
QTemporaryDir* ShippedProfiles::Work = nullptr;
QString ShippedProfiles::WorkFile;
std::string ShippedProfiles::Log;

TEST_F(ShippedProfiles, TheDefaultComesFirst) {
    const QStringList files = ListFilesWithExt(ProgramDir() + "Profiles", ".apf");
    // At least six profiles must ship, and the default must be listed first.
    ASSERT_GE(files.size(), 6);
    EXPECT_EQ(StripExtension(files.first()), "Any Player - MPEG-4 (MP4)");
}

TEST_F(ShippedProfiles, EachMakesAValidFile) {
    // Without a work file no case can run, so the test stops here and prints the stage-one log.
    ASSERT_TRUE(QFileInfo(WorkFile).size() > 0) << Log;
    const QJsonObject work = Probe(WorkFile);
    EXPECT_EQ(Stream(work, "video")["codec_name"].toString(), "mpeg4");
    EXPECT_EQ(Stream(work, "audio")["codec_name"].toString(), "mp3");

    struct Case {
        const char* Profile;
        const char* Extension;
        const char* Format;
        const char* Video; // empty: no video stream
        const char* Audio;
        const char* CustomSize; // a Video Size row text, or empty for the saved choice
        int Width, Height;
    };
    // Cases with an empty CustomSize expect 720x576. A custom row such as "640x360" expects 640 by
    // 360.
    const Case cases[] = {
        {"Any Player - MPEG-4 (MP4)", ".mp4", "mov,mp4,m4a,3gp,3g2,mj2", "mpeg4", "aac", "", 720, 576},
        {"H.264 AAC (MP4)", ".mp4", "mov,mp4,m4a,3gp,3g2,mj2", "h264", "aac", "640x360", 640, 360},
        {"H.264 AAC (MKV)", ".mkv", "matroska,webm", "h264", "aac", "", 720, 576},
        {"AVI - MPEG-4 Xvid", ".avi", "avi", "mpeg4", "mp3", "320x240", 320, 240},
        {"WebM - VP8 Vorbis", ".webm", "matroska,webm", "vp8", "vorbis", "", 720, 576},
        {"Audio Only - MP3", ".mp3", "mp3", "", "mp3", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Profile);
        const QString profile = ProfilePath(ProgramDir(), c.Profile);
        TParamGrids grids = TParamGrids::Initial();
        ASSERT_TRUE(LoadProfileRows(profile, grids).Error.isEmpty());
        // Tests only the first character, so an empty string keeps the size saved in the profile.
        if (*c.CustomSize)
            grids.SetRowText(TParamGrids::Video, "Video Size", c.CustomSize);
        const QString output = Work->filePath(QString(c.Profile) + c.Extension);
        // "-y" lets the output be written without asking.
        QStringList args{"-y", "-i", WorkFile};
        // The engine puts the filter the title calls for in place of "-vf auto"; this work file is
        // progressive, which calls for none.
        args << WithFieldFilter(SplitCommandLine(BuildStageTwoArgs(profile, grids)), {}) << output;
        QByteArray log;
        // ASSERT ends the loop at the first failed conversion and shows the last 3000 bytes of its
        // log.
        ASSERT_TRUE(RunTool(ProgramDir() + "wmaspi.dll", args, &log)) << log.right(3000).toStdString();

        const QJsonObject probe = Probe(output);
        EXPECT_EQ(probe["format"].toObject()["format_name"].toString(), c.Format);
        // ffprobe gives the duration as a string, so it is read as text and then converted to a
        // number.
        EXPECT_NEAR(probe["format"].toObject()["duration"].toString().toDouble(), 4.0, 0.5);
        const QJsonObject video = Stream(probe, "video");
        if (*c.Video) {
            EXPECT_EQ(video["codec_name"].toString(), c.Video);
            EXPECT_EQ(video["width"].toInt(), c.Width);
            EXPECT_EQ(video["height"].toInt(), c.Height);
        } else {
            // An empty Video field means the probe must show no video stream at all.
            EXPECT_TRUE(video.isEmpty());
        }
        EXPECT_EQ(Stream(probe, "audio")["codec_name"].toString(), c.Audio);
    }
}

} // namespace
