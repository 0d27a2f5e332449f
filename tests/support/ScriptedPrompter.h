#pragma once
// A prompter that answers from a script and records what it was asked.

#include "base/Prompter.h"

#include <QQueue>
#include <QStringList>

class TScriptedPrompter : public IPrompter {
public:
    TScriptedPrompter() { SetPrompter(this); }
    ~TScriptedPrompter() override { SetPrompter(nullptr); }

    // Answers, used in order; an exhausted queue answers Cancel/No/empty.
    QQueue<int> Buttons;            // for MessageDlg
    QQueue<QVariant> Inputs;        // for InputQuery: a QString answers OK, an invalid QVariant cancels
    QQueue<QString> Files;          // for the file and folder dialogs

    QStringList Messages;           // every message shown
    QStringList Captions;           // every input caption asked
    QList<bool> Masked;             // per input, whether it was masked

    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool masked) override;
    QString OpenFileName(const QString& caption, const QString& filter, const QString& folder) override;
    QString SaveFileName(const QString& caption, const QString& filter, const QString& folder,
                         const QString& defaultName) override;
    QString BrowseFolder(const QString& caption, const QString& folder) override;
};
