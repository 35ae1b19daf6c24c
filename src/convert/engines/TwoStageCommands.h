#pragma once

#include <QString>
#include <QStringList>

#include "convert/checks/KeptStreams.h"
#include "convert/stream/DvdStreamReader.h"

#include <memory>

struct TTaskNode;
class TRunServices;
struct TFieldLook;

// MEncoder reads the row from the disc itself, so what the program reads of it first (its opening, the
// looks at its pictures and at its packs' scrambling) is read twice: held to about a fortieth of the row,
// from one opening the size of one of the look's places.
TFieldLook TwoStageFieldLook(const TDvdStreamReader& reader);
std::shared_ptr<TDvdStreamReader::TOpeningPacks> TwoStageOpening();

// The command lines of the two-stage engine for a row: stage one (MEncoder, the disc to the work file) and
// stage two (FFmpeg, the work file to the output), with what the output holds besides the picture and the
// row's sound (chapter marks, the audio's language) and the field treatment the pictures call for.
class TTwoStageCommands {
public:
    // opening: the row's first packs, shared by the readers that look at the disc for the commands (each
    // would read them again).
    TTwoStageCommands(const TRunServices& run, const QString& workFile,
                      std::shared_ptr<TDvdStreamReader::TOpeningPacks> opening = {})
        : FRun(run), FWorkFile(workFile), FOpening(std::move(opening)) {}

    QStringList StageOneArguments(const TTaskNode& item, const QString& stageOneText) const;
    // notes (when given) receives what the profile's automatic deinterlacing chose.
    QStringList StageTwoArguments(const TTaskNode& item, const QString& stageTwoText, const QString& outputPath,
                                  QStringList* notes = nullptr) const;
    // What the two-stage engine cannot do of the row's choices, for the run's notes.
    QStringList Notes(const TTaskNode& item) const;

private:
    // Where stage one begins. MEncoder's seek by time lands on a key picture up to a group of pictures past
    // the time asked, so a row that does not start the title is read from the VOBU before its start, by byte
    // position, and stage two cuts the lead (Lead, in the work file's time). Byte -1: by time, for the
    // title's start or a disc whose cells carry no navigation packs.
    struct TStageOneStart {
        qint64 Byte = -1;
        double Lead = 0;
    };
    TStageOneStart StageOneStart(const TTaskNode& item) const;
    bool OpenReader(TDvdStreamReader& reader, const TTaskNode& item) const;
    // Replaces the profile's "-vf auto" by what suits the row's pictures after stage one; returns what was
    // chosen, for the user.
    QString FieldFilter(const TTaskNode& item, QStringList& profile) const;
    // Stage two's chapter input, and its chapter map and the audio's language; both empty when there are
    // none.
    void Extras(const TTaskNode& item, TContainer container, QStringList& inputs, QStringList& outputs) const;

    const TRunServices& FRun;
    QString FWorkFile;
    std::shared_ptr<TDvdStreamReader::TOpeningPacks> FOpening;
};
