#include "StagesAtOnce.h"

#include "convert/encoders/EncoderSlot.h"
#include "convert/engines/EncoderReports.h"
#include "convert/engines/FinalEncoder.h"
#include "convert/engines/RowFacts.h"
#include "convert/engines/RowJob.h"
#include "convert/encoders/StallWatch.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int kFullPipeBytes = 32 << 10; // a pipe holds 64 KiB unless the system says otherwise

// Waits up to the time given for output or an end from either process.
void WaitForEither(QProcess* one, QProcess* two, int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    for (QProcess* p : {one, two}) {
        if (!p)
            continue;
        QObject::connect(p, &QProcess::readyRead, &loop, &QEventLoop::quit);
        QObject::connect(p, &QProcess::finished, &loop, &QEventLoop::quit);
    }
    loop.exec();
}

// How many bytes the pipe at path holds, read through a reader of our own that takes none of them; -1 when
// it cannot be told.
int PipeBytesWaiting(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    int bytes = -1;
    if (::ioctl(fd, FIONREAD, &bytes) != 0)
        bytes = -1;
    ::close(fd);
    return bytes;
}

bool ExitedWell(const TEncoderSlot& slot) {
    return slot.ExitStatus() == QProcess::NormalExit && slot.ExitCode() == 0;
}

} // namespace

// The pipe is opened for writing without waiting, and closed.
void TStagesAtOnce::EndPipeWait() {
    const int fd = ::open(QFile::encodeName(FPipe).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
}

bool TStagesAtOnce::Run() {
    TRowWork& row = FJob.Work;
    QString& problem = FJob.Problem;
    const double length = ListedSeconds(FJob.Item);
    double lastPosition = -1;
    bool oneEnded = false, twoEnded = false, oneEndedByUs = false;
    int oneReads = 0, twoReads = 0;
    TStallWatch oneWatch(FJob.Run.Choices.StallSeconds), twoWatch(FJob.Run.Choices.StallSeconds);
    // A stage one that has reported the end of its range and then falls silent is stuck there: end it.
    row.StageOne.Watch = [&](qint64 silentMs) {
        if (lastPosition >= length - 1.5 && lastPosition >= 0 && silentMs >= FJob.Run.Choices.EndOfRangeSilenceMs) {
            oneEndedByUs = true;
            row.StageOne.Terminate();
        }
    };
    const auto fail = [&](const QString& what) {
        if (problem.isEmpty())
            problem = what;
        row.StageOne.Terminate();
        row.StageTwo.Terminate();
    };
    while (!(oneEnded && twoEnded) && !FJob.Cancelled()) {
        FJob.Pump();
        bool got = false;
        QString chunk;
        while (row.StageOne.TryReadChunk(chunk)) {
            got = true;
            double position = 0;
            if (LastStageOnePosition(chunk, position)) {
                lastPosition = FReached = position;
                oneWatch.Progress(position);
            }
            row.Progress.StageOneChunk(chunk, oneReads++);
        }
        // Stage two waits for what stage one writes: it has stalled only when neither advances.
        twoWatch.Progress(std::max(lastPosition, 0.0) + row.Progress.StageTwoTime());
        while (row.StageTwo.TryReadChunk(chunk)) {
            got = true;
            row.Progress.StageTwoChunk(chunk, twoReads++);
        }
        if (got)
            FJob.Show();
        if (!oneEnded && row.StageOne.OutputEnded()) {
            oneEnded = true;
            if (!ExitedWell(row.StageOne) && !oneEndedByUs)
                fail(Describe(row.StageOne, kStageOne));
            else
                EndPipeWait();
        }
        if (!twoEnded && row.StageTwo.OutputEnded()) {
            twoEnded = true;
            if (!ExitedWell(row.StageTwo))
                fail(Describe(row.StageTwo, kStageTwo));
            else if (!oneEnded) { // it has read all it wanted: what stage one still makes is not needed
                oneEndedByUs = true;
                row.StageOne.Terminate();
            }
        }
        // When both stand still, a full pipe says stage two stopped reading; an empty one, that stage one
        // stopped writing.
        const bool oneStalled = !oneEnded && oneWatch.Stalled(), twoStalled = !twoEnded && twoWatch.Stalled();
        if (oneStalled && (!twoStalled || PipeBytesWaiting(FPipe) < kFullPipeBytes))
            fail(Stalled(row.StageOne, kStageOne, oneWatch));
        else if (twoStalled)
            fail(Stalled(row.StageTwo, kStageTwo, twoWatch));
        if (!oneEnded)
            row.StageOne.CheckSilence();
        if (!got && !(oneEnded && twoEnded))
            WaitForEither(row.StageOne.Process(), row.StageTwo.Process(), 100);
    }
    row.StageOne.Watch = nullptr;
    row.StageOne.Terminate();
    if (FJob.Cancelled() || !problem.isEmpty()) {
        row.StageTwo.Terminate();
        return false;
    }
    return FStageTwo.Finish(kStageTwo);
}
