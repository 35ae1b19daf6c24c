#pragma once

#include <QString>
#include <vector>

class TTaskListModel;
struct TTaskNode;

// Which titles of a disc a run converts, without anyone choosing them: for a queue, a disc put in the
// drive, a shelf of discs.
struct TRowRule {
    enum TKind { Main, Titles, LongerThan, Episodes };
    TKind Kind = Main;
    double Minutes = 0; // LongerThan
};

// "main", "titles", "longer-than=MINUTES" or "episodes"; false, with error saying what is wrong, otherwise.
bool ParseRowRule(const QString& text, TRowRule& rule, QString& error);

// The titles the rule picks, in the disc's order. A repeat of another title or a "play all" of others is
// never picked, unless every title is one (then main is the longest of all).
//   main:        the longest title;
//   titles:      every title;
//   longer-than: every title longer than the minutes;
//   episodes:    the largest set of titles of about one length (each within a fifth of the set's own), a
//                TV disc's episodes; the longer set where two are as large.
std::vector<TTaskNode*> TitlesByRule(const TTaskListModel& tasks, const TRowRule& rule);
