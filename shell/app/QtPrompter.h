#pragma once
// The prompter of the running program: questions and messages of core code
// answered with Qt's standard dialogs.

#include "base/Prompter.h"

class QWidget;

#include <Qt>

// "Title|*.a;*.b|Other|*.c" as Qt's "Title (*.a *.b);;Other (*.c)".
QString QtFileFilter(const QString& filter);
// The window flags of a message box: a title bar with a close button only.
Qt::WindowFlags MessageBoxFlags();

class TQtPrompter : public IPrompter {
public:
    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool masked) override;
    QString OpenFileName(const QString& caption, const QString& filter, const QString& folder) override;
    QString SaveFileName(const QString& caption, const QString& filter, const QString& folder,
                         const QString& defaultName) override;
    QString BrowseFolder(const QString& caption, const QString& folder) override;

private:
    static QWidget* Parent();
};
