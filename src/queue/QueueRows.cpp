/*
 * Turns a list's checked rows into queue rows and back. QueuedRowsOf takes each checked node's
 * title and chapter numbers, its track and angle choices and, when it is trimmed, the range as
 * typed. RestoreQueuedRows finds those numbers again in a list freshly loaded from the disc. It
 * checks each choice against what the disc now offers, using Fits, and then checks the rows. If
 * any row fails, the whole list is left unchecked.
 */
#include "QueueRows.h"

#include "tasks/TaskListModel.h"

std::vector<TQueuedRow> QueuedRowsOf(const TTaskListModel& tasks) {
    std::vector<TQueuedRow> rows;
    for (const TTaskNode* node : tasks.CheckedRows()) {
        TQueuedRow row;
        row.Title = node->ListOwner().Number;
        // A title row is stored as chapter 0; a chapter is stored by its own number under the
        // title that owns its list.
        row.Chapter = node->IsTitle() ? 0 : node->Number;
        row.AudioIndex = node->AudioIndex;
        row.AudioLanguageIndex = node->AudioLanguageIndex;
        row.SubtitleIndex = node->SubtitleIndex;
        row.AngleIndex = node->AngleIndex;
        // Range texts are kept only when the range differs from the full one, so an untrimmed row
        // is stored with both texts empty.
        if (node->CurStart != node->FullStart || node->CurEnd != node->FullEnd) {
            row.StartText = node->CurStartText;
            row.EndText = node->CurEndText;
        }
        rows.push_back(row);
    }
    return rows;
}

namespace {

TTaskNode* FindRow(const TTaskListModel& tasks, const TQueuedRow& row) {
    for (int i = 0; i < tasks.TitleCount(); ++i) {
        TTaskNode* title = tasks.Title(i);
        // Searches by number, not position; a title whose chapter is not found lets the search go
        // on to later titles.
        if (title->Number != row.Title)
            continue;
        if (row.Chapter == 0)
            return title;
        for (const auto& chapter : title->Children)
            if (chapter->Number == row.Chapter)
                return chapter.get();
    }
    return nullptr;
}

// An index into a list, or one of the list's special entries (every track, as tracks, as text).
bool Fits(int index, qsizetype count, int special1 = 0, int special2 = 0) {
    // Example: Fits(2, 3) and Fits(0, 1) hold, Fits(3, 3) does not; a negative index fits only
    // when it equals one of the special values.
    return (index >= 0 && index < count) || (index < 0 && (index == special1 || index == special2));
}

} // namespace

QString RestoreQueuedRows(TTaskListModel& tasks, const std::vector<TQueuedRow>& rows) {
    // Starts with nothing checked, so only the queued rows end up checked.
    for (TTaskNode* node : tasks.Rows())
        tasks.SetChecked(node, false);
    QString problem;
    for (const TQueuedRow& row : rows) {
        const QString name = row.Chapter == 0 ? QStringLiteral("Title%1").arg(row.Title, 2, 10, QChar('0'))
                                              : QStringLiteral("Title%1 Chapter%2")
                                                    .arg(row.Title, 2, 10, QChar('0'))
                                                    .arg(row.Chapter, 2, 10, QChar('0'));
        TTaskNode* node = FindRow(tasks, row);
        if (!node) {
            problem = "the disc has no " + name;
            // Stops at the first row that cannot be restored.
            break;
        }
        const TTaskNode& owner = node->ListOwner();
        // Angles count from 0, and a title reporting fewer than one angle still takes angle 0.
        if (!Fits(row.AudioIndex, owner.AudioTracks.size(), TTaskNode::AllAudioTracks) ||
            !Fits(row.AudioLanguageIndex, owner.AudioLanguages.size(), TTaskNode::AllAudioTracks) ||
            !Fits(row.SubtitleIndex, owner.Subtitles.size(), TTaskNode::KeepSubtitleTracks,
                  TTaskNode::TextSubtitleTracks) ||
            !(row.AngleIndex >= 0 && row.AngleIndex < std::max(1, owner.AngleCount))) {
            problem = name + " has not the tracks or angle it was queued with";
            break;
        }
        node->AudioIndex = row.AudioIndex;
        node->AudioLanguageIndex = row.AudioLanguageIndex;
        node->SubtitleIndex = row.SubtitleIndex;
        node->AngleIndex = row.AngleIndex;
        // Only a row queued with a range is trimmed; the others keep the range they loaded with.
        if (!row.StartText.isEmpty() || !row.EndText.isEmpty())
            tasks.SetTrimmedTexts(node, row.StartText, row.EndText);
        tasks.SetChecked(node, true);
    }
    // Rows checked before the failing one are unchecked again, so a failure leaves nothing
    // checked.
    if (!problem.isEmpty())
        for (TTaskNode* node : tasks.Rows())
            tasks.SetChecked(node, false);
    return problem;
}
