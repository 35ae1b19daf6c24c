/*
 * Saves and loads a shelf plan as a JSON object carrying a format tag, a version, the output
 * folder, the options, the discs and the rows. It also fingerprints discs by hashing their
 * information files. ReadShelfPlan checks the tag, then the version, then each field, and stops at
 * the first fault with a message naming the file. DiscsOfSource turns a source into the discs a
 * plan lists. DiscFingerprint gives the fingerprint that ReadShelfPlan expects as 64 hex digits.
 */
#include "ShelfPlan.h"

#include "dvd/DiscInfoFiles.h"
#include "dvd/DiscLoader.h"
#include "dvd/DiscSource.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// Written under the format key and required on reading, so other JSON files are refused as plans.
const char* const kFormat = "velloric-shelf";

} // namespace

bool WriteShelfPlan(const QString& path, const TShelfPlan& plan, QString& error) {
    QJsonArray discs, rows;
    for (const TShelfDisc& d : plan.Discs)
        discs.append(QJsonObject{{"path", d.Path}, {"label", d.Label}, {"fingerprint", d.Fingerprint}});
    for (const TShelfRow& r : plan.Rows)
        rows.append(QJsonObject{{"disc", r.Disc}, {"title", r.Title}, {"chapter", r.Chapter}, {"name", r.Name}});
    const QJsonObject root{{"format", kFormat},
                           {"version", TShelfPlan::kVersion},
                           {"output", plan.Output},
                           {"options", QJsonArray::fromStringList(plan.Options)},
                           {"discs", discs},
                           {"rows", rows}};
    // QSaveFile writes to a temporary file and replaces path only on commit.
    QSaveFile file(path);
    const QByteArray bytes = QJsonDocument(root).toJson();
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    error = path + ": " + file.errorString();
    return false;
}

bool ReadShelfPlan(const QString& path, TShelfPlan& plan, QString& error) {
    // Reset first, so nothing of an earlier plan remains.
    plan = {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = path + ": " + file.errorString();
        return false;
    }
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    const QJsonObject root = doc.object();
    // The format tag is checked before the version, so a file of another kind is reported as not a
    // plan rather than as another version.
    if (parse.error != QJsonParseError::NoError || !doc.isObject() || root["format"].toString() != kFormat) {
        error = path + ": not a shelf plan" +
                (parse.error != QJsonParseError::NoError ? " (" + parse.errorString() + ")" : QString());
        return false;
    }
    if (root["version"].toInt() != TShelfPlan::kVersion) {
        // The version is shown through a variant, so a version given as text still appears in the
        // message.
        error = path + QStringLiteral(": a shelf plan of version %1, which this program does not read (it reads %2)")
                           .arg(root["version"].toVariant().toString())
                           .arg(TShelfPlan::kVersion);
        return false;
    }
    const auto bad = [&](const QString& what) {
        error = path + ": a damaged shelf plan (" + what + ")";
        return false;
    };
    plan.Output = root["output"].toString();
    if (plan.Output.isEmpty())
        return bad("no output folder");
    for (const QJsonValue& option : root["options"].toArray()) {
        if (!option.isString())
            return bad("an option that is not a text");
        plan.Options << option.toString();
    }
    for (const QJsonValue& value : root["discs"].toArray()) {
        const QJsonObject d = value.toObject();
        // A SHA-256 in hex is 64 characters, as DiscFingerprint writes it.
        if (d["path"].toString().isEmpty() || d["fingerprint"].toString().size() != 64)
            return bad("a disc without its path or fingerprint");
        plan.Discs.push_back({d["path"].toString(), d["label"].toString(), d["fingerprint"].toString()});
    }
    for (const QJsonValue& value : root["rows"].toArray()) {
        const QJsonObject r = value.toObject();
        // The defaults fail the checks below: a missing disc reads as -1, a missing title as 0 and
        // a missing chapter as -1.
        const int disc = r["disc"].toInt(-1), title = r["title"].toInt(0), chapter = r["chapter"].toInt(-1);
        const QString name = r["name"].toString();
        // The name must not contain a slash, since it names a file inside the output folder.
        if (disc < 0 || disc >= int(plan.Discs.size()) || title < 1 || chapter < 0 || name.isEmpty() ||
            name.contains('/'))
            return bad("a row without its disc, title or name");
        plan.Rows.push_back({disc, title, chapter, name});
    }
    // A plan with nothing to make is refused.
    if (plan.Rows.empty())
        return bad("no rows");
    return true;
}

QString DiscFingerprint(const QString& disc, QString& error) {
    // A disc folder is read through its VIDEO_TS folder; images and drives are passed on as given.
    const TDiscInfoFiles files(DiscKindOf(disc) == TDiscKind::Folder ? DiscVideoTsFolder(disc) : disc);
    if (!files.IsValid()) {
        error = files.Error();
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QDir folder(files.Folder());
    // Files are taken in name order, and each name is hashed before its contents, so the result
    // does not depend on the order in which the folder lists them.
    for (const QString& name : folder.entryList({"*.IFO"}, QDir::Files, QDir::Name)) {
        QFile ifo(folder.filePath(name));
        if (!ifo.open(QIODevice::ReadOnly)) {
            error = files.Named(ifo.fileName()) + ": " + ifo.errorString();
            return {};
        }
        hash.addData(name.toLatin1());
        hash.addData(ifo.readAll());
    }
    // Lower-case hex, 64 characters.
    return QString::fromLatin1(hash.result().toHex());
}

QStringList DiscsOfSource(const QString& source) {
    // A folder holding a VIDEO_TS folder or its files is one disc, and so is anything that is not
    // a folder.
    if (DiscKindOf(source) != TDiscKind::Folder || QDir(source).exists("VIDEO_TS") ||
        QDir(source).exists("VIDEO_TS.IFO") || QDir(source).exists("video_ts"))
        return {source};
    QStringList discs;
    const QDir folder(source);
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
        if (name.endsWith(".iso", Qt::CaseInsensitive))
            discs << folder.filePath(name);
    // A folder without images is given back as the one source.
    return discs.isEmpty() ? QStringList{source} : discs;
}
