#pragma once

#include "convert/pictures/PictureScan.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class TDvdStreamReader;

// What the engine does to the pictures with the profile's "Auto" deinterlacing.
enum class TFieldTreatment {
    Unknown,     // no picture header found: nothing is done
    Progressive, // whole frames: nothing is done
    Interlaced,  // fields of different times woven: deinterlaced
    Film,        // film frames with 3:2 pulldown flags: shown at the film's own rate
    HardFilm,    // film whose 3:2 pulldown is woven into interlaced pictures: the film frames are rebuilt
};

struct TFieldChoice {
    TFieldTreatment Treatment = TFieldTreatment::Unknown;
    bool TopFieldFirst = true;
    QString Filter;      // FFmpeg's video filter; empty: none
    QString Description; // for the user: what was found and what is done
};

// The choice for a scanned title. A progressive title is never filtered: deinterlacing whole frames
// only blurs them.
TFieldChoice ChooseFieldTreatment(const TPictureScan& scan);
// An interlaced choice at 29.97 pictures a second made again for pictures found to be hard telecined film.
TFieldChoice HardTelecineChoice(const TFieldChoice& interlaced, int moving, int repeating);

// The profile's filter value that asks for the title's own treatment.
inline const QString kAutoFieldFilter = QStringLiteral("auto");

// Whether the profile's arguments ask for "-vf auto".
bool AsksForAutoFields(const QStringList& profile);
// The profile's arguments with "-vf auto" replaced by the chosen filter, or taken out when there is none.
QStringList WithFieldFilter(QStringList profile, const QString& filter);

// How much of a row the field look reads: Spots places of kFieldLookPacks packs spread over it, whose
// picture headers are scanned, and where the pictures may be film woven into interlaced ones, CadenceSpots
// stretches of kCadenceLookPacks packs, whose pictures are decoded.
inline constexpr int kFieldLookPacks = 96, kCadenceLookPacks = 512;
struct TFieldLook {
    int Spots = 24;
    int CadenceSpots = 8;
};
// The look that reads about budgetPacks of the row at most, one place of each kind at least: for an encoder
// that reads the disc again by itself, to which the look is a second reading.
TFieldLook FieldLookWithin(uint64_t budgetPacks);

// Scans the picture headers of a sample spread over the reader's range (a few hundred pictures) and
// chooses. The reader is left where it was: the scan reads the disc on its own.
TFieldChoice ChooseFieldTreatment(const TDvdStreamReader& reader, const TFieldLook& look = {});
