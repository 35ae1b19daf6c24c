/*
 * Turns rule text into a TRowRule and applies it to a task list's titles. TitlesByRule first sets
 * aside titles that repeat others, then picks from the rest according to the rule's kind. The
 * picked titles keep the list's title order.
 */
#include "RowRules.h"

#include "tasks/TaskListModel.h"

#include <cmath>

bool ParseRowRule(const QString& text, TRowRule& rule, QString& error) {
    // Resetting the rule means nothing from an earlier rule carries over.
    rule = {};
    if (text == "main")
        return true;
    if (text == "titles") {
        rule.Kind = TRowRule::Titles;
        return true;
    }
    if (text == "episodes") {
        rule.Kind = TRowRule::Episodes;
        return true;
    }
    if (text.startsWith("longer-than=")) {
        bool ok = false;
        rule.Kind = TRowRule::LongerThan;
        // mid(12) skips the 12 characters of "longer-than=", so "longer-than=20" gives 20. Empty
        // or non-numeric text, negative values, infinity and NaN all fall through to the error.
        rule.Minutes = text.mid(12).toDouble(&ok);
        if (ok && std::isfinite(rule.Minutes) && rule.Minutes >= 0)
            return true;
    }
    error = "'" + text + "' is no rule for rows: give main, titles, longer-than=MINUTES or episodes";
    return false;
}

namespace {

// A title an episode's length goes with: within a fifth of it.
bool AboutAsLong(double length, double other) {
    // The tolerance is a fifth of other, not of length: with other at 1500 s, any length from 1200
    // to 1800 qualifies.
    return std::abs(length - other) <= 0.2 * other;
}

} // namespace

std::vector<TTaskNode*> TitlesByRule(const TTaskListModel& tasks, const TRowRule& rule) {
    std::vector<TTaskNode*> own, picked;
    for (int i = 0; i < tasks.TitleCount(); ++i)
        if (!tasks.Title(i)->RepeatsOthers())
            own.push_back(tasks.Title(i));
    switch (rule.Kind) {
    case TRowRule::Main: {
        TTaskNode* longest = nullptr;
        for (TTaskNode* title : own)
            if (!longest || title->FullLength > longest->FullLength)
                longest = title;
        // The fallback is only reached when own is empty, so the first loop leaves longest null
        // until then.
        if (own.empty()) // every title repeats others: the longest of them all
            for (int i = 0; i < tasks.TitleCount(); ++i)
                if (!longest || tasks.Title(i)->FullLength > longest->FullLength)
                    longest = tasks.Title(i);
        if (longest)
            picked.push_back(longest);
        break;
    }
    case TRowRule::Titles:
        picked = own;
        break;
    case TRowRule::LongerThan:
        for (TTaskNode* title : own)
            if (title->FullLength > rule.Minutes * 60)
                picked.push_back(title);
        break;
    case TRowRule::Episodes: {
        // Each title's length in turn as the set's: the one that gathers the most titles, the longer on a tie.
        const TTaskNode* best = nullptr;
        size_t bestCount = 0;
        for (const TTaskNode* centre : own) {
            // With a centre length of zero, the tolerance is zero and only other zero-length
            // titles would match.
            if (centre->FullLength <= 0)
                continue;
            size_t count = 0;
            for (const TTaskNode* title : own)
                count += AboutAsLong(title->FullLength, centre->FullLength);
            // The count includes the centre itself. For lengths 1300, 1400 and 1500, each centre
            // gathers all three, so the tie goes to the longest and best becomes 1500.
            if (count > bestCount || (count == bestCount && best && centre->FullLength > best->FullLength)) {
                best = centre;
                bestCount = count;
            }
        }
        // When no title has a positive length, best stays null and nothing is picked.
        for (TTaskNode* title : own)
            if (best && AboutAsLong(title->FullLength, best->FullLength))
                picked.push_back(title);
        break;
    }
    }
    return picked;
}
