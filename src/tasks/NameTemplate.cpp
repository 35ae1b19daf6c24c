/*
 * Checks and expands output-name templates. A single walker splits a template into plain
 * characters and {field} names. The checker drives it with a callback that stops at the first
 * unknown field and keeps its name. The expander uses it to append each field's value, then trims
 * the result and makes it safe as a file name. LiteralName doubles braces so a fixed name passes
 * through expansion unchanged, RepeatedName finds names that clash when case is ignored, and
 * DiscLabel gives the text used for {label}.
 */
#include "NameTemplate.h"

#include "tasks/AppContext.h"
#include "tasks/OutputFileName.h"

#include <QDir>

#include <QSet>

namespace {

// The width is a minimum: 3 gives "03" and 123 gives "123". Zero or a negative number gives empty
// text, so a field with no number disappears.
QString TwoDigits(int n) {
    return n > 0 ? QStringLiteral("%1").arg(n, 2, 10, QChar('0')) : QString();
}

// Walks the template, handing each plain stretch and each field's name to the callers; false at a brace
// that opens no field or closes none.
template <typename Plain, typename Field>
bool Walk(const QString& t, Plain plain, Field field) {
    for (qsizetype i = 0; i < t.size();) {
        // Doubled braces are tested before single ones, so "a{{b" yields the plain pieces "a",
        // "{", "b" rather than the start of a field.
        if (t.mid(i, 2) == "{{" || t.mid(i, 2) == "}}") {
            plain(t.mid(i, 1));
            i += 2;
        } else if (t[i] == '{') {
            // A field ends at the next "}", so "{a{b}" reads the name "a{b", which matches no
            // field.
            const qsizetype end = t.indexOf('}', i);
            if (end < 0 || !field(t.mid(i + 1, end - i - 1)))
                return false;
            i = end + 1;
        } else if (t[i] == '}') {
            return false;
        } else {
            plain(t.mid(i, 1));
            ++i;
        }
    }
    return true;
}

const QStringList& Fields() {
    static const QStringList fields{"label", "title", "chapter", "episode", "language"};
    return fields;
}

} // namespace

QString NameTemplateProblem(const QString& nameTemplate) {
    QString unknown;
    const bool walked = Walk(nameTemplate, [](const QString&) {}, [&](const QString& name) {
        if (Fields().contains(name))
            return true;
        unknown = name;
        return false;
    });
    // A blank or all-space template is a problem even when every brace pairs up.
    if (walked && !nameTemplate.trimmed().isEmpty())
        return {};
    if (!unknown.isEmpty())
        return "the name template \"" + nameTemplate + "\" has no field {" + unknown + "} (it has {" +
               Fields().join("}, {") + "})";
    if (nameTemplate.trimmed().isEmpty())
        return "the name template is empty";
    return "the name template \"" + nameTemplate + "\" has a brace that opens or closes no field (\"{{\" and \"}}\" "
           "stand for braces)";
}

QString ExpandName(const QString& nameTemplate, const TNameFields& fields) {
    QString name;
    // The walk's result is ignored; on a template with a problem the walk stops early, and the
    // name keeps only what was expanded up to that point.
    Walk(nameTemplate, [&](const QString& text) { name += text; }, [&](const QString& field) {
        if (field == "label")
            name += fields.Label;
        else if (field == "title")
            name += TwoDigits(fields.Title);
        else if (field == "chapter")
            name += TwoDigits(fields.Chapter);
        else if (field == "episode")
            name += TwoDigits(fields.Episode);
        else if (field == "language")
            name += fields.Language;
        return true;
    });
    // Trimming drops spaces that empty fields leave behind: "{label} {episode}" with no episode
    // gives "X " and then "X".
    return SafeFileNamePart(name.trimmed());
}

QString LiteralName(const QString& name) {
    QString literal = name;
    return literal.replace("{", "{{").replace("}", "}}");
}

QString RepeatedName(const QStringList& names) {
    // Names are compared case-folded, so "Ep01" and "EP01" clash; the later name is returned as it
    // was given.
    QSet<QString> seen;
    for (const QString& name : names)
        if (seen.contains(name.toCaseFolded()))
            return name;
        else
            seen.insert(name.toCaseFolded());
    return {};
}

QString DiscLabel(const TAppContext& context) {
    // A set output prefix wins over any folder name.
    if (!context.DVDInformation.OutputPrefix.isEmpty())
        return context.DVDInformation.OutputPrefix;
    QDir folder(context.DVDInformation.DiscPath); // ".../Film/VIDEO_TS/"
    // The comparison ignores case. When the path is the VIDEO_TS folder itself, cdUp moves to its
    // parent, so ".../Film/VIDEO_TS/" gives "Film".
    if (folder.dirName().compare("VIDEO_TS", Qt::CaseInsensitive) == 0)
        folder.cdUp();
    return folder.dirName();
}
