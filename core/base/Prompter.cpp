/*
 * Keeps the one prompter that callers share, falling back to a silent one that logs messages and
 * declines input and file questions.
 */
#include "base/Prompter.h"

#include <QDebug>

namespace {

class TSilentPrompter final : public IPrompter {
public:
    int MessageDlg(const QString& text, TMsgDlgType, TMsgDlgButtons buttons, int) override {
        qWarning().noquote() << text;
        // Cancel is tested before No: Yes, No and Cancel together give mrCancel, Yes and No alone
        // give mrNo.
        if (buttons & mbCancel) return mrCancel;
        if (buttons & mbNo) return mrNo;
        return mrOk;
    }
    bool InputQuery(const QString&, const QString&, QString&, bool) override { return false; }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    QString BrowseFolder(const QString&, const QString&) override { return {}; }
};

TSilentPrompter silentPrompter;
// Not owned, so an installed prompter must stay alive until another one or nullptr is set.
IPrompter* current = nullptr;

} // namespace

IPrompter& Prompter() { return current ? *current : silentPrompter; }
void SetPrompter(IPrompter* prompter) { current = prompter; }
