/*
 * Reads and writes the settings file and profile files. ReadValues turns one section of an ini
 * store into TPreferences, keeping built-in defaults and adding notes for values it cannot take.
 * LoadPreferences runs it over a TNewInifile, whose Close writes the file, and ReadPreferences
 * runs it over a TIniSnapshot. SavePreferences writes the same keys back to section "Main" in a
 * form that ReadValues reads back unchanged. SaveProfile rewrites only the rows a profile's
 * parameters show in the grids, and SaveProfileAs copies a profile's bytes first and then saves
 * the rows into the copy.
 */
#include "Preferences.h"

#include <algorithm>
#include <cmath>

#include "IniFile.h"
#include "IniText.h"
#include "NewIniFile.h"
#include "ProfileModel.h"

#include <QFile>
#include <algorithm>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>

// An absolute text gains a trailing "/" ("/data/work" gives "/data/work/"). An empty or relative
// one, such as "work", gives programDir exactly as passed.
QString WorkDirOf(const QString& text, const QString& programDir) {
    // A relative folder would follow wherever the program happened to be started from.
    if (text.isEmpty() || QFileInfo(text).isRelative())
        return programDir;
    return text.endsWith('/') ? text : text + '/';
}

namespace {

// A template, so the writing store and the read-only snapshot share one set of keys and defaults.
template <class TIni>
TPreferences ReadValues(const TIni& ini, const QString& section, const TDefaultFolders& programDir) {
    TPreferences p;
    p.OutputPath = ini.ReadString(section, "Output Path", programDir.Output);
    p.WorkDir = ini.ReadString(section, "Work Dir", programDir.Work);
    p.SynMode = ini.ReadInteger(section, "Syn Mode", 0);
    p.AutoOpenDir = ini.ReadBool(section, "Auto Open Dir", true);
    p.AutoExit = ini.ReadBool(section, "Auto Exit", false);
    p.AutoTurnOff = ini.ReadBool(section, "Auto Turn Off", false);
    const bool ask = ini.ReadBool(section, "Ask", true);
    const bool overwrite = ini.ReadBool(section, "Overwrite", false);
    // "Overwrite" wins over "Ask": Ask=1 with Overwrite=1 gives Overwrite, and both 0 gives
    // Rename, which is how SavePreferences stores Rename.
    p.Policy = overwrite ? TPreferences::Overwrite : ask ? TPreferences::Ask : TPreferences::Rename;
    // An empty or "Direct" text keeps the default Direct silently; any other unknown text also
    // keeps Direct but adds a note. Matching ignores case, so "two STAGES" picks TwoStages.
    const QString engine = ini.ReadString(section, "Engine", kEngineDirect).trimmed();
    if (engine.compare(kEngineTwoStages, Qt::CaseInsensitive) == 0)
        p.Engine = TPreferences::TwoStages;
    else if (!engine.isEmpty() && engine.compare(kEngineDirect, Qt::CaseInsensitive) != 0)
        p.Notes << QStringLiteral("Preferences.ini names an engine this program does not have (Engine=%1): "
                                  "the %2 engine is used; the Settings dialog saves another choice")
                       .arg(engine, kEngineDirect);
    p.OverlapStages = ini.ReadBool(section, "Overlap Stages", false);
    p.ChapterMarks = ini.ReadBool(section, "Chapter Marks", true);
    // ParallelRowsOf and PiecesOf give -1 for text they cannot read, and max turns that into 0. So
    // "abc" or "0" reads as Auto, while "4" stays 4.
    p.ParallelRows = std::max(0, ParallelRowsOf(ini.ReadString(section, "Parallel Rows", kParallelRowsAuto)));
    p.Pieces = std::max(0, PiecesOf(ini.ReadString(section, "Pieces", kPiecesAuto)));
    // The default is the struct's own 3; a stored 25 is clamped to kMostRetries (10) and -2 to 0.
    p.ReadRetries = std::clamp(ini.ReadInteger(section, "Read Retries", p.ReadRetries), 0, kMostRetries);
    // Only "Fail", in any case, stops on read errors; a misspelt value reads as Skip.
    p.SkipReadErrors = ini.ReadString(section, "Read Errors", kReadErrorsSkip).trimmed().compare(
                           kReadErrorsFail, Qt::CaseInsensitive) != 0;
    bool ok = false;
    // An empty, unreadable, negative or non-finite value leaves the default of 10 seconds in
    // place.
    const double most = ini.ReadString(section, "Most Seconds Lost", "").trimmed().toDouble(&ok);
    if (ok && most >= 0 && std::isfinite(most))
        p.MostSecondsLost = most;
    const QString insert = ini.ReadString(section, "On Disc Insert", kDiscInsertTexts[0]).trimmed();
    // Matched ignoring case against texts listed in enum order, so the index found is the enum
    // value; no match keeps InsertNothing.
    for (int i = 0; i < kDiscInsertTexts.size(); ++i)
        if (insert.compare(kDiscInsertTexts[i], Qt::CaseInsensitive) == 0)
            p.OnDiscInsert = TPreferences::TDiscInsert(i);
    const QString rows = ini.ReadString(section, "Insert Rows", p.InsertRows).trimmed();
    // A key set to blanks trims to empty and keeps the default rule "main".
    if (!rows.isEmpty())
        p.InsertRows = rows;
    p.EjectWhenDone = ini.ReadBool(section, "Eject When Done", false);
    return p;
}

} // namespace

TPreferences LoadPreferences(const QString& iniPath, bool useDefaults, const TDefaultFolders& programDir,
                             QString* writeError) {
    TNewInifile store(iniPath);
    const TPreferences p = ReadValues(store, useDefaults ? "Default" : "Main", programDir);
    // The values were already read, so a failing write only fills writeError; with a null
    // writeError the failure is dropped.
    try {
        store.Close();
    } catch (const EIniWriteError& e) {
        if (writeError)
            *writeError = QString::fromStdString(e.what());
    }
    return p;
}

namespace {

// " auto " gives 0 and "3" gives 3, while "0", "-2" or "x" all give -1, since only whole numbers
// from 1 up count.
int CountOrAutoOf(const QString& text) {
    if (text.trimmed().compare(QStringLiteral("Auto"), Qt::CaseInsensitive) == 0)
        return 0;
    bool ok = false;
    const int count = text.trimmed().toInt(&ok);
    return ok && count >= 1 ? count : -1;
}

} // namespace

int ParallelRowsOf(const QString& text) {
    return CountOrAutoOf(text);
}

int PiecesOf(const QString& text) {
    return CountOrAutoOf(text);
}

TPreferences ReadPreferences(const QString& iniPath, const TDefaultFolders& programDir) {
    return ReadValues(TIniSnapshot(iniPath), "Main", programDir);
}

void SavePreferences(const QString& iniPath, const TPreferences& p) {
    TNewInifile store(iniPath);
    store.WriteString("Main", "Output Path", p.OutputPath);
    store.WriteString("Main", "Work Dir", p.WorkDir);
    store.WriteInteger("Main", "Syn Mode", p.SynMode);
    store.WriteBool("Main", "Auto Open Dir", p.AutoOpenDir);
    store.WriteBool("Main", "Auto Exit", p.AutoExit);
    store.WriteBool("Main", "Auto Turn Off", p.AutoTurnOff);
    // The policy is stored as two flags: Ask writes Ask=1 Overwrite=0, Overwrite writes 0 and 1,
    // and Rename writes both as 0.
    store.WriteBool("Main", "Ask", p.Policy == TPreferences::Ask);
    store.WriteBool("Main", "Overwrite", p.Policy == TPreferences::Overwrite);
    store.WriteString("Main", "Engine", p.Engine == TPreferences::Direct ? kEngineDirect : kEngineTwoStages);
    store.WriteBool("Main", "Overlap Stages", p.OverlapStages);
    store.WriteBool("Main", "Chapter Marks", p.ChapterMarks);
    // 0 is written as the "Auto" text, which CountOrAutoOf reads back as 0.
    store.WriteString("Main", "Parallel Rows",
                      p.ParallelRows > 0 ? QString::number(p.ParallelRows) : kParallelRowsAuto);
    store.WriteString("Main", "Pieces", p.Pieces > 0 ? QString::number(p.Pieces) : kPiecesAuto);
    store.WriteInteger("Main", "Read Retries", p.ReadRetries);
    store.WriteString("Main", "Read Errors", p.SkipReadErrors ? kReadErrorsSkip : kReadErrorsFail);
    store.WriteString("Main", "Most Seconds Lost", QString::number(p.MostSecondsLost));
    // An index outside the list falls back to "Nothing".
    store.WriteString("Main", "On Disc Insert", kDiscInsertTexts.value(p.OnDiscInsert, kDiscInsertTexts[0]));
    store.WriteString("Main", "Insert Rows", p.InsertRows);
    store.WriteBool("Main", "Eject When Done", p.EjectWhenDone);
    store.Close();
}

void SaveProfile(const QString& path, const TParamGrids& grids) {
    TNewInifile store(path);
    // The parameters are read from the very store being written, and gridOf[i] gives the grid of
    // params[i], so the two vectors stay index-aligned.
    const std::vector<TProfileParam> params = ReadProfileParams(store);
    const std::vector<int> gridOf = GridsOf(params);
    for (size_t i = 0; i < params.size(); ++i) {
        const TProfileParam& p = params[i];
        const TGridRow* row = grids.Find(gridOf[i], p.Name);
        // A parameter the grids do not show keeps what the file says, as read-only ones do.
        if (p.ReadOnly || !row)
            continue;
        if (!p.List) {
            // A free parameter's row text becomes both its Caption and its Value.
            store.WriteString(p.Name, "Caption", row->Text);
            store.WriteString(p.Name, "Value", row->Text);
            continue;
        }
        int index = -1;
        // The first choice equal to the row text, ignoring case, wins. With Choices {"720x480",
        // "Custom Size"}, the text "720X480" writes Index 0. The text "640x360" matches none and
        // goes to the custom branch below, which writes Index 1 and Custom "640x360".
        for (int k = 0; k < row->Choices.size() && index < 0; ++k)
            if (row->Choices[k].compare(row->Text, Qt::CaseInsensitive) == 0)
                index = k;
        if (index >= 0) {
            store.WriteInteger(p.Name, "Index", index);
        } else if (const int custom = int(row->Choices.indexOf(kCustomSizeCaption)); custom >= 0) {
            // A size from the custom size dialog: saved as the "Custom Size" choice with the size it is.
            store.WriteInteger(p.Name, "Index", custom);
            store.WriteString(p.Name, "Custom", row->Text);
        }
        // Any other text is no choice of the list; an index the next load refuses is not written.
    }
    store.Close();
}

bool SaveProfileAs(const QString& source, const QString& target, const TParamGrids* grids) {
    QFile in(source);
    // A missing source returns false before the target is opened, so the target is untouched.
    if (!QFileInfo(source).isFile() || !in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    QSaveFile out(target);
    // QSaveFile replaces the target only when commit succeeds; a failed open, a short write or a
    // failed commit throws with the save file's error text.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw EIniWriteError(
            QStringLiteral("Cannot create file %1: %2").arg(target, out.errorString()).toStdString());
    if (grids)
        SaveProfile(target, *grids);
    return true;
}
