/*
 * Turns an encoder's end into the text a failed row reports. Describe names a crash, a nonzero
 * exit code or a missing output file, Stalled names the watch's limit, and both go through
 * WithTail, which appends the encoder's last eight lines.
 */
#include "EncoderReports.h"

#include "convert/encoders/EncoderSlot.h"
#include "convert/encoders/StallWatch.h"

QString WithTail(const QString& what, const TEncoderSlot& slot) {
    const QString tail = slot.LastLines(8);
    return tail.isEmpty() ? what + "." : what + ":\n" + tail;
}

QString Describe(const TEncoderSlot& slot, const QString& encoder) {
    QString what;
    // Checked before the exit code, so a crash is reported as one whatever code it left.
    if (slot.ExitStatus() == QProcess::CrashExit)
        what = encoder + " was ended abnormally";
    else if (slot.ExitCode() != 0)
        what = encoder + " exited with code " + QString::number(slot.ExitCode());
    else
        what = encoder + " wrote no output file";
    return WithTail(what, slot);
}

QString Stalled(const TEncoderSlot& slot, const QString& encoder, const TStallWatch& watch) {
    return WithTail(encoder + " stalled: its progress did not advance for " +
                        QString::number(watch.LimitSeconds()) + " s, so it was ended",
                    slot);
}
