/*
 * Turns encoder output chunks into the progress panel's figures, with each item counted as two
 * halves so that the run's total is twice the summed item lengths. StartRun sets that total and
 * StartItem sets the item's length, frame rate and mode, which every later chunk method reads.
 * Finished, failed and ended rows add to FDoneSeconds, which the total bar builds on. Figures that
 * cannot be shown either leave a field as it was or end the handling of one chunk through a
 * std::range_error caught in the same method.
 */
#include "ProgressTracker.h"

#include "tasks/TimeText.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

// Rounds halves to the even neighbour; false for values no bar or counter can show.
bool RoundToInt(double value, long long& out) {
    // The bound keeps llrint well inside long long, where a value out of range would give no
    // usable result; callers treat false as a figure that cannot be shown.
    if (!std::isfinite(value) || std::fabs(value) > 1e15)
        return false;
    out = std::llrint(value);
    return true;
}

} // namespace

bool ReadNumber(const QString& text, double& value) {
    // Anchored at both ends, so the whole text must be the number: " 12.5 ", "3." and ".5" match,
    // while "12.5s" and "1,5" do not.
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    if (!number.match(text).hasMatch())
        return false;
    value = text.trimmed().toDouble();
    // A text that matches can still overflow, as "1e400" does, and is then refused.
    return std::isfinite(value);
}

bool ReadStageTwoTime(const QString& text, double& value) {
    if (ReadNumber(text, value))
        return true;
    // A negative result from TimeTextToSeconds is taken as text it could not read.
    const double seconds = TimeTextToSeconds(text);
    if (seconds < 0)
        return false;
    value = seconds;
    return true;
}

bool LastStageOnePosition(const QString& chunk, double& value) {
    // The last record in the chunk is the newest one when several arrived together.
    const qsizetype at = chunk.lastIndexOf("Pos:");
    if (at < 0)
        return false;
    // The number runs from just after "Pos:" up to the next 's': "Pos:  12.3s 310f" gives "
    // 12.3", which reads as 12.3.
    const QString rest = chunk.mid(at + 4);
    const qsizetype s = rest.indexOf('s');
    return s >= 0 && ReadNumber(rest.left(s), value);
}

void TProgressTracker::StartRun(const std::vector<double>& itemLengths) {
    FFigures = TProgressFigures{};
    FFigures.ElapsedText.clear();
    FFigures.RemainingText.clear();
    FDoneSeconds = 0;
    FElapsedSeconds = FRemainingSeconds = 0;
    FStageOnePosition = 0;
    FPositionText.clear();
    FTotalSeconds = 0;
    for (double length : itemLengths)
        FTotalSeconds += length;
    // Doubled because each item counts once per stage: items of 60 and 90 seconds give a total of
    // 300.
    FTotalSeconds *= 2;
}

void TProgressTracker::StartItem(double itemSeconds, double frameRate, TMode mode) {
    FMode = mode;
    // -1 means that no reading beside the encoder has reported for this item yet.
    FTextSeconds = -1;
    if (mode != Sequential) // the sequential figures carry over from the item before, as they always have
        FStageOnePosition = FStageTwoTime = 0;
    FFigures.CurrentBar = 0;
    FFigures.CurrentLabel = "0%";
    FItemSeconds = itemSeconds;
    FFrameRate = frameRate;
    long long frames = 0;
    // 120 seconds at 25 fps gives 3000 frames; a product that cannot be rounded leaves the count
    // at 0.
    RoundToInt(itemSeconds * frameRate, frames);
    FItemFrames = int(frames);
    FFigures.FrameText = "0 / " + QString::number(FItemFrames);
}

void TProgressTracker::SetCurrentBar(double value) {
    long long bar = 0;
    // Negative or unrepresentable values throw, so that the calling chunk handler stops there;
    // values above 100 are held at 100.
    if (!RoundToInt(value, bar) || bar < 0)
        throw std::range_error("bar");
    FFigures.CurrentBar = int(std::min(bar, 100LL));
}

void TProgressTracker::SetTotalBar(double value) {
    long long bar = 0;
    if (!RoundToInt(value, bar) || bar < 0)
        throw std::range_error("bar");
    FFigures.TotalBar = int(std::min(bar, 100LL));
}

void TProgressTracker::UpdateLabels() {
    FFigures.CurrentLabel = QString::number(FFigures.CurrentBar) + "%";
    FFigures.TotalLabel = QString::number(FFigures.TotalBar) + "%";
}

void TProgressTracker::StageOneChunk(const QString& chunk, int readIndex) {
    // Reads with an index below 20 change nothing.
    if (readIndex < 20)
        return;
    // Unlike LastStageOnePosition, this takes the first "Pos:" in the chunk. A chunk without one
    // reuses the text kept from an earlier chunk, and a "Pos:" with no 's' after it clears that
    // text, so the position stays as it was.
    const qsizetype at = chunk.indexOf("Pos:");
    if (at >= 0) {
        const QString rest = chunk.mid(at + 4);
        const qsizetype s = rest.indexOf('s');
        FPositionText = s < 0 ? QString() : rest.left(s);
    }
    // A figure that cannot be shown ends the handling of this chunk; what was set stays.
    try {
        double position = 0;
        if (ReadNumber(FPositionText, position))
            FStageOnePosition = position;
        if (FMode != Sequential)
            return ShowBothStages();
        if (FItemSeconds != 0) {
            // Stage one fills the first half: 30 seconds into a 120-second item gives 12.5,
            // rounded to the even 12. The frame count is halved in the same way, so 30 seconds at
            // 25 fps shows 375.
            SetCurrentBar(FStageOnePosition / FItemSeconds * 100 / 2);
            long long frames = 0;
            if (!RoundToInt(FStageOnePosition * FFrameRate / 2, frames))
                throw std::range_error("frames");
            FFigures.FrameText = QString::number(frames) + " / " + QString::number(FItemFrames);
        }
        if (FTotalSeconds != 0)
            SetTotalBar((FDoneSeconds + FStageOnePosition) / FTotalSeconds * 100);
        UpdateLabels();
    } catch (const std::range_error&) {
    }
}

void TProgressTracker::StartStageTwo() {
    // Starts the largest-time tracking of ReadStageTwoTimeOf afresh for the new stage.
    FStageTwoTime = 0;
}

void TProgressTracker::ReadStageTwoTimeOf(const QString& chunk) {
    const qsizetype at = chunk.indexOf("time");
    if (at >= 0) {
        // The +5 skips "time" and one separator character: "time=00:01:05.20 bitrate" gives
        // "00:01:05.20". A value with no blank after it is not read.
        QString rest = chunk.mid(at + 5);
        const qsizetype blank = rest.indexOf(' ');
        rest = blank < 0 ? QString() : rest.left(blank);
        double time = 0;
        // Only a later time is kept, so the stage-two figure never goes back.
        if (ReadStageTwoTime(rest, time) && time > FStageTwoTime)
            FStageTwoTime = time;
    }
}

void TProgressTracker::StageTwoChunk(const QString& chunk, int readIndex) {
    // Reads with an index below 2 change nothing.
    if (readIndex < 2)
        return;
    ReadStageTwoTimeOf(chunk);
    if (FMode == OneEncoder) // what the one encoder has read counts as what stage one would have
        FStageOnePosition = std::min({FStageTwoTime, FItemSeconds, FTextSeconds < 0 ? FItemSeconds : FTextSeconds});
    if (FMode != Sequential)
        return ShowBothStages();
    try {
        if (FItemSeconds != 0) {
            // Stage two fills the second half: 60 seconds into a 120-second item gives 180/240,
            // which is 75.
            SetCurrentBar((FItemSeconds + FStageTwoTime) / (FItemSeconds * 2) * 100);
            long long frames = 0;
            if (!RoundToInt((FItemSeconds + FStageTwoTime) / 2 * FFrameRate, frames))
                throw std::range_error("frames");
            FFigures.FrameText = QString::number(frames) + " / " + QString::number(FItemFrames);
        }
        if (FTotalSeconds != 0)
            SetTotalBar((FDoneSeconds + FItemSeconds + FStageTwoTime) / FTotalSeconds * 100);
        UpdateLabels();
    } catch (const std::range_error&) {
    }
}

void TProgressTracker::TextReadTo(double seconds) {
    // Negative readings are taken as 0.
    FTextSeconds = std::max(0.0, seconds);
    if (FMode != OneEncoder)
        return;
    FStageOnePosition = std::min({FStageTwoTime, FItemSeconds, FTextSeconds});
    ShowBothStages();
}

// Both stages' figures (or the one encoder's, counted twice) as one, held below 100 until the item ends.
void TProgressTracker::ShowBothStages() {
    // Each half is capped at the item's length. For a 100-second item with stage one at 80 and
    // stage two at 30, done is 110, which shows 55%.
    const double done = std::min(FStageOnePosition, FItemSeconds) +
                        std::min(FMode == OneEncoder ? FStageOnePosition : FStageTwoTime, FItemSeconds);
    if (FItemSeconds > 0 && std::isfinite(done)) {
        // max keeps the bar from going back, and 99 is its ceiling until ItemConverted.
        FFigures.CurrentBar =
            std::max(FFigures.CurrentBar, int(std::min(99.0, done / (2 * FItemSeconds) * 100)));
        // Frames come from the bar actually shown, so they agree with it: 55% of 100 seconds at 25
        // fps gives 1375.
        const double shown = FFigures.CurrentBar / 100.0 * FItemSeconds;
        long long frames = 0;
        if (RoundToInt(shown * FFrameRate, frames))
            FFigures.FrameText = QString::number(frames) + " / " + QString::number(FItemFrames);
    }
    if (FTotalSeconds > 0 && std::isfinite(done))
        FFigures.TotalBar =
            std::max(FFigures.TotalBar, int(std::min(99.0, (FDoneSeconds + done) / FTotalSeconds * 100)));
    UpdateLabels();
}

void TProgressTracker::ItemConverted() {
    FFigures.CurrentBar = 100;
    FFigures.CurrentLabel = "100%";
    FFigures.FrameText = QString::number(FItemFrames) + " / " + QString::number(FItemFrames);
}

void TProgressTracker::ItemFinished() {
    // The item counts as twice how far stage one got, in step with the doubled total.
    FDoneSeconds += 2 * FStageOnePosition;
}

void TProgressTracker::ItemFailed() {
    // A failed item adds the share its bar shows: 40% of a 100-second item adds 80.
    FDoneSeconds += FFigures.CurrentBar / 100.0 * 2 * FItemSeconds;
}

void TProgressTracker::RunCompleted() {
    FFigures.TotalBar = 100;
    FFigures.TotalLabel = "100%";
}

void TProgressTracker::RunEnded() {
    FRemainingSeconds = 0;
    FFigures.RemainingText.clear();
}

void TProgressTracker::Tick() {
    ++FElapsedSeconds;
    FFigures.ElapsedText = SecondsToTimeText(FElapsedSeconds);
    // Remaining time is elapsed / fraction − elapsed: 60 seconds at 25% gives 240 − 60 = 180. At
    // 0% the last estimate stays.
    const int p = FFigures.TotalBar;
    if (p != 0) {
        long long remaining = 0;
        if (RoundToInt(FElapsedSeconds / (p / 100.0) - FElapsedSeconds, remaining))
            FRemainingSeconds = int(remaining);
    }
    FFigures.RemainingText = SecondsToTimeText(FRemainingSeconds);
}

void TProgressTracker::ShowRows(const std::vector<TRowProgress>& rows, double frameRate) {
    double position = 0, length = 0;
    FFigures.Rows.clear();
    for (const TRowProgress& row : rows) {
        // The position is clamped into 0..length, and a negative length counts as 0. Rows with
        // non-finite figures are skipped entirely.
        const double done = std::clamp(row.Position, 0.0, std::max(row.Length, 0.0));
        if (!std::isfinite(done) || !std::isfinite(row.Length))
            continue;
        position += done;
        length += row.Length;
        long long frames = 0, all = 0;
        RoundToInt(done * frameRate, frames);
        RoundToInt(row.Length * frameRate, all);
        FFigures.Rows.push_back({row.Name, row.Length > 0 ? int(std::min(99.0, done / row.Length * 100)) : 0,
                                 QString::number(frames) + " / " + QString::number(all)});
    }
    // The set of rows changes as they end and start: the current bar follows it, as it starts again at each
    // row one after the other. The total only grows, and reaches 100 only when the run is done.
    FFigures.CurrentBar = length > 0 ? int(std::min(99.0, position / length * 100)) : 0;
    long long frames = 0, all = 0;
    RoundToInt(position * frameRate, frames);
    RoundToInt(length * frameRate, all);
    FFigures.FrameText = QString::number(frames) + " / " + QString::number(all);
    if (FTotalSeconds > 0)
        FFigures.TotalBar =
            std::max(FFigures.TotalBar, int(std::min(99.0, (FDoneSeconds + 2 * position) / FTotalSeconds * 100)));
    UpdateLabels();
}

void TProgressTracker::RowEnded(double secondsDone) {
    // Non-finite and non-positive amounts add nothing.
    if (std::isfinite(secondsDone) && secondsDone > 0)
        FDoneSeconds += 2 * secondsDone;
}
