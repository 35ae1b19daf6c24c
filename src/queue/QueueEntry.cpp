/*
 * Builds the texts the queue shows for an entry's rows and for its state.
 */
#include "QueueEntry.h"

#include <QStringList>

QString TQueueEntry::RowsText() const {
    QStringList rows;
    for (const TQueuedRow& row : Rows) {
        // Numbers are padded to at least two digits: title 1, chapter 3 gives "Title01 Chapter03",
        // and title 123 stays "Title123". A range with only one end typed shows the other end
        // empty, as "[ - b]".
        QString text = QStringLiteral("Title%1").arg(row.Title, 2, 10, QChar('0'));
        if (row.Chapter > 0)
            text += QStringLiteral(" Chapter%1").arg(row.Chapter, 2, 10, QChar('0'));
        if (!row.StartText.isEmpty() || !row.EndText.isEmpty())
            text += QStringLiteral(" [%1 - %2]").arg(row.StartText, row.EndText);
        rows << text;
    }
    return rows.join(", ");
}

QString TQueueEntry::StateText() const {
    QString text;
    switch (State) {
    case Waiting:
        text = QStringLiteral("Waiting");
        break;
    case Converting:
        text = QStringLiteral("Converting");
        break;
    case Done:
        text = QStringLiteral("Done");
        break;
    case Failed:
        text = QStringLiteral("Failed");
        break;
    case Skipped:
        text = QStringLiteral("Skipped");
        break;
    case Stopped:
        text = QStringLiteral("Stopped");
        break;
    }
    // A note follows a colon: Failed with note n gives "Failed: n".
    return Note.isEmpty() ? text : text + ": " + Note;
}
