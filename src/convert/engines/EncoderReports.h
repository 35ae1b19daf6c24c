#pragma once

// How a row's failure names its encoders and tells what they did.
#include "tasks/ProductInfo.h"

#include <QString>

class TEncoderSlot;
class TStallWatch;

inline QString ReinstallText() {
    return QStringLiteral("Error. Please re-install %1").arg(kProductTitle);
}

inline const QString kStageOne = QStringLiteral("Stage one (MEncoder)");
inline const QString kStageTwo = QStringLiteral("Stage two (FFmpeg)");

// What a stage's failure is reported as: what happened, with the last lines the encoder wrote.
QString WithTail(const QString& what, const TEncoderSlot& slot);
QString Describe(const TEncoderSlot& slot, const QString& encoder);
QString Stalled(const TEncoderSlot& slot, const QString& encoder, const TStallWatch& watch);
