/*
 * Implements every front-end callback by recording it. Messages are kept in order, tagged with
 * their kind, and progress figures go both to Last and to the Shown history. Interface locks,
 * unlocks and window closes are counted. Questions and settings are answered from public fields
 * that a test sets beforehand. PumpEvents runs the Qt event queue and then the optional OnPump
 * hook, so a test can act in the middle of a conversion.
 */
#pragma once

#include "QtPrinters.h"
#include "convert/run/ConversionDriver.h"

#include <QCoreApplication>
#include <QList>
#include <functional>

// A front end that answers from a script and records what the conversion told it.
class TRecordingFrontEnd : public TConversionFrontEnd {
public:
    struct TMessage {
        QString Kind, Caption, Text;
    };
    QList<TMessage> Messages;
    QList<bool> Answers; // for AskYesNo, in order; No when empty
    QStringList Hints;
    TProgressFigures Last;
    std::vector<TProgressFigures> Shown;
    int Locks = 0, Unlocks = 0, Closes = 0;
    QStringList OpenedFolders;
    TPreferences::TOverwritePolicy Policy = TPreferences::Ask;
    bool Exit = false, OpenDir = true, TurnOff = false;
    std::function<void()> OnPump;

    void Inform(const QString& caption, const QString& text) override {
        Messages << TMessage{"inform", caption, text};
    }
    void ReportError(const QString& caption, const QString& text) override {
        Messages << TMessage{"error", caption, text};
    }
    bool AskYesNo(const QString& caption, const QString& text) override {
        Messages << TMessage{"ask", caption, text};
        // Each question uses up one scripted answer, so a test with two questions needs two
        // entries.
        return Answers.isEmpty() ? false : Answers.takeFirst();
    }
    void RowDamaged(const TDamagedRow& row) override {
        // A damaged row is recorded with its output as the caption and its stretch notes, joined
        // by newlines, as the text.
        Messages << TMessage{"damaged", row.Output, DamagedStretchNotes(row.Output, row.Stretches).join('\n')};
    }
    void LockInterface() override { ++Locks; }
    void UnlockInterface() override { ++Unlocks; }
    void ShowProgressPanel(bool) override {}
    void SetHintText(const QString& text) override { Hints << text; }
    void HideHint() override {}
    void ShowProgress(const TProgressFigures& figures) override {
        Last = figures;
        Shown.push_back(figures);
    }
    TPreferences::TOverwritePolicy OverwritePolicy() override { return Policy; }
    bool AutoExit() override { return Exit; }
    bool AutoOpenDir() override { return OpenDir; }
    bool TurnOffChecked() override { return TurnOff; }
    void CloseWindow() override { ++Closes; }
    void OpenFolder(const QString& path) override { OpenedFolders << path; }
    void PumpEvents() override {
        QCoreApplication::processEvents();
        if (OnPump)
            OnPump();
    }
    // The captions of all recorded messages in the order they arrived, whatever their kind.
    QStringList Captions() const {
        QStringList c;
        for (const TMessage& m : Messages)
            c << m.Caption;
        return c;
    }
};
