/*
 * Turns a loaded task list into one JSON object: the disc's path, standard, frame rate and output
 * prefix, and an array with one entry per title, each holding its chapters as nested entries.
 * RowJson writes the fields a title and a chapter share, and TaskListToJson adds the fields only
 * titles carry. It only reads the model, so the disc must already be loaded into it.
 */
#include "TaskListJson.h"

#include "tasks/AppContext.h"
#include "tasks/RowRange.h"
#include "tasks/TaskListModel.h"

#include <QJsonArray>
#include <cmath>

namespace {

// Fields common to titles and chapters; the start and end texts come from the model's cells, so
// they match what the list shows.
QJsonObject RowJson(const TTaskListModel& tasks, const TTaskNode& node) {
    QJsonObject row;
    row["number"] = node.Number;
    row["displayText"] = node.DisplayText;
    row["start"] = tasks.CellText(node, TTaskListModel::ColStart);
    row["end"] = tasks.CellText(node, TTaskListModel::ColEnd);
    // Where the row's pictures begin and end, to the millisecond: the texts are whole seconds.
    const TRowRange exact = RangeOf(node);
    // Rounds to three decimals, e.g. 12.34567 s gives 12345.67, rounded to 12346, then 12.346.
    row["startSeconds"] = std::round(exact.Start * 1000) / 1000;
    row["endSeconds"] = std::round(exact.End * 1000) / 1000;
    row["outputName"] = node.OutputName;
    // Any nonzero Checked value is written as true.
    row["checked"] = node.Checked != 0;
    return row;
}

} // namespace

QJsonObject TaskListToJson(const TAppContext& context, const TTaskListModel& tasks) {
    QJsonArray titles;
    for (int i = 0; i < tasks.TitleCount(); ++i) {
        const TTaskNode& title = *tasks.Title(i);
        QJsonObject row = RowJson(tasks, title);
        row["frameSize"] = title.FrameSizeText;
        row["aspect"] = title.AspectText;
        row["angles"] = title.AngleCount;
        QJsonArray audio;
        // Descriptions and languages are paired by index; a missing language becomes an empty
        // string through value(k).
        for (qsizetype k = 0; k < title.AudioTracks.size(); ++k)
            audio.append(QJsonObject{{"description", title.AudioTracks[k]},
                                     {"language", title.AudioLanguages.value(k)}});
        row["audio"] = audio;
        row["subtitles"] = QJsonArray::fromStringList(title.Subtitles);
        QJsonArray chapters;
        for (const auto& chapter : title.Children)
            chapters.append(RowJson(tasks, *chapter));
        row["chapters"] = chapters;
        // Both sameAs and playsTitles are left out entirely when they carry nothing, rather than
        // written as 0 or an empty array.
        if (title.SameAs != 0)
            row["sameAs"] = title.SameAs;
        if (!title.PlaysTitles.empty()) {
            QJsonArray plays;
            for (int number : title.PlaysTitles)
                plays.append(number);
            row["playsTitles"] = plays;
        }
        titles.append(row);
    }
    return QJsonObject{{"discPath", context.DVDInformation.DiscPath},
                       {"standard", context.DVDInformation.Standard},
                       {"frameRate", context.DVDInformation.FrameRate},
                       {"outputPrefix", context.DVDInformation.OutputPrefix},
                       {"titles", titles}};
}
