#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// A shelf of discs planned for conversion: each disc (where it is, its name, a fingerprint of its
// information files, so that another disc put in its place is found out) and each row to make of them, with
// the output name it gets. The plan is a JSON file of its own; what became of each row is kept beside it by
// TShelfLedger.
struct TShelfDisc {
    QString Path;        // as given: a disc folder, an image or a drive
    QString Label;       // its name for the outputs
    QString Fingerprint; // SHA-256 of its information files, in hex
};

struct TShelfRow {
    int Disc = 0;    // an index into the plan's discs
    int Title = 0;   // the title's number
    int Chapter = 0; // the chapter's number, 0 for the whole title
    QString Name;    // the output's name without its extension
};

struct TShelfPlan {
    static constexpr int kVersion = 1;
    QString Output;      // the output folder, whole
    QStringList Options; // convert's options for every row (profile, engine, tracks, ...)
    std::vector<TShelfDisc> Discs;
    std::vector<TShelfRow> Rows;
};

// Writes the plan in one step (a reader never sees half of it). False, with error set, when it cannot be.
bool WriteShelfPlan(const QString& path, const TShelfPlan& plan, QString& error);
// Reads a plan; false, with error naming the file and what is wrong, for one that is damaged, from another
// version or not a plan at all.
bool ReadShelfPlan(const QString& path, TShelfPlan& plan, QString& error);

// The fingerprint of the disc's information files, read through the DVD library whatever holds the disc;
// empty, with error set, when they cannot be read.
QString DiscFingerprint(const QString& disc, QString& error);

// The discs a source stands for: a disc itself (a folder with VIDEO_TS, an image, a drive), or a folder of
// images (each .iso in it, by name).
QStringList DiscsOfSource(const QString& source);
