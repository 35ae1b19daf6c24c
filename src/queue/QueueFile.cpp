/*
 * Turns queue entries into a JSON document holding a version number and an entries array, and
 * back. SaveQueueFile builds each entry with EntryJson, which uses RowJson and GridsJson, and
 * writes the whole document at once through QSaveFile. LoadQueueFile checks the document's shape
 * and version, then reads each entry with EntryOf. Both directions name states through
 * kStateNames, so its order must stay that of TQueueEntry::TState.
 */
#include "QueueFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// A file whose version differs is refused by LoadQueueFile, not converted.
constexpr int kVersion = 1;

// Indexed by TState value when writing and searched by position when reading.
const char* const kStateNames[] = {"waiting", "converting", "done", "failed", "skipped", "stopped"};

QJsonObject RowJson(const TQueuedRow& row) {
    QJsonObject o{{"title", row.Title},
                  {"chapter", row.Chapter},
                  {"audio", row.AudioIndex},
                  {"audioLanguage", row.AudioLanguageIndex},
                  {"subtitle", row.SubtitleIndex},
                  {"angle", row.AngleIndex}};
    // An untrimmed row leaves out start and end; RowOf reads the missing keys as empty texts,
    // which again means the whole row.
    if (!row.StartText.isEmpty() || !row.EndText.isEmpty()) {
        o["start"] = row.StartText;
        o["end"] = row.EndText;
    }
    return o;
}

TQueuedRow RowOf(const QJsonObject& o) {
    TQueuedRow row;
    // A missing or non-number key reads as 0.
    row.Title = o["title"].toInt();
    row.Chapter = o["chapter"].toInt();
    row.AudioIndex = o["audio"].toInt();
    row.AudioLanguageIndex = o["audioLanguage"].toInt();
    row.SubtitleIndex = o["subtitle"].toInt();
    row.AngleIndex = o["angle"].toInt();
    row.StartText = o["start"].toString();
    row.EndText = o["end"].toString();
    return row;
}

QJsonArray GridsJson(const TParamGrids& grids) {
    QJsonArray groups;
    for (const std::vector<TGridRow>& group : grids.Groups) {
        QJsonArray rows;
        for (const TGridRow& row : group)
            rows.append(QJsonObject{{"key", row.Key}, {"text", row.Text}});
        groups.append(rows);
    }
    return groups;
}

TParamGrids GridsOf(const QJsonArray& groups) {
    TParamGrids grids;
    // Groups past GroupCount are dropped and missing ones stay empty, so a file with a different
    // number of groups still loads.
    for (int g = 0; g < TParamGrids::GroupCount && g < groups.size(); ++g)
        for (const QJsonValue& row : groups[g].toArray())
            grids.Groups[size_t(g)].push_back({row["key"].toString(), row["text"].toString()});
    return grids;
}

QJsonObject EntryJson(const TQueueEntry& e) {
    QJsonArray rows;
    for (const TQueuedRow& row : e.Rows)
        rows.append(RowJson(row));
    return {{"disc", e.Disc},
            {"name", e.Name},
            {"fingerprint", e.Fingerprint},
            {"prefix", e.OutputPrefix},
            {"drive", e.Drive},
            {"profile", e.Profile},
            {"outputDir", e.OutputDir},
            {"grids", GridsJson(e.Grids)},
            {"rows", rows},
            {"state", kStateNames[e.State]},
            {"note", e.Note}};
}

bool EntryOf(const QJsonObject& o, TQueueEntry& e) {
    e.Disc = o["disc"].toString();
    // Only the disc and an array of rows are required; every other field may be missing and reads
    // as empty or 0.
    if (e.Disc.isEmpty() || !o["rows"].isArray())
        return false;
    e.Name = o["name"].toString();
    e.Fingerprint = o["fingerprint"].toString();
    e.OutputPrefix = o["prefix"].toString();
    e.Drive = o["drive"].toString();
    e.Profile = o["profile"].toString();
    e.OutputDir = o["outputDir"].toString();
    e.Grids = GridsOf(o["grids"].toArray());
    for (const QJsonValue& row : o["rows"].toArray())
        e.Rows.push_back(RowOf(row.toObject()));
    const QString state = o["state"].toString();
    // An unknown or missing state name loads as Waiting.
    e.State = TQueueEntry::Waiting;
    for (int s = 0; s < int(std::size(kStateNames)); ++s)
        if (state == QLatin1String(kStateNames[s]))
            e.State = TQueueEntry::TState(s);
    e.Note = o["note"].toString();
    // The program ended while this disc was converting: its outputs are not all there.
    if (e.State == TQueueEntry::Converting) {
        e.State = TQueueEntry::Stopped;
        e.Note = QStringLiteral("the program ended during its conversion");
    }
    return true;
}

} // namespace

bool SaveQueueFile(const QString& path, const std::vector<TQueueEntry>& entries, QString& error) {
    QJsonArray list;
    for (const TQueueEntry& e : entries)
        list.append(EntryJson(e));
    const QByteArray bytes =
        QJsonDocument(QJsonObject{{"version", kVersion}, {"entries", list}}).toJson(QJsonDocument::Indented);
    // Makes the queue's folder first, so the first save into a folder that does not exist yet can
    // open the file.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // A short write also counts as failure; without commit, QSaveFile drops its temporary file and
    // the old queue stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = QStringLiteral("The queue cannot be saved in %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool LoadQueueFile(const QString& path, std::vector<TQueueEntry>& entries, QString& error) {
    // Cleared first, so every false return leaves entries empty.
    entries.clear();
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("The queue cannot be read from %1: %2").arg(path, file.errorString());
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    // The document must be an object holding an entries array; anything else is not a queue.
    if (parse.error != QJsonParseError::NoError || !doc.isObject() || !doc.object()["entries"].isArray()) {
        error = QStringLiteral("%1 is not a queue this program can read").arg(path);
        return false;
    }
    // A missing version reads as 0 and so is refused too.
    if (doc.object()["version"].toInt() != kVersion) {
        error = QStringLiteral("%1 is a queue of another version (%2)")
                    .arg(path)
                    .arg(doc.object()["version"].toInt());
        return false;
    }
    for (const QJsonValue& value : doc.object()["entries"].toArray()) {
        TQueueEntry e;
        // One bad entry refuses the whole file rather than loading the rest.
        if (!EntryOf(value.toObject(), e)) {
            entries.clear();
            error = QStringLiteral("%1 holds an entry without a disc or rows").arg(path);
            return false;
        }
        entries.push_back(std::move(e));
    }
    return true;
}
