#pragma once

#include <QString>
#include <QStringList>

// An output name made from a template: "{label} S01E{episode}" gives "FRIENDS_S1D1 S01E03". Fields:
//   {label}    the disc's name (an image's file name, a drive's volume label, a folder's name);
//   {title}    the title's number, two digits;  {chapter} the chapter's, two digits (empty for a title);
//   {episode}  the row's number in a run's episodes, two digits (empty where there is none);
//   {language} the row's audio language as the disc lists it ("en"; empty where it names none).
// "{{" and "}}" stand for a brace of their own.
struct TNameFields {
    QString Label;
    int Title = 0;
    int Chapter = 0;
    int Episode = 0;
    QString Language;
};

// Why the template cannot name anything (an unknown field, a brace left open); empty when it can.
QString NameTemplateProblem(const QString& nameTemplate);
// The name the template gives (a file name's part, safe as one); the template must have no problem.
QString ExpandName(const QString& nameTemplate, const TNameFields& fields);
// The template that gives exactly name (its braces doubled).
QString LiteralName(const QString& name);
struct TAppContext;
// The disc's name for {label}: the image's file name or the drive's volume label the outputs are named
// after, else the name of the folder that holds VIDEO_TS.
QString DiscLabel(const TAppContext& context);

// The first name that is in names twice, as a file system that ignores case would see it; empty when none.
QString RepeatedName(const QStringList& names);
